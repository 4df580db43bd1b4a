/*
 * Turns the look numbers from WindowLook into Qt values. Point sizes become pixel fonts at the
 * primary screen's logical resolution. Colour values become either an application palette role or
 * a plain RGB colour. Windows-1251 texts are converted to UTF-8 before they become a QString.
 * setFontAndColour applies these together to one widget.
 */
#include "QtLook.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "app/WindowLook.h"
#include "elements/Cp1251.h"

QFont classicFont(int points, bool bold) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, 96 dpi is assumed.
  const int dpi = screen ? qRound(screen->logicalDotsPerInchY()) : 96;
  QFont font;
  // The families are tried in order, so the first one installed is used.
  font.setFamilies({kClassicFontFace, "Microsoft Sans Serif", "Liberation Sans", "DejaVu Sans"});
  // fontHeight is negative, so it is negated: 8 points at 96 dpi becomes an 11-pixel font.
  font.setPixelSize(-fontHeight(points, dpi));
  font.setBold(bold);
  return font;
}

QColor colourFromValue(std::uint32_t value) {
  const std::optional<int> system = systemColourIndex(value);
  // The low byte is red, the next one green and the third blue, so 0x000000FF is pure red. Any top
  // byte other than 0xFF is ignored here.
  if (!system) return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
  const QPalette palette = QApplication::palette();
  switch (*system) {
    case 5: return palette.color(QPalette::Base);        // window background
    case 15: return palette.color(QPalette::Button);     // button face
    case 16: return palette.color(QPalette::Dark);       // button shadow
    case 22: return palette.color(QPalette::Midlight);   // 3-D light
    // Other system indexes fall back to the palette's Window colour.
    default: return palette.color(QPalette::Window);
  }
}

QString displayText(const std::string& cp1251) {
  return QString::fromStdString(utf8FromCp1251(cp1251));
}

void setFontAndColour(QWidget& widget, int fontPoints, bool bold, QPalette::ColorRole role,
                      std::uint32_t colour) {
  widget.setFont(classicFont(fontPoints, bold));
  QPalette palette = widget.palette();
  // The role is set for every colour group, but the black text below is set only for Active and
  // Inactive. The Disabled group's text therefore stays greyed.
  palette.setColor(role, colourFromValue(colour));
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    for (QPalette::ColorRole textRole : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      palette.setColor(group, textRole, Qt::black);
  widget.setPalette(palette);
}

void useClassicLook() {
  // If the style cannot be made, the current style stays.
  if (QStyle* style = QStyleFactory::create("Windows")) QApplication::setStyle(style);
}
