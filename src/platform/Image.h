#pragma once
// An RGBA8 picture, shared by handle (copies refer to the same pixels). An empty handle draws nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Types.h"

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
  // Decodes into this image, which takes the picture's size; false (image untouched) on failure.
  bool loadImage(const Bytes& data);

  bool empty() const { return !mData; }
  explicit operator bool() const { return !empty(); }
  int width() const;
  int height() const;
  // Row-major RGBA8, top row first.
  uint8_t* pixels();
  const uint8_t* pixels() const;
  Color pixel(int x, int y) const;  // for tests
  void setPixel(int x, int y, Color c);
  Bytes encodePng() const;
  void savePng(const std::string& path) const;
  bool sameAs(const Image& other) const { return mData == other.mData; }
  // Bumped when the pixels change, so caches keyed by image can notice.
  uint64_t version() const;
  void touch();

  struct Data {
    int width = 0;
    int height = 0;
    uint64_t version = 0;
    std::vector<uint8_t> rgba;
  };
  const std::shared_ptr<Data>& data() const { return mData; }
  long useCount() const { return mData.use_count(); }

 private:
  std::shared_ptr<Data> mData;
};

}  // namespace lantai
