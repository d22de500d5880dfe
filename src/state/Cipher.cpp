// The book text cipher (DES-CBC, PKCS#7, key and vector cut from the key string) and the digest text.
#include <optional>
#include <utility>

#include "base/DataServices.h"
#include "base/Utf.h"
#include "state/StaticData.h"

namespace lantai {

namespace {

// Key: characters 0-7 of the key string, vector: characters 4-11, each as UTF-8 bytes that must make
// exactly 8 bytes.
std::optional<std::pair<Bytes, Bytes>> keyAndVector(const std::string& keyString) {
  const std::u16string units = utf::toUtf16(keyString);
  if (units.size() < 12) return std::nullopt;
  const std::string key = utf::toUtf8(units.substr(0, 8));
  const std::string iv = utf::toUtf8(units.substr(4, 8));
  if (key.size() != 8 || iv.size() != 8) return std::nullopt;
  return std::make_pair(Bytes(key.begin(), key.end()), Bytes(iv.begin(), iv.end()));
}

// Each byte in lowercase hex without a leading zero: a byte below 0x10 gives one character.
std::string digestText(const std::array<uint8_t, 16>& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (const uint8_t b : digest) {
    if (b >= 0x10) out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

const std::string& effectiveKey(const std::string& key) {
  return key.empty() ? StaticData::storeString : key;
}

}  // namespace

Bytes StaticData::EncryptDES(const Bytes& data, const std::string& str) {
  try {
    const auto kv = keyAndVector(effectiveKey(str));
    if (!kv) return data;
    return crypto::desCbcEncrypt(kv->first, kv->second, data).value_or(data);
  } catch (const std::exception&) {
    return data;
  }
}

Bytes StaticData::DecryptDES(const Bytes& data, const std::string& str) {
  try {
    const auto kv = keyAndVector(effectiveKey(str));
    if (!kv) return data;
    return crypto::desCbcDecrypt(kv->first, kv->second, data).value_or(data);
  } catch (const std::exception&) {
    return data;
  }
}

std::string StaticData::EncryptDES(const std::string& encryptString, const std::string& encryptKey) {
  return crypto::base64Encode(EncryptDES(Bytes(encryptString.begin(), encryptString.end()), encryptKey));
}

std::string StaticData::DecryptDES(const std::string& decryptString, const std::string& encryptKey) {
  const Bytes plain = DecryptDES(crypto::base64Decode(decryptString), encryptKey);
  // Decoded as UTF-8: invalid sequences become U+FFFD, as a text decoder would make them.
  return utf::sanitize(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
}

std::string StaticData::md5Encode(const Bytes& data) {
  return digestText(crypto::md5(data.data(), data.size()));
}

std::string StaticData::md5Encode(const std::string& str) {
  return digestText(crypto::md5(reinterpret_cast<const uint8_t*>(str.data()), str.size()));
}

std::string StaticData::md5File(const std::string& path) {
  return digestText(crypto::md5File(path));
}

}  // namespace lantai
