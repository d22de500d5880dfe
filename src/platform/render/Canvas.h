#pragma once
// The software canvas every GUI pass draws into: an RGBA8 image with a clip and translation stack,
// tinted image blits (stretch, bilinear, nine-slice) and text from the glyph cache.
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/TextStyle.h"
#include "platform/Types.h"

namespace lantai {

class Canvas {
 public:
  Canvas(int width, int height);
  void resize(int width, int height);
  int width() const;
  int height() const;
  // Sets every pixel to c (no blending, clip ignored).
  void clear(Color c);
  const Image& image() const { return mImage; }
  Image& image() { return mImage; }

  // Groups: translate to r's top-left (relative to the current group) and clip to r.
  void pushGroup(const Rect& r);
  void popGroup();
  void resetGroups();
  // The current group's origin and clip in canvas pixels.
  Vec2 origin() const;
  Rect clip() const;

  // Draws src stretched into dst, multiplied by tint, bilinear, alpha-blended. A tint alpha above 1
  // makes translucent pixels more opaque, up to fully opaque.
  void drawImage(const Rect& dst, const Image& src, Color tint);
  // The same with only the part uv of src (0..1 units, origin top-left).
  void drawImage(const Rect& dst, const Image& src, const Rect& uv, Color tint);
  // Nine-slice: corners keep their pixel size, edges stretch along, the middle stretches both ways.
  void drawImageBordered(const Rect& dst, const Image& src, const RectOffset& border, Color tint);
  void fillRect(const Rect& dst, Color c);
  // Text laid out by the style in r (padding, alignment, wrapping, content offset, clipping), drawn in
  // color (already the state's text colour times the tint).
  void drawText(const Rect& r, const std::string& text, const TextStyle& style, Color color);
  // The text as one column top to bottom (VerticalText forms), centred across r; the alignment's left,
  // centre or right puts it at the top, middle or bottom of r. No wrapping.
  void drawVerticalText(const Rect& r, const std::string& text, const TextStyle& style, Color color);

 private:
  Image mImage;
  std::vector<Rect> mClips;
  std::vector<Vec2> mOrigins;
};

}  // namespace lantai
