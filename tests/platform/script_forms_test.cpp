// The script's forms of the real book font through HarfBuzz: in Simplified display the stops sit in the lower
// left of their cell in rows and the upper right in columns, in Traditional they stay centred; —— is one
// glyph of two ems; digits have half-width forms; and a set line draws each character at its place.
#include <gtest/gtest.h>

#include "platform/FontMetrics.h"
#include "platform/Image.h"
#include "platform/ScriptForms.h"
#include "platform/render/Canvas.h"

namespace lantai {
namespace {

constexpr int kSize = 40;

TEST(ScriptFormsTest, StopsSitWhereTheScriptPutsThem) {
  const Font font = Font::defaultFont();
  struct Case {
    char32_t cp;
    TextScript script;
    bool vertical;
    bool firstHalf;  // the ink lies in the first half of the cell (left in rows, top in columns)
    bool centred;
  };
  const Case cases[] = {
      {U'，', TextScript::Simplified, false, true, false},
      {U'。', TextScript::Simplified, false, true, false},
      {U'、', TextScript::Simplified, false, true, false},
      {U'，', TextScript::Simplified, true, true, false},
      {U'。', TextScript::Simplified, true, true, false},
      {U'，', TextScript::Traditional, false, false, true},
      {U'。', TextScript::Traditional, false, false, true},
      {U'。', TextScript::Traditional, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<uint32_t>(c.cp)) + (c.vertical ? " columns" : " rows") +
                 (c.script == TextScript::Simplified ? " Simplified" : " Traditional"));
    float begin = 0, end = 0;
    ASSERT_TRUE(ScriptForms::inkAlong(font, c.cp, kSize, c.vertical, c.script, true, begin, end));
    if (c.firstHalf) {
      EXPECT_LE(end, kSize * 0.55f);
    }
    if (c.centred) {
      EXPECT_GT(begin, kSize * 0.2f);
      EXPECT_LT(end, kSize * 0.8f);
    }
    if (!c.vertical) {
      const RowForm& f = ScriptForms::row(font, c.cp, kSize, c.script);
      EXPECT_EQ(f.glyph != 0, c.script == TextScript::Simplified) << "a form of its own in Simplified";
      EXPECT_EQ(f.advance, kSize);
    }
  }
}

TEST(ScriptFormsTest, DashesDigitsAndTheirAdvances) {
  const Font font = Font::defaultFont();
  // The font's own —— is 0.89 em a stroke; the Chinese form takes the em, and a pair is one glyph.
  EXPECT_LT(FontMetrics::advance(font, U'—', kSize), kSize);
  for (const TextScript script : {TextScript::Traditional, TextScript::Simplified}) {
    EXPECT_EQ(ScriptForms::row(font, U'—', kSize, script).advance, kSize);
    for (const bool vertical : {false, true}) {
      VerticalGlyph pair;
      ASSERT_TRUE(ScriptForms::pair(font, U'—', U'—', kSize, vertical, script, pair));
      EXPECT_EQ(pair.advance, 2 * kSize);
    }
  }
  VerticalGlyph none;
  EXPECT_FALSE(ScriptForms::pair(font, U'一', U'二', kSize, false, TextScript::Traditional, none));
  EXPECT_NE(ScriptForms::halfWidth(font, U'1'), 0u);
  EXPECT_EQ(ScriptForms::halfWidth(font, U'一'), 0u);
}

// Columns of dark pixels of a drawn row, from the left.
std::vector<int> inkColumns(const Image& img) {
  std::vector<int> xs;
  for (int x = 0; x < img.width(); ++x)
    for (int y = 0; y < img.height(); ++y)
      if (img.pixel(x, y).r < 0.5f) {
        xs.push_back(x);
        break;
      }
  return xs;
}

TEST(ScriptFormsTest, ASetLineDrawsEachCharacterAtItsPlace) {
  // 一 at 0 and 一 at 100: nothing between them but the gap left.
  Canvas canvas(200, 60);
  canvas.clear(Color::white());
  TextStyle style;
  style.font = Font::defaultFont();
  style.fontSize = kSize;
  style.alignment = TextAnchor::MiddleLeft;
  const SetChar chars[] = {{U'一', 0, SetChar::Form::Own}, {U'一', 100, SetChar::Form::Own}};
  canvas.drawSetLine({0, 0, 200, 60}, chars, 2, style, Color::black(), false, TextScript::Traditional, true);
  const std::vector<int> xs = inkColumns(canvas.image());
  ASSERT_FALSE(xs.empty());
  EXPECT_LT(xs.front(), 10);
  EXPECT_GE(xs.back(), 100);
  for (int x : xs) EXPECT_TRUE(x < kSize || x >= 100) << x;

  // A Simplified comma draws in the left half of its cell, a Traditional one in the middle.
  for (const TextScript script : {TextScript::Simplified, TextScript::Traditional}) {
    canvas.clear(Color::white());
    const SetChar comma[] = {{U'，', 0, SetChar::Form::Own}};
    canvas.drawSetLine({0, 0, 200, 60}, comma, 1, style, Color::black(), false, script, true);
    const std::vector<int> ink = inkColumns(canvas.image());
    ASSERT_FALSE(ink.empty());
    if (script == TextScript::Simplified) {
      EXPECT_LT(ink.back(), kSize / 2);
    } else {
      EXPECT_GT(ink.front(), kSize / 4);
    }
  }
}

}  // namespace
}  // namespace lantai
