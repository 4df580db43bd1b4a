// The first view as Windows holds it: each control's class, place, text, state and font, and the
// window's frame.

#include <optional>

#include "app/WindowLook.h"
#include "app/win32/Win32Text.h"
#include "tests/app/win32/Win32Probe.h"

namespace {

// One row of the expected first view; the first test walks an array of these and checks every
// field against the live control, so a new control needs only a new row.
struct ControlView {
  const char* name;
  // Only used to reach the control's window handle through win32Handle.
  const THIControl* control;
  const char* windowClass;
  std::optional<PixelRect> place;  // none: sized to its text or stacked at the top (checked below)
  const char* text;                // UTF-8, as the control holds it
  bool shown;
  bool enabled;
  // Zero means the control's font is not checked at all (the loop continues before the font
  // checks), as for the picture.
  int fontPoints;
  // Compared as FW_BOLD when set and FW_NORMAL otherwise, so any other weight fails either way.
  bool bold;
};

// The extent of a control's text in the font it was given, measured by Windows, plus one pixel.
PixelSize textSizePlusOne(HWND control) {
  const std::wstring text = wideFromUtf8(windowTextOf(control));
  HDC context = GetDC(control);
  // A fresh DC from GetDC carries the default font, so the control's own font, asked for with
  // WM_GETFONT, is selected first; measuring without it would give the extent in the wrong font.
  HGDIOBJ previous = SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32W(context, text.c_str(), int(text.size()), &extent);
  // The old font goes back into the DC before it is released, so the DC is not handed back holding
  // the control's font.
  SelectObject(context, previous);
  ReleaseDC(control, context);
  // Both sides get the extra pixel: an extent of 120 x 13 gives 121 x 14.
  return {int(extent.cx) + 1, int(extent.cy) + 1};
}

TEST_F(Win32UnitFixture, FirstViewHoldsEveryControlWithItsClassPlaceTextAndState) {
  // Compared byte for byte with the window text, so the leading spaces and the CRLF between the
  // two lines must match exactly.
  const std::string success = std::string(29, ' ') + "ПО успешно обновлено!\r\n" + std::string(24, ' ') +
                              "Сбросьте настройки по умолчанию!";
  const ControlView expected[] = {
      {"errorTitle", &u().errorTitle(), "Static", std::nullopt, "Ошибка при передаче данных!", false, true, 10, false},
      {"errorHint", &u().errorHint(), "Static", std::nullopt, "Проверьте все соединения и попробуйте ещё раз.", false, true, 10, false},
      {"writeButton", &u().writeButton(), "Button", PixelRect{5, 50, 85, 30}, "Записать", true, false, 8, false},
      {"statusLine", &u().statusLine(), "Edit", PixelRect{110, 10, 320, 25}, "Выберите порт с подключённым устройством.", true, true, 8, false},
      {"portList", &u().portList(), "ComboBox", PixelRect{10, 10, 85, 24}, "", true, true, 8, false},
      {"uploadProgress", &u().uploadProgress(), "msctls_progress32", PixelRect{5, 90, 600, 30}, "", true, true, 8, false},
      {"updateVersionLabel", &u().updateVersionLabel(), "Static", std::nullopt, "Версия ПО для обновления:3.2 (MIRT)", true, true, 8, false},
      {"crcField", &u().crcField(), "Edit", PixelRect{45, 145, 85, 25}, "FFFF", false, true, 8, false},
      {"crcReceivedCaption", &u().crcReceivedCaption(), "Static", std::nullopt, "CRC принятый:", true, true, 8, false},
      {"crcCaption", &u().crcCaption(), "Static", std::nullopt, "CRC:", true, true, 8, false},
      {"okButton", &u().okButton(), "Button", PixelRect{245, 60, 115, 30}, "OK", false, true, 8, false},
      {"successText", &u().successText(), "Static", PixelRect{5, 0, 502, 59}, success.c_str(), false, true, 10, true},
      {"errorPicture", &u().errorPicture(), "Static", PixelRect{145, 3, 15, 14}, "", false, true, 0, false},
  };
  // Vertical pixels per logical inch of the screen, read once; fontHeight turns each row's points
  // into the lfHeight expected at this DPI.
  const int dpi = [] {
    HDC screen = GetDC(nullptr);
    const int value = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return value;
  }();

  for (const ControlView& c : expected) {
    // Labels every failure inside this iteration with the row's name.
    SCOPED_TRACE(c.name);
    const HWND control = win32Handle(*c.control);
    EXPECT_EQ(GetParent(control), window());
    EXPECT_EQ(classNameOf(control), c.windowClass);
    // Rows without a place are checked after the loop, or in the stacking test, because their size
    // comes from their text or their place from the visibility of the lines above them.
    if (c.place) {
      EXPECT_EQ(placeInParent(control), *c.place);
    }
    EXPECT_EQ(windowTextOf(control), c.text);
    // The style bit, not IsWindowVisible: the main window is built hidden, so IsWindowVisible
    // would be false for every child; the bit tells the control's own flag.
    EXPECT_EQ(hasStyle(control, WS_VISIBLE), c.shown);
    EXPECT_EQ(IsWindowEnabled(control) != FALSE, c.enabled);
    // Only the picture row has zero points; it has no text whose font would matter.
    if (c.fontPoints == 0) continue;
    LOGFONTW font{};
    // GetObjectW returns the bytes it filled; anything short of a whole LOGFONTW stops the test
    // before fields of a zeroed struct are compared.
    ASSERT_EQ(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font),
              int(sizeof font));
    EXPECT_EQ(font.lfHeight, fontHeight(c.fontPoints, dpi));
    EXPECT_EQ(font.lfWeight, c.bold ? FW_BOLD : FW_NORMAL);
    EXPECT_EQ(font.lfCharSet, RUSSIAN_CHARSET) << "Cyrillic glyphs whatever the system's code page";
    EXPECT_EQ(utf8FromWide(font.lfFaceName), "MS Sans Serif");
  }

