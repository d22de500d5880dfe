// Space characters the book font has no glyph for (U+2000 separates chapter numbers from names) take an
// em fraction of width and draw nothing, instead of the missing-glyph box.
#include <gtest/gtest.h>

#include "platform/FontMetrics.h"
#include "platform/render/Canvas.h"

using namespace lantai;

TEST(MissingSpaceGlyphs, TakeTheirWidthAndDrawBlank) {
  const Font font = Font::load("Noto Serif CJK TC");
  EXPECT_EQ(FontMetrics::advance(font, 0x2000, 40), 20);
  EXPECT_EQ(FontMetrics::advance(font, 0x2001, 40), 40);

  Canvas canvas(200, 60);
  canvas.clear(Color::black());
  TextStyle style;
  style.font = font;
  style.fontSize = 40;
  style.normal.textColor = Color::white();
  canvas.drawText(Rect{0, 0, 200, 60}, "\u2000\u2000\u2000", style, Color::white());
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(canvas.image().pixel(x, y).r, 0) << x << "," << y;

  // The gap still moves the next character along.
  TextStyle measure = style;
  EXPECT_FLOAT_EQ(measure.singleLineWidth("\u7b2c\u2000\u56de"),
                  FontMetrics::advance(font, 0x7b2c, 40) + 20 + FontMetrics::advance(font, 0x56de, 40));
}
