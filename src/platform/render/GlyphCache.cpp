/*
 * Turns code points and font glyph indices into advances and 8-bit coverage masks with FreeType,
 * and keeps the results. A lookup starts with the set of a face at one size and style; on a miss
 * that set renders from its own face, then tries a blank space, a fallback face, and a piece still
 * on its way, before it settles for the missing glyph. The sets of a face share one FreeType face,
 * so the wanted pixel size is made active before metrics or outlines are read. Fallback fonts and
 * the piece source are a single state for the whole process, changed through the static functions
 * near the end.
 */
#include "platform/render/GlyphCache.h"

#ifndef LANTAI_WEB
#include <fontconfig/fontconfig.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/TextStyle.h"

namespace lantai {

namespace {

FT_Library library() {
  // Never released: faces held by static fonts may outlive any destructor order we could pick.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) throw std::runtime_error("FreeType could not be initialised");
    return l;
  }();
  return lib;
}

// The pixel size is state of the FreeType face, which its sets share, so a set must call this
// before it reads metrics or loads a glyph; otherwise it gets the size used last. activeSize
// starts at -1, so the first call does set a size.
void activate(FontFace& f, int size) {
  if (f.activeSize == size) return;
  FT_Set_Pixel_Sizes(f.ft, 0, static_cast<FT_UInt>(size));
  f.activeSize = size;
}

// Zero and negative sizes mean the default size, not the smallest one; 2000 becomes 1024.
int clampSize(int size) {
  if (size <= 0) return TextStyle::kDefaultFontSize;
  return std::min(size, GlyphCache::kMaxSize);
}

// Width of a Unicode space character the font has no glyph for, from its typographic definition (em
// fractions), so book texts that use U+2000 between a chapter number and its name show a gap rather than the
// missing-glyph box. -1 for every other character.
int missingSpaceAdvance(char32_t cp, int size) {
  // The added constants round the integer divisions. At size 20 an en space is 21 / 2 = 10 pixels,
  // U+2004 is 21 / 3 = 7 and U+200A is 25 / 10 = 2.
  switch (cp) {
    case 0x2000:
    case 0x2002:
      return (size + 1) / 2;  // en quad, en space
    case 0x2001:
    case 0x2003:
    case 0x3000:
      return size;  // em quad, em space, ideographic space
    case 0x2004:
      return (size + 1) / 3;
    case 0x2005:
      return (size + 2) / 4;
    case 0x2006:
      return (size + 3) / 6;
    case 0x2007:
    case 0x2008:
    case 0x2009:
      return (size + 2) / 5;
    case 0x200A:
      return (size + 5) / 10;
    case 0x00A0:
    case 0x202F:
    case 0x205F:
      return (size + 2) / 4;
    default:
      return -1;
  }
}

// The order of fonts is their priority, and fallbackFor returns positions in it, so a position is
// good only until the list changes.
struct Fallback {
  std::vector<Font> fonts;
  std::function<bool(char32_t)> coming;  // set while pieces are still to come
};

Fallback& fallbackState() {
  static Fallback f;
  return f;
}

}  // namespace

FontFace::~FontFace() {
  if (ft) FT_Done_Face(ft);
}

// FreeType gives these metrics in 1/64 pixel. The line height keeps its fraction, while the
// ascender is rounded to whole pixels: 1200 becomes 1232 >> 6 = 19.
GlyphSet::GlyphSet(FontFace* face, int size, FontStyle style) : mFace(face), mSize(size), mStyle(style) {
  activate(*face, size);
  const FT_Size_Metrics& m = face->ft->size->metrics;
  mLineHeight = static_cast<float>(m.height) / 64.0f;
  mAscender = static_cast<int>((m.ascender + 32) >> 6);
}

// Stores a pointer into mGlyphs, which stays good because an unordered_map does not move its
// elements when it grows and glyphs are not erased here. U+4E2D goes to page 0x4E, slot 0x2D; a
// null slot means not met yet. Code points from 0x10000 up are left to the hash map.
void GlyphSet::remember(char32_t cp, const Glyph* g) {
  if (cp >= 0x10000) return;
  if (mPages.empty()) mPages.resize(256);
  auto& page = mPages[cp >> 8];
  if (!page) page = std::make_unique<std::array<const Glyph*, 256>>();
  (*page)[cp & 0xFF] = g;
}

