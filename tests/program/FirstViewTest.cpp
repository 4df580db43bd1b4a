// The first view, the same on both toolkits: every control's place, text and first state, in
// creation order (the keyboard focus order), read as the user sees them.

#include <algorithm>
#include <optional>
#include <string>

#include "tests/program/WindowFixture.h"

namespace {

struct ControlView {
  const char* name;
  const THIControl& control;
  std::optional<PixelRect> place;  // none: sized to its text or stacked at the top
  std::string text;                // UTF-8, one line break between lines
  // Visibility and enabled state as the user sees them.
  bool shown;
  bool enabled;
};

// Controls hold line breaks as "\r\n", as the read-back of successText shows; removing '\r' lets
// the expected texts use plain "\n".
std::string withPlainLineBreaks(std::string text) {
  std::erase(text, '\r');
  return text;
}

TEST_F(WindowFixture, FirstViewPlacesEveryControlWithItsTextAndFirstState) {
  const std::string success = std::string(29, ' ') + "ПО успешно обновлено!\n" + std::string(24, ' ') +
                              "Сбросьте настройки по умолчанию!";
  // In creation order. At first only the write button is disabled, while the error lines, CRC
  // field, OK button, success text and error picture are hidden.
  const ControlView expected[] = {
      {"errorTitle", u().errorTitle(), std::nullopt, "Ошибка при передаче данных!", false, true},
      {"errorHint", u().errorHint(), std::nullopt, "Проверьте все соединения и попробуйте ещё раз.", false, true},
      {"writeButton", u().writeButton(), PixelRect{5, 50, 85, 30}, "Записать", true, false},
      {"statusLine", u().statusLine(), PixelRect{110, 10, 320, 25}, "Выберите порт с подключённым устройством.", true, true},
      {"portList", u().portList(), PixelRect{10, 10, 85, 24}, "", true, true},
      {"uploadProgress", u().uploadProgress(), PixelRect{5, 90, 600, 30}, "", true, true},
      {"updateVersionLabel", u().updateVersionLabel(), std::nullopt, "Версия ПО для обновления:3.2 (MIRT)", true, true},
      {"crcField", u().crcField(), PixelRect{45, 145, 85, 25}, "FFFF", false, true},
      {"crcReceivedCaption", u().crcReceivedCaption(), std::nullopt, "CRC принятый:", true, true},
      {"crcCaption", u().crcCaption(), std::nullopt, "CRC:", true, true},
      {"okButton", u().okButton(), PixelRect{245, 60, 115, 30}, "OK", false, true},
      {"successText", u().successText(), PixelRect{5, 0, 502, 59}, success, false, true},
      {"errorPicture", u().errorPicture(), PixelRect{145, 3, 15, 14}, "", false, true},
  };
  for (const ControlView& c : expected) {
    SCOPED_TRACE(c.name);
    // Controls without a fixed place are checked by their corners below, or by the stacking test.
    if (c.place) {
      EXPECT_EQ(user::place(c.control), *c.place);
    }
    EXPECT_EQ(withPlainLineBreaks(user::text(c.control)), c.text);
    EXPECT_EQ(user::shown(c.control), c.shown);
    EXPECT_EQ(user::enabled(c.control), c.enabled);
  }
  // The labels sized to their texts keep their corners.
  EXPECT_EQ(user::place(u().updateVersionLabel()).left, 110);
  EXPECT_EQ(user::place(u().updateVersionLabel()).top, 55);
  EXPECT_EQ(user::place(u().crcReceivedCaption()).left, 140);
  EXPECT_EQ(user::place(u().crcReceivedCaption()).top, 150);
  EXPECT_EQ(user::place(u().crcCaption()).left, 10);
  EXPECT_EQ(user::place(u().crcCaption()).top, 150);

  // What the program reads back: the texts as it holds them, in Windows-1251.
  EXPECT_EQ(u().statusLine().text().toStr(), cp1251("Выберите порт с подключённым устройством."));
  EXPECT_EQ(u().crcField().text().toStr(), "FFFF");
  // Read back in Windows-1251, with "\r\n" between the two lines and the leading spaces kept: 29
  // before the first line, 24 before the second.
  EXPECT_EQ(u().successText().text(), std::string(29, ' ') + cp1251("ПО успешно обновлено!") + "\r\n" +
                                          std::string(24, ' ') + cp1251("Сбросьте настройки по умолчанию!"));
  EXPECT_EQ(u().portList().list().entryCount(), 0);
  EXPECT_EQ(u().portList().list().selectedIndex(), -1);
  EXPECT_EQ(u().uploadProgress().bar().position(), 0);
  // The picture's own size, 290 by 290, differs from the 15 by 14 place it is shown in.
  EXPECT_EQ(u().errorPicture().image().pictureSize(), PixelSize(290, 290));
}

TEST_F(WindowFixture, MainWindowIsBuiltHiddenWithItsCaptionAndClientWidth) {
  const NativeWindow& window = u().mainWindow().native();
  EXPECT_FALSE(window.shown());
  EXPECT_EQ(window.caption(), "Tarvenmolix bootloader");
  // 610 is also the width the top-aligned error lines take.
  EXPECT_EQ(window.clientWidth(), 610);
}

// Top-aligned labels span the full client width and stack in creation order. Hiding the title
// moves the hint up to 0, and showing it again with the empty value puts the hint back below it.
TEST_F(WindowFixture, TopAlignedErrorLinesStackFromTheTopAndHiddenOnesTakeNoRoom) {
  THILabel& title = u().errorTitle();
  THILabel& hint = u().errorHint();
  hint.doVisible(TData(""));  // a text counts as true
  title.doVisible(TData(1));
  const PixelRect titlePlace = user::place(title);
  EXPECT_EQ(titlePlace.left, 0);
  EXPECT_EQ(titlePlace.top, 0);
  EXPECT_EQ(titlePlace.width, 610);
  EXPECT_GT(titlePlace.height, 0);
  const PixelRect hintPlace = user::place(hint);
  EXPECT_EQ(hintPlace.left, 0);
  EXPECT_EQ(hintPlace.top, titlePlace.height);
  EXPECT_EQ(hintPlace.width, 610);

  title.doVisible(TData(0));
  EXPECT_EQ(user::place(hint).top, 0);
  title.doVisible(TData());  // the empty value counts as true
  EXPECT_EQ(user::place(hint).top, titlePlace.height);
}

}  // namespace
