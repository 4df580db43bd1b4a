#pragma once
// The picture box on Qt: its picture fitted with fitPicture and smoothly stretched, the rest
// filled with the background colour.

#include <QImage>
#include <QWidget>

class QtPictureBox : public QWidget {
 public:
  using QWidget::QWidget;
  void setPicture(QImage picture);
  const QImage& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QImage picture_;
};
