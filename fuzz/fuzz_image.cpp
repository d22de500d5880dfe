// The image decoder on hostile bytes: covers come from downloaded archives, so any input must decode or
// be refused without a crash, and a refused decode leaves the target image untouched.
#include <cstdint>
#include <cstdlib>

#include "platform/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const lantai::Bytes bytes(data, data + size);
  lantai::Image decoded = lantai::Image::decode(bytes);
  if (decoded && (decoded.width() <= 0 || decoded.height() <= 0)) std::abort();

  lantai::Image target = lantai::Image::create(2, 2);
  const bool ok = target.loadImage(bytes);
  if (!ok && (target.width() != 2 || target.height() != 2)) std::abort();
  if (ok != static_cast<bool>(decoded)) std::abort();
  return 0;
}
