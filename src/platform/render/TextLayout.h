#pragma once
// Line breaking and measuring of a text in a style: lines split at "\n" and, with a wrap width, wrapped so
// that CJK text breaks between any two characters and Latin text at spaces (a word longer than the
// width breaks where it must).
#include <string_view>
#include <vector>

#include "platform/TextStyle.h"
#include "platform/render/GlyphCache.h"

namespace lantai {

struct TextLine {
  int begin = 0, end = 0;  // code point range drawn on the line
  int width = 0;           // sum of the advances of the range
};

struct TextLayout {
  std::vector<char32_t> codePoints;
  std::vector<const Glyph*> glyphs;  // per code point; null where nothing is drawn (controls)
  std::vector<TextLine> lines;
  GlyphSet* set = nullptr;

  // wrapWidth <= 0: no wrapping.
  void build(std::string_view text, const TextStyle& style, float wrapWidth);
  int widestLine() const;
  // CJK scripts and their punctuation and full-width forms: a line may break before or after any of them.
  static bool mayBreakAnywhere(char32_t cp);
};

}  // namespace lantai