const Glyph& GlyphSet::glyph(char32_t cp) {
  if (cp < 0x10000 && !mPages.empty())
    if (const auto& page = mPages[cp >> 8])
      if (const Glyph* g = (*page)[cp & 0xFF]) return *g;
  if (mLast && cp == mLastCp) return *mLast;
  auto it = mGlyphs.find(cp);
  if (it == mGlyphs.end()) {
    Glyph g;
    FT_Face ft = mFace->ft;
    activate(*mFace, mSize);
    FT_UInt index = FT_Get_Char_Index(ft, cp);  // 0: the font's missing glyph
    g.missing = index == 0;
    if (g.missing) {
      if (const int space = missingSpaceAdvance(cp, mSize); space >= 0) {
        g.advance = space;  // drawn as blank
        it = mGlyphs.emplace(cp, std::move(g)).first;
        mLastCp = cp;
        mLast = &it->second;
        remember(cp, mLast);
        return it->second;
      }
      // The fallback's glyph is copied into this set, so later lookups do not search the fallbacks
      // again. The nested glyph() call ends there, because fallbackFor only names a face that has
      // the code point.
      if (const int fb = GlyphCache::fallbackFor(cp, mFace); fb >= 0) {
        GlyphSet& other = GlyphCache::set(fallbackState().fonts[static_cast<size_t>(fb)], mSize, mStyle);
        it = mGlyphs.emplace(cp, other.glyph(cp)).first;
        mLastCp = cp;
        mLast = &it->second;
        remember(cp, mLast);
        return it->second;
      }
      // A waiting code point is put in neither the map nor the pages, so each lookup asks again
      // and finds the piece once it is added. Its result sits in the one mPending, which the next
      // waiting code point overwrites.
      if (!GlyphCache::isFallback(mFace) && GlyphCache::pieceComing(cp)) {
        FT_Fixed a = 0;
        // The piece source has just run and may have used this face at another size.
        activate(*mFace, mSize);
        FT_Get_Advance(ft, 0, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT, &a);
        mPending = Glyph{};
        // Advances from FT_Get_Advance are in 1/65536 pixel; adding 0x8000 rounds to nearest, so
        // 9.5 pixels become 10.
        mPending.advance = static_cast<int>((a + 0x8000) >> 16);
        mLast = nullptr;
        return mPending;
      }
    }
    // Before the outline is loaded: reading the metrics may use the glyph slot.
    const int measured = mStyle == FontStyle::Normal ? metricAdvance(cp, index) : -1;
    // The metric advance replaces the one of the loaded outline, so that text measured with
    // advance() and text drawn with glyph() are laid out alike. Bold and italic keep the outline's
    // advance.
    if (render(index, false, g) && measured >= 0) g.advance = measured;
    it = mGlyphs.emplace(cp, std::move(g)).first;
  }
  mLastCp = cp;
  mLast = &it->second;
  remember(cp, mLast);
  return it->second;
}

