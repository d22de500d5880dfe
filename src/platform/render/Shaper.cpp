/*
 * Turns characters into glyph ids and advances in font units by running HarfBuzz over one face.
 * Shapers are made on first use, one for each face, and stay in a static map. Shaping goes through
 * run(), which refills the one buffer a shaper owns, so calls on the same shaper must not overlap.
 * The public shaping methods look in their own cache first and store the outcome, failures
 * included.
 */
#include "platform/render/Shaper.h"

#include <hb-ot.h>

#include "platform/render/GlyphCache.h"

namespace lantai {

namespace {

const char* languageOf(TextScript script) {
  return script == TextScript::Simplified ? "zh-Hans" : "zh-Hant";
}

}  // namespace

Shaper& Shaper::of(const Font& font) {
  static std::unordered_map<const FontFace*, std::unique_ptr<Shaper>> shapers;
  // The null font is resolved before the lookup, so it shares the entry of the default font's
  // face.
  const Font f = font.isNull() ? Font::defaultFont() : font;
  auto& slot = shapers[f.face().get()];
  if (!slot) slot = std::make_unique<Shaper>(*f.face());
  return *slot;
}

Shaper::Shaper(const FontFace& f) {
  mBlob = hb_blob_create_from_file(f.path.c_str());
  mFace = hb_face_create(mBlob, static_cast<unsigned>(f.index));
  mFont = hb_font_create(mFace);
  mUpem = hb_face_get_upem(mFace);
  if (mUpem == 0) mUpem = 1000;
  // With the scale equal to the units per em, HarfBuzz reports positions and extents in font
  // units.
  hb_font_set_scale(mFont, static_cast<int>(mUpem), static_cast<int>(mUpem));
  hb_font_extents_t e{};
  // The descender is normally negative, so half the sum is the middle: 880 and -120 give 380.
  // Without extents the centre stays 0.
  if (hb_font_get_h_extents(mFont, &e)) mEmboxCentre = static_cast<float>(e.ascender + e.descender) / 2;
  mBuffer = hb_buffer_create();
}

Shaper::~Shaper() {
  // HarfBuzz objects are reference counted; each call gives up the reference taken in the
  // constructor.
  hb_buffer_destroy(mBuffer);
  hb_font_destroy(mFont);
  hb_face_destroy(mFace);
  hb_blob_destroy(mBlob);
}

bool Shaper::has(char32_t cp) const {
  hb_codepoint_t nominal = 0;
  return hb_font_get_nominal_glyph(mFont, cp, &nominal);
}

Shaper::Shaped Shaper::run(const uint32_t* cps, unsigned n, bool vertical, TextScript script,
                           const hb_feature_t* features, unsigned featureCount, unsigned& glyphs) {
  // The reset also drops the direction, script and language of the previous run, so all three are
  // set again before shaping.
  hb_buffer_reset(mBuffer);
  hb_buffer_add_utf32(mBuffer, cps, static_cast<int>(n), 0, static_cast<int>(n));
  hb_buffer_set_direction(mBuffer, vertical ? HB_DIRECTION_TTB : HB_DIRECTION_LTR);
  hb_buffer_set_script(mBuffer, HB_SCRIPT_HAN);
  hb_buffer_set_language(mBuffer, hb_language_from_string(languageOf(script), -1));
  hb_shape(mFont, mBuffer, features, featureCount);
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(mBuffer, &glyphs);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(mBuffer, nullptr);
  Shaped r;
  // Only the first glyph is copied out of the buffer; callers use the count in glyphs to tell
  // whether it stands for the whole text.
  if (glyphs > 0) {
    r.glyph = info[0].codepoint;
    r.xOffset = pos[0].x_offset;
    r.yOffset = pos[0].y_offset;
    r.xAdvance = pos[0].x_advance;
    r.yAdvance = pos[0].y_advance;
  }
  return r;
}

const Shaper::Shaped& Shaper::shape(char32_t cp, bool vertical, TextScript script) {
  // The low two bits hold direction and script: U+4E00 in a simplified column gives 0x13800 | 3 =
  // 0x13803.
  const uint64_t key =
      static_cast<uint64_t>(cp) << 2 | (vertical ? 2u : 0u) | (script == TextScript::Simplified ? 1u : 0u);
  // Later insertions do not move map elements, so the returned reference stays valid.
  auto [it, added] = mShaped.try_emplace(key);
  Shaped& r = it->second;
  if (!added) return r;
  hb_codepoint_t nominal = 0;
  const bool has = hb_font_get_nominal_glyph(mFont, cp, &nominal);
  const hb_feature_t columns[2] = {{HB_TAG('v', 'e', 'r', 't'), 1, 0, static_cast<unsigned>(-1)},
                                   {HB_TAG('v', 'r', 't', '2'), 1, 0, static_cast<unsigned>(-1)}};
  const uint32_t text[1] = {static_cast<uint32_t>(cp)};
  unsigned glyphs = 0;
  r = run(text, 1, vertical, script, vertical ? columns : nullptr, vertical ? 2 : 0, glyphs);
  r.has = has;
  // An unmapped character has no nominal glyph to compare with, hence the test of has.
  r.substituted = has && r.glyph != nominal;
  return r;
}

const Shaper::Shaped& Shaper::pair(char32_t a, char32_t b, bool vertical, TextScript script) {
  auto [it, added] = mPairs.try_emplace({a, b, vertical, script});
  Shaped& r = it->second;
  if (!added) return r;
  const hb_feature_t columns[2] = {{HB_TAG('v', 'e', 'r', 't'), 1, 0, static_cast<unsigned>(-1)},
                                   {HB_TAG('v', 'r', 't', '2'), 1, 0, static_cast<unsigned>(-1)}};
  const uint32_t text[2] = {static_cast<uint32_t>(a), static_cast<uint32_t>(b)};
  unsigned glyphs = 0;
  Shaped s = run(text, 2, vertical, script, vertical ? columns : nullptr, vertical ? 2 : 0, glyphs);
  // Two glyphs mean the font kept the characters apart, and glyph 0 is the missing glyph; either
  // way the default entry stays cached.
  if (glyphs == 1 && s.glyph != 0) {
    r = s;
    r.has = true;
    r.substituted = true;
  }
  return r;
}

uint32_t Shaper::halfWidth(char32_t cp) {
  // The 0 goes in first, so a character without the form is looked up only once.
  auto [it, added] = mHalfWidth.try_emplace(cp, 0u);
  if (!added) return it->second;
  hb_codepoint_t nominal = 0;
  if (!hb_font_get_nominal_glyph(mFont, cp, &nominal)) return 0;
  const hb_feature_t half[1] = {{HB_TAG('h', 'w', 'i', 'd'), 1, 0, static_cast<unsigned>(-1)}};
  const uint32_t text[1] = {static_cast<uint32_t>(cp)};
  unsigned glyphs = 0;
  const Shaped s = run(text, 1, false, TextScript::Traditional, half, 1, glyphs);
  // Only a real half-width form: half an em wide.
  if (glyphs == 1 && s.glyph != nominal && s.xAdvance * 2 == static_cast<int32_t>(mUpem))
    it->second = s.glyph;
  return it->second;
}

// On false the outputs are left untouched. A top of 800 with height -900 gives y1 = 800 and y0 =
// -100.
bool Shaper::extents(uint32_t glyph, int32_t& x0, int32_t& x1, int32_t& y0, int32_t& y1) const {
  hb_glyph_extents_t e{};
  if (!hb_font_get_glyph_extents(mFont, glyph, &e) || e.width == 0 || e.height == 0) return false;
  x0 = e.x_bearing;
  x1 = e.x_bearing + e.width;
  y1 = e.y_bearing;
  y0 = e.y_bearing + e.height;  // height is negative: y grows up
  return true;
}

}  // namespace lantai
