// What only Qt holds of the window: the frame, fonts, palette colours and the widgets' kinds.

#include <gtest/gtest.h>

#include <initializer_list>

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
#include "app/qt/QtAccess.h"
#include "tests/program/WindowFixture.h"

namespace {

// The label's font measures its text, flags zero, and one pixel is added each way; a text
// measuring 40 by 13 thus expects a label of 41 by 14.
QSize textSizePlusOne(QLabel* label) {
  return QFontMetrics(label->font()).size(0, label->text()) + QSize(1, 1);
}

// The three labels are checked in both width and height; the error title only in height, since its
// text is centred horizontally.
TEST_F(WindowFixture, LabelsSizedToTheirTextTakeItsExtentPlusOne) {
  for (THILabel* label : {&u().updateVersionLabel(), &u().crcReceivedCaption(), &u().crcCaption()})
    EXPECT_EQ(qtWidget(*label)->size(), textSizePlusOne(qtLabel(*label))) << label->text();
  THILabel& title = u().errorTitle();
  // The error title is shown before its size is read.
  title.doVisible(TData(1));
  EXPECT_EQ(qtWidget(title)->height(), textSizePlusOne(qtLabel(title)).height());
  EXPECT_TRUE(qtLabel(title)->alignment() & Qt::AlignHCenter);
}

TEST_F(WindowFixture, ControlKindsAsQtHoldsThem) {
  EXPECT_EQ(qtButton(u().writeButton())->text(), QString("Записать"));
  EXPECT_TRUE(qtEdit(u().statusLine())->isReadOnly());
  EXPECT_FALSE(qtEdit(u().crcField())->isReadOnly());
  EXPECT_TRUE(qtLabel(u().successText())->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(qtLabel(u().successText())->font().bold());
  EXPECT_TRUE(qtComboBox(u().portList())->isEditable());
  QProgressBar* bar = qtProgressBar(u().uploadProgress());
  EXPECT_EQ(bar->minimum(), 0);
  // The bar counts from 0 to 1015, the range the upload's positions fill.
  EXPECT_EQ(bar->maximum(), 1015);
  // These controls sit directly on the main window, with no widget between them.
  for (THIControl* control : std::initializer_list<THIControl*>{&u().writeButton(), &u().statusLine(), &u().portList(),
                                                                  &u().okButton(), &u().errorPicture()})
    EXPECT_EQ(qtWidget(*control)->parentWidget(), qtWidget(u().mainWindow()));
}

TEST_F(WindowFixture, MainWindowIsBuiltHiddenWithItsFixedFrame) {
  QWidget* window = qtWidget(u().mainWindow());
  EXPECT_TRUE(window->isHidden());
  EXPECT_EQ(window->windowTitle(), QString("Tarvenmolix bootloader"));
  EXPECT_EQ(window->pos(), QPoint(200, 200));
  EXPECT_EQ(window->size(), QSize(610, 137));
  // Equal minimum and maximum sizes make the frame fixed, so the user cannot resize it.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  // The window's background takes the application's button colour, not its window colour.
  EXPECT_EQ(window->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
  const QList<QSize> iconSizes = window->windowIcon().availableSizes();
  EXPECT_TRUE(iconSizes.contains(QSize(16, 16)));
  EXPECT_TRUE(iconSizes.contains(QSize(32, 32)));
}

TEST_F(WindowFixture, FontsAndSystemColours) {
  const int dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
  // The expected pixel size is the negation of fontHeight for the point size at the screen's
  // logical vertical dots per inch: 8 for the button, 10 for the error title.
  EXPECT_EQ(qtWidget(u().writeButton())->font().pixelSize(), -fontHeight(8, dpi));
  EXPECT_EQ(qtWidget(u().errorTitle())->font().pixelSize(), -fontHeight(10, dpi));
  EXPECT_EQ(qtWidget(u().statusLine())->font().families().value(0), QString("MS Sans Serif"));

  const QPalette app = QApplication::palette();
  // The read-only status line is filled with the midlight colour, while the editable port list and
  // CRC field keep the base colour.
  EXPECT_EQ(qtWidget(u().statusLine())->palette().color(QPalette::Base), app.color(QPalette::Midlight));
  EXPECT_EQ(qtWidget(u().portList())->palette().color(QPalette::Base), app.color(QPalette::Base));
  EXPECT_EQ(qtWidget(u().crcField())->palette().color(QPalette::Base), app.color(QPalette::Base));
  EXPECT_EQ(qtWidget(u().uploadProgress())->palette().color(QPalette::Highlight), app.color(QPalette::Dark));
  EXPECT_EQ(qtWidget(u().updateVersionLabel())->palette().color(QPalette::Window), app.color(QPalette::Button));
  EXPECT_EQ(qtWidget(u().updateVersionLabel())->palette().color(QPalette::WindowText), QColor(Qt::black));
}

// The picture is 290 by 290 pixels at 32 bits per pixel.
TEST_F(WindowFixture, ErrorPictureIsTheBuiltInPicture) {
  const QImage& picture = qtPicture(u().errorPicture());
  EXPECT_EQ(picture.size(), QSize(290, 290));
  EXPECT_EQ(picture.depth(), 32);
  // Red around the cross, white at its centre.
  const QColor ring = picture.pixelColor(145, 30);
  EXPECT_GT(ring.red(), 150);
  EXPECT_LT(ring.green(), 60);
  EXPECT_EQ(picture.pixelColor(145, 145), QColor(Qt::white));
}

}  // namespace