bool GlyphSet::render(unsigned index, bool rotated, Glyph& g) {
  FT_Face ft = mFace->ft;
  activate(*mFace, mSize);
  if (rotated) {
    // A quarter turn clockwise: the glyph's up points to the right of the column.
    FT_Matrix m{0, 0x10000, -0x10000, 0};
    FT_Set_Transform(ft, &m, nullptr);
  }
  const bool loaded = FT_Load_Glyph(ft, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) == 0;
  // The transform stays on the face until it is replaced, so it is removed before the failure
  // return; later upright glyphs would otherwise come out turned.
  if (rotated) FT_Set_Transform(ft, nullptr, nullptr);
  if (!loaded) return false;
  FT_GlyphSlot slot = ft->glyph;
  // Both calls change the outline in the slot, so they must come before FT_Render_Glyph turns it
  // into a bitmap. The advance is read after them because emboldening widens it.
  if (mStyle == FontStyle::Italic || mStyle == FontStyle::BoldAndItalic) FT_GlyphSlot_Oblique(slot);
  if (mStyle == FontStyle::Bold || mStyle == FontStyle::BoldAndItalic) FT_GlyphSlot_Embolden(slot);
  g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  // The glyph still counts as loaded when it cannot be rasterised: its advance is set and its
  // coverage stays empty, so it takes its room and draws nothing.
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 || slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
    return true;
  const FT_Bitmap& bm = slot->bitmap;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<int>(bm.width);
  g.height = static_cast<int>(bm.rows);
  g.coverage.resize(static_cast<size_t>(g.width) * g.height);
  for (int y = 0; y < g.height; ++y) {
    // A negative pitch means the rows are stored bottom up. With 3 rows and a pitch of -8, the top
    // row is read at offset 16. Only width bytes are copied, which drops the row padding.
    const unsigned char* src = bm.pitch >= 0
                                   ? bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch
                                   : bm.buffer + static_cast<ptrdiff_t>(g.height - 1 - y) * -bm.pitch;
    std::memcpy(g.coverage.data() + static_cast<size_t>(y) * g.width, src, static_cast<size_t>(g.width));
  }
  return true;
}

const Glyph& GlyphSet::glyphAt(unsigned index, bool rotated) {
  // Index 30 gives key 60 upright and 61 turned, so both forms can be kept side by side.
  const uint64_t key = static_cast<uint64_t>(index) * 2 + (rotated ? 1 : 0);
  auto it = mIndexed.find(key);
  if (it != mIndexed.end()) return it->second;
  Glyph g;
  g.missing = index == 0;
  render(index, rotated, g);
  return mIndexed.emplace(key, std::move(g)).first->second;
}

int GlyphSet::glyphAdvance(unsigned index) {
  if (auto it = mIndexAdvances.find(index); it != mIndexAdvances.end()) return it->second;
  activate(*mFace, mSize);
  FT_Fixed a = 0;
  int px = 0;
  if (FT_Get_Advance(mFace->ft, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT, &a) == 0)
    px = static_cast<int>((a + 0x8000) >> 16);
  else
    px = glyphAt(index, false).advance;
  mIndexAdvances.emplace(index, px);
  return px;
}

int GlyphSet::metricAdvance(char32_t cp, unsigned index) {
  if (auto it = mAdvances.find(cp); it != mAdvances.end()) return it->second;
  activate(*mFace, mSize);
  FT_Fixed a = 0;
  // A failure is returned as -1 and not kept; the callers then take the advance from the rendered
  // glyph.
  if (FT_Get_Advance(mFace->ft, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT, &a) != 0) return -1;
  const int px = static_cast<int>((a + 0x8000) >> 16);
  mAdvances.emplace(cp, px);
  return px;
}

int GlyphSet::advance(char32_t cp) {
  if (mLast && cp == mLastCp) return mLast->advance;
  // Synthetic bold and italic change the advance: those need the outline.
  if (mStyle != FontStyle::Normal) return glyph(cp).advance;
  if (auto it = mAdvances.find(cp); it != mAdvances.end()) return it->second;
  activate(*mFace, mSize);
  const FT_UInt index = FT_Get_Char_Index(mFace->ft, cp);
  // Only glyph() knows whether a missing character becomes a blank space, a fallback's glyph or a
  // waiting one, so it is asked here. The answer is not put in mAdvances, since a waiting
  // character's advance can change when its piece comes.
  if (index == 0 &&
      (missingSpaceAdvance(cp, mSize) >= 0 || fallbackState().coming || !fallbackState().fonts.empty()))
    return glyph(cp).advance;
  const int a = metricAdvance(cp, index);
  return a >= 0 ? a : glyph(cp).advance;
}

