#pragma once
// The classic look on Qt: fonts from point sizes at the screen's resolution, colour values
// naming system colours mapped to the palette roles that play their parts, Windows-1251 texts as
// Qt shows them, and Qt's "Windows" style.

#include <cstdint>
#include <string>

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

// "MS Sans Serif" at `points`, with the fallbacks that Linux machines have.
QFont classicFont(int points, bool bold = false);

// Top byte 0xFF: the system colour by its low byte (5 window, 15 button face, 16 button shadow,
// 22 3-D light); any other value is 0x00BBGGRR.
QColor colourFromValue(std::uint32_t value);

// Windows-1251 text as it is shown.
QString displayText(const std::string& cp1251);

// The font, the colour of `role` and black text on `widget`; a disabled widget keeps the style's
// greyed text.
void setFontAndColour(QWidget& widget, int fontPoints, bool bold, QPalette::ColorRole role,
                      std::uint32_t colour);

// Qt's built-in "Windows" style for the whole application.
void useClassicLook();
