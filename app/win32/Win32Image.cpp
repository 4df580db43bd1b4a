// The picture box on Win32: a STATIC showing the program's bitmap resource, fitted into the box
// by fitPicture and smoothly stretched once, the margins in the background colour.

#include "app/PictureFit.h"
#include "app/win32/Win32Window.h"

namespace {

// A failed load leaves `bitmap` null and `size` at its default.
struct Picture {
  HBITMAP bitmap = nullptr;
  PixelSize size;
};

Picture loadPicture(const std::string& name) {
  Picture picture;
  // The name is looked up as a bitmap resource of the program's own module; LR_CREATEDIBSECTION
  // loads it as a DIB section.
  picture.bitmap = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), wideFromCp1251(name).c_str(),
                                                   IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  BITMAP info{};
  // The size is taken only when GetObjectW fills the whole BITMAP.
  if (picture.bitmap && GetObjectW(picture.bitmap, sizeof info, &info) == sizeof info)
    picture.size = {int(info.bmWidth), int(info.bmHeight)};
  return picture;
}

// The box's whole content as one bitmap of its size.
HBITMAP fittedPicture(const Picture& picture, const PixelRect& box, COLORREF background) {
  HDC screen = GetDC(nullptr);
  HDC target = CreateCompatibleDC(screen);
  // Made from the screen DC to get the screen's colour depth; one made from the new memory DC
  // would be monochrome.
  HBITMAP fitted = CreateCompatibleBitmap(screen, box.width, box.height);
  // The previous objects are selected back before each DeleteDC, so neither bitmap is left
  // selected into a deleted DC.
  HGDIOBJ previousTarget = SelectObject(target, fitted);
  RECT whole{0, 0, box.width, box.height};
  HBRUSH fill = CreateSolidBrush(background);
  FillRect(target, &whole, fill);
  DeleteObject(fill);
  // Without a bitmap, or when the fit comes out empty, the box holds only the background fill.
  const PictureRect fit = fitPicture(picture.size.width, picture.size.height, box.width, box.height);
  if (picture.bitmap && fit.width > 0 && fit.height > 0) {
    HDC source = CreateCompatibleDC(screen);
    HGDIOBJ previousSource = SelectObject(source, picture.bitmap);
    // HALFTONE averages pixels when stretching; the brush origin must be set again after choosing
    // that mode.
    SetStretchBltMode(target, HALFTONE);
    SetBrushOrgEx(target, 0, 0, nullptr);
    StretchBlt(target, fit.left, fit.top, fit.width, fit.height, source, 0, 0, picture.size.width,
               picture.size.height, SRCCOPY);
    SelectObject(source, previousSource);
    DeleteDC(source);
  }
  SelectObject(target, previousTarget);
  DeleteDC(target);
  ReleaseDC(nullptr, screen);
  return fitted;
}

class Win32Image : public Win32Control<NativeImage> {
 public:
  Win32Image(Win32Window& window, const ImageSettings& settings)
      : Win32Control(window,
                     window.createChild(L"STATIC", L"", WS_VISIBLE | SS_BITMAP | SS_NOTIFY, 0, settings.place),
                     settings.background) {
    const Picture picture = loadPicture(settings.picture);
    pictureSize_ = picture.size;
    shown_ = fittedPicture(picture, settings.place, colourRef(settings.background));
    // Only the fitted copy is kept; the loaded bitmap is done with after its one stretch.
    if (picture.bitmap) DeleteObject(picture.bitmap);
    SendMessageW(handle_, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(shown_));
    setPlace(settings.place);  // the box does not follow the picture
  }
  ~Win32Image() noexcept override {
    SendMessageW(handle_, STM_SETIMAGE, IMAGE_BITMAP, 0);  // the bitmap is ours to delete
    if (shown_) DeleteObject(shown_);
  }

  // A picture is passed over when the focus moves.
  bool takesFocus() const override { return false; }
  PixelSize pictureSize() const override { return pictureSize_; }

 private:
  PixelSize pictureSize_;
  HBITMAP shown_ = nullptr;
};

}  // namespace

namespace toolkit {

std::unique_ptr<NativeImage> createImage(NativeWindow& window, const ImageSettings& settings) {
  return std::make_unique<Win32Image>(static_cast<Win32Window&>(window), settings);
}

}  // namespace toolkit