std::shared_ptr<FontFace> GlyphCache::openFile(const std::string& path, int index, const std::string& name) {
  FT_Face ft = nullptr;
  if (FT_New_Face(library(), path.c_str(), index, &ft) != 0 || !ft)
    throw std::runtime_error("Cannot load font: " + name);
  // Glyphs are loaded as outlines at arbitrary sizes, which a bitmap-only face cannot supply. No
  // FontFace owns ft yet, so it is released by hand before the throw.
  if (!FT_IS_SCALABLE(ft)) {
    FT_Done_Face(ft);
    throw std::runtime_error("Font is not scalable: " + name);
  }
  auto face = std::make_shared<FontFace>();
  face->ft = ft;
  face->name = name;
  face->path = path;
  face->index = index;
  face->family = ft->family_name ? ft->family_name : "";
  return face;
}

void GlyphCache::setPieceSource(std::function<bool(char32_t)> coming) {
  fallbackState().coming = std::move(coming);
}

void GlyphCache::addFallback(const Font& font) {
  if (!font.isNull()) fallbackState().fonts.push_back(font);
}

const std::vector<Font>& GlyphCache::fallbacks() {
  return fallbackState().fonts;
}

int GlyphCache::fallbackFor(char32_t cp, const FontFace* except) {
  const std::vector<Font>& fonts = fallbackState().fonts;
  for (size_t i = 0; i < fonts.size(); ++i) {
    FontFace* face = fonts[i].face().get();
    if (face != except && FT_Get_Char_Index(face->ft, cp) != 0) return static_cast<int>(i);
  }
  return -1;
}

bool GlyphCache::isFallback(const FontFace* face) {
  for (const Font& f : fallbackState().fonts)
    if (f.face().get() == face) return true;
  return false;
}

bool GlyphCache::pieceComing(char32_t cp) {
  // Copied: the source may replace itself while it runs.
  const std::function<bool(char32_t)> coming = fallbackState().coming;
  return coming && coming(cp);
}

void GlyphCache::announceFallback(std::function<void()> firstMiss) {
  auto asked = std::make_shared<bool>(false);
  fallbackState().coming = [firstMiss = std::move(firstMiss), asked](char32_t) {
    // The flag is shared because pieceComing runs a copy of this function each time; a flag stored
    // by value would be unset again in every copy. It is set before the callback, so a lookup made
    // inside the callback does not start it twice.
    if (!*asked) {
      *asked = true;
      if (firstMiss) firstMiss();
    }
    return true;
  };
}

void GlyphCache::setFallback(const Font& font) {
  Fallback& fb = fallbackState();
  fb.fonts.clear();
  if (!font.isNull()) fb.fonts.push_back(font);
  // With the source gone, a code point that is still missing becomes the missing glyph and is
  // kept, instead of staying blank.
  fb.coming = nullptr;
}

const Font& GlyphCache::fallback() {
  static const Font none;
  const std::vector<Font>& fonts = fallbackState().fonts;
  return fonts.empty() ? none : fonts.front();
}

GlyphSet& GlyphCache::set(const Font& font, int size, FontStyle style) {
  Font f = font.isNull() ? Font::defaultFont() : font;
  FontFace& face = *f.face();
  size = clampSize(size);
  // Style takes the lowest two bits: size 16 with style 1 gives 65. The last set is remembered on
  // the face, so a run of text in one style skips the map.
  const int key = size * 4 + static_cast<int>(style);
  if (face.lastSet && face.lastKey == key) return *face.lastSet;
  auto& slot = face.sets[key];
  if (!slot) slot = std::make_unique<GlyphSet>(&face, size, style);
  face.lastSet = slot.get();
  face.lastKey = key;
  return *slot;
}

bool GlyphCache::findFamily(const std::string& family, std::string& path, int& index) {
#ifdef LANTAI_WEB
  // The page has no font configuration; its fonts are named by path.
  (void)family, (void)path, (void)index;
  return false;
#else
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  // Added as a plain family, so characters such as '-' or ':' in the name are not pattern syntax.
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Fontconfig expects both substitutions before a match: the first applies the configured rules
  // and aliases, the second fills in what is still unset. The match is the closest font, which may
  // belong to another family.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  int faceIndex = 0;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
  if (ok) {
    // The string belongs to match, so it is copied before match is destroyed. On failure path and
    // index keep their old values.
    path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch) faceIndex = 0;
    index = faceIndex;
  }
  FcPatternDestroy(match);
  return ok;
#endif
}

}  // namespace lantai
