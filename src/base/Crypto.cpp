// DES-CBC with PKCS#7 padding and MD5 through nettle; Base64 written out here because the decoder must be
// strict (only space, tab, CR and LF are skipped) and report what is wrong.
#include <nettle/cbc.h>
#include <nettle/des.h>
#include <nettle/md5.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/DataServices.h"

namespace lantai::crypto {

namespace {

constexpr size_t kBlock = DES_BLOCK_SIZE;

// The lengths are checked first because des_set_key and the callers' memcpy read a fixed number of
// bytes, whatever the vector holds.
bool setKey(des_ctx& ctx, const Bytes& key, const Bytes& iv) {
  if (key.size() != DES_KEY_SIZE || iv.size() != kBlock) return false;
  // nettle reports weak keys but still sets the schedule up; the cipher works with them, as elsewhere.
  des_set_key(&ctx, key.data());
  return true;
}

// nettle's CBC functions call the cipher through a pointer that takes an untyped context; this
// gives des_encrypt that signature.
void encryptBlocks(const void* ctx, size_t length, uint8_t* dst, const uint8_t* src) {
  des_encrypt(static_cast<const des_ctx*>(ctx), length, dst, src);
}

void decryptBlocks(const void* ctx, size_t length, uint8_t* dst, const uint8_t* src) {
  des_decrypt(static_cast<const des_ctx*>(ctx), length, dst, src);
}

}  // namespace

std::optional<Bytes> desCbcEncrypt(const Bytes& key, const Bytes& iv, const Bytes& data) {
  des_ctx ctx{};
  if (!setKey(ctx, key, iv)) return std::nullopt;
  // PKCS#7: always pad, a whole block when the input is already aligned.
  const size_t pad = kBlock - data.size() % kBlock;
  Bytes plain(data);
  // Each added byte holds the pad length: 5 bytes of input gain three bytes of 3, and 8 bytes gain
  // eight bytes of 8, giving 16.
  plain.insert(plain.end(), pad, static_cast<uint8_t>(pad));
  Bytes out(plain.size());
  // cbc_encrypt overwrites the vector with the last cipher block as it chains, so it works on a
  // copy and the caller's iv stays as it was.
  uint8_t vector[kBlock];
  std::memcpy(vector, iv.data(), kBlock);
  cbc_encrypt(&ctx, encryptBlocks, kBlock, vector, plain.size(), out.data(), plain.data());
  return out;
}

std::optional<Bytes> desCbcDecrypt(const Bytes& key, const Bytes& iv, const Bytes& data) {
  des_ctx ctx{};
  if (!setKey(ctx, key, iv)) return std::nullopt;
  // Encryption gives at least one block even for empty input, so empty data cannot be its output;
  // refusing it also lets out.back() below rely on a last byte.
  if (data.empty() || data.size() % kBlock != 0) return std::nullopt;
  Bytes out(data.size());
  uint8_t vector[kBlock];
  std::memcpy(vector, iv.data(), kBlock);
  cbc_decrypt(&ctx, decryptBlocks, kBlock, vector, data.size(), out.data(), data.data());
  const uint8_t pad = out.back();
  // The upper bound also keeps out.size() - pad from wrapping, since out holds at least one block.
  if (pad == 0 || pad > kBlock) return std::nullopt;
  // All the pad bytes must agree: an end of 3 3 3 loses three bytes, while 2 3 3 is refused.
  for (size_t i = out.size() - pad; i < out.size(); ++i)
    if (out[i] != pad) return std::nullopt;
  out.resize(out.size() - pad);
  return out;
}

std::array<uint8_t, 16> md5(const uint8_t* data, size_t size) {
  md5_ctx ctx{};
  md5_init(&ctx);
  // An empty input may come with a null pointer, so it is not passed on; the digest is then that
  // of no data.
  if (size > 0) md5_update(&ctx, size, data);
  std::array<uint8_t, 16> digest{};
  md5_digest(&ctx, digest.size(), digest.data());
  return digest;
}

std::array<uint8_t, 16> md5File(const std::string& path) {
  // Closes the file on every way out, the throw in the read loop included; unique_ptr does not
  // call it for a null pointer, so a failed open never reaches fclose.
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw FileError("cannot read " + path + ": " + std::strerror(errno));
  md5_ctx ctx{};
  md5_init(&ctx);
  // The file passes through one 64 KiB buffer, so memory use does not grow with its size.
  std::vector<uint8_t> buffer(1 << 16);
  for (;;) {
    const size_t n = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (n > 0) md5_update(&ctx, n, buffer.data());
    // A short read means either the end or an error, and only ferror tells them apart. A file of
    // exactly 65536 bytes takes a second read, which returns 0 and ends the loop.
    if (n < buffer.size()) {
      if (std::ferror(file.get())) throw FileError("cannot read " + path + ": " + std::strerror(errno));
      break;
    }
  }
  std::array<uint8_t, 16> digest{};
  md5_digest(&ctx, digest.size(), digest.data());
  return digest;
}

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value 0 to 63 of a character, or -1 outside the alphabet. "=" also gives -1, so the decoder
// handles padding before calling this.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string base64Encode(const Bytes& data) {
  std::string out;
  // Four characters for every started group of three bytes: 4 bytes need 6 / 3 * 4 = 8.
  out.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    // Three bytes make 24 bits, cut into four sextets from the top: "Man" is 19, 22, 5, 46,
    // written "TWFu".
    const uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const size_t rest = data.size() - i;
  // The missing low bits are zeros: "M" becomes "TQ==", and with two bytes left "Ma" becomes
  // "TWE=".
  if (rest == 1) {
    const uint32_t v = uint32_t{data[i]} << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Sextets are shifted into group until four places are filled, then its bytes are written out.
// White space is skipped without counting as a place, so line breaks may fall inside a group.
Bytes base64Decode(std::string_view text) {
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  uint32_t group = 0;
  int inGroup = 0;  // sextets (padding included) in the current group of four
  int padding = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      // Padding fills the last one or two places of the final group.
      if (inGroup < 2)
        throw DataError("Invalid Base64 text: misplaced padding at offset " + std::to_string(i));
      // Padding takes a place as a zero sextet, which keeps the real bits at their usual
      // positions: "TQ==" ends as 0x4D0000.
      ++padding;
      ++inGroup;
      group <<= 6;
    } else {
      const int v = sextet(c);
      if (v < 0) throw DataError("Invalid Base64 text: unexpected character at offset " + std::to_string(i));
      // Catches data inside the padded group itself, as in "TQ=A"; the scan below covers what
      // follows the group.
      if (padding > 0)
        throw DataError("Invalid Base64 text: data after padding at offset " + std::to_string(i));
      group = (group << 6) | static_cast<uint32_t>(v);
      ++inGroup;
    }
    if (inGroup == 4) {
      // Each padding character drops one byte from the low end, so "TQ==" gives one byte and
      // "TWE=" gives two.
      out.push_back(static_cast<uint8_t>(group >> 16));
      if (padding < 2) out.push_back(static_cast<uint8_t>(group >> 8));
      if (padding < 1) out.push_back(static_cast<uint8_t>(group));
      group = 0;
      inGroup = 0;
      if (padding > 0) {
        // Nothing but skipped white space may follow the padded group.
        for (size_t j = i + 1; j < text.size(); ++j) {
          const char d = text[j];
          if (d != ' ' && d != '\t' && d != '\r' && d != '\n')
            throw DataError("Invalid Base64 text: data after padding at offset " + std::to_string(j));
        }
        return out;
      }
    }
  }
  // Text that stops inside a group, such as "TWF", is refused; empty or all-blank text gets
  // through and gives no bytes.
  if (inGroup != 0) throw DataError("Invalid Base64 text: length is not a multiple of four");
  return out;
}

}  // namespace lantai::crypto
