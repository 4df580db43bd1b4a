// The program's own resources as Windows loads them: the icon group in both sizes with its
// transparent corners, the error picture with its alpha, the version.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The surface is filled with this colour before the icon is drawn, so a corner that reads back as
// white shows the icon left that pixel uncovered.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Draws the icon of the given size onto a white surface and reads back two pixels.
struct IconPixels {
  COLORREF corner;
  COLORREF centre;
};

IconPixels drawIcon(int size) {
  const HMODULE module = GetModuleHandleW(nullptr);
  HICON icon = static_cast<HICON>(LoadImageW(module, L"ASMA", IMAGE_ICON, size, size, 0));
  EXPECT_NE(icon, nullptr) << "icon ASMA at " << size;
  // With no icon both pixels come back as 0 (black), so the caller's corner check fails as well
  // instead of passing unnoticed.
  if (icon == nullptr) return {};
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP surface = CreateCompatibleBitmap(screen, size, size);
  // The original bitmap is selected back before the surface is deleted, because GDI cannot delete
  // a bitmap that is still selected into a device context.
  HGDIOBJ previous = SelectObject(dc, surface);
  RECT all{0, 0, size, size};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  // The centre is sampled at size / 2, for example (8, 8) at 16 and (16, 16) at 32.
  const IconPixels pixels{GetPixel(dc, 0, 0), GetPixel(dc, size / 2, size / 2)};
  SelectObject(dc, previous);
  DeleteObject(surface);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  DestroyIcon(icon);
  return pixels;
}

TEST(ProgramResourcesTest, IconGroupHasBothSizesWithTransparentCorners) {
  for (int size : {16, 32}) {
    const IconPixels pixels = drawIcon(size);
    EXPECT_EQ(pixels.corner, kWhite) << "corner at " << size;
    // The chip's body is dark.
    EXPECT_LT(GetRValue(pixels.centre) + GetGValue(pixels.centre) + GetBValue(pixels.centre), 3 * 128)
        << "centre at " << size;
  }
}

TEST(ProgramResourcesTest, IconGroupHoldsTwoTwentyFourBitImages) {
  const HMODULE module = GetModuleHandleW(nullptr);
  const HRSRC found = FindResourceW(module, L"ASMA", RT_GROUP_ICON);
  ASSERT_NE(found, nullptr);
  const auto* group = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
  ASSERT_NE(group, nullptr);
  // GRPICONDIR: reserved, type 1, count; then 14-byte entries: width, height, colours, reserved,
  // planes, bit count, bytes, id.
  const auto word = [group](int offset) { return group[offset] | group[offset + 1] << 8; };
  ASSERT_EQ(word(2), 1);
  ASSERT_EQ(word(4), 2);
  std::vector<int> widths;
  for (int entry = 0; entry < 2; ++entry) {
    // Each entry follows the 6-byte header at 14 bytes apiece, so entry 1 starts at 20 and its bit
    // count is the word at 26.
    const int at = 6 + 14 * entry;
    widths.push_back(group[at]);
    // The height byte must equal the width byte, so each image is square.
    EXPECT_EQ(group[at + 1], group[at]);
    EXPECT_EQ(word(at + 6), 24) << "bits per pixel of entry " << entry;
  }
  EXPECT_EQ(widths, (std::vector<int>{16, 32}));
}

TEST(ProgramResourcesTest, ErrorPictureIs290SquareWith32BitsAndAlpha) {
  HBITMAP picture = static_cast<HBITMAP>(
      LoadImageW(GetModuleHandleW(nullptr), L"BITMAP0", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  ASSERT_NE(picture, nullptr);
  DIBSECTION section{};
  // GetObjectW fills the whole DIBSECTION only for a DIB section, which LR_CREATEDIBSECTION asks
  // for; otherwise it returns a smaller count.
  ASSERT_EQ(GetObjectW(picture, sizeof section, &section), static_cast<int>(sizeof section));
  EXPECT_EQ(section.dsBm.bmWidth, 290);
  EXPECT_EQ(section.dsBm.bmHeight, 290);
  ASSERT_EQ(section.dsBm.bmBitsPixel, 32);
  const auto* pixels = static_cast<const std::uint8_t*>(section.dsBm.bmBits);
  // Rows are 290 × 4 = 1160 bytes with no padding, because 32-bit rows are already a multiple of
  // 4; pixel(145, 145) is at byte 168780.
  const auto pixel = [&](int x, int y) { return pixels + (y * 290 + x) * 4; };  // BGRA
  EXPECT_EQ(pixel(0, 0)[3], 0) << "corner is transparent";
  const std::uint8_t* centre = pixel(145, 145);
  EXPECT_EQ(centre[3], 255);
  EXPECT_GT(centre[0], 200) << "the cross is white";
  const std::uint8_t* sign = pixel(145, 20);
  EXPECT_EQ(sign[3], 255);
  // Byte 2 of a BGRA pixel is red and byte 1 is green, so the check demands strong red with little
  // green.
  EXPECT_GT(sign[2], 120) << "the sign is red";
  EXPECT_LT(sign[1], 60);
  DeleteObject(picture);
}

TEST(ProgramResourcesTest, VersionNamesTheProgram) {
  wchar_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  ASSERT_GT(size, 0u);
  std::vector<std::uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));
  void* value = nullptr;
  UINT length = 0;
  // The version block is read only through the string table under this key, and the test fails if
  // that table lacks ProductName.
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\041904E3\\ProductName", &value, &length));
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), L"Tarvenmolix bootloader");
}

}  // namespace
