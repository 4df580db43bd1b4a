// What only Windows holds of the window: each control's class, styles and font, the texts'
// extents, and the window's frame.

#include <optional>

#include "app/WindowLook.h"
#include "app/win32/Win32Text.h"
#include "tests/program/WindowFixture.h"
#include "tests/support/win32/Win32Probe.h"

namespace {

// Expected facts for one child control. A `fontPoints` of 0 means the font is not checked (only
// `errorPicture` here), and `bold` picks `FW_BOLD` over `FW_NORMAL` as the expected weight.
struct ControlKind {
  const char* name;
  const THIControl* control;
  const char* windowClass;
  int fontPoints;
  bool bold;
};

// The extent of a control's text in the font it was given, measured by Windows, plus one pixel.
PixelSize textSizePlusOne(HWND control) {
  // The text is widened first because the wide extent call counts UTF-16 units, which is what
  // `int(text.size())` passes.
  const std::wstring text = wideFromUtf8(windowTextOf(control));
  HDC context = GetDC(control);
  // The control's own font must be in the device context, or the extent comes out in the context's
  // default font. The old object is kept so it can be put back before `ReleaseDC`.
  HGDIOBJ previous = SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32W(context, text.c_str(), int(text.size()), &extent);
  SelectObject(context, previous);
  ReleaseDC(control, context);
  // For example, an extent of 57 x 13 gives 58 x 14, the box the autosized labels are expected to
  // have.
  return {int(extent.cx) + 1, int(extent.cy) + 1};
}

TEST_F(WindowFixture, EveryControlHasItsWindowClassAndFont) {
  const ControlKind expected[] = {
      {"errorTitle", &u().errorTitle(), "Static", 10, false},
      {"errorHint", &u().errorHint(), "Static", 10, false},
      {"writeButton", &u().writeButton(), "Button", 8, false},
      {"statusLine", &u().statusLine(), "Edit", 8, false},
      {"portList", &u().portList(), "ComboBox", 8, false},
      {"uploadProgress", &u().uploadProgress(), "msctls_progress32", 8, false},
      {"updateVersionLabel", &u().updateVersionLabel(), "Static", 8, false},
      {"crcField", &u().crcField(), "Edit", 8, false},
      {"crcReceivedCaption", &u().crcReceivedCaption(), "Static", 8, false},
      {"crcCaption", &u().crcCaption(), "Static", 8, false},
      {"okButton", &u().okButton(), "Button", 8, false},
      {"successText", &u().successText(), "Static", 10, true},
      {"errorPicture", &u().errorPicture(), "Static", 0, false},
  };
  // `LOGPIXELSY` is read once from the screen context and fed to `fontHeight`, so the expected
  // `lfHeight` follows this machine's DPI.
  const int dpi = [] {
    HDC screen = GetDC(nullptr);
    const int value = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return value;
  }();

  for (const ControlKind& c : expected) {
    // Names the control in every failure of this pass, since all passes share the same assertions.
    SCOPED_TRACE(c.name);
    const HWND control = win32Handle(*c.control);
    EXPECT_EQ(GetParent(control), win32Handle(u().mainWindow()));
    EXPECT_EQ(classNameOf(control), c.windowClass);
    // With no font expected, only the parent and the class are checked.
    if (c.fontPoints == 0) continue;
    LOGFONTW font{};
    // `ASSERT` rather than `EXPECT`: if `GetObjectW` did not fill the whole `LOGFONTW`, the field
    // checks below would compare zeros.
    ASSERT_EQ(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font),
              int(sizeof font));
    EXPECT_EQ(font.lfHeight, fontHeight(c.fontPoints, dpi));
    EXPECT_EQ(font.lfWeight, c.bold ? FW_BOLD : FW_NORMAL);
    EXPECT_EQ(font.lfCharSet, RUSSIAN_CHARSET) << "Cyrillic glyphs whatever the system's code page";
    EXPECT_EQ(utf8FromWide(font.lfFaceName), "MS Sans Serif");
  }

