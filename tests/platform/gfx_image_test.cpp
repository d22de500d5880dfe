// Image decoding, encoding and the hostile-input guarantees of the decoders.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/Files.h"
#include "platform/Image.h"

using namespace lantai;

namespace {

// Red climbs with x, green with y and blue stays at 90, so a shifted, flipped or channel-swapped
// picture compares unequal. With w = 13, x = 6 gives red 6 * 255 / 12 = 127. The max(1, ...)
// avoids dividing by zero for a single row or column. With alpha, x + y = 7 gives 280 % 256 = 24,
// and pixel (0, 0) has alpha 0 over blue 90.
Image gradient(int w, int h, bool withAlpha) {
  Image img = Image::create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y,
                   Color::rgba8(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), 90,
                                withAlpha ? (x + y) * 40 % 256 : 255));
  return img;
}

// The sizes must match first: std::equal reads n bytes from both images and would run past the end
// of a smaller b.
bool samePixels(const Image& a, const Image& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  const size_t n = static_cast<size_t>(a.width()) * a.height() * 4;
  return std::equal(a.pixels(), a.pixels() + n, b.pixels());
}

// The CRC-32 that PNG chunks carry, worked out bit by bit. 0u - (c & 1) is all ones when the low
// bit is set and zero otherwise, so the polynomial is mixed in without a branch.
uint32_t crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// Writes the high byte first, as PNG stores its integers: 100000 becomes 00 01 86 A0. The caller
// must make sure that at + 4 bytes exist.
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

}  // namespace

TEST(GfxImage, PngRoundTripKeepsEveryChannel) {
  Image img = gradient(13, 7, true);
  Bytes png = img.encodePng();
  ASSERT_GT(png.size(), 8u);
  Image back = Image::decode(png);
  ASSERT_FALSE(back.empty());
  // Exact equality also covers the colour under fully transparent pixels, so a codec that
  // premultiplied alpha would fail here.
  EXPECT_TRUE(samePixels(img, back));
}

TEST(GfxImage, JpegRoundTripIsClose) {
  Image img = gradient(40, 24, false);
  Bytes jpg = img.encodeJpeg(95);
  ASSERT_GT(jpg.size(), 3u);
  EXPECT_EQ(jpg[0], 0xFF);
  EXPECT_EQ(jpg[1], 0xD8);
  Image back = Image::decode(jpg);
  ASSERT_EQ(back.width(), 40);
  ASSERT_EQ(back.height(), 24);
  int worst = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) {
      const uint8_t* a = img.pixels() + (y * 40 + x) * 4;
      const uint8_t* b = back.pixels() + (y * 40 + x) * 4;
      // JPEG is lossy, so the colours are held to a largest difference instead of equality. It
      // stores no alpha, which must come back opaque.
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a[c] - b[c]));
      EXPECT_EQ(b[3], 255);
    }
  EXPECT_LT(worst, 24);
}

TEST(GfxImage, FormatComesFromTheBytesNotTheName) {
  std::string dir = files::tempDirectory("gfx-image");
  Image img = gradient(5, 4, true);
  // Each file holds the other format's bytes. The sizes differ, 5 x 4 against 6 x 3, so a mix-up
  // shows.
  files::writeBytes(files::join(dir, "cover.jpg"), img.encodePng());
  files::writeBytes(files::join(dir, "cover.png"), gradient(6, 3, false).encodeJpeg(90));
  Image fromJpgName = Image::decode(files::readBytes(files::join(dir, "cover.jpg")));
  EXPECT_TRUE(samePixels(img, fromJpgName));
  Image fromPngName = Image::decode(files::readBytes(files::join(dir, "cover.png")));
  EXPECT_EQ(fromPngName.width(), 6);
  EXPECT_EQ(fromPngName.height(), 3);
  files::removeAll(dir);
}

