// The picture box on Qt.

#include <QPainter>

#include "app/PictureFit.h"
#include "app/qt/QtLook.h"
#include "app/qt/QtPictureBox.h"
#include "app/qt/QtPictures.h"
#include "app/qt/QtWindow.h"

// update() only schedules a repaint, so several changes before the next paint draw once.
void QtPictureBox::setPicture(QImage picture) {
  picture_ = std::move(picture);
  update();
}

// The whole box is first filled with the Window colour, so any area the fitted picture leaves free
// shows the background.
void QtPictureBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  const PictureRect fit = fitPicture(picture_.width(), picture_.height(), width(), height());
  // A fit with no area leaves the background alone.
  if (fit.width <= 0 || fit.height <= 0) return;
  // Scaled by the image itself: its smooth scaling averages when shrinking a lot.
  painter.drawImage(fit.left, fit.top,
                    picture_.scaled(fit.width, fit.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

namespace {

class QtImage : public QtControl<NativeImage> {
 public:
  QtImage(QtWindow& window, const ImageSettings& settings)
      : QtControl(window, new QtPictureBox(window.widget()), settings.place) {
    auto* box = static_cast<QtPictureBox*>(widget_);
    // The Window role set here is the colour that paintEvent fills with.
    setFontAndColour(*box, 8, false, QPalette::Window, settings.background);
    // An unknown name gives a null picture, so the box shows only its background.
    box->setPicture(pictureNamed(settings.picture));
  }

  // The size of the source picture, not of the scaled copy on screen; a null picture reports 0 x
  // 0.
  PixelSize pictureSize() const override {
    const QImage& picture = static_cast<QtPictureBox*>(widget_)->picture();
    return {picture.width(), picture.height()};
  }
};

}  // namespace

namespace toolkit {

std::unique_ptr<NativeImage> createImage(NativeWindow& window, const ImageSettings& settings) {
  return std::make_unique<QtImage>(static_cast<QtWindow&>(window), settings);
}

}  // namespace toolkit
