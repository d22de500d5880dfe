#pragma once
// Thin wrappers over the data libraries (zlib, nettle, iconv, libzip) so that code outside the platform
// layer never sees a third-party header.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/Files.h"

namespace lantai {

class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace gzip {
// An RFC 1952 stream made in pieces, for work that must stop between them (a frame's budget): the bytes
// are those compress gives for the whole input, however it is cut.
class Deflater {
 public:
  explicit Deflater(int level = 6);
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  // Compresses the next piece of the input; `last` ends the stream (no piece may follow).
  void feed(const uint8_t* data, size_t size, bool last);
  // The whole stream once the last piece is in.
  Bytes finish();

 private:
  struct State;
  std::unique_ptr<State> mState;
};
// RFC 1952 stream of the whole input.
Bytes compress(const uint8_t* data, size_t size, int level = 6);
inline Bytes compress(const Bytes& data) {
  return compress(data.data(), data.size());
}
// Inflates a whole gzip stream (concatenated members included). Raises DataError for input that is not
// gzip, a truncated or corrupt stream, or output beyond maxOutput bytes.
Bytes decompress(const uint8_t* data, size_t size, uint64_t maxOutput);
inline Bytes decompress(const Bytes& data, uint64_t maxOutput) {
  return decompress(data.data(), data.size(), maxOutput);
}
// Streaming inflate: `read` is called for input pieces (returns 0 at end of input); chunk is the size of
// each read.
Bytes decompressStream(const std::function<size_t(uint8_t*, size_t)>& read, size_t chunk, uint64_t maxOutput);
}  // namespace gzip

namespace crypto {
// DES-CBC with PKCS#7 padding. Key and iv must be 8 bytes. nullopt on any failure (bad key or iv length,
// input length not a multiple of 8 when decrypting, padding that does not check out).
std::optional<Bytes> desCbcEncrypt(const Bytes& key, const Bytes& iv, const Bytes& data);
std::optional<Bytes> desCbcDecrypt(const Bytes& key, const Bytes& iv, const Bytes& data);
std::array<uint8_t, 16> md5(const uint8_t* data, size_t size);
// Digest of a file, read in pieces. Raises FileError when it cannot be read.
std::array<uint8_t, 16> md5File(const std::string& path);
// RFC 4648, standard alphabet, with padding.
std::string base64Encode(const Bytes& data);
// Strict: spaces, tabs, CR and LF are skipped; anything else outside the alphabet, bad padding or a bad
// length raises DataError.
Bytes base64Decode(std::string_view text);
}  // namespace crypto

namespace encoding {
// Converts between named encodings ("UTF-8", "GB2312", "GB18030", "BIG5", "BIG5-HKSCS", "UTF-16LE",
// "UTF-16BE"). Raises DataError when the input
// cannot be converted; with `lossy` undecodable sequences are skipped instead.
std::string convert(std::string_view text, const std::string& from, const std::string& to,
                    bool lossy = false);
inline std::string toUtf8(std::string_view text, const std::string& from, bool lossy = false) {
  return convert(text, from, "UTF-8", lossy);
}
// Decodes to UTF-8 with every undecodable byte replaced by U+FFFD; `replaced` counts them.
std::string toUtf8Replacing(std::string_view text, const std::string& from, size_t& replaced);
}  // namespace encoding

namespace zip {
// Writes a zip archive of the folder (entries relative to the folder's parent, so they start with its
// name). Replaces zipPath. Raises DataError on failure.
void zipFolder(const std::string& folder, const std::string& zipPath);
// Entry names of a zip archive, for checks.
std::vector<std::string> entryNames(const std::string& zipPath);
}  // namespace zip

}  // namespace lantai
