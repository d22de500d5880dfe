// Vertical forms of the real book font: brackets and punctuation take the font's vertical glyphs, ideographs
// advance by the em, Latin letters and digits turn and advance by their width, and a drawn column puts its
// characters one below the other down the centre of its rectangle.
#include <gtest/gtest.h>

#include "platform/FontMetrics.h"
#include "platform/Image.h"
#include "platform/VerticalText.h"
#include "platform/render/Canvas.h"

namespace lantai {
namespace {

constexpr int kSize = 40;

TEST(VerticalTextTest, FormsAdvancesAndOrientation) {
  const Font font = Font::defaultFont();
  struct Case {
    char32_t cp;
    bool substituted;
    VerticalOrientation orientation;
  };
  const Case cases[] = {
      {U'一', false, VerticalOrientation::Upright}, {U'「', true, VerticalOrientation::Upright},
      {U'』', true, VerticalOrientation::Upright},  {U'（', true, VerticalOrientation::Upright},
      {U'《', true, VerticalOrientation::Upright},  {U'—', true, VerticalOrientation::Upright},
      {U'…', true, VerticalOrientation::Upright},   {U'A', false, VerticalOrientation::Rotated},
      {U'7', false, VerticalOrientation::Rotated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.cp));
    const VerticalGlyph& v = VerticalText::glyph(font, c.cp, kSize);
    EXPECT_EQ(v.substituted, c.substituted);
    EXPECT_EQ(v.orientation, c.orientation);
    EXPECT_FALSE(v.blank);
    if (c.orientation == VerticalOrientation::Rotated)
      EXPECT_EQ(v.advance, FontMetrics::advance(font, c.cp, kSize))
          << "a turned letter advances by its width";
    else
      EXPECT_EQ(v.advance, kSize) << "full-width forms advance by the em";
  }
  // The ideograph's origin: centred across the column, its baseline below the top of the cell.
  const VerticalGlyph& ideo = VerticalText::glyph(font, U'一', kSize);
  EXPECT_NEAR(ideo.x, -kSize / 2.0, 1.0);
  EXPECT_GT(ideo.y, kSize * 0.5);
  EXPECT_LT(ideo.y, static_cast<float>(kSize));
  EXPECT_EQ(VerticalText::length(font, "一「A\n", kSize),
            2 * kSize + FontMetrics::advance(font, U'A', kSize));
}

TEST(VerticalTextTest, CentredStopsOfTheTraditionalFace) {
  const Font font = Font::defaultFont();
  for (char32_t cp : {U'。', U'，', U'、'}) {
    SCOPED_TRACE(static_cast<uint32_t>(cp));
    float begin = 0, end = 0;
    ASSERT_TRUE(VerticalText::inkExtent(font, cp, kSize, begin, end));
    // Ink in the middle of the cell, neither at its top nor at its bottom.
    EXPECT_GT(begin, kSize * 0.2);
    EXPECT_LT(end, kSize * 0.8);
  }
}

TEST(VerticalTextTest, ColumnIsDrawnTopToBottomDownTheCentre) {
  Canvas canvas(100, 400);
  canvas.clear(Color::white());
  TextStyle style;
  style.font = Font::defaultFont();
  style.fontSize = kSize;
  style.alignment = TextAnchor::MiddleLeft;
  canvas.drawVerticalText({0, 0, 100, 400}, "一二三", style, Color::black());
  // Ink rows only within the first three cells, and ink columns only near the centre.
  int firstRow = -1, lastRow = -1, minX = 100, maxX = -1;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 100; ++x)
      if (canvas.image().pixel(x, y).r < 0.5f) {
        if (firstRow < 0) firstRow = y;
        lastRow = y;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  ASSERT_GE(firstRow, 0);
  EXPECT_LT(lastRow, 3 * kSize);
  EXPECT_GT(lastRow, 2 * kSize) << "三 is in the third cell";
  EXPECT_GT(minX, 50 - kSize / 2 - 2);
  EXPECT_LT(maxX, 50 + kSize / 2 + 2);
}

}  // namespace
}  // namespace lantai
