#pragma once
// Fonts and their metrics. A Font is a shared handle to a face (FreeType); the null Font is the GUI
// skin's default font (the configured book font when none other is set, found through fontconfig).
#include <cstdint>
#include <memory>
#include <string>

namespace lantai {

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

// The characters a Chinese text is shown in: the font's forms of its language system (`locl`) follow it.
enum class TextScript : uint8_t { Traditional, Simplified };

struct FontFace;  // platform-private

class Font {
 public:
  Font() = default;
  // A file path, or a fontconfig pattern such as "Noto Serif CJK TC". Raises std::runtime_error when
  // nothing can be loaded.
  static Font load(const std::string& nameOrPath);
  // The skin's default font (what a null Font draws with).
  static Font defaultFont();
  static void setDefaultFont(const Font& font);
  bool isNull() const { return !mFace; }
  explicit operator bool() const { return !isNull(); }
  const std::string& name() const;
  friend bool operator==(const Font&, const Font&) = default;
  const std::shared_ptr<FontFace>& face() const { return mFace; }

 private:
  std::shared_ptr<FontFace> mFace;
};

struct CharacterInfo {
  int advance = 0;  // whole pixels
  int minX = 0, maxX = 0, minY = 0, maxY = 0;
};

class FontMetrics {
 public:
  // Makes the code point available at the size and style (renders it into the glyph cache).
  static void requestCharacters(const Font& font, char32_t cp, int size, FontStyle style = FontStyle::Normal);
  // The advance of the code point in whole pixels; a code point the font lacks reports the advance of the
  // font's missing glyph. The normal style reads it from the font's metrics without rendering the glyph.
  static int advance(const Font& font, char32_t cp, int size, FontStyle style = FontStyle::Normal);
  static bool characterInfo(const Font& font, char32_t cp, int size, FontStyle style, CharacterInfo& out);
  // Line height (ascender - descender + gap) in pixels at the size.
  static float lineHeight(const Font& font, int size, FontStyle style = FontStyle::Normal);
};

}  // namespace lantai
