// Fonts, metrics and line breaking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Utf.h"
#include "platform/FontMetrics.h"
#include "platform/TextStyle.h"
#include "platform/render/GlyphCache.h"
#include "platform/render/TextLayout.h"

using namespace lantai;

namespace {

std::vector<std::string> lines(const std::string& text, int size, float width) {
  TextStyle style;
  style.fontSize = size;
  TextLayout layout;
  layout.build(text, style, width);
  std::vector<std::string> out;
  for (const auto& l : layout.lines)
    out.push_back(utf::fromUtf32(
        std::u32string(layout.codePoints.begin() + l.begin, layout.codePoints.begin() + l.end)));
  return out;
}

}  // namespace

TEST(GfxFont, LoadsByFamilyAndPathAndShares) {
  Font a = Font::load("Noto Serif CJK TC");
  Font b = Font::load("Noto Serif CJK TC");
  EXPECT_FALSE(a.isNull());
  EXPECT_EQ(a, b);  // one face, one glyph cache
  EXPECT_EQ(a.name(), "Noto Serif CJK TC");
  // Of the collection's faces, the one of the family asked for.
  EXPECT_EQ(a.face()->family, "Noto Serif CJK TC");
  EXPECT_EQ(Font::load("Noto Serif CJK SC").face()->family, "Noto Serif CJK SC");
  EXPECT_FALSE(Font::defaultFont().isNull());
  EXPECT_THROW(Font::load("/no/such/font.ttf"), std::runtime_error);
  EXPECT_THROW(Font::load(""), std::runtime_error);
}

TEST(GfxFont, AdvancesAreWholePixelsPerSizeAndStyle) {
  Font f = Font::load("Noto Serif CJK TC");
  // Ideographs are one em wide in the book font.
  for (int size : {14, 30, 58}) EXPECT_EQ(FontMetrics::advance(f, U'國', size), size);
  const int narrow = FontMetrics::advance(f, U'i', 40), wide = FontMetrics::advance(f, U'W', 40);
  EXPECT_GT(narrow, 0);
  EXPECT_LT(narrow, wide);
  EXPECT_GE(FontMetrics::advance(f, U'W', 40, FontStyle::Bold), wide);
  // Styles are cached apart: bold ink is heavier than normal ink.
  CharacterInfo normal, bold;
  EXPECT_TRUE(FontMetrics::characterInfo(f, U'國', 40, FontStyle::Normal, normal));
  EXPECT_TRUE(FontMetrics::characterInfo(f, U'國', 40, FontStyle::Bold, bold));
  EXPECT_GE(bold.maxX - bold.minX, normal.maxX - normal.minX);
  EXPECT_GT(normal.maxY, normal.minY);
  // A code point the font lacks still has the missing glyph's advance.
  CharacterInfo missing;
  EXPECT_FALSE(FontMetrics::characterInfo(f, U'\U0010FFFD', 40, FontStyle::Normal, missing));
  EXPECT_GT(missing.advance, 0);
  EXPECT_EQ(FontMetrics::advance(f, U'\U0010FFFD', 40), missing.advance);
  const float lh = FontMetrics::lineHeight(f, 40);
  EXPECT_GT(lh, 40);
  EXPECT_LT(lh, 80);
}

TEST(GfxText, SingleLineWidthIsTheSumOfAdvances) {
  TextStyle style;
  style.font = Font::load("Noto Serif CJK TC");
  style.fontSize = 37;
  for (const std::string text :
       {"", "第一回　宴桃園豪傑三結義", "Hello, world", "混合 mixed 文字!", "a\tb"}) {
    int sum = 0;
    for (char32_t cp : utf::toUtf32(text))
      sum += FontMetrics::advance(style.font, cp == U'\t' ? U' ' : cp, 37);
    EXPECT_EQ(style.singleLineWidth(text), static_cast<float>(sum)) << text;
  }
  // Lines split at "\n": the widest counts.
  EXPECT_EQ(style.singleLineWidth("一二\n一二三"), style.singleLineWidth("一二三"));
  TextStyle bold = style;
  bold.fontStyle = FontStyle::Bold;
  EXPECT_GE(bold.singleLineWidth("Hello"), style.singleLineWidth("Hello"));
  EXPECT_EQ(style.lineHeight(), FontMetrics::lineHeight(style.font, 37));
}

TEST(GfxText, WrapsCjkBetweenAnyCharactersAndLatinAtSpaces) {
  const int s = 20;  // ideographs 20 px
  struct Case {
    std::string text;
    float width;
    std::vector<std::string> want;
  } cases[] = {
      {"一二三四五六七八九十", 95, {"一二三四", "五六七八", "九十"}},
      {"一二三四", 80, {"一二三四"}},  // exactly full fits
      {"一二三四", 79, {"一二三", "四"}},
      {"一二\n三", 1000, {"一二", "三"}},
      {"\n", 1000, {"", ""}},
      {"一", 5, {"一"}},  // a character wider than the line still takes a line
      {"", 100, {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(lines(c.text, s, c.width), c.want) << c.text << " @" << c.width;

  // Latin text: measure in the font to build widths that fall between words.
  TextStyle style;
  style.fontSize = s;
  const float helloWorld = style.singleLineWidth("hello world");
  EXPECT_EQ(lines("hello world foo", s, helloWorld + 2), (std::vector<std::string>{"hello world", "foo"}));
  EXPECT_EQ(lines("hello world foo", s, helloWorld - 2), (std::vector<std::string>{"hello", "world foo"}));
  EXPECT_EQ(lines("hello   world", s, style.singleLineWidth("hello  ")),
            (std::vector<std::string>{"hello", "world"}));
  // A word longer than the width breaks where it must.
  const float abc = style.singleLineWidth("abc");
  auto broken = lines("abcdefgh", s, abc);
  ASSERT_GE(broken.size(), 3u);
  EXPECT_EQ(broken[0], "abc");
  std::string joined;
  for (auto& l : broken) joined += l;
  EXPECT_EQ(joined, "abcdefgh");
  // Latin next to CJK breaks at the boundary.
  EXPECT_EQ(lines("ab一二", s, style.singleLineWidth("ab一")), (std::vector<std::string>{"ab一", "二"}));
  // Without wrapping only line feeds break.
  EXPECT_EQ(lines("一二三四五六七八九十\n一", s, 0),
            (std::vector<std::string>{"一二三四五六七八九十", "一"}));
}

TEST(GfxText, CalcHeightCountsWrappedLines) {
  TextStyle style;
  style.fontSize = 20;
  style.wordWrap = true;
  const float lh = style.lineHeight();
  EXPECT_FLOAT_EQ(style.calcHeight("一二三四五六七八九十", 95), 3 * lh);
  style.wordWrap = false;
  EXPECT_FLOAT_EQ(style.calcHeight("一二三四五六七八九十", 95), lh);
  EXPECT_FLOAT_EQ(style.calcHeight("一\n二\n三", 95), 3 * lh);
}
