#pragma once
// Characters set in a top-to-bottom column. Each code point gets the font's vertical form (its `vert` and
// `vrt2` substitutions: brackets turn, stops and commas take their vertical place, dashes and ellipses stand
// up), an advance down the column in whole pixels, and a placement in the column. Latin letters, digits
// and other horizontal scripts are turned a quarter clockwise and advance by their width. The forms are those
// of the script shown: Traditional (centred stops) unless asked for Simplified (stops in the upper right).
// Drawing a column is ImmediateGui::verticalLabel.
#include <cstdint>
#include <string_view>

#include "platform/FontMetrics.h"

namespace lantai {

enum class VerticalOrientation : uint8_t {
  Upright,  // as it stands: ideographs, and the vertical forms the font substitutes
  Rotated,  // turned a quarter clockwise: its top faces the right of the column
};

struct VerticalGlyph {
  uint32_t glyph = 0;  // index of the glyph drawn, in the font
  int advance = 0;     // whole pixels down the column
  // Where the glyph's own (horizontal) origin lies from the pen, which is at the column's centre line and
  // the top of the character's cell; pixels, y down.
  float x = 0, y = 0;
  VerticalOrientation orientation = VerticalOrientation::Upright;
  bool substituted = false;  // the font's vertical form replaced the character's glyph
  bool blank = false;        // nothing to draw (a space the font has no glyph for)
  int fallback = 0;  // 1 + the index of the fallback face whose glyph it is (the font lacks it); 0: none
};

class VerticalText {
 public:
  // The column setting of the code point in the font at the size; computed once and kept for the run.
  static const VerticalGlyph& glyph(const Font& font, char32_t cp, int size,
                                    TextScript script = TextScript::Traditional);
  // Its advance down the column, in whole pixels (the same as glyph().advance).
  static int advance(const Font& font, char32_t cp, int size, TextScript script = TextScript::Traditional);
  // The column length of a text: the sum of its advances (control characters take none).
  static int length(const Font& font, std::string_view text, int size,
                    TextScript script = TextScript::Traditional);
  // The part of the character's cell that has ink, from the top of the cell (pixels down the column);
  // false when it has none.
  static bool inkExtent(const Font& font, char32_t cp, int size, float& begin, float& end,
                        TextScript script = TextScript::Traditional);
  // The font whose glyph `v` (a setting in `font`) draws.
  static Font faceOf(const Font& font, const VerticalGlyph& v);
};

}  // namespace lantai
