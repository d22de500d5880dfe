// Vertical forms through the shaper: each code point is shaped on its own, top to bottom, with the `vert`
// and `vrt2` features and the language system of the script shown; its advance and origin come from the
// font's vertical metrics. Glyphs are then drawn by index from the FreeType glyph cache.
#include "platform/VerticalText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "base/Utf.h"
#include "platform/render/GlyphCache.h"
#include "platform/render/Shaper.h"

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

// The column settings of one face, per size and script.
struct Settings {
  struct Size {
    std::array<std::unique_ptr<VerticalGlyph[]>, 256> blocks;  // BMP, by high byte
    std::unordered_map<char32_t, VerticalGlyph> beyond;        // outside the BMP
  };
  std::unordered_map<int, Size> sizes;  // key: size * 2 + script
  VerticalGlyph pending;                // a character waiting for the fallback face
};

Settings& settingsOf(const Font& f) {
  static std::unordered_map<const FontFace*, std::unique_ptr<Settings>> all;
  auto& slot = all[f.face().get()];
  if (!slot) slot = std::make_unique<Settings>();
  return *slot;
}

VerticalGlyph make(const Font& f, char32_t cp, int size, TextScript script) {
  Shaper& shaper = Shaper::of(f);
  const float scale = static_cast<float>(size) / static_cast<float>(shaper.upem());
  VerticalGlyph v;
  const Shaper::Shaped& u = shaper.shape(cp, true, script);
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
    v.x = -shaper.emboxCentre() * scale;
    v.y = 0;
  } else {
    v.orientation = VerticalOrientation::Upright;
    v.advance = std::max(static_cast<int>(std::lround(static_cast<float>(-u.yAdvance) * scale)), 0);
    v.x = static_cast<float>(u.xOffset) * scale;
    v.y = static_cast<float>(-u.yOffset) * scale;
  }
  return v;
}

const VerticalGlyph& get(const Font& f, char32_t cp, int size, TextScript script) {
  Settings& all = settingsOf(f);
  Settings::Size& s = all.sizes[size * 2 + (script == TextScript::Simplified ? 1 : 0)];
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
  if (!isSpace(cp) && !Shaper::of(f).has(cp)) {
    if (const int fb = GlyphCache::fallbackFor(cp, f.face().get()); fb >= 0) {
      const Font other = GlyphCache::fallbacks()[static_cast<size_t>(fb)];
      if (Shaper::of(other).has(cp)) {
        *slot = make(other, cp, size, script);
        slot->fallback = fb + 1;
        return *slot;
      }
    } else if (!GlyphCache::isFallback(f.face().get()) && GlyphCache::pieceComing(cp)) {
      all.pending = VerticalGlyph{};
      all.pending.blank = true;
      all.pending.advance = FontMetrics::advance(f, cp, size);
      return all.pending;
    }
  }
  *slot = make(f, cp, size, script);
  return *slot;
}

int clampSize(int size) {
  if (size <= 0) return 14;  // the style's default size
  return std::min(size, GlyphCache::kMaxSize);
}

}  // namespace

const VerticalGlyph& VerticalText::glyph(const Font& font, char32_t cp, int size, TextScript script) {
  const Font f = font.isNull() ? Font::defaultFont() : font;
  return get(f, cp, clampSize(size), script);
}

int VerticalText::advance(const Font& font, char32_t cp, int size, TextScript script) {
  return glyph(font, cp, size, script).advance;
}

int VerticalText::length(const Font& font, std::string_view text, int size, TextScript script) {
  const Font f = font.isNull() ? Font::defaultFont() : font;
  size = clampSize(size);
  int total = 0;
  for (size_t i = 0; i < text.size();) {
    const char32_t cp = utf::next(text, i);
    if (cp >= 0x20 && cp != 0x7F) total += get(f, cp, size, script).advance;
  }
  return total;
}

bool VerticalText::inkExtent(const Font& font, char32_t cp, int size, float& begin, float& end,
                             TextScript script) {
  const VerticalGlyph& v = glyph(font, cp, size, script);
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
