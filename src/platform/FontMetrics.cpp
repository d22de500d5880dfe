/*
 * Resolves font names to shared faces and answers metric queries from the glyph cache. Font::load
 * looks in the registry first, then opens a file directly or asks GlyphCache for the family. The
 * FontMetrics calls pick the glyph set for a font, size and style and read from it.
 */
#include "platform/FontMetrics.h"

#include <map>
#include <stdexcept>

#include "base/Files.h"
#include "base/Log.h"
#include "platform/render/GlyphCache.h"

namespace lantai {

namespace {

// Faces are loaded once per name and shared, so equal names give equal fonts and one glyph cache.
std::map<std::string, std::shared_ptr<FontFace>>& registry() {
  static std::map<std::string, std::shared_ptr<FontFace>> r;
  return r;
}

Font& defaultSlot() {
  static Font f;
  return f;
}

// The comparison is case-sensitive, and a name that is just an extension, such as ".ttf", does not
// count.
bool looksLikePath(const std::string& s) {
  if (s.find('/') != std::string::npos) return true;
  auto ends = [&](const char* ext) {
    std::string e = ext;
    return s.size() > e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
  };
  return ends(".ttf") || ends(".otf") || ends(".ttc") || ends(".otc");
}

}  // namespace

Font Font::load(const std::string& nameOrPath) {
  if (nameOrPath.empty()) throw std::runtime_error("Cannot load font: empty name");
  auto& reg = registry();
  auto found = reg.find(nameOrPath);
  Font font;
  if (found != reg.end()) {
    font.mFace = found->second;
    return font;
  }
  std::shared_ptr<FontFace> face;
  if (looksLikePath(nameOrPath) || files::isFile(nameOrPath)) {
    // A name that looks like a path fails here instead of being tried as a family, which could
    // silently give another font.
    if (!files::isFile(nameOrPath)) throw std::runtime_error("Font file not found: " + nameOrPath);
    face = GlyphCache::openFile(nameOrPath, 0, nameOrPath);
  } else {
    std::string path;
    int index = 0;
    if (!GlyphCache::findFamily(nameOrPath, path, index))
      throw std::runtime_error("Font not found: " + nameOrPath);
    face = GlyphCache::openFile(path, index, nameOrPath);
  }
  // Stored only after opening succeeded, so a failed name is tried again on the next load.
  reg[nameOrPath] = face;
  font.mFace = face;
  return font;
}

Font Font::defaultFont() {
  Font& f = defaultSlot();
  // The result stays in the slot, so the search runs once. Setting a null font as default makes
  // the next call search again.
  if (f.isNull()) {
    for (const char* family : {"Noto Serif CJK TC", "sans"}) {
      try {
        f = load(family);
        break;
      } catch (const std::exception& e) {
        Log::error("{0}", e.what());
      }
    }
    if (f.isNull()) throw std::runtime_error("No font could be loaded");
  }
  return f;
}

void Font::setDefaultFont(const Font& font) {
  defaultSlot() = font;
}

const std::string& Font::name() const {
  // The function returns a reference, so the empty name must outlive the call.
  static const std::string none;
  return mFace ? mFace->name : none;
}

void FontMetrics::requestCharacters(const Font& font, char32_t cp, int size, FontStyle style) {
  GlyphCache::set(font, size, style).glyph(cp);
}

int FontMetrics::advance(const Font& font, char32_t cp, int size, FontStyle style) {
  return GlyphCache::set(font, size, style).advance(cp);
}

bool FontMetrics::characterInfo(const Font& font, char32_t cp, int size, FontStyle style,
                                CharacterInfo& out) {
  const Glyph& g = GlyphCache::set(font, size, style).glyph(cp);
  out.advance = g.advance;
  out.minX = g.left;
  out.maxX = g.left + g.width;
  out.maxY = g.top;
  // Vertical values count upwards: a glyph with top 12 and height 15 gets maxY 12 and minY -3. The
  // fields are filled even when the result is false.
  out.minY = g.top - g.height;
  return !g.missing;
}

float FontMetrics::lineHeight(const Font& font, int size, FontStyle style) {
  return GlyphCache::set(font, size, style).lineHeight();
}

}  // namespace lantai
