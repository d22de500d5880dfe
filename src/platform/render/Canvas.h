#pragma once
// The software canvas every GUI pass draws into: an RGBA8 image with a clip and translation stack,
// tinted image blits (stretch or fit, bilinear) and text from the glyph cache.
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

  // Draws src (or its sub-rectangle uv in 0..1 units) into dst, multiplied by tint, alpha-blended.
  void drawImage(const Rect& dst, const Image& src, Color tint);
  void fillRect(const Rect& dst, Color c);
  // Text laid out by the style in r; colour is the style state's text colour multiplied by tint.
  void drawText(const Rect& r, const std::string& text, const TextStyle& style, Color color);

 private:
  Image mImage;
  struct State;
  friend struct CanvasAccess;
  std::vector<Rect> mClips;
  std::vector<Vec2> mOrigins;
};

}  // namespace lantai
