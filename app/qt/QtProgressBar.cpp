// The progress bar on Qt.

#include <QPainter>
#include <QProgressBar>
#include <qdrawutil.h>

#include "app/qt/QtLook.h"
#include "app/qt/QtWindow.h"

namespace {

// The style's bar is drawn in blocks; this one fills continuously inside a sunken client edge.
class SmoothProgressBar : public QProgressBar {
 public:
  using QProgressBar::QProgressBar;

 protected:
  // Draws the bar itself instead of letting the style draw it.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QPalette& colours = palette();
    const QBrush background = colours.brush(QPalette::Window);
    // A sunken panel filled with the Window brush; its border is 2 pixels wide, which is why the
    // inner area below is inset by 2 on each side.
    qDrawWinPanel(&painter, rect(), colours, true, &background);
    const QRect inside = rect().adjusted(2, 2, -2, -2);
    const int span = maximum() - minimum();
    // An empty or inverted range, or a bar too narrow for any inside, leaves just the panel. This
    // also keeps the division below from dividing by zero.
    if (span <= 0 || inside.width() <= 0) return;
    // The product is taken in long long so that a large range times the width cannot overflow an
    // int. For example, with the range 0..512, a value of 256 and an inside 200 pixels wide, 100
    // pixels are filled.
    const int filled = int((long long)(value() - minimum()) * inside.width() / span);
    painter.fillRect(QRect(inside.left(), inside.top(), filled, inside.height()),
                     colours.color(QPalette::Highlight));
  }
};

class QtProgressBar : public QtControl<NativeProgressBar> {
 public:
  QtProgressBar(QtWindow& window, const ProgressBarSettings& settings)
      : QtControl(window, new SmoothProgressBar(window.widget()), settings.place) {
    QProgressBar* shown = bar();
    shown->setOrientation(Qt::Horizontal);
    shown->setTextVisible(false);
    // The bar starts empty, at the minimum of the range.
    shown->setRange(settings.minimum, settings.maximum);
    shown->setValue(settings.minimum);
    // The Window colour set here is the background that paintEvent fills the panel with.
    setFontAndColour(*shown, settings.fontPoints, false, QPalette::Window, settings.background);
    QPalette colours = shown->palette();
    // Highlight is the colour that paintEvent fills the done part with.
    colours.setColor(QPalette::Highlight, colourFromValue(settings.barColour));
    shown->setPalette(colours);
  }

  // QProgressBar ignores a value outside its range, so such a position leaves the bar as it was.
  void setPosition(int position) override { bar()->setValue(position); }
  int position() const override { return bar()->value(); }

 private:
  QProgressBar* bar() const { return static_cast<QProgressBar*>(widget_); }
};

}  // namespace

namespace toolkit {

std::unique_ptr<NativeProgressBar> createProgressBar(NativeWindow& window, const ProgressBarSettings& settings) {
  return std::make_unique<QtProgressBar>(static_cast<QtWindow&>(window), settings);
}

}  // namespace toolkit
