#pragma once
// Little-endian writer that builds a decompressed archive stream in memory, with a movable position so
// that the packer can go back and fill in offset and length placeholders.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/Files.h"

namespace lantai {

class BinaryWriter {
 public:
  const Bytes& data() const { return mData; }
  Bytes take() { return std::move(mData); }
  size_t position() const { return mPos; }
  size_t size() const { return mData.size(); }
  void seek(size_t pos) { mPos = pos; }
  // Room for a stream whose size is known, so it is never copied while it grows.
  void reserve(size_t bytes) { mData.reserve(bytes); }

  void writeInt32(int32_t v) { writeLittle(static_cast<uint32_t>(v), 4); }
  void writeInt64(int64_t v) { writeLittle(static_cast<uint64_t>(v), 8); }

  void write7BitLength(uint64_t n) {
    while (n >= 0x80) {
      writeByte(static_cast<uint8_t>(n | 0x80));
      n >>= 7;
    }
    writeByte(static_cast<uint8_t>(n));
  }

  void writeString(std::string_view s) {
    write7BitLength(s.size());
    writeBytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  }

  void writeBytes(const uint8_t* p, size_t n) {
    if (mPos + n > mData.size()) mData.resize(mPos + n);
    if (n) std::memcpy(mData.data() + mPos, p, n);
    mPos += n;
  }
  void writeBytes(const Bytes& b) { writeBytes(b.data(), b.size()); }

 private:
  void writeByte(uint8_t b) { writeBytes(&b, 1); }
  void writeLittle(uint64_t v, int n) {
    uint8_t buf[8];
    for (int i = 0; i < n; ++i) buf[i] = static_cast<uint8_t>(v >> (8 * i));
    writeBytes(buf, static_cast<size_t>(n));
  }

  Bytes mData;
  size_t mPos = 0;
};

}  // namespace lantai
