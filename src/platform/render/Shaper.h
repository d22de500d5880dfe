#pragma once
// HarfBuzz over one face: single characters (and pairs that the font draws as one glyph) shaped in a
// direction and a Chinese language system, with the font's own features, in font units. The results are
// the same at every size, so each is shaped once and kept for the run. The only user of HarfBuzz; the
// column forms (VerticalText) and the script's forms in rows (ScriptForms) stand on it.
#include <hb.h>

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "platform/FontMetrics.h"

namespace lantai {

class Shaper {
 public:
  struct Shaped {
    bool has = false;  // the font maps the code point
    uint32_t glyph = 0;
    bool substituted = false;  // a feature replaced the nominal glyph
    int32_t xOffset = 0, yOffset = 0, xAdvance = 0, yAdvance = 0;
  };
  // The face's shaper; the null font is the default one.
  static Shaper& of(const Font& font);

  explicit Shaper(const FontFace& face);
  ~Shaper();
  Shaper(const Shaper&) = delete;
  Shaper& operator=(const Shaper&) = delete;

  // The code point alone, down a column (`vert`, `vrt2`) or along a row, in the script's language system
  // (its `locl` forms).
  const Shaped& shape(char32_t cp, bool vertical, TextScript script);
  // The two code points as one glyph when the font makes them one (—— as one line of two ems), else a
  // result without `has`.
  const Shaped& pair(char32_t a, char32_t b, bool vertical, TextScript script);
  // The code point's half-width form (`hwid`), 0 when the font has none.
  uint32_t halfWidth(char32_t cp);
  bool has(char32_t cp) const;
  // The glyph's ink box in font units (x to the right, y up from the baseline); false when it has none.
  bool extents(uint32_t glyph, int32_t& x0, int32_t& x1, int32_t& y0, int32_t& y1) const;

  unsigned upem() const { return mUpem; }
  // Middle of the ascender-descender box, font units above the baseline.
  float emboxCentre() const { return mEmboxCentre; }

 private:
  Shaped run(const uint32_t* cps, unsigned n, bool vertical, TextScript script, const hb_feature_t* features,
             unsigned featureCount, unsigned& glyphs);

  hb_blob_t* mBlob = nullptr;
  hb_face_t* mFace = nullptr;
  hb_font_t* mFont = nullptr;
  hb_buffer_t* mBuffer = nullptr;
  unsigned mUpem = 1000;
  float mEmboxCentre = 0;
  std::unordered_map<uint64_t, Shaped> mShaped;  // key: code point, direction, script
  std::map<std::tuple<char32_t, char32_t, bool, TextScript>, Shaped> mPairs;
  std::unordered_map<char32_t, uint32_t> mHalfWidth;
};

}  // namespace lantai
