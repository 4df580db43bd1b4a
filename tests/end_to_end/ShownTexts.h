#pragma once
// The texts the main window shows during an update, as the program holds them (Windows-1251).

#include <string>

#include "program/hiSimpleForm_24C8870.h"
#include "elements/Cp1251.h"

inline std::string cp1251(const char* utf8) { return cp1251FromUtf8(utf8); }

inline std::string statusText(const TClassSimpleForm_24C8870& unit) { return unit.statusLine().text().toStr(); }

// The status line once a device has identified itself.
inline std::string deviceLine(const std::string& designation, const std::string& version) {
  return cp1251("Устройство: ") + designation + "   " + cp1251("Текущая версия ПО: ") + version;
}

inline const std::string kPrompt = cp1251("Выберите порт с подключённым устройством.");
inline const std::string kNotFound = cp1251("На этом порту устройств не найдено.");
