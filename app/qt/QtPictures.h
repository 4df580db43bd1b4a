#pragma once
// The pictures built into the executable, by the names the window asks for: the error picture
// "BITMAP0" and the icon group "ASMA".

#include <string>

#include <QIcon>
#include <QImage>

QImage pictureNamed(const std::string& name);  // a null image for an unknown name
QIcon iconNamed(const std::string& name);      // an empty icon for an unknown name
