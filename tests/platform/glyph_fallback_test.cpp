// A second face for the code points the first lacks, announced before it is there (the web page fetches
// the rest of its font when a text first needs it): until it arrives such code points draw blank with the
// missing glyph's advance and are not kept; afterwards they draw as the second face draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

TEST(GlyphFallback, PiecesArriveOneByOneAndEachSuppliesItsOwn) {
  const char* dingbats = "/usr/share/fonts/opentype/urw-base35/D050000L.otf";
  if (!files::isFile(kLatinFace) || !files::isFile(dingbats)) GTEST_SKIP() << "skipped: test fonts not found";
  FallbackReset reset;
  const Font main = Font::load(dingbats);  // no Greek, no ideographs
  const Font latin = Font::load(kLatinFace);
  const Font cjk = Font::load("Noto Serif CJK TC");
  const int size = 41;
  constexpr char32_t kOmega = 0x03A9;  // in DejaVu Sans, not among the dingbats
  std::vector<char32_t> asked;
  // Every code point has a piece, except U+10FFFD.
  GlyphCache::setPieceSource([&](char32_t cp) {
    asked.push_back(cp);
    return cp != 0x10FFFD;
  });
  GlyphSet& set = GlyphCache::set(main, size, FontStyle::Normal);
  EXPECT_TRUE(set.glyph(kOmega).coverage.empty());
  EXPECT_TRUE(set.glyph(kIdeograph).coverage.empty());
  EXPECT_TRUE(VerticalText::glyph(main, kIdeograph, size).blank);
  EXPECT_TRUE(set.glyph(0x10FFFD).missing) << "no piece has it: the missing glyph, kept";
  for (char32_t cp : {kOmega, kIdeograph, char32_t{0x10FFFD}})
    EXPECT_NE(std::find(asked.begin(), asked.end(), cp), asked.end()) << "its piece is asked for";

  GlyphCache::addFallback(latin);  // the letters' piece
  EXPECT_EQ(set.glyph(kOmega).coverage,
            GlyphCache::set(latin, size, FontStyle::Normal).glyph(kOmega).coverage);
  EXPECT_TRUE(set.glyph(kIdeograph).coverage.empty()) << "its piece is still on its way";

  GlyphCache::addFallback(cjk);  // the ideographs' piece
  EXPECT_EQ(set.glyph(kIdeograph).coverage,
            GlyphCache::set(cjk, size, FontStyle::Normal).glyph(kIdeograph).coverage);
  EXPECT_EQ(set.glyph(kOmega).coverage,
            GlyphCache::set(latin, size, FontStyle::Normal).glyph(kOmega).coverage)
      << "kept from the first piece that had it";
  const VerticalGlyph& column = VerticalText::glyph(main, kIdeograph, size);
  EXPECT_FALSE(column.blank);
  EXPECT_EQ(VerticalText::faceOf(main, column), cjk);
  EXPECT_EQ(GlyphCache::fallbackFor(kIdeograph, nullptr), 1);
  EXPECT_EQ(GlyphCache::fallbackFor(kOmega, latin.face().get()), 1) << "skipping the face asked about";
}
