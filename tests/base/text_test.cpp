// UTF helpers, composite formatting and the log capture that every other part leans on.
#include <gtest/gtest.h>

#include "base/Format.h"
#include "base/Log.h"
#include "base/Utf.h"

using namespace lantai;

TEST(Utf, CountsUtf16UnitsAndRoundTrips) {
  struct Case {
    std::string text;
    size_t units;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"\u66f8\u66f8", 2},      // BMP ideographs: one unit each
      {"\xf0\xa0\x80\x80", 2},  // U+20000: a surrogate pair
      {"\u3000\u3000\u3000\u3000x", 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf::utf16Length(c.text), c.units) << c.text;
    EXPECT_EQ(utf::toUtf16(c.text).size(), c.units) << c.text;
    EXPECT_EQ(utf::toUtf8(utf::toUtf16(c.text)), c.text);
    EXPECT_EQ(utf::fromUtf32(utf::toUtf32(c.text)), c.text);
  }
}

TEST(Utf, InvalidBytesBecomeReplacementCharacters) {
  const std::string bad = std::string("a\xff") + "b\xe6\x9b";  // stray byte, truncated sequence
  EXPECT_FALSE(utf::isValid(bad));
  EXPECT_EQ(utf::sanitize(bad), "a\uFFFDb\uFFFD\uFFFD");
  EXPECT_TRUE(utf::isValid("\uFFFD ok"));
  // Overlong encoding of "/" and an encoded surrogate are rejected.
  EXPECT_FALSE(utf::isValid("\xc0\xaf"));
  EXPECT_FALSE(utf::isValid("\xed\xa0\x80"));
  // A lone surrogate half cannot be written as UTF-8.
  EXPECT_EQ(utf::toUtf8(std::u16string(1, u'\xD800')), "\uFFFD");
}

// The one decoder: where each sequence ends, valid or broken, and the two ways with a bad byte.
TEST(Utf, SequencesAndTheTwoWaysWithBadBytes) {
  struct Case {
    std::string bytes;
    char32_t cp;     // of a valid sequence
    uint8_t length;  // of the valid sequence, or of the broken one
    bool valid;
  };
  const Case cases[] = {
      {"A", U'A', 1, true},
      {"\xC3\xA9", 0xE9, 2, true},
      {"\xE6\x9B\xB8", 0x66F8, 3, true},
      {"\xEF\xBF\xBD", 0xFFFD, 3, true},
      {"\xF0\xA0\x80\x80", 0x20000, 4, true},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
      {"\x80", 0, 1, false},      // a continuation byte on its own
      {"\xC1\xBF", 0, 1, false},  // an overlong lead
      {"\xE6\x9B"
       "A",
       0, 2, false},                      // broken off after two bytes
      {"\xF0\x9F\x98", 0, 3, false},      // cut off by the end
      {"\xE0\x9F\x80", 0, 1, false},      // overlong
      {"\xED\xA0\x80", 0, 1, false},      // a surrogate
      {"\xF4\x90\x80\x80", 0, 1, false},  // past U+10FFFF
      {"\xF5\x80\x80\x80", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    char32_t cp = 0;
    const uint8_t length = utf::decode(c.bytes, 0, cp);
    if (c.valid) {
      EXPECT_EQ(length, c.length);
      EXPECT_EQ(static_cast<uint32_t>(cp), static_cast<uint32_t>(c.cp));
    } else {
      EXPECT_EQ(length, 0);
      EXPECT_EQ(utf::brokenLength(c.bytes, 0), c.length);
    }
    EXPECT_EQ(utf::isValid(c.bytes), c.valid && c.length == c.bytes.size());
  }

  // Replacing: every bad byte is one U+FFFD. Keeping: every bad byte comes back as it was.
  const std::string damaged =
      "a\xE6\x9B"
      "b\xFF\u66F8\xED\xA0\x80";
  std::string replaced, kept;
  size_t steps = 0;
  for (size_t i = 0; i < damaged.size(); ++steps) utf::append(replaced, utf::next(damaged, i));
  for (size_t i = 0; i < damaged.size();) {
    const char32_t cp = utf::next(damaged, i, utf::BadBytes::Keep);
    EXPECT_EQ(utf::isKeptByte(cp), cp != U'a' && cp != U'b' && cp != 0x66F8)
        << std::hex << static_cast<uint32_t>(cp);
    utf::append(kept, cp, utf::BadBytes::Keep);
  }
  EXPECT_EQ(steps, 9u);
  EXPECT_EQ(replaced, "a\uFFFD\uFFFDb\uFFFD\u66F8\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(replaced, utf::sanitize(damaged));
  EXPECT_EQ(kept, damaged);
  // Without Keep a kept byte has no UTF-8 form of its own.
  std::string plain;
  utf::append(plain, 0xDCFF);
  EXPECT_EQ(plain, "\uFFFD");
}

TEST(Utf, TrimsUnicodeWhiteSpaceIncludingIdeographicSpace) {
  EXPECT_EQ(utf::trim("\u3000\u3000 \t\u7b2c\u4e00\u56de\u3000\n"), "\u7b2c\u4e00\u56de");
  EXPECT_EQ(utf::trim("\u3000\u3000"), "");
  EXPECT_EQ(utf::trim("a b"), "a b");
  EXPECT_TRUE(utf::isWhiteSpace(0x2000));
  EXPECT_FALSE(utf::isWhiteSpace(0x200B));  // zero-width space is not white space
}

TEST(Format, ReplacesIndexedPlaceholders) {
  EXPECT_EQ(format("Screen Size : {0}x{1}", 1080, 2340), "Screen Size : 1080x2340");
  EXPECT_EQ(format("{1}-{0}-{1}", "a", "b"), "b-a-b");
  EXPECT_EQ(format("page_{0:D3}", 7), "page_007");
  EXPECT_EQ(format("{0:D2}", -5), "-05");
  EXPECT_EQ(format("{0} : {1}", 61.5f, "\u66f8"), "61.5 : \u66f8");
  // Placeholders without an argument, and braces that are not placeholders, stay as written.
  EXPECT_EQ(format("{2} {x} {{0}}", 1), "{2} {x} {0}");
  EXPECT_EQ(format("{0}", true), "True");
  EXPECT_EQ(format("{0}", 0.1), "0.1");
  EXPECT_EQ(format("{0}", Rect{0, 0, 800, 1280}), "(x:0.00, y:0.00, width:800.00, height:1280.00)");
}

TEST(Log, CaptureSeesLinesAndLevels) {
  Log::setEcho(false);
  Log::Capture outer;
  {
    Log::Capture inner;
    Log::info("{0} new books found", 3);
    Log::error("can't found : {0}", "/x");
    EXPECT_TRUE(inner.contains("3 new books found"));
    EXPECT_EQ(inner.lines().at(1).level, Log::Level::Error);
  }
  Log::info("after");
  EXPECT_EQ(outer.lines().size(), 3u);
  EXPECT_TRUE(outer.containsSubstring("can't found"));
  EXPECT_EQ(outer.count("after"), 1u);
  Log::setEcho(true);
}
