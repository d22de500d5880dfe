// The text encodings of the source pages, the zip of a book folder and gzip streams made in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/DataServices.h"
#include "base/Files.h"

namespace lantai {
namespace {

TEST(Encoding, DecodesTheSourcePageEncodings) {
  struct Case {
    std::string bytes;
    const char* from;
    const char* utf8;
  } cases[] = {
      {"\xCA\xE9 ok", "GB2312", "书 ok"},
      {"\xC2\xA0", "GB2312", "聽"},  // a GBK character in a page labelled GB2312
      {"\xC2\xA0", "GB18030", "聽"},
      {"\x95\x32\x82\x36", "GB18030", "\U00020000"},
      {"\xAE\xD1", "BIG5", "書"},
      {"\xE6\x9B\xB8", "utf-8", "書"},
  };
  for (const Case& c : cases) EXPECT_EQ(encoding::toUtf8(c.bytes, c.from), c.utf8) << c.from;
}

TEST(Encoding, EncodesAndRoundTrips) {
  EXPECT_EQ(encoding::convert("书 ok", "UTF-8", "GB2312"), "\xCA\xE9 ok");
  const std::string text = "第一回\u3000且聽下回分解。";
  EXPECT_EQ(encoding::toUtf8(encoding::convert(text, "UTF-8", "GB18030"), "GB18030"), text);
  EXPECT_EQ(encoding::toUtf8(encoding::convert(text, "UTF-8", "BIG5"), "BIG5"), text);
}

TEST(Encoding, StrictRaisesAndLossySkips) {
  // "書" has no GB2312 form; 0xFF starts no GB18030 sequence; a sequence cut off at the end.
  EXPECT_THROW(encoding::convert("a書b", "UTF-8", "GB2312"), DataError);
  EXPECT_EQ(encoding::convert("a書b", "UTF-8", "GB2312", true), "ab");
  EXPECT_THROW(encoding::toUtf8("a\xFF"
                                "b",
                                "GB2312"),
               DataError);
  EXPECT_EQ(encoding::toUtf8("a\xFF"
                             "b",
                             "GB2312", true),
            "ab");
  EXPECT_THROW(encoding::toUtf8("a\xCA", "GB2312"), DataError);
  EXPECT_EQ(encoding::toUtf8("a\xCA", "GB2312", true), "a");
  EXPECT_THROW(encoding::toUtf8("\xE6\x9B", "UTF-8"), DataError);
  EXPECT_THROW(encoding::toUtf8("x", "KOI8-R"), DataError);
  EXPECT_EQ(encoding::toUtf8("", "GB2312"), "");
}

TEST(Zip, ArchivesAFolderUnderItsOwnName) {
  const std::string root = files::tempDirectory("zip-test");
  files::createDirectories(root + "/hlm/book");
  files::writeText(root + "/hlm/chapters.txt", "紅樓夢\n");
  files::writeText(root + "/hlm/book/page_1.txt", "第一回");
  zip::zipFolder(root + "/hlm", root + "/hlm.zip");
  EXPECT_EQ(zip::entryNames(root + "/hlm.zip"),
            (std::vector<std::string>{"hlm/", "hlm/book/", "hlm/book/page_1.txt", "hlm/chapters.txt"}));

  // A second run replaces the archive; the archive itself is never packed when it lies in the folder.
  files::removeFile(root + "/hlm/book/page_1.txt");
  zip::zipFolder(root + "/hlm/", root + "/hlm/self.zip");
  EXPECT_EQ(zip::entryNames(root + "/hlm/self.zip"),
            (std::vector<std::string>{"hlm/", "hlm/book/", "hlm/chapters.txt"}));

  EXPECT_THROW(zip::zipFolder(root + "/missing", root + "/missing.zip"), DataError);
  EXPECT_THROW(zip::entryNames(root + "/hlm/chapters.txt"), DataError);
  files::removeAll(root);
}

// A gzip stream made in pieces is the one made of the whole input, however the input is cut.
TEST(Gzip, AStreamMadeInPiecesIsTheWholeInputsStream) {
  Bytes data;
  for (uint32_t i = 0; i < 300000; ++i)
    data.push_back(static_cast<uint8_t>((i * 7919) % 251 < 200 ? 'a' + i % 7 : i));
  const Bytes whole = gzip::compress(data.data(), data.size(), 6);
  for (const size_t piece : {size_t{1} << 10, size_t{65536}, size_t{262144}, data.size()}) {
    gzip::Deflater d(6);
    for (size_t at = 0; at < data.size(); at += piece) {
      const size_t n = std::min(piece, data.size() - at);
      d.feed(data.data() + at, n, at + n == data.size());
    }
    EXPECT_EQ(d.finish(), whole) << piece;
  }
  EXPECT_EQ(gzip::decompress(whole, data.size()), data);
}

}  // namespace
}  // namespace lantai
