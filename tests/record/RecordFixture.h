#pragma once
// A fresh folder of its own for each test's record file, removed afterwards, and small helpers to
// make records and read the file back.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "record/UpdateRecord.h"

class RecordFolder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path folder_;
  std::filesystem::path file_;  // folder_/updates.jsonl, not created
};

// A record whose fields tell it apart from others by `n`.
UpdateRecord sampleRecord(int n);
std::string fileBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::string& bytes);