TEST(GfxImage, BadBytesGiveAnEmptyImageAndLeaveTargetsAlone) {
  const Bytes png = gradient(32, 32, true).encodePng();
  const Bytes jpg = gradient(64, 48, false).encodeJpeg(80);
  // A valid PNG whose header claims 100000 x 100000 pixels (CRC fixed up so only the size is wrong).
  Bytes huge = png;
  put32(huge, 16, 100000);
  put32(huge, 20, 100000);
  // The header chunk's type starts at byte 12, and the checksum covers 4 type bytes plus 13 data
  // bytes, ending just before byte 29. It must be computed after both sizes are written.
  put32(huge, 29, crc32(huge.data() + 12, 17));
  Bytes garbage(300);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 131 + 7);
  Bytes pngHeaderThenGarbage(png.begin(), png.begin() + 8);
  pngHeaderThenGarbage.insert(pngHeaderThenGarbage.end(), garbage.begin(), garbage.end());
  Bytes jpgHeaderThenGarbage{0xFF, 0xD8, 0xFF};
  jpgHeaderThenGarbage.insert(jpgHeaderThenGarbage.end(), garbage.begin(), garbage.end());
  Bytes corruptJpg = jpg;
  // 0xFF introduces a marker in JPEG data, so these bytes break up the stream. The last two bytes,
  // the end marker, stay.
  for (size_t i = jpg.size() / 3; i < jpg.size() - 2; i += 7) corruptJpg[i] = 0xFF;

  struct Case {
    const char* name;
    Bytes data;
  } cases[] = {
      {"empty", {}},
      {"garbage", garbage},
      {"png signature only", Bytes(png.begin(), png.begin() + 8)},
      {"png header then garbage", pngHeaderThenGarbage},
      {"png truncated", Bytes(png.begin(), png.begin() + static_cast<long>(png.size() / 2))},
      {"png claims huge size", huge},
      {"jpeg signature only", {0xFF, 0xD8, 0xFF}},
      {"jpeg header then garbage", jpgHeaderThenGarbage},
      {"jpeg truncated", Bytes(jpg.begin(), jpg.begin() + static_cast<long>(jpg.size() / 2))},
      {"jpeg corrupt", corruptJpg},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image img = Image::decode(c.data);
    // The exemption goes by the case's name, so renaming the case puts it under the strict checks
    // below.
    if (std::string(c.name) == "jpeg corrupt") {
      // Damaged entropy data may still decode to something; what matters is no crash and a sane size.
      if (!img.empty()) {
        EXPECT_EQ(img.width(), 64);
      }
      continue;
    }
    EXPECT_TRUE(img.empty());
    Image target = gradient(3, 3, false);
    Image alias = target;
    EXPECT_FALSE(target.loadImage(c.data));
    EXPECT_EQ(target.width(), 3);
    EXPECT_TRUE(samePixels(target, gradient(3, 3, false)));
    // A failed load must leave both handles on the same picture, not only keep the pixels equal.
    EXPECT_TRUE(alias.sameAs(target));
  }
}

TEST(GfxImage, LoadImageReplacesThePictureForEveryHandle) {
  Image a = Image::create(2, 2);
  Image b = a;
  const uint64_t before = a.version();
  ASSERT_TRUE(a.loadImage(gradient(9, 4, false).encodePng()));
  EXPECT_EQ(b.width(), 9);
  EXPECT_EQ(b.height(), 4);
  EXPECT_GT(b.version(), before);
}

TEST(GfxImage, CreateWhiteAndPixelAccess) {
  Image img = Image::create(4, 3);
  ASSERT_FALSE(img.empty());
  EXPECT_EQ(img.pixel(3, 2), Color::clear());
  img.setPixel(1, 2, Color{1, 0.5f, 0, 1});
  // Row 2 of a 4-pixel-wide image, column 1, 4 bytes a pixel: offset 36.
  const uint8_t* p = img.pixels() + (2 * 4 + 1) * 4;
  EXPECT_EQ(p[0], 255);
  // 0.5 * 255 = 127.5 is rounded up, not cut off.
  EXPECT_EQ(p[1], 128);
  EXPECT_EQ(p[2], 0);
  EXPECT_EQ(p[3], 255);
  EXPECT_EQ(img.pixel(-1, 0), Color::clear());  // outside: no crash
  img.setPixel(9, 9, Color::red());

  // The last pair has each side within the limit, so it is refused for its total size.
  for (auto [w, h] : {std::pair{0, 3}, {3, -1}, {Image::kMaxSide + 1, 1}, {Image::kMaxSide, Image::kMaxSide}})
    EXPECT_TRUE(Image::create(w, h).empty()) << w << "x" << h;

  const Image& white = Image::white();
  EXPECT_EQ(white.width(), 1);
  EXPECT_EQ(white.height(), 1);
  EXPECT_EQ(white.pixel(0, 0), Color::white());
  EXPECT_TRUE(Image().encodePng().empty());
}

TEST(GfxImage, SavePngWritesAFileThatDecodes) {
  std::string dir = files::tempDirectory("gfx-save");
  Image img = gradient(8, 8, true);
  img.savePng(files::join(dir, "shot.png"));
  EXPECT_TRUE(samePixels(img, Image::decode(files::readBytes(files::join(dir, "shot.png")))));
  // Saving an empty image throws, while encoding one just returns no bytes.
  EXPECT_THROW(Image().savePng(files::join(dir, "empty.png")), std::runtime_error);
  files::removeAll(dir);
}
