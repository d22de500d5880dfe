#pragma once
// FreeType faces and their rendered glyphs. A face keeps one glyph set per pixel size and style; a set
// renders a code point on first use and keeps its advance and 8-bit coverage for the rest of the run.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/FontMetrics.h"

struct FT_FaceRec_;

namespace lantai {

struct Glyph {
  int advance = 0;        // whole pixels
  bool missing = false;   // drawn with the font's missing glyph
  int left = 0, top = 0;  // bitmap's top-left relative to the pen on the baseline (top: up)
  int width = 0, height = 0;
  std::vector<uint8_t> coverage;  // width x height
};

struct FontFace;

class GlyphSet {
 public:
  GlyphSet(FontFace* face, int size, FontStyle style);
  // Renders on a miss. The reference stays valid for the life of the face.
  const Glyph& glyph(char32_t cp);
  // The advance alone, read from the font's metrics without loading the outline; glyph() gives the same
  // value, so text measured before it is drawn is laid out alike.
  int advance(char32_t cp);
  // A glyph by its index in the font (a vertical form has no code point of its own), upright or turned a
  // quarter clockwise; left/top are relative to the glyph's horizontal origin as for glyph().
  const Glyph& glyphAt(unsigned index, bool rotated);
  // A glyph's advance by its index, from the font's metrics, in whole pixels.
  int glyphAdvance(unsigned index);
  int size() const { return mSize; }
  FontStyle style() const { return mStyle; }
  float lineHeight() const { return mLineHeight; }
  int ascender() const { return mAscender; }

 private:
  FontFace* mFace;
  int mSize;
  FontStyle mStyle;
  float mLineHeight = 0;
  int mAscender = 0;
  std::unordered_map<char32_t, Glyph> mGlyphs;
  std::unordered_map<char32_t, int> mAdvances;   // measured but not rendered yet
  std::unordered_map<uint64_t, Glyph> mIndexed;  // key: index * 2 + rotated
  std::unordered_map<unsigned, int> mIndexAdvances;
  int metricAdvance(char32_t cp, unsigned index);
  bool render(unsigned index, bool rotated, Glyph& g);  // false when the outline cannot be loaded
  Glyph mPending;                                       // a code point waiting for its piece
  char32_t mLastCp = 0;
  const Glyph* mLast = nullptr;
  // The glyphs of the BMP by code point, 256 to a page, a page made when one of its characters is met: a
  // page of text looks every character up in every frame of a page turn (in the hash map, 9 % of it).
  std::vector<std::unique_ptr<std::array<const Glyph*, 256>>> mPages;
  void remember(char32_t cp, const Glyph* g);
};

struct FontFace {
  FT_FaceRec_* ft = nullptr;
  std::string name;    // as asked for (path or family)
  std::string path;    // the file loaded
  std::string family;  // as the face names itself
  int index = 0;       // face within a collection
  int activeSize = -1;
  std::map<int, std::unique_ptr<GlyphSet>> sets;  // key: size * 4 + style
  GlyphSet* lastSet = nullptr;
  int lastKey = -1;
  ~FontFace();
};

class GlyphCache {
 public:
  // Loads a face from a file (face 0, or the face of a collection whose family is wanted).
  static std::shared_ptr<FontFace> openFile(const std::string& path, int index, const std::string& name);
  // The glyph set of the font (null: the default font) at the size (clamped to 1..kMaxSize) and style.
  static GlyphSet& set(const Font& font, int size, FontStyle style);
  static constexpr int kMaxSize = 1024;
  // Looks a family up through fontconfig: the file and face index of the best match; false if none.
  static bool findFamily(const std::string& family, std::string& path, int& index);

  // Faces that supply the code points the others lack: the web page ships a small face and fetches the
  // rest of its font in pieces, each when a text first needs one of its code points. A code point no face
  // has is asked of the piece source: while the source says it is on its way (and asks for its piece),
  // it draws blank, keeps the missing glyph's advance and is not kept, so it appears once its piece is
  // added; one the source knows no piece for is the missing glyph.
  static void setPieceSource(std::function<bool(char32_t)> coming);
  static void addFallback(const Font& font);
  static const std::vector<Font>& fallbacks();
  // The index of the first fallback face that has the code point, skipping `except`; -1 for none.
  static int fallbackFor(char32_t cp, const FontFace* except);
  static bool isFallback(const FontFace* face);
  // True while the code point's piece is on its way (asking for it, the first time).
  static bool pieceComing(char32_t cp);

  // One fallback face for everything (the whole rest of a font): announced with a callback that runs
  // once, at the first code point missed, and set when it is there (a null font: none).
  static void announceFallback(std::function<void()> firstMiss);
  static void setFallback(const Font& font);
  static const Font& fallback();
};

}  // namespace lantai
