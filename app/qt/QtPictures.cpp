/*
 * Maps the two known names to images compiled into the executable's Qt resources. Any other name
 * gets a null image or an empty icon.
 */
#include "QtPictures.h"

#include <QString>

QImage pictureNamed(const std::string& name) {
  if (name != "BITMAP0") return {};
  return QImage(QStringLiteral(":/pictures/BITMAP0.png"));  // 290 x 290, 32 bits per pixel
}

QIcon iconNamed(const std::string& name) {
  QIcon icon;
  if (name != "ASMA") return icon;
  // Two sizes let Qt choose the closer one wherever the icon is drawn.
  icon.addFile(QStringLiteral(":/pictures/ASMA16.png"), QSize(16, 16));
  icon.addFile(QStringLiteral(":/pictures/ASMA32.png"), QSize(32, 32));
  return icon;
}
