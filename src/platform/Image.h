#pragma once
// An RGBA8 picture, shared by handle (copies refer to the same pixels). An empty handle draws nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Files.h"
#include "base/Types.h"

namespace lantai {

class Image {
 public:
  Image() = default;
  static Image create(int width, int height);  // transparent black
  // The plain white image of the GUI (1 x 1... drawn stretched).
  static const Image& white();
  // Decodes PNG or JPEG bytes, the format told by the signature whatever the file name. An empty image
  // when the bytes are neither or do not decode.
  static Image decode(const Bytes& data);
  // The same for a picture to be drawn within fitWidth x fitHeight pixels: decoded (a JPEG) or reduced
  // (any) to no less than that size and less than twice it, where the picture is larger.
  static Image decode(const Bytes& data, int fitWidth, int fitHeight);
  // Decodes into this image, which takes the picture's size; false (image untouched) on failure.
  bool loadImage(const Bytes& data);

  bool empty() const { return !mData; }
  explicit operator bool() const { return !empty(); }
  int width() const;
  int height() const;
  // Row-major RGBA8 (not premultiplied), top row first. The writable form counts as a change (version).
  uint8_t* pixels();
  const uint8_t* pixels() const;
  Color pixel(int x, int y) const;  // for tests
  void setPixel(int x, int y, Color c);
  Bytes encodePng() const;
  // Writes the PNG through a temporary file (see files::writeBytes); raises on an empty image.
  void savePng(const std::string& path) const;
  // Baseline JPEG of the colour channels (alpha dropped), quality 1..100; empty bytes for an empty image.
  Bytes encodeJpeg(int quality = 90) const;
  // Decoders refuse pictures larger than this on a side or in total, so hostile headers cannot make
  // them allocate without bound.
  static constexpr int kMaxSide = 16384;
  static constexpr long long kMaxPixels = 1LL << 25;
  // Bytes the picture takes once drawn: its pixels and the canvas's premultiplied copy of them.
  size_t byteSize() const;
  bool sameAs(const Image& other) const { return mData == other.mData; }
  // Changes when the pixels change, so caches keyed by image can notice; never the same for two pictures.
  uint64_t version() const;
  void touch();

  struct Data {
    int width = 0;
    int height = 0;
    uint64_t version = 0;
    std::vector<uint8_t> rgba;
    // The canvas keeps a premultiplied copy for blending, rebuilt when version moves on; none for an
    // opaque picture, whose pixels are that copy.
    std::vector<uint32_t> premultiplied;
    uint64_t premultipliedVersion = ~uint64_t{0};
    bool opaque = false;  // every alpha is 255 (valid with premultiplied)
  };
  const std::shared_ptr<Data>& data() const { return mData; }
  long useCount() const { return mData.use_count(); }

 private:
  std::shared_ptr<Data> mData;
};

}  // namespace lantai
