/*
 * Checks the main window as first built, before anything is shown: each control's position, size,
 * visibility, enabled state and parent, the stored and displayed texts, the window's fixed frame,
 * fonts and palette colours, the built-in error picture, and how the top-aligned error lines
 * stack. Texts are compared twice, as the stored Windows-1251 bytes through the cp1251 helper and
 * as the QString the widget displays. Labels without a fixed size are expected to be exactly their
 * text's size plus one pixel each way.
 */
#include <gtest/gtest.h>

#include <optional>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "app/WindowLook.h"
#include "tests/app/UnitFixture.h"

namespace {

// One row of the expected first view of a control.
struct ControlView {
  const char* name;
  QWidget* widget;
  std::optional<QPoint> pos;  // none: placed by the window's top stacking
  QSize size;                 // invalid: sized to its text (checked below)
  bool shown;
  bool enabled;
};

// The size a text-sized label is expected to have: its text's bounding size in its own font, grown
// by one pixel in width and height.
QSize textSizePlusOne(QLabel* label) {
  return QFontMetrics(label->font()).size(0, label->text()) + QSize(1, 1);
}

// Each control is expected to sit directly on the main window; only the write button starts
// disabled, and the CRC field, OK button, success text and all three error parts start hidden.
TEST_F(UnitFixture, FirstViewPlacesEveryControlWithItsFirstState) {
  const std::vector<ControlView> expected = {
      {"writeButton", qtWidget(u().writeButton()), QPoint(5, 50), QSize(85, 30), true, false},
      {"statusLine", qtWidget(u().statusLine()), QPoint(110, 10), QSize(320, 25), true, true},
      {"portList", qtWidget(u().portList()), QPoint(10, 10), QSize(85, 24), true, true},
      {"uploadProgress", qtWidget(u().uploadProgress()), QPoint(5, 90), QSize(600, 30), true, true},
      {"updateVersionLabel", qtWidget(u().updateVersionLabel()), QPoint(110, 55), QSize(), true, true},
      {"crcField", qtWidget(u().crcField()), QPoint(45, 145), QSize(85, 25), false, true},
      {"crcReceivedCaption", qtWidget(u().crcReceivedCaption()), QPoint(140, 150), QSize(), true, true},
      {"crcCaption", qtWidget(u().crcCaption()), QPoint(10, 150), QSize(), true, true},
      {"okButton", qtWidget(u().okButton()), QPoint(245, 60), QSize(115, 30), false, true},
      {"successText", qtWidget(u().successText()), QPoint(5, 0), QSize(502, 59), false, true},
      {"errorPicture", qtWidget(u().errorPicture()), QPoint(145, 3), QSize(15, 14), false, true},
      {"errorTitle", qtWidget(u().errorTitle()), std::nullopt, QSize(), false, true},
      {"errorHint", qtWidget(u().errorHint()), std::nullopt, QSize(), false, true},
  };
  for (const ControlView& c : expected) {
    SCOPED_TRACE(c.name);
    // Rows without a position belong to the stacked error lines, checked in their own test.
    if (c.pos) {
      EXPECT_EQ(c.widget->pos(), *c.pos);
    }
    if (c.size.isValid()) {
      EXPECT_EQ(c.widget->size(), c.size);
    }
    EXPECT_EQ(!c.widget->isHidden(), c.shown);
    EXPECT_EQ(c.widget->isEnabled(), c.enabled);
    EXPECT_EQ(c.widget->parentWidget(), qtWidget(u().mainWindow()));
  }
  // The three captions have no fixed size, so each is compared with its text-sized size, with its
  // text printed on failure.
  for (THILabel* label : {&u().updateVersionLabel(), &u().crcReceivedCaption(), &u().crcCaption()})
    EXPECT_EQ(qtWidget(*label)->size(), textSizePlusOne(qtLabel(*label))) << label->text();
}

TEST_F(UnitFixture, FirstViewTexts) {
  EXPECT_EQ(qtButton(u().writeButton())->text(), QString("Записать"));
  EXPECT_EQ(qtButton(u().okButton())->text(), QString("OK"));
  // The stored text and the displayed one must match, one as Windows-1251 bytes and one as decoded
  // text.
  EXPECT_EQ(u().statusLine().text().toStr(), cp1251("Выберите порт с подключённым устройством."));
  EXPECT_EQ(qtEdit(u().statusLine())->text(), QString("Выберите порт с подключённым устройством."));
  // The status line is read-only, while the CRC field can be typed into.
  EXPECT_TRUE(qtEdit(u().statusLine())->isReadOnly());
  EXPECT_EQ(u().crcField().text().toStr(), "FFFF");
  EXPECT_FALSE(qtEdit(u().crcField())->isReadOnly());
  EXPECT_EQ(u().updateVersionLabel().text(), cp1251("Версия ПО для обновления:3.2 (MIRT)"));
  EXPECT_EQ(u().crcReceivedCaption().text(), cp1251("CRC принятый:"));
  EXPECT_EQ(u().crcCaption().text(), "CRC:");
  EXPECT_EQ(u().errorTitle().text(), cp1251("Ошибка при передаче данных!"));
  EXPECT_EQ(u().errorHint().text(), cp1251("Проверьте все соединения и попробуйте ещё раз."));
  // The leading spaces and the CR LF are part of the text.
  EXPECT_EQ(u().successText().text(), std::string(29, ' ') + cp1251("ПО успешно обновлено!") +
                                          "\r\n" + std::string(24, ' ') +
                                          cp1251("Сбросьте настройки по умолчанию!"));
  // On screen, the stored CR LF appears as a single line break.
  EXPECT_EQ(qtLabel(u().successText())->text(),
            QString(29, ' ') + "ПО успешно обновлено!\n" + QString(24, ' ') +
                "Сбросьте настройки по умолчанию!");
  EXPECT_TRUE(qtLabel(u().successText())->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(qtLabel(u().successText())->font().bold());

  QComboBox* ports = qtComboBox(u().portList());
  EXPECT_TRUE(ports->isEditable());
  EXPECT_EQ(ports->count(), 0);
  // The editable port list starts empty, with nothing selected and an empty field.
  EXPECT_EQ(ports->currentIndex(), -1);
  EXPECT_TRUE(ports->currentText().isEmpty());

  QProgressBar* bar = qtProgressBar(u().uploadProgress());
  EXPECT_EQ(bar->minimum(), 0);
  // The bar runs from 0 to 1015, which is where the progress test clamps the position to.
  EXPECT_EQ(bar->maximum(), 1015);
  EXPECT_EQ(bar->value(), 0);
}

TEST_F(UnitFixture, MainWindowIsBuiltHiddenWithItsFixedFrame) {
  QWidget* window = qtWidget(u().mainWindow());
  EXPECT_TRUE(window->isHidden());
  EXPECT_EQ(window->windowTitle(), QString("Tarvenmolix bootloader"));
  EXPECT_EQ(window->pos(), QPoint(200, 200));
  EXPECT_EQ(window->size(), QSize(610, 137));
  // Equal minimum and maximum sizes keep the window from being resized.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  // The window background takes the application's button colour.
  EXPECT_EQ(window->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
  const QList<QSize> iconSizes = window->windowIcon().availableSizes();
  EXPECT_TRUE(iconSizes.contains(QSize(16, 16)));
  EXPECT_TRUE(iconSizes.contains(QSize(32, 32)));
}

TEST_F(UnitFixture, FontsAndSystemColours) {
  // The screen's logical vertical DPI, rounded, is the input that fontHeight scales by.
  const int dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
  // The pixel size is compared with the negated fontHeight result: 8 for the button, 10 for the
  // error title.
  EXPECT_EQ(qtWidget(u().writeButton())->font().pixelSize(), -fontHeight(8, dpi));
  EXPECT_EQ(qtWidget(u().errorTitle())->font().pixelSize(), -fontHeight(10, dpi));
  EXPECT_EQ(qtWidget(u().statusLine())->font().families().value(0), QString("MS Sans Serif"));

  const QPalette app = QApplication::palette();
  // The read-only status line uses the Midlight colour as its background, while the editable
  // controls keep the usual Base.
  EXPECT_EQ(qtWidget(u().statusLine())->palette().color(QPalette::Base), app.color(QPalette::Midlight));
  EXPECT_EQ(qtWidget(u().portList())->palette().color(QPalette::Base), app.color(QPalette::Base));
  EXPECT_EQ(qtWidget(u().crcField())->palette().color(QPalette::Base), app.color(QPalette::Base));
  EXPECT_EQ(qtWidget(u().uploadProgress())->palette().color(QPalette::Highlight), app.color(QPalette::Dark));
  EXPECT_EQ(qtWidget(u().updateVersionLabel())->palette().color(QPalette::Window), app.color(QPalette::Button));
  EXPECT_EQ(qtWidget(u().updateVersionLabel())->palette().color(QPalette::WindowText), QColor(Qt::black));
}

TEST_F(UnitFixture, ErrorPictureIsTheBuiltInPicture) {
  const QImage& picture = qtPicture(u().errorPicture());
  EXPECT_EQ(picture.size(), QSize(290, 290));
  EXPECT_EQ(picture.depth(), 32);
  // Red around the cross, white at its centre.
  const QColor ring = picture.pixelColor(145, 30);
  // The check allows a range of strong reds rather than one exact colour.
  EXPECT_GT(ring.red(), 150);
  EXPECT_LT(ring.green(), 60);
  EXPECT_EQ(picture.pixelColor(145, 145), QColor(Qt::white));
}

TEST_F(UnitFixture, TopAlignedErrorLinesStackFromTheTopAndHiddenOnesTakeNoRoom) {
  THILabel& title = u().errorTitle();
  THILabel& hint = u().errorHint();
  // The hint is shown with an empty text, which the truth rule counts as true.
  hint.doVisible(TData(""));  // a text counts as true
  title.doVisible(TData(1));
  const int titleHeight = textSizePlusOne(qtLabel(title)).height();
  // A shown title takes the top of the window across its full width of 610, as tall as its text
  // plus one.
  EXPECT_EQ(qtWidget(title)->geometry(), QRect(0, 0, 610, titleHeight));
  EXPECT_EQ(qtWidget(hint)->geometry(),
            QRect(0, titleHeight, 610, textSizePlusOne(qtLabel(hint)).height()));
  EXPECT_TRUE(qtLabel(title)->alignment() & Qt::AlignHCenter);

  title.doVisible(TData(0));
  // A hidden title takes no room, so the hint moves up to the top.
  EXPECT_EQ(qtWidget(hint)->pos(), QPoint(0, 0));
  title.doVisible(TData());  // the empty value counts as true
  EXPECT_EQ(qtWidget(hint)->pos(), QPoint(0, titleHeight));
}

}  // namespace
