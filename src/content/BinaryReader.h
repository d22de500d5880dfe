/*
 * Moves one cursor over a buffer that belongs to the caller. Each read tests what is left, takes
 * its bytes and advances, so calls must follow the order in which the stream was written, with
 * seek for jumps. Views and pointers handed out lie in that same buffer and die with it.
 */
#pragma once
// Little-endian reader over a decompressed archive stream. Every read is checked against the end of the
// stream, so a truncated or hostile archive raises ArchiveError instead of reading past the buffer.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/Files.h"
#include "content/ArchiveError.h"

namespace lantai {

// The cursor never passes mSize, which is what keeps remaining() from wrapping below zero.
class BinaryReader {
 public:
  BinaryReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  explicit BinaryReader(const Bytes& data) : BinaryReader(data.data(), data.size()) {}

  size_t position() const { return mPos; }
  size_t size() const { return mSize; }
  size_t remaining() const { return mSize - mPos; }
  const uint8_t* data() const { return mData; }

  // The end itself is a valid position, as an empty entry may start there. The test runs on 64
  // bits, before the value is narrowed.
  void seek(uint64_t pos) {
    if (pos > mSize) fail("position " + std::to_string(pos) + " lies past the end");
    mPos = static_cast<size_t>(pos);
  }

  int32_t readInt32() {
    uint32_t v = 0;
    readRaw(&v, 4, "a 32-bit number");
    return static_cast<int32_t>(fromLittle32(v));
  }

  int64_t readInt64() {
    uint64_t v = 0;
    readRaw(&v, 8, "a 64-bit number");
    return static_cast<int64_t>(fromLittle64(v));
  }

  // Length prefix written 7 bits at a time, lowest group first; at most five bytes for a 32-bit count.
  uint32_t read7BitLength() {
    // The bytes AC 02 give 0x2C + (2 << 7) = 44 + 256 = 300.
    uint32_t value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      if (mPos >= mSize) fail("the stream ends inside a string length");
      const uint8_t b = mData[mPos++];
      // The fifth byte has room for only four more bits of a 32-bit value; a higher bit would be
      // lost, and a continuation bit would ask for a sixth byte.
      if (shift == 28 && (b & 0xF0) != 0) fail("a string length is too large");
      value |= static_cast<uint32_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return value;
    }
    fail("a string length is malformed");
  }

  std::string_view readStringView() {
    const uint32_t n = read7BitLength();
    if (n > remaining()) fail("a string of " + std::to_string(n) + " bytes runs past the end");
    std::string_view s(reinterpret_cast<const char*>(mData + mPos), n);
    mPos += n;
    return s;
  }
  std::string readString() { return std::string(readStringView()); }

  // No copy is made. Zero bytes are allowed even at the end, where the pointer must not be read.
  const uint8_t* readBytes(uint64_t n) {
    if (n > remaining())
      fail(std::to_string(n) + " bytes requested, " + std::to_string(remaining()) + " left");
    const uint8_t* p = mData + mPos;
    mPos += static_cast<size_t>(n);
    return p;
  }

 private:
  [[noreturn]] static void fail(const std::string& what) { throw ArchiveError("bad archive: " + what); }

  void readRaw(void* out, size_t n, const char* what) {
    if (n > remaining()) fail(std::string("the stream ends inside ") + what);
    // memcpy because a number may start at any byte, aligned or not.
    std::memcpy(out, mData + mPos, n);
    mPos += n;
  }
  static uint32_t fromLittle32(uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) return v;
    return __builtin_bswap32(v);
  }
  static uint64_t fromLittle64(uint64_t v) {
    if constexpr (std::endian::native == std::endian::little) return v;
    return __builtin_bswap64(v);
  }

  const uint8_t* mData;
  size_t mSize;
  size_t mPos = 0;
};

}  // namespace lantai
