#pragma once
// Drawing effects shared by several screens: outlined text, book covers, the placeholder cover and the
// overlay of a cover whose book is downloading. Called on repaint events; each leaves the tint white.
#include <string>

#include "base/Types.h"
#include "platform/Image.h"
#include "platform/TextStyle.h"

namespace lantai {

class UIEffect {
 public:
  // The text in the style's own colour with a one-pixel halo of col on the four diagonals.
  static void Label(const Rect& rect, const std::string& str, TextStyle& style, Color col);
  static void Label(float x, float y, float w, float h, const std::string& str, TextStyle& style, Color col);
  // The cover stretched over r under the current tint; the border width draws no frame.
  static void DrawBookCover(const Rect& r, const Image& t, int w);
  // A grey box with the text in light grey; the style keeps the size and alignment set here.
  static void DrawUnknownCover(const Rect& r, const std::string& str, TextStyle& style);
  // The cover darkened grey at opacity f (0 invisible, 1 opaque).
  static void DrawBookDownloading(const Rect& r, const Image& t, float f);
};

}  // namespace lantai
