// The port list on Qt.

#include <QComboBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QSignalBlocker>

#include "app/qt/QtLook.h"
#include "app/qt/QtWindow.h"

namespace {

// Tells before its list opens, so that the entries can be brought up to date first.
class DroppingDownComboBox : public QComboBox {
 public:
  DroppingDownComboBox(QWidget* parent, std::function<void()> droppingDown)
      : QComboBox(parent), droppingDown_(std::move(droppingDown)) {}
  void showPopup() override {
    if (droppingDown_) droppingDown_();
    QComboBox::showPopup();
  }

 private:
  std::function<void()> droppingDown_;
};

class QtComboBox : public QtControl<NativeComboBox> {
 public:
  QtComboBox(QtWindow& window, const ComboBoxSettings& settings, std::function<void(int)> picked,
             std::function<void()> droppingDown)
      : QtControl(window, new DroppingDownComboBox(window.widget(), std::move(droppingDown)), settings.place),
        picked_(std::move(picked)) {
    QComboBox* box = comboBox();
    box->setInsertPolicy(QComboBox::NoInsert);
    // The box looks for a typed text among its entries when typing ends and would report it as a
    // pick. Our own field tells us first that typing has ended, so that report is recognised.
    auto* field = new QLineEdit(box);
    QObject::connect(field, &QLineEdit::editingFinished, box, [this] { typingFinished_ = true; });
    box->setLineEdit(field);
    QObject::connect(field, &QLineEdit::editingFinished, box, [this] { typingFinished_ = false; });
    box->setCompleter(nullptr);
    box->setEditText(QString());
    setFontAndColour(*box, settings.fontPoints, false, QPalette::Base, settings.background);

    // The pick is raised from the message loop, once the box has finished changing its selection.
    // Changes reported before that (keys pressed faster than the loop runs) make that one pick of
    // the entry reached, not one pick of it per change: each pick reopens the port and asks the
    // device again.
    QObject::connect(box, &QComboBox::activated, box, [this, box](int) {
      if (typingFinished_ || pickPending_) return;
      pickPending_ = true;
      QMetaObject::invokeMethod(box, [this, box] {
        pickPending_ = false;
        picked_(box->currentIndex());
      }, Qt::QueuedConnection);
    });
  }

  void addEntry(const std::string& cp1251) override {
    QComboBox* box = comboBox();
    const QSignalBlocker quiet(box);
    const int selected = box->currentIndex();
    const QString field = box->currentText();
    box->addItem(displayText(cp1251));
    if (box->currentIndex() != selected) box->setCurrentIndex(selected);
    box->setEditText(field);
  }
  void removeEntry(int index) override {
    QComboBox* box = comboBox();
    const QSignalBlocker quiet(box);
    const int selected = box->currentIndex();
    const QString field = box->currentText();
    box->removeItem(index);
    if (index == selected) {
      box->setCurrentIndex(-1);
      box->setEditText(QString());
      return;
    }
    const int stillSelected = selected > index ? selected - 1 : selected;
    if (box->currentIndex() != stillSelected) box->setCurrentIndex(stillSelected);
    box->setEditText(field);
  }
  int selectedIndex() const override { return comboBox()->currentIndex(); }
  int entryCount() const override { return comboBox()->count(); }
  std::string shownText() const override { return comboBox()->currentText().toStdString(); }

 private:
  QComboBox* comboBox() const { return static_cast<QComboBox*>(widget_); }

  std::function<void(int)> picked_;
  bool typingFinished_ = false;
  bool pickPending_ = false;
};

}  // namespace

namespace toolkit {

std::unique_ptr<NativeComboBox> createComboBox(NativeWindow& window, const ComboBoxSettings& settings,
                                               std::function<void(int index)> picked,
                                               std::function<void()> droppingDown) {
  return std::make_unique<QtComboBox>(static_cast<QtWindow&>(window), settings, std::move(picked),
                                      std::move(droppingDown));
}

}  // namespace toolkit
