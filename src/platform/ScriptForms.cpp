/*
 * Finds the glyph, advance and ink extent of characters in a given script, falling back to another
 * face when the font lacks one. row does the lookup and caches the result; faceOf must then be
 * used to find the face its glyph index belongs to, since an index means nothing in another face.
 * Null fonts and sizes of zero or less are replaced by defaults before any lookup.
 */
#include "platform/ScriptForms.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "platform/render/GlyphCache.h"
#include "platform/render/Shaper.h"

namespace lantai {

namespace {

int clampSize(int size) {
  if (size <= 0) return 14;  // the style's default size
  return std::min(size, GlyphCache::kMaxSize);
}

Font orDefault(const Font& font) {
  return font.isNull() ? Font::defaultFont() : font;
}

}  // namespace

const RowForm& ScriptForms::row(const Font& font, char32_t cp, int size, TextScript script) {
  const Font f = orDefault(font);
  size = clampSize(size);
  // Per face, size and script; a form is looked up once a distinct character a size.
  static std::unordered_map<const FontFace*, std::unordered_map<uint64_t, RowForm>> forms;
  auto& mine = forms[f.face().get()];
  // Bit 0 is the script, the size starts at bit 1 and the code point at bit 12, so the size must
  // stay below 2048. U+3002 at size 14 in Simplified gives 0x3002000 | 28 | 1 = 0x300201D.
  const uint64_t key = static_cast<uint64_t>(cp) << 12 | static_cast<uint64_t>(size) << 1 |
                       (script == TextScript::Simplified ? 1u : 0u);
  // The slot is added before it is filled. References to unordered_map elements survive rehashing,
  // so callers may keep the one returned from the cache.
  auto [it, added] = mine.try_emplace(key);
  RowForm& r = it->second;
  if (!added) return r;
  GlyphSet& set = GlyphCache::set(f, size, FontStyle::Normal);
  if (!Shaper::of(f).has(cp) && !GlyphCache::isFallback(f.face().get())) {
    const int fb = GlyphCache::fallbackFor(cp, f.face().get());
    if (fb < 0) {
      // No face has it yet (its piece of the font may be on its way): its own glyph, looked up again later.
      thread_local RowForm pending;
      pending = RowForm{0, set.advance(cp), 0};
      // Left in place, the empty slot would pass for a finished form with advance 0 on the next
      // call. The reference returned here is to a per-thread object that the next waiting
      // character overwrites.
      mine.erase(it);
      return pending;
    }
    const Font other = GlyphCache::fallbacks()[static_cast<size_t>(fb)];
    const Shaper::Shaped& u = Shaper::of(other).shape(cp, false, script);
    if (u.substituted) {
      r.glyph = u.glyph;
      r.fallback = fb + 1;
      r.advance = GlyphCache::set(other, size, FontStyle::Normal).glyphAdvance(u.glyph);
    } else {
      // With no substitution, glyph and fallback both stay 0, meaning the character's own glyph.
      r.advance = set.advance(cp);
    }
    return r;
  }
  const Shaper::Shaped& u = Shaper::of(f).shape(cp, false, script);
  if (u.substituted) {
    r.glyph = u.glyph;
    r.advance = set.glyphAdvance(u.glyph);
  } else {
    r.advance = set.advance(cp);
  }
  return r;
}

Font ScriptForms::faceOf(const Font& font, const RowForm& form) {
  if (form.fallback > 0) return GlyphCache::fallbacks()[static_cast<size_t>(form.fallback - 1)];
  return orDefault(font);
}

bool ScriptForms::pair(const Font& font, char32_t a, char32_t b, int size, bool vertical, TextScript script,
                       VerticalGlyph& out) {
  const Font f = orDefault(font);
  Shaper& shaper = Shaper::of(f);
  const Shaper::Shaped& u = shaper.pair(a, b, vertical, script);
  // out is left untouched when there is no pair glyph.
  if (!u.has) return false;
  const float scale = static_cast<float>(clampSize(size)) / static_cast<float>(shaper.upem());
  out = VerticalGlyph{};
  out.glyph = u.glyph;
  out.substituted = true;
  out.orientation = VerticalOrientation::Upright;
  // Advances down a column are negative in font units, hence the sign change: at size 20 with 1000
  // units per em, -2000 becomes 40 pixels.
  out.advance =
      static_cast<int>(std::lround(static_cast<float>(vertical ? -u.yAdvance : u.xAdvance) * scale));
  out.x = static_cast<float>(u.xOffset) * scale;
  out.y = static_cast<float>(-u.yOffset) * scale;
  return true;
}

uint32_t ScriptForms::halfWidth(const Font& font, char32_t cp) {
  return Shaper::of(orDefault(font)).halfWidth(cp);
}

bool ScriptForms::inkAlong(const Font& font, char32_t cp, int size, bool vertical, TextScript script,
                           bool forms, float& begin, float& end) {
  const Font f = orDefault(font);
  size = clampSize(size);
  if (vertical) return VerticalText::inkExtent(f, cp, size, begin, end, script);
  GlyphSet& set = GlyphCache::set(f, size, FontStyle::Normal);
  const RowForm& form = row(f, cp, size, script);
  const Glyph& g = forms && form.glyph != 0
                       ? GlyphCache::set(faceOf(f, form), size, FontStyle::Normal).glyphAt(form.glyph, false)
                       : set.glyph(cp);
  if (g.width <= 0 || g.height <= 0) return false;
  begin = static_cast<float>(g.left);
  end = static_cast<float>(g.left + g.width);
  return true;
}

float ScriptForms::uprightBaseline(const Font& font, int size) {
  const Font f = orDefault(font);
  Shaper& shaper = Shaper::of(f);
  const float s = static_cast<float>(clampSize(size));
  // Half the cell plus the em box centre's height above the baseline, in pixels: size 20, centre
  // 380 of 1000 units gives 10 + 7.6 = 17.6.
  return s / 2 + shaper.emboxCentre() * s / static_cast<float>(shaper.upem());
}

}  // namespace lantai