  // Only these three labels must fit their text exactly, so a change of font, text or the
  // one-pixel margin fails here.
  for (const THILabel* label : {&u().updateVersionLabel(), &u().crcReceivedCaption(), &u().crcCaption()}) {
    const PixelRect place = placeInParent(win32Handle(*label));
    const PixelSize size = textSizePlusOne(win32Handle(*label));
    EXPECT_EQ(PixelSize(place.width, place.height), size) << label->text();
  }
  EXPECT_TRUE(hasStyle(win32Handle(u().statusLine()), ES_READONLY));
  EXPECT_FALSE(hasStyle(win32Handle(u().crcField()), ES_READONLY));
  EXPECT_TRUE(hasStyle(win32Handle(u().portList()), CBS_DROPDOWN));
  EXPECT_TRUE(hasStyle(win32Handle(u().successText()), SS_CENTER));

  const HWND bar = win32Handle(u().uploadProgress());
  PBRANGE range{};
  // Both limits come back in `range` through `lParam`. The return value, which the `wParam` choice
  // affects, is not used.
  SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iLow, 0);
  EXPECT_EQ(range.iHigh, 1015);
  EXPECT_TRUE(hasStyle(bar, PBS_SMOOTH));
}

TEST_F(WindowFixture, ErrorPictureShowsTheBuiltInBitmapFittedToItsBox) {
  // Two sizes are checked: the picture's own 290 x 290, and the bitmap actually handed to the
  // static control, which must differ from it.
  EXPECT_EQ(u().errorPicture().image().pictureSize(), PixelSize(290, 290));
  const auto shown = reinterpret_cast<HBITMAP>(
      SendMessageW(win32Handle(u().errorPicture()), STM_GETIMAGE, IMAGE_BITMAP, 0));
  BITMAP info{};
  // As above, a partly filled `BITMAP` would make the size checks meaningless.
  ASSERT_EQ(GetObjectW(shown, sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmWidth, 15);
  EXPECT_EQ(info.bmHeight, 14);
}

TEST_F(WindowFixture, TopAlignedErrorLineIsAsTallAsItsText) {
  THILabel& title = u().errorTitle();
  // `doVisible` is called before the height is read, so the comparison is of the box after that
  // call.
  title.doVisible(TData(1));
  EXPECT_EQ(placeInParent(win32Handle(title)).height, textSizePlusOne(win32Handle(title)).height);
}

TEST_F(WindowFixture, MainWindowIsBuiltHiddenAtItsPlaceWithAFixedFrameAndItsIcon) {
  const HWND main = win32Handle(u().mainWindow());
  EXPECT_EQ(classNameOf(main), "TarvenmolixMainWindow");
  EXPECT_EQ(windowTextOf(main), "Tarvenmolix bootloader");
  // Without `WS_VISIBLE` the window exists but has not been shown.
  EXPECT_FALSE(hasStyle(main, WS_VISIBLE));
  RECT outer{}, client{};
  GetWindowRect(main, &outer);
  GetClientRect(main, &client);
  // `GetWindowRect` gives screen coordinates, so left and top are the frame's own place. The
  // client size leaves out caption and borders, so 610 x 137 holds whatever frame the system
  // draws.
  EXPECT_EQ(outer.left, 200);
  EXPECT_EQ(outer.top, 200);
  EXPECT_EQ(client.right - client.left, 610);
  EXPECT_EQ(client.bottom - client.top, 137);
  // A fixed frame: caption, system menu and minimize box, but no maximize box and no sizing
  // border.
  EXPECT_TRUE(hasStyle(main, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
  EXPECT_FALSE(hasStyle(main, WS_MAXIMIZEBOX));
  EXPECT_FALSE(hasStyle(main, WS_THICKFRAME));
  EXPECT_EQ(GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
  // `WM_GETICON` answers 0 when no icon of that size was set.
  EXPECT_NE(SendMessageW(main, WM_GETICON, ICON_SMALL, 0), 0) << "icon group ASMA, 16 x 16";
  EXPECT_NE(SendMessageW(main, WM_GETICON, ICON_BIG, 0), 0) << "icon group ASMA, 32 x 32";
}

}  // namespace
