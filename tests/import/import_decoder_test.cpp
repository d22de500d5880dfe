// Decoding novel files by evidence: byte-order marks, the share of valid UTF-8, then GB18030 or
// Big5-HKSCS; isolated bad bytes are replaced where they stand; files that are no novel are refused.
#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "base/DataServices.h"
#include "import/NovelDecoder.h"

namespace lantai::test {
namespace {

const std::string kTraditional =
    "《三國演義》作者：羅貫中\n第一回　宴桃園豪傑三結義\n　　話說天下大勢，分久必合，合久必分。週末七國分爭，"
    "併入於秦。"
    "及秦滅之後，楚、漢分爭，又併入於漢。\n";
const std::string kSimplified =
    "《三国演义》作者：罗贯中\n第一回　宴桃园豪杰三结义\n　　话说天下大势，分久必合，合久必分。周末七国分争，"
    "并入于秦。"
    "及秦灭之后，楚、汉分争，又并入于汉。\n";

Bytes bytesOf(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

std::string utf16(const std::string& text, bool little) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  return out + encoding::convert(text, "UTF-8", little ? "UTF-16LE" : "UTF-16BE");
}

TEST(NovelDecoderTest, EncodingsAreFoundByEvidence) {
  struct Case {
    const char* name;
    std::string raw;
    const char* encoding;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"UTF-8", kTraditional, "UTF-8", kTraditional},
      {"UTF-8 with a byte-order mark and CR LF", "\xEF\xBB\xBF" + std::string("甲乙\r\n") + kTraditional,
       "UTF-8", "甲乙\n" + kTraditional},
      {"UTF-16 LE with its mark", utf16(kTraditional, true), "UTF-16LE", kTraditional},
      {"UTF-16 BE with its mark", utf16(kTraditional, false), "UTF-16BE", kTraditional},
      {"UTF-16 LE without its mark", utf16(kTraditional, true).substr(2), "UTF-16LE", kTraditional},
      {"UTF-16 BE without its mark", utf16(kTraditional, false).substr(2), "UTF-16BE", kTraditional},
      {"GB18030", encoding::convert(kSimplified, "UTF-8", "GB18030"), "GB18030", kSimplified},
      {"Big5", encoding::convert(kTraditional, "UTF-8", "BIG5"), "BIG5-HKSCS", kTraditional},
      // 㗎 is an HKSCS character, outside plain Big5.
      {"Big5-HKSCS", encoding::convert(kTraditional + "好㗎。\n", "UTF-8", "BIG5-HKSCS"), "BIG5-HKSCS",
       kTraditional + "好㗎。\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedNovel d = decodeNovel(bytesOf(c.raw));
    EXPECT_EQ(d.encoding, c.encoding);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.replaced, 0u);
  }
}

TEST(NovelDecoderTest, AFewBadBytesInUtf8AreReplacedWhereTheyStand) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += kTraditional;
  // Bad bytes put between characters, before three line ends.
  std::vector<size_t> at = {text.find('\n', 100), text.find('\n', 2000), text.find('\n', 3000)};
  const char* bad[] = {"\xFF", "\xC3", "\x80"};  // \xC3 is a lead byte without its trail
  std::string damaged = text, expected = text;
  for (int i = 2; i >= 0; --i) {
    damaged.insert(at[i], bad[i]);
    expected.insert(at[i], "\xEF\xBF\xBD");
  }
  const DecodedNovel d = decodeNovel(bytesOf(damaged));
  EXPECT_EQ(d.encoding, "UTF-8");
  EXPECT_EQ(d.replaced, 3u);
  EXPECT_EQ(d.text, expected);
}

TEST(NovelDecoderTest, WhatIsNoNovelIsRefusedWithItsReason) {
  std::mt19937 rng(7);
  std::string random(64 * 1024, '\0');
  for (char& c : random) c = static_cast<char>(rng() & 0xFF);
  // Valid GB2312 pairs drawn at random: every byte decodes, but the text means nothing.
  std::string nonsense;
  for (int i = 0; i < 4000; ++i) {
    nonsense += static_cast<char>(0xB0 + rng() % 39);
    nonsense += static_cast<char>(0xA1 + rng() % 94);
  }
  std::string png = "\x89PNG\r\n\x1A\n";
  png += std::string(4096, '\0');
  // A gzip stream of zeros, as a file renamed .txt: its bytes read as GB18030 give letters and zero bytes.
  const Bytes zeros(1 << 20, 0);
  const Bytes gz = gzip::compress(zeros);
  std::string emoji;
  for (int i = 0; i < 200000; ++i) emoji += "\xF0\x9F\x98\x80";  // 800 KB of U+1F600
  std::string latin;
  for (int i = 0; i < 200; ++i) latin += "It was the best of times, it was the worst of times. ";
  const std::vector<std::tuple<const char*, std::string, const char*>> cases = {
      {"empty", "", "empty"},
      {"white space", " \n\t\u3000\n", "no text"},
      {"random bytes", random, "not text"},
      {"a binary file", png, "binary"},
      {"a gzip of zeros", std::string(gz.begin(), gz.end()), "binary"},
      {"too small", "第一回", "too small"},
      {"no Chinese text", "It was the best of times, it was the worst of times, it was the age of wisdom.",
       "no Chinese text"},
      {"emoji", emoji, "no Chinese text"},
      {"mostly not Chinese", latin + kTraditional, "is not Chinese text"},
      {"text with a zero byte", kTraditional + std::string(1, '\0') + kTraditional, "binary"},
      {"nonsense that decodes", nonsense, "any encoding"},
  };
  for (const auto& [name, raw, reason] : cases) {
    SCOPED_TRACE(name);
    try {
      const DecodedNovel d = decodeNovel(bytesOf(raw));
      ADD_FAILURE() << "accepted as " << d.encoding;
    } catch (const NotANovelError& e) {
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
  }
  // Chinese text with some English in it is a novel.
  EXPECT_EQ(decodeNovel(bytesOf(kTraditional + "Chapter One, the Peach Garden.\n" + kTraditional)).encoding,
            "UTF-8");
}

}  // namespace
}  // namespace lantai::test
