// Built twice: once into a program that carries no firmware resource, once into one whose resource
// is too short. Either way asking for the image fails with the reason, never an empty image.
#include <gtest/gtest.h>

#include <string>

#include "resources/EmbeddedFirmware.h"

namespace {

TEST(FirmwareResourceFailureTest, ImageThatIsNotWholeIsRefusedWithItsReason) {
  try {
    const auto image = embeddedFirmware();
    FAIL() << "an image of " << image.size() << " bytes was accepted";
  } catch (const FirmwareNotCarried& failure) {
    EXPECT_NE(std::string(failure.what()).find(EXPECTED_REASON), std::string::npos) << failure.what();
    EXPECT_NE(std::string(failure.what()).find("STREAM0"), std::string::npos) << failure.what();
  }
}

TEST(FirmwareResourceFailureTest, AskingAgainFailsAgain) {
  EXPECT_THROW(embeddedFirmware(), FirmwareNotCarried);
  EXPECT_THROW(embeddedFirmware(), FirmwareNotCarried);
}

}  // namespace
