// What only Qt lets the tests see of the controls: each change a widget went through, and the
// text selection of a field.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include "app/qt/QtAccess.h"
#include "tests/program/WindowFixture.h"

namespace {

TEST_F(WindowFixture, APendingTextIsReplacedNotQueuedOncePerChange) {
  int statusChanges = 0;
  QObject::connect(qtEdit(u().statusLine()), &QLineEdit::textChanged, [&] { ++statusChanges; });
  std::thread([&] {
    for (int i = 1; i <= 200; ++i) u().statusLine().doText(TData(i));
  }).join();
  QCoreApplication::processEvents();
  EXPECT_EQ(qtEdit(u().statusLine())->text(), QString("200"));
  EXPECT_EQ(statusChanges, 1);
}

// A hidden control's text and position set, then the control shown: each is already in place when
// the control appears, from another thread as from the UI thread, and the read-back is the text
// set last.
TEST_F(WindowFixture, ATextOrPositionSetBeforeShowingIsThereWhenTheControlAppears) {
  QLineEdit* crc = qtEdit(u().crcField());
  QProgressBar* bar = qtProgressBar(u().uploadProgress());
  std::vector<std::string> seen;  // what each change found
  QObject::connect(crc, &QLineEdit::textChanged, [&](const QString& text) {
    seen.push_back("text " + text.toStdString() + (crc->isHidden() ? " hidden" : " shown"));
  });
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
    seen.push_back("position " + std::to_string(value) + (bar->isHidden() ? " hidden" : " shown"));
  });
  const auto calls = [&] {
    u().crcField().doText(TData("40BF"));
    u().uploadProgress().doPosition(TData(7));
    u().crcField().doVisible(TData(1));
    u().uploadProgress().doVisible(TData(1));
    u().crcField().doText(TData("00FF"));
  };
  struct Case {
    const char* name;
    bool fromWorker;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"from another thread", true, {"text 00FF hidden", "position 7 hidden"}},
      // Hidden, the first two are queued; showing applies them first. Shown, the field takes its
      // text at once.
      {"on the UI thread", false, {"text 40BF hidden", "position 7 hidden", "text 00FF shown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    u().crcField().doVisible(TData(0));
    u().uploadProgress().doVisible(TData(0));
    u().crcField().doText(TData("FFFF"));
    u().uploadProgress().doPosition(TData(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return crc->text() == "FFFF" && bar->value() == 0; }));
    seen.clear();
    if (c.fromWorker)
      std::thread(calls).join();
    else
      calls();
    EXPECT_EQ(u().crcField().text().toStr(), "00FF");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !crc->isHidden() && !bar->isHidden(); }));
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(crc->text(), QString("00FF"));
    EXPECT_FALSE(crc->isHidden());
    EXPECT_FALSE(bar->isHidden());
  }
}

TEST_F(WindowFixture, DisablingTheFocusedPortListLeavesNoTextShownSelected) {
  QWidget* window = qtWidget(u().mainWindow());
  window->show();
  QApplication::setActiveWindow(window);
  QComboBox* ports = qtComboBox(u().portList());
  ports->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ports->hasFocus(); }, 2000));
  u().portList().doEnabled(TData(0));  // as when a device has been found
  QLineEdit* status = qobject_cast<QLineEdit*>(qtWidget(u().statusLine()));
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(user::noControlHasFocus(u().mainWindow()));
  EXPECT_FALSE(status->hasSelectedText()) << "the status text is not shown selected";
}

}  // namespace
