#pragma once
// Text as Windows takes and gives it: every name, path and window text goes to and comes from
// Windows as UTF-16 (the ...W functions), held here as UTF-8. Windows builds only.

#include <string>
#include <string_view>

std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);
