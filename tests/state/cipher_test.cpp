// The book cipher (DES-CBC, PKCS#7, key and vector from the key string), strict Base64 and the digest text.
#include <gtest/gtest.h>

#include <random>

#include "StateFixture.h"
#include "base/DataServices.h"

namespace lantai::test {
namespace {

// Checks the digest text, the DES book cipher in its byte and string forms, and the Base64 and DES
// helpers beneath them. The byte form is tested first by round trips and one known result, and the
// string form is then compared with it through Base64. Two kinds of failure are kept apart: the
// cipher hands its input back unchanged, while malformed Base64 raises DataError.
const std::string kKey = "Key4Tests#2024";  // 14 ASCII characters

Bytes bytesOf(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

class CipherTest : public StateTest {};

TEST_F(CipherTest, DigestTextHasNoLeadingZeros) {
  // The zero is dropped from each byte, not from the front of the whole text: the bytes 90 01 50
  // become "90150". The digest of "abc" thus has 31 characters and that of the empty text 29. The
  // last example has no byte below 0x10 and keeps all 32.
  EXPECT_EQ(StaticData::md5Encode(std::string("abc")), "90150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(StaticData::md5Encode(std::string()), "d41d8cd98f0b24e980998ecf8427e");
  EXPECT_EQ(StaticData::md5Encode(bytesOf("abc")), "90150983cd24fb0d6963f7d28e17f72");
  // The full digest of "message digest" is f96b697d7cb7938d525a2f31aaf161d0.
  EXPECT_EQ(StaticData::md5Encode(std::string("message digest")), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST_F(CipherTest, FileDigestMatchesTheBytesDigest) {
  // Larger than one read piece, so the streamed digest crosses piece boundaries.
  Bytes data(200000);
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  files::writeBytes(mDir + "/book.pw", data);
  EXPECT_EQ(StaticData::md5File(mDir + "/book.pw"), StaticData::md5Encode(data));
  files::writeBytes(mDir + "/empty", {});
  EXPECT_EQ(StaticData::md5File(mDir + "/empty"), "d41d8cd98f0b24e980998ecf8427e");
  EXPECT_THROW(StaticData::md5File(mDir + "/missing.pw"), FileError);
}

TEST_F(CipherTest, ByteFormRoundTrips) {
  std::mt19937 rng(42);
  // The sizes lie around the block limit of 8: 7 bytes give 8, 8 give 16, 9 give 16 and 4099 give
  // 4104.
  for (size_t size : {0u, 1u, 7u, 8u, 9u, 16u, 1000u, 4099u}) {
    Bytes plain(size);
    for (auto& b : plain) b = static_cast<uint8_t>(rng());
    const Bytes cipher = StaticData::EncryptDES(plain, kKey);
    // PKCS#7 always pads: a whole block for aligned input, one block for the empty input.
    EXPECT_EQ(cipher.size(), (size / 8 + 1) * 8) << size;
    EXPECT_NE(cipher, plain);
    EXPECT_EQ(StaticData::DecryptDES(cipher, kKey), plain) << size;
  }
}

TEST_F(CipherTest, KnownCipherText) {
  // DES-CBC/PKCS#7 of "abc" under key "12345678" and vector "56789012" (from "123456789012"), as made by
  // an independent implementation (openssl des-cbc).
  const Bytes cipher = StaticData::EncryptDES(bytesOf("abc"), "123456789012");
  EXPECT_EQ(crypto::base64Encode(cipher), "gs91gRFH3lM=");
}

TEST_F(CipherTest, EmptyKeySelectsStoreString) {
  // A call without a key must give the same result as one that names this key.
  StaticData::storeString = kKey;
  const Bytes plain = bytesOf("第一回 宴桃園豪傑三結義");
  EXPECT_EQ(StaticData::EncryptDES(plain), StaticData::EncryptDES(plain, kKey));
  EXPECT_EQ(StaticData::DecryptDES(StaticData::EncryptDES(plain, kKey), ""), plain);
  EXPECT_EQ(StaticData::DecryptDES(StaticData::EncryptDES(std::string("天下大勢"), kKey)), "天下大勢");
}

TEST_F(CipherTest, FailuresReturnTheInput) {
  const Bytes plain = bytesOf("some chapter text");
  const Bytes cipher = StaticData::EncryptDES(plain, kKey);
  struct Case {
    const char* name;
    Bytes data;
    std::string key;
  };
  // The key is the first 8 characters of the key string and the vector the 8 from the fifth on, so
  // 12 are needed and 11 fail. The plain text has 17 bytes and its cipher text 24; cutting 3
  // leaves 21, which is no whole number of blocks.
  const Case cases[] = {
      {"11-character key, decrypt", cipher, "12345678901"},
      {"11-character key, encrypt", plain, "12345678901"},
      {"non-ASCII key slices are not 8 bytes", cipher, "鑰匙鑰匙鑰匙鑰匙鑰匙鑰匙"},
      {"length not a multiple of 8", Bytes(cipher.begin(), cipher.end() - 3), kKey},
      {"empty input to decrypt", Bytes{}, kKey},
      {"never enciphered", plain, kKey},
      {"wrong key: padding does not check out", cipher, "anotherkey12345"},
  };
  for (const Case& c : cases) {
    // The case name selects the direction: only a name containing "encrypt" is enciphered, and
    // "decrypt" does not contain it. Renaming a case can therefore change what it checks.
    if (std::string(c.name).find("encrypt") != std::string::npos)
      EXPECT_EQ(StaticData::EncryptDES(c.data, c.key), c.data) << c.name;
    else
      EXPECT_EQ(StaticData::DecryptDES(c.data, c.key), c.data) << c.name;
  }
  // No key configured at all.
  StaticData::storeString.clear();
  EXPECT_EQ(StaticData::EncryptDES(plain), plain);
}

TEST_F(CipherTest, StringForms) {
  const std::string text = "話說天下大勢，分久必合\n";
  const std::string b64 = StaticData::EncryptDES(text, kKey);
  // The string form is the Base64 text of what the byte form returns for the same bytes.
  EXPECT_EQ(crypto::base64Decode(b64), StaticData::EncryptDES(bytesOf(text), kKey));
  EXPECT_EQ(StaticData::DecryptDES(b64, kKey), text);
  // Line breaks, spaces and tabs inside the Base64 text are skipped.
  std::string wrapped;
  for (size_t i = 0; i < b64.size(); ++i)
    wrapped += (i % 10 == 9) ? std::string(1, b64[i]) + "\r\n \t" : b64.substr(i, 1);
  EXPECT_EQ(StaticData::DecryptDES(wrapped, kKey), text);
  // Plain Base64 that is no cipher text comes back as its decoded bytes.
  EXPECT_EQ(StaticData::DecryptDES(crypto::base64Encode(bytesOf("not enciphered")), kKey), "not enciphered");
  EXPECT_EQ(StaticData::DecryptDES(std::string(), kKey), "");
}

TEST_F(CipherTest, BadBase64Raises) {
  // The list covers foreign characters, missing or misplaced padding and data after the padding.
  // The vertical tab is refused too: it is not among the white space that is skipped.
  for (const char* bad : {"abc*", "ab$=", "Zm9v!", "Zm9", "Z===", "Zm=9", "Zm9v\vZg==", "Zg==Zg==", "é"}) {
    EXPECT_THROW(StaticData::DecryptDES(std::string(bad), kKey), DataError) << bad;
    EXPECT_THROW(crypto::base64Decode(bad), DataError) << bad;
  }
}

TEST(Base64, Rfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, text] : cases) {
    EXPECT_EQ(crypto::base64Encode(bytesOf(plain)), text);
    EXPECT_EQ(crypto::base64Decode(text), bytesOf(plain));
  }
  EXPECT_EQ(crypto::base64Decode(" Zm9v\nYmFy\r\n\t"), bytesOf("foobar"));
  // Every byte value once. 256 is 85 groups of three and one byte over, so the text also ends in
  // padding.
  const Bytes all = [] {
    Bytes b(256);
    for (int i = 0; i < 256; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return b;
  }();
  EXPECT_EQ(crypto::base64Decode(crypto::base64Encode(all)), all);
}

TEST(DesWrapper, RejectsBadKeyAndVectorSizes) {
  const Bytes eight(8, 'k');
  // The helper reports a bad size through a false result and does not throw. Key and vector must
  // be exactly 8 bytes, and data to decipher a positive multiple of 8, since padding yields at
  // least one block.
  EXPECT_FALSE(crypto::desCbcEncrypt(Bytes(7, 'k'), eight, eight));
  EXPECT_FALSE(crypto::desCbcEncrypt(eight, Bytes(9, 'v'), eight));
  EXPECT_FALSE(crypto::desCbcDecrypt(eight, eight, Bytes(12)));
  EXPECT_FALSE(crypto::desCbcDecrypt(eight, eight, Bytes{}));
}

}  // namespace
}  // namespace lantai::test