  // These three labels size themselves to their text, so their width and height must equal the
  // measured extent plus one.
  for (const THILabel* label : {&u().updateVersionLabel(), &u().crcReceivedCaption(), &u().crcCaption()}) {
    const PixelRect place = placeInParent(win32Handle(*label));
    const PixelSize size = textSizePlusOne(win32Handle(*label));
    EXPECT_EQ(PixelSize(place.width, place.height), size) << label->text();
  }
  // Only one coordinate of each is pinned, since the sizes above come from the text.
  EXPECT_EQ(placeInParent(win32Handle(u().updateVersionLabel())).left, 110);
  EXPECT_EQ(placeInParent(win32Handle(u().crcReceivedCaption())).top, 150);

  EXPECT_TRUE(hasStyle(win32Handle(u().statusLine()), ES_READONLY));
  EXPECT_FALSE(hasStyle(win32Handle(u().crcField()), ES_READONLY));
  EXPECT_TRUE(hasStyle(win32Handle(u().portList()), CBS_DROPDOWN));
  // The port list starts empty, and with nothing selected CB_GETCURSEL answers CB_ERR.
  EXPECT_EQ(SendMessageW(win32Handle(u().portList()), CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(win32Handle(u().portList()), CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_TRUE(hasStyle(win32Handle(u().successText()), SS_CENTER));

  const HWND bar = win32Handle(u().uploadProgress());
  PBRANGE range{};
  // With FALSE the message returns the low limit, and it fills the PBRANGE with both limits either
  // way, so only the struct is read.
  SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iLow, 0);
  // A range of 0 to 1015 gives 1016 steps, with the bar at 0 before any upload.
  EXPECT_EQ(range.iHigh, 1015);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 0);
  EXPECT_TRUE(hasStyle(bar, PBS_SMOOTH));
}

TEST_F(Win32UnitFixture, ErrorPictureShowsTheBuiltInBitmapFittedToItsBox) {
  // The picture holds a 290 x 290 image, but the bitmap inside the control is 15 x 14, the size of
  // its box in the row above, so the image is scaled down to its box.
  EXPECT_EQ(u().errorPicture().image().pictureSize(), PixelSize(290, 290));
  const auto shown = reinterpret_cast<HBITMAP>(
      SendMessageW(win32Handle(u().errorPicture()), STM_GETIMAGE, IMAGE_BITMAP, 0));
  BITMAP info{};
  ASSERT_EQ(GetObjectW(shown, sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmWidth, 15);
  EXPECT_EQ(info.bmHeight, 14);
}

// The title's top, width and height, and the hint's top, come from which lines are visible, not
// from fixed places.
TEST_F(Win32UnitFixture, TopAlignedErrorLinesStackFromTheTop) {
  THILabel& title = u().errorTitle();
  THILabel& hint = u().errorHint();
  hint.doVisible(TData(""));
  title.doVisible(TData(1));
  const PixelRect titlePlace = placeInParent(win32Handle(title));
  EXPECT_EQ(titlePlace.top, 0);
  // 610 is the client width of the main window, so a visible title spans the whole width.
  EXPECT_EQ(titlePlace.width, 610);
  EXPECT_EQ(titlePlace.height, textSizePlusOne(win32Handle(title)).height);
  // The hint starts right under the title; hiding the title at the next step must move it back to
  // 0, so stacking is redone on every change of visibility.
  EXPECT_EQ(placeInParent(win32Handle(hint)).top, titlePlace.height);
  title.doVisible(TData(0));
  EXPECT_EQ(placeInParent(win32Handle(hint)).top, 0);
}

TEST_F(Win32UnitFixture, MainWindowIsBuiltHiddenAtItsPlaceWithAFixedFrameAndItsIcon) {
  const HWND main = window();
  EXPECT_EQ(classNameOf(main), "TarvenmolixMainWindow");
  EXPECT_EQ(windowTextOf(main), "Tarvenmolix bootloader");
  EXPECT_FALSE(hasStyle(main, WS_VISIBLE));
  RECT outer{}, client{};
  GetWindowRect(main, &outer);
  GetClientRect(main, &client);
  // GetWindowRect gives screen coordinates, so 200, 200 is the outer frame's corner on the screen,
  // while 610 x 137 below is the client area inside the frame.
  EXPECT_EQ(outer.left, 200);
  EXPECT_EQ(outer.top, 200);
  EXPECT_EQ(client.right - client.left, 610);
  EXPECT_EQ(client.bottom - client.top, 137);
  EXPECT_TRUE(hasStyle(main, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
  EXPECT_FALSE(hasStyle(main, WS_MAXIMIZEBOX));
  EXPECT_FALSE(hasStyle(main, WS_THICKFRAME));
  // WS_EX_CLIENTEDGE would add a sunken border and shrink the client area inside the same frame.
  EXPECT_EQ(GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
  EXPECT_NE(SendMessageW(main, WM_GETICON, ICON_SMALL, 0), 0) << "icon group ASMA, 16 x 16";
  EXPECT_NE(SendMessageW(main, WM_GETICON, ICON_BIG, 0), 0) << "icon group ASMA, 32 x 32";
}

}  // namespace
