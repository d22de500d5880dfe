#pragma once
// The font's forms for the script a text is shown in, along rows, and what the typesetter asks of glyphs in
// rows and columns: the `locl` forms of the language system (Simplified stops in the lower left of their
// cell, Traditional ones centred), pairs the font draws as one glyph (—— as one line of two ems), the
// half-width forms of digits that stand two to a cell in a column, and where a character's ink lies in its
// cell. Drawing a line set by the typesetter is ImmediateGui::setLine.
#include <cstdint>

#include "platform/FontMetrics.h"
#include "platform/VerticalText.h"

namespace lantai {

// One character of a line set by the typesetter: where it is drawn along the line and in which form.
struct SetChar {
  enum class Form : uint8_t {
    Own,          // its glyph in the script's form
    PairFirst,    // with the next character as one glyph (ScriptForms::pair); the next one is Covered
    Covered,      // drawn with the character before it
    Upright,      // a digit standing upright in a column's cell
    UprightPair,  // with the next digit side by side in one upright cell; the next one is Covered
  };
  char32_t cp = 0;
  float at = 0;  // pixels along the line from its start: from the left in rows, from the top in columns
  Form form = Form::Own;
};

struct RowForm {
  uint32_t glyph = 0;  // the script's form; 0: the character's own glyph
  int advance = 0;     // whole pixels, the form's
  int fallback = 0;    // the fallback face (GlyphCache::fallbacks) the form is in, plus one; 0: the font's
};

class ScriptForms {
 public:
  // The character's form along a row in the script, computed once and kept for the run. A character the
  // font lacks takes its form in the fallback face that has it; none is kept while that face is to come.
  static const RowForm& row(const Font& font, char32_t cp, int size, TextScript script);
  // The face a row form's glyph is in.
  static Font faceOf(const Font& font, const RowForm& form);
  // The glyph that draws a and b as one (down a column: its placement as a VerticalGlyph's, from the pen on
  // the centre line at the top of the first cell); false when the font has none.
  static bool pair(const Font& font, char32_t a, char32_t b, int size, bool vertical, TextScript script,
                   VerticalGlyph& out);
  // A character's half-width form (`hwid`), 0 when the font has none.
  static uint32_t halfWidth(const Font& font, char32_t cp);
  // Where the ink of the character's form lies along its cell, in pixels from the cell's start (rows:
  // left to right; columns: top to bottom); false when it has none. `forms`: rows take the script's form.
  static bool inkAlong(const Font& font, char32_t cp, int size, bool vertical, TextScript script, bool forms,
                       float& begin, float& end);
  // Where the baseline of a glyph standing upright in a column's cell of the size lies below the cell's top,
  // the em box centred in the cell.
  static float uprightBaseline(const Font& font, int size);
};

}  // namespace lantai
