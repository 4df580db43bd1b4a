// The user's actions through Qt's test input, on the platform the tests run on (offscreen).

#include "tests/end_to_end/UserActions.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include "app/qt/QtAccess.h"
#include "tools/PreparedPortTree.h"

namespace user {

void pick(TClassSimpleForm_24C8870& unit, int index) {
  QComboBox* ports = qtComboBox(unit.portList());
  ports->setFocus();
  while (ports->currentIndex() < index) QTest::keyClick(ports, Qt::Key_Down);
  while (ports->currentIndex() > index) QTest::keyClick(ports, Qt::Key_Up);
  QCoreApplication::processEvents();  // the pick is raised from the message loop
}

void pressWrite(TClassSimpleForm_24C8870& unit) {
  QTest::mouseClick(qtButton(unit.writeButton()), Qt::LeftButton);
  QCoreApplication::processEvents();
}

void pressOk(TClassSimpleForm_24C8870& unit) {
  QTest::mouseClick(qtButton(unit.okButton()), Qt::LeftButton);
  QCoreApplication::processEvents();
}

void closeWindow(TClassSimpleForm_24C8870& unit) {
  qtWidget(unit.mainWindow())->close();
  QCoreApplication::processEvents();
}

}  // namespace user

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
}

void letTheLoopRun(std::chrono::milliseconds time) { QTest::qWait(static_cast<int>(time.count())); }

void closeForGood(TClassSimpleForm_24C8870& unit) {
  unit.mainWindow().doEnabled(TData(1));
  qtWidget(unit.mainWindow())->close();
}

std::shared_ptr<PortCatalog> catalogWithoutPorts() {
  // The tree's folder stays for the run: the catalog reads it when it first lists.
  static const PreparedPortTree noPorts{{}};
  return noPorts.catalog();
}
