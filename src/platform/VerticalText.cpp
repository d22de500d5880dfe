// Vertical forms through HarfBuzz: each code point is shaped on its own, top to bottom, with the `vert`
// and `vrt2` features and the Traditional Chinese language system; its advance and origin come from the
// font's vertical metrics. Glyphs are then drawn by index from the FreeType glyph cache. This file is the
// only user of HarfBuzz.
#include "platform/VerticalText.h"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "base/Utf.h"
#include "platform/render/GlyphCache.h"

namespace lantai {

namespace {

// Characters of horizontal scripts are turned in a column; these among them stand upright (signs that
// read the same either way in East Asian text).
bool turnsInColumn(char32_t cp) {
  switch (cp) {
    case 0x00A7:
    case 0x00A9:
    case 0x00AE:
    case 0x00B1:
    case 0x00BC:
    case 0x00BD:
    case 0x00BE:
    case 0x00D7:
    case 0x00F7:
    case 0x2016:
    case 0x2020:
    case 0x2021:
    case 0x2030:
    case 0x2031:
    case 0x203B:
    case 0x203C:
    case 0x2047:
    case 0x2048:
    case 0x2049:
    case 0x2051:
      return false;
    default:
      break;
  }
  return cp < 0x1100 || (cp >= 0x2000 && cp <= 0x206F);
}

bool isSpace(char32_t cp) {
  return cp == 0x20 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// One face's HarfBuzz font at its own units, and the settings made so far per size.
struct Shaper {
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  unsigned upem = 1000;
  float emboxCentre = 0;  // middle of the ascender-descender box, font units above the baseline
  struct Size {
    std::array<std::unique_ptr<VerticalGlyph[]>, 256> blocks;  // BMP, by high byte
    std::unordered_map<char32_t, VerticalGlyph> beyond;        // outside the BMP
  };
  std::unordered_map<int, Size> sizes;

  explicit Shaper(const FontFace& f) {
    blob = hb_blob_create_from_file(f.path.c_str());
    face = hb_face_create(blob, static_cast<unsigned>(f.index));
    font = hb_font_create(face);
    upem = hb_face_get_upem(face);
    if (upem == 0) upem = 1000;
    hb_font_set_scale(font, static_cast<int>(upem), static_cast<int>(upem));
    hb_font_extents_t e{};
    if (hb_font_get_h_extents(font, &e)) emboxCentre = static_cast<float>(e.ascender + e.descender) / 2;
  }
  ~Shaper() {
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
  Shaper(const Shaper&) = delete;
  Shaper& operator=(const Shaper&) = delete;

  // The shaping result in font units, the same at every size: each code point is shaped once.
  struct Shaped {
    bool has = false;  // the font maps the code point
    hb_codepoint_t glyph = 0;
    bool substituted = false;
    hb_position_t xOffset = 0, yOffset = 0, yAdvance = 0;
  };
  std::unordered_map<char32_t, Shaped> shaped;
  hb_buffer_t* buffer = nullptr;

  const Shaped& shape(char32_t cp) {
    auto [it, added] = shaped.try_emplace(cp);
    Shaped& r = it->second;
    if (!added) return r;
    hb_codepoint_t nominal = 0;
    r.has = hb_font_get_nominal_glyph(font, cp, &nominal);
    if (!buffer) buffer = hb_buffer_create();
    hb_buffer_reset(buffer);
    const uint32_t text[1] = {static_cast<uint32_t>(cp)};
    hb_buffer_add_utf32(buffer, text, 1, 0, 1);
    hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
    hb_buffer_set_script(buffer, HB_SCRIPT_HAN);
    hb_buffer_set_language(buffer, hb_language_from_string("zh-Hant", -1));
    const hb_feature_t features[2] = {{HB_TAG('v', 'e', 'r', 't'), 1, 0, static_cast<unsigned>(-1)},
                                      {HB_TAG('v', 'r', 't', '2'), 1, 0, static_cast<unsigned>(-1)}};
    hb_shape(font, buffer, features, 2);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
    if (n > 0) {
      r.glyph = info[0].codepoint;
      r.substituted = r.has && r.glyph != nominal;
      r.xOffset = pos[0].x_offset;
      r.yOffset = pos[0].y_offset;
      r.yAdvance = pos[0].y_advance;
    }
    return r;
  }

  VerticalGlyph make(const Font& f, char32_t cp, int size) {
    const float scale = static_cast<float>(size) / static_cast<float>(upem);
    VerticalGlyph v;
    const Shaped& u = shape(cp);
    if (!u.has && isSpace(cp)) {
      // The glyph cache gives spaces the font lacks their typographic width; they have nothing to draw.
      v.blank = true;
      v.orientation = cp == 0x3000 ? VerticalOrientation::Upright : VerticalOrientation::Rotated;
      v.advance = FontMetrics::advance(f, cp, size);
      return v;
    }
    v.glyph = u.glyph;
    v.substituted = u.substituted;
    if (!v.substituted && turnsInColumn(cp)) {
      // Turned a quarter clockwise: it advances by its width, its em box centred on the column.
      v.orientation = VerticalOrientation::Rotated;
      v.advance = FontMetrics::advance(f, cp, size);
      v.x = -emboxCentre * scale;
      v.y = 0;
    } else {
      v.orientation = VerticalOrientation::Upright;
      v.advance = std::max(static_cast<int>(std::lround(static_cast<float>(-u.yAdvance) * scale)), 0);
      v.x = static_cast<float>(u.xOffset) * scale;
      v.y = static_cast<float>(-u.yOffset) * scale;
    }
    return v;
  }

  const VerticalGlyph& get(const Font& f, char32_t cp, int size);

  bool has(char32_t cp) const {
    hb_codepoint_t nominal = 0;
    return hb_font_get_nominal_glyph(font, cp, &nominal);
  }

  VerticalGlyph pending;  // a character waiting for the fallback face
};

Shaper& shaper(const Font& font) {
  static std::unordered_map<const FontFace*, std::unique_ptr<Shaper>> shapers;
  const Font f = font.isNull() ? Font::defaultFont() : font;
  auto& slot = shapers[f.face().get()];
  if (!slot) slot = std::make_unique<Shaper>(*f.face());
  return *slot;
}

const VerticalGlyph& Shaper::get(const Font& f, char32_t cp, int size) {
  Size& s = sizes[size];
  VerticalGlyph* slot = nullptr;
  if (cp > 0xFFFF) {
    auto it = s.beyond.find(cp);
    if (it == s.beyond.end()) {
      it = s.beyond.emplace(cp, VerticalGlyph{}).first;
      it->second.advance = -1;
    }
    slot = &it->second;
  } else {
    auto& block = s.blocks[cp >> 8];
    if (!block) {
      block = std::make_unique<VerticalGlyph[]>(256);
      for (int i = 0; i < 256; ++i) block[i].advance = -1;  // not set yet
    }
    slot = &block[cp & 0xFF];
  }
  if (slot->advance >= 0) return *slot;
  // A character the face lacks comes from the fallback face when there is one; while that is on its way
  // the character draws blank and is not kept.
  if (!isSpace(cp) && !has(cp)) {
    if (const int fb = GlyphCache::fallbackFor(cp, f.face().get()); fb >= 0) {
      const Font other = GlyphCache::fallbacks()[static_cast<size_t>(fb)];
      if (shaper(other).has(cp)) {
        *slot = shaper(other).make(other, cp, size);
        slot->fallback = fb + 1;
        return *slot;
      }
    } else if (!GlyphCache::isFallback(f.face().get()) && GlyphCache::pieceComing(cp)) {
      pending = VerticalGlyph{};
      pending.blank = true;
      pending.advance = FontMetrics::advance(f, cp, size);
      return pending;
    }
  }
  *slot = make(f, cp, size);
  return *slot;
}

int clampSize(int size) {
  if (size <= 0) return 14;  // the style's default size
  return std::min(size, GlyphCache::kMaxSize);
}

}  // namespace

const VerticalGlyph& VerticalText::glyph(const Font& font, char32_t cp, int size) {
  const Font f = font.isNull() ? Font::defaultFont() : font;
  return shaper(f).get(f, cp, clampSize(size));
}

int VerticalText::advance(const Font& font, char32_t cp, int size) {
  return glyph(font, cp, size).advance;
}

int VerticalText::length(const Font& font, std::string_view text, int size) {
  const Font f = font.isNull() ? Font::defaultFont() : font;
  Shaper& s = shaper(f);
  size = clampSize(size);
  int total = 0;
  for (size_t i = 0; i < text.size();) {
    const char32_t cp = utf::next(text, i);
    if (cp >= 0x20 && cp != 0x7F) total += s.get(f, cp, size).advance;
  }
  return total;
}

bool VerticalText::inkExtent(const Font& font, char32_t cp, int size, float& begin, float& end) {
  const VerticalGlyph& v = glyph(font, cp, size);
  if (v.blank) return false;
  const Glyph& g = GlyphCache::set(faceOf(font, v), clampSize(size), FontStyle::Normal)
                       .glyphAt(v.glyph, v.orientation == VerticalOrientation::Rotated);
  if (g.width <= 0 || g.height <= 0) return false;
  begin = v.y - static_cast<float>(g.top);
  end = begin + static_cast<float>(g.height);
  return true;
}

Font VerticalText::faceOf(const Font& font, const VerticalGlyph& v) {
  if (v.fallback > 0) return GlyphCache::fallbacks()[static_cast<size_t>(v.fallback - 1)];
  return font.isNull() ? Font::defaultFont() : font;
}

}  // namespace lantai
