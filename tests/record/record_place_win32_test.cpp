// Where the record file is on Windows: the user's local application data folder.

#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>
#include <string>

#include "record/RecordPlace.h"
#include "tests/record/RecordPlaceEnvironment.h"

void setVariable(const char* name, const char* value) {
  _putenv_s(name, value ? value : "");
}

namespace {

TEST(RecordPlaceTest, TheFileIsInLocalAppData) {
  PWSTR known = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known), S_OK);
  const std::filesystem::path folder(known);
  CoTaskMemFree(known);
  EXPECT_EQ(defaultRecordFile(), folder / L"Tarvenmolix bootloader" / L"updates.jsonl");
}

}  // namespace
