// A second face for the code points the first lacks, announced before it is there (the web page fetches
// the rest of its font when a text first needs it): until it arrives such code points draw blank with the
// missing glyph's advance and are not kept; afterwards they draw as the second face draws them.
#include <gtest/gtest.h>

#include "base/Files.h"
#include "platform/FontMetrics.h"
#include "platform/VerticalText.h"
#include "platform/render/GlyphCache.h"

using namespace lantai;

namespace {

constexpr char32_t kIdeograph = 0x6F22;  // 漢: in the CJK face, not in DejaVu Sans
const char* kLatinFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct FallbackReset {
  ~FallbackReset() { GlyphCache::setFallback(Font()); }
};

}  // namespace

TEST(GlyphFallback, BlankWhileAnnouncedThenDrawnFromTheSecondFace) {
  if (!files::isFile(kLatinFace)) GTEST_SKIP() << "skipped: " << kLatinFace << " not found";
  FallbackReset reset;
  const Font latin = Font::load(kLatinFace);
  const Font cjk = Font::load("Noto Serif CJK TC");
  const int size = 37;  // a size no other test renders, so the sets start empty

  int requests = 0;
  GlyphCache::announceFallback([&] { ++requests; });
  const Glyph& pending = GlyphCache::set(latin, size, FontStyle::Normal).glyph(kIdeograph);
  EXPECT_TRUE(pending.coverage.empty());
  EXPECT_FALSE(pending.missing);
  const int missingAdvance = pending.advance;
  EXPECT_GT(missingAdvance, 0);
  EXPECT_EQ(FontMetrics::advance(latin, kIdeograph, size), missingAdvance);
  GlyphCache::set(latin, size, FontStyle::Normal).glyph(kIdeograph);
  EXPECT_EQ(requests, 1) << "the fetch is asked for once";
  // What the face has is untouched.
  EXPECT_FALSE(GlyphCache::set(latin, size, FontStyle::Normal).glyph('A').coverage.empty());

  // In a column as in a row.
  const VerticalGlyph& waiting = VerticalText::glyph(latin, kIdeograph, size);
  EXPECT_TRUE(waiting.blank);
  EXPECT_EQ(waiting.advance, missingAdvance);
  EXPECT_EQ(requests, 1);

  GlyphCache::setFallback(cjk);
  const Glyph& drawn = GlyphCache::set(latin, size, FontStyle::Normal).glyph(kIdeograph);
  const Glyph& own = GlyphCache::set(cjk, size, FontStyle::Normal).glyph(kIdeograph);
  EXPECT_FALSE(drawn.missing);
  EXPECT_EQ(drawn.coverage, own.coverage);
  EXPECT_EQ(drawn.advance, own.advance);
  EXPECT_EQ(FontMetrics::advance(latin, kIdeograph, size), own.advance);
  EXPECT_EQ(requests, 1);

  const VerticalGlyph& column = VerticalText::glyph(latin, kIdeograph, size);
  const VerticalGlyph& ownColumn = VerticalText::glyph(cjk, kIdeograph, size);
  EXPECT_TRUE(column.fallback);
  EXPECT_FALSE(column.blank);
  EXPECT_EQ(column.glyph, ownColumn.glyph);
  EXPECT_EQ(column.advance, ownColumn.advance);
  EXPECT_EQ(VerticalText::faceOf(latin, column), cjk);

  // A code point neither face has is the first face's missing glyph, as without a fallback.
  const Glyph& none = GlyphCache::set(latin, size, FontStyle::Normal).glyph(0x10FFFD);
  EXPECT_TRUE(none.missing);
}
