// Labels, buttons and edits on Qt.

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/qt/QtLook.h"
#include "app/qt/QtWindow.h"
#include "elements/Cp1251.h"

namespace {

// Shows the text as plain text with the window's own colours, aligned to the top of its box.
class QtLabel : public QtControl<NativeLabel> {
 public:
  QtLabel(QtWindow& window, const LabelSettings& settings)
      : QtControl(window, new QLabel(window.widget()), settings.place) {
    QLabel* shown = label();
    shown->setTextFormat(Qt::PlainText);
    // Only Centre centres the text across the box; every other alignment value gives left.
    const Qt::Alignment across = settings.alignment == TextAlignment::Centre ? Qt::AlignHCenter : Qt::AlignLeft;
    shown->setAlignment(across | Qt::AlignTop);
    // Without filling its background the label would not paint the Window colour that
    // setFontAndColour puts in its palette.
    shown->setAutoFillBackground(true);
    setFontAndColour(*shown, settings.fontPoints, settings.bold, QPalette::Window, settings.background);
  }

  void setText(const std::string& cp1251) override {
    QString shown = displayText(cp1251);
    // Windows line ends become single newlines, so each break in the text is one line break on
    // screen.
    shown.replace("\r\n", "\n");
    label()->setText(shown);
  }
  PixelSize textSize() const override {
    // Flags 0 measure the current text with its line breaks, so the height grows with the number
    // of lines.
    const QSize size = QFontMetrics(label()->font()).size(0, label()->text());
    return {size.width(), size.height()};
  }
  // toStdString gives UTF-8, not cp1251: this is the text as shown, after the line ends were
  // replaced.
  std::string shownText() const override { return label()->text().toStdString(); }

 private:
  QLabel* label() const { return static_cast<QLabel*>(widget_); }
};

class QtButton : public QtControl<NativeControl> {
 public:
  QtButton(QtWindow& window, const ButtonSettings& settings, std::function<void()> clicked)
      : QtControl(window, new QPushButton(window.widget()), settings.place) {
    auto* button = static_cast<QPushButton*>(widget_);
    // With neither default flag, Enter presses a button only through the window's event filter,
    // which clicks the focused button.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setText(displayText(settings.text));
    setFontAndColour(*button, settings.fontPoints, false, QPalette::Button, settings.background);
    // The lambda owns the callback; with the button as context, the connection ends when the
    // button is deleted.
    QObject::connect(button, &QPushButton::clicked, button, [clicked = std::move(clicked)] { clicked(); });
  }
  std::string shownText() const override { return static_cast<QPushButton*>(widget_)->text().toStdString(); }
};

class QtEdit : public QtControl<NativeEdit> {
 public:
  QtEdit(QtWindow& window, const EditSettings& settings, std::function<void(std::string)> typed)
      : QtControl(window, new QLineEdit(window.widget()), settings.place) {
    QLineEdit* shown = edit();
    shown->setFrame(true);
    shown->setReadOnly(settings.readOnly);
    shown->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFontAndColour(*shown, settings.fontPoints, false, QPalette::Base, settings.background);
    // The text is set before textEdited is connected; textEdited reports only the user's edits,
    // never setText, so `typed` hears nothing of text the program sets.
    setText(settings.text);
    QObject::connect(shown, &QLineEdit::textEdited, shown, [typed = std::move(typed)](const QString& text) {
      // Qt's UTF-8 text is turned back into cp1251 before it reaches the callback.
      typed(cp1251FromUtf8(text.toStdString()));
    });
  }

  void setText(const std::string& cp1251) override {
    edit()->setText(displayText(cp1251));
    // The caret goes to the start so that a text longer than the field shows its beginning.
    edit()->setCursorPosition(0);
  }
  std::string shownText() const override { return edit()->text().toStdString(); }

 private:
  QLineEdit* edit() const { return static_cast<QLineEdit*>(widget_); }
};

// Assumes every window handed to these factories is a QtWindow, as createWindow makes them.
QtWindow& qtWindow(NativeWindow& window) { return static_cast<QtWindow&>(window); }

}  // namespace

namespace toolkit {

std::unique_ptr<NativeLabel> createLabel(NativeWindow& window, const LabelSettings& settings) {
  return std::make_unique<QtLabel>(qtWindow(window), settings);
}

std::unique_ptr<NativeControl> createButton(NativeWindow& window, const ButtonSettings& settings,
                                            std::function<void()> clicked) {
  return std::make_unique<QtButton>(qtWindow(window), settings, std::move(clicked));
}

std::unique_ptr<NativeEdit> createEdit(NativeWindow& window, const EditSettings& settings,
                                       std::function<void(std::string cp1251)> typed) {
  return std::make_unique<QtEdit>(qtWindow(window), settings, std::move(typed));
}

}  // namespace toolkit
