/*
 * Builds tiny GIF, PNG, BMP and JPEG images as byte strings, writes them to a temporary drive and
 * checks which kind IMG_Kind reports. The kind comes from the contents, not the extension, and an
 * unreadable file is told apart from an unrecognised one by a separate flag.
 */
#include "common/files/img.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_prefix.h"

namespace velto {
namespace {

// Takes ints because values above 127 would not fit a signed char in a braced list.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

// Small but real images, built byte by byte.
std::string Gif() {
  return "GIF89a" + Bytes({1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,
                           2, 2, 0x44, 0x01, 0, 0x3B});
}
// The checksum bytes stay the same for whichever colour type is passed, and types 6 and 0 are both
// accepted, so recognition does not rest on the checksum.
std::string Png(int colour_type) {
  std::string s = Bytes({137, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0,
                         0, 0, 1, 8, colour_type, 0, 0, 0, 0x90, 0x77, 0x53, 0xDE});
  return s + Bytes({0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82});
}
std::string Bmp() {
  // The sizes agree with each other: 54 header bytes plus 4 bytes of pixel data make 58.
  std::string s = "BM" + Bytes({58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                                1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0});
  return s + std::string(16, '\0') + Bytes({0, 0, 255, 0});
}
// SOI, APP0 (JFIF) segment, a DQT segment, then SOF0.
std::string Jpeg() {
  std::string s = Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
  // A segment length counts its own two bytes: 67 is 2, plus 1 for the table number, plus 64
  // values.
  s += Bytes({0xFF, 0xDB, 0, 67, 0});
  s += std::string(64, '\x01');
  s += Bytes({0xFF, 0xC0, 0, 11, 8, 0, 1, 0, 1, 1, 1, 0x11, 0, 0xFF, 0xD9});
  return s;
}

TEST(ImgKind, RealSmallImagesAndLookAlikes) {
  testing::TempPrefix p;
  struct Case {
    const char* name;
    std::string bytes;
    std::int16_t kind;
  } cases[] = {
      {"a.gif", Gif(), kImgGif},
      {"a.png", Png(6), kImgPng},
      {"grey.png", Png(0), kImgPng},
      {"odd.png", Png(5), kImgNone},  // colour type 5 does not exist
      {"a.bmp", Bmp(), kImgBmp},
      {"a.jpg", Jpeg(), kImgJpeg},
      {"text.txt", "GIF is not a picture", kImgGif},
      {"late.bin", std::string(100, 'x') + Jpeg(), kImgJpeg},
      {"sof_too_late.jpg",
       Bytes({0xFF, 0xD8, 0xFF, 0xFE, 0xFF, 0xF0}) + std::string(0xFFF0, 'c') + Bytes({0xFF, 0xC0, 0, 11}),
       kImgNone},
      {"dht_only.jpg", Bytes({0xFF, 0xD8, 0xFF, 0xC4, 0, 2, 0xFF, 0xCC, 0, 2, 0xFF, 0xC8}), kImgNone},
      {"sof_at_end.jpg", Bytes({0xFF, 0xD8, 0xFF, 0xC0}), kImgJpeg},
      {"soi_at_end.bin", "ab" + Bytes({0xFF, 0xD8, 0xFF}), kImgNone},
      {"empty", "", kImgNone},
      {"short", "B", kImgNone},
  };
  for (const auto& c : cases) {
    const std::string path = std::string("C:\\img\\") + c.name;
    p.WriteFile(path, c.bytes);
    // Preset to the opposite of the expected value, so the call must set it itself. Unrecognised,
    // short and empty files are no failure.
    VbBool failed = kTrue;
    EXPECT_EQ(IMG_Kind(path, failed), c.kind) << c.name;
    EXPECT_EQ(failed, kFalse) << c.name;
  }
  VbBool failed = kFalse;
  EXPECT_EQ(IMG_Kind("C:\\img\\missing.gif", failed), kImgNone);
  EXPECT_EQ(failed, kTrue);
}

}  // namespace
}  // namespace velto
