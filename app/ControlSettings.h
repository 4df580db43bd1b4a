#pragma once
// The settings each window element is created with. Places are pixels in the window's client
// area, colours are values as the system writes them (see WindowLook.h), texts Windows-1251,
// pictures and icons the names of the program's own resources.

#include <cstdint>
#include <string>

#include "app/WindowTypes.h"
#include "elements/TData.h"

struct FormSettings {
  std::string caption;  // Windows-1251
  int left = 0;         // outer position on the screen
  int top = 0;
  int clientWidth = 0;
  int clientHeight = 0;
  std::uint32_t background = 0xFF00000F;
  std::string icon;  // an icon group with 16 x 16 and 32 x 32 images
};

enum class LabelSizing { Fixed, ToText, TopAligned };

struct LabelSettings {
  PixelRect place{};  // for TopAligned the window decides
  std::string text;   // CR LF breaks the line
  int fontPoints = 8;
  bool bold = false;
  TextAlignment alignment = TextAlignment::Left;
  LabelSizing sizing = LabelSizing::Fixed;
  std::uint32_t background = 0xFF00000F;
};

struct ButtonSettings {
  PixelRect place{};
  std::string text;
  int fontPoints = 8;
  std::uint32_t background = 0xFF00000F;
  TData clickValue;
};

struct EditSettings {
  PixelRect place{};
  std::string text;
  int fontPoints = 8;
  std::uint32_t background = 0xFF000005;
  bool readOnly = false;
};

struct ComboBoxSettings {
  PixelRect place{};
  int fontPoints = 8;
  std::uint32_t background = 0xFF000005;
};

struct ProgressBarSettings {
  PixelRect place{};
  int minimum = 0;
  int maximum = 100;
  int fontPoints = 8;
  std::uint32_t barColour = 0xFF000010;
  std::uint32_t background = 0xFF00000F;
};

struct ImageSettings {
  PixelRect place{};
  std::string picture;  // loaded when the element is created; none found leaves the box empty
  std::uint32_t background = 0xFF00000F;
};
