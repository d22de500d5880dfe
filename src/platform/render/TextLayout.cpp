/*
 * Decodes UTF-8 text to code points, fetches a glyph for each from the style's glyph set, then
 * fills lines greedily in one pass. Lines are index ranges into the code points, so text and
 * glyphs are never copied per line. Each build starts by clearing the previous result.
 */
#include "platform/render/TextLayout.h"

#include <algorithm>

#include "base/Utf.h"

namespace lantai {

namespace {

// U+3000 is not a space here; it falls in the ranges of mayBreakAnywhere and is kept at a break.
bool isSpace(char32_t cp) {
  return cp == U' ' || cp == U'\t';
}

}  // namespace

bool TextLayout::mayBreakAnywhere(char32_t cp) {
  return (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x2E80 && cp <= 0x2FFF) || (cp >= 0x3000 && cp <= 0x4DBF) ||
         (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
         (cp >= 0x20000 && cp <= 0x3FFFF);
}

void TextLayout::build(std::string_view text, const TextStyle& style, float wrapWidth) {
  codePoints.clear();
  glyphs.clear();
  lines.clear();
  set = &GlyphCache::set(style.effectiveFont(), style.effectiveFontSize(), style.fontStyle);
  for (size_t i = 0; i < text.size();) codePoints.push_back(utf::next(text, i));
  glyphs.resize(codePoints.size(), nullptr);
  for (size_t k = 0; k < codePoints.size(); ++k) {
    char32_t cp = codePoints[k];
    // A tab takes the glyph and advance of a space, while codePoints keeps the tab itself.
    if (cp == U'\t') cp = U' ';
    if (cp >= 0x20 && cp != 0x7F) glyphs[k] = &set->glyph(cp);
  }
  auto adv = [&](int k) { return glyphs[k] ? glyphs[k]->advance : 0; };
  const bool wrap = wrapWidth > 0;
  const int n = static_cast<int>(codePoints.size());

  int k = 0;
  // Runs at least once, so empty text gives one empty line, and a final line feed adds one.
  for (;;) {
    // One paragraph: up to the next line feed.
    int paraEnd = k;
    while (paraEnd < n && codePoints[paraEnd] != U'\n') ++paraEnd;
    int start = k, x = 0;
    // The last place the line may end: [start, breakEnd) stays, the next line starts at breakNext.
    int breakEnd = -1, breakNext = -1, breakWidth = 0;
    int i = k;
    while (i < paraEnd) {
      const char32_t cp = codePoints[i];
      const int a = adv(i);
      if (wrap && isSpace(cp)) {
        // A run of spaces ends the line before its first space and is dropped at the break.
        if (!(breakNext == i && breakEnd < i && i > start && isSpace(codePoints[i - 1]))) {
          breakEnd = i;
          breakWidth = x;
        }
        breakNext = i + 1;
        // Spaces skip the overflow test below; only a following visible character can force the
        // break.
        x += a;
        ++i;
        continue;
      }
      if (wrap && i > start && (mayBreakAnywhere(cp) || mayBreakAnywhere(codePoints[i - 1]))) {
        breakEnd = i;
        breakNext = i;
        breakWidth = x;
      }
      // Requiring i > start leaves at least one code point on a line, so a glyph wider than
      // wrapWidth cannot stall the loop.
      if (wrap && i > start && x + a > wrapWidth) {
        int end = i, next = i, width = x;
        // With advances of 10 and a width of 50, "aaa bbbb" overflows at its second b: the line is
        // [0, 3) with width 30, and the next starts at 4. Without a usable break the cut falls
        // right before cp.
        if (breakEnd > start) {
          end = breakEnd;
          next = breakNext;
          width = breakWidth;
        }
        lines.push_back({start, end, width});
        start = next;
        breakEnd = breakNext = -1;
        x = 0;
        // Code points between the break and i move to the new line, so their advances are summed
        // again.
        for (int j = start; j < i; ++j) x += adv(j);
        continue;  // measure cp again on the new line
      }
      x += a;
      ++i;
    }
    lines.push_back({start, paraEnd, x});
    if (paraEnd >= n) break;
    k = paraEnd + 1;
  }
}

int TextLayout::widestLine() const {
  int w = 0;
  for (const auto& l : lines) w = std::max(w, l.width);
  return w;
}

}  // namespace lantai
