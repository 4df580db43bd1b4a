#pragma once
// Text between the serial backend and Windows: every name and path goes to and comes from Windows
// as UTF-16 (the ...W functions), held here as UTF-8. Windows builds only.

#include <string>
#include <string_view>

std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);
