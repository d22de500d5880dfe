#pragma once
// The 800 x 1280 design space and anchored placement. x and widths scale with the screen width, y and
// heights with the screen height; font sizes follow the vertical factor. Everything here is a small pure
// computation on value types and allocates nothing.
#include <cstdint>

#include "base/Types.h"

namespace lantai {

// Anchors. Values outside 0..8 are accepted; each operation says what they do.
enum class GUIAlign : int32_t {
  Center = 0,
  Left = 1,
  Right = 2,
  Top = 3,
  Bottom = 4,
  LeftTop = 5,
  LeftBottom = 6,
  RightTop = 7,
  RightBottom = 8,
};

class Rector {
 public:
  inline static float developWidth = 800;
  inline static float developHeight = 1280;
  inline static float xscale = 1;
  inline static float yscale = 1;

  // xscale and yscale from the platform's screen size.
  static void calcScale();
  // size x yscale, truncated toward zero.
  static int fontSize(int size);
  // (0, 0, screen width, screen height), read from the platform at every call.
  static Rect screenRect();
  // p is a platform pointer position (origin bottom-left, y up); r is a screen rect (top-left, y down).
  static bool rectContainsTouchPosition(const Rect& r, Vec2 p);
  static Rect bigSquareRect(const Rect& r);
  static Rect smallSquareRect(const Rect& r);
  // The square of an icon laid out in design units: the big square, except on a screen much wider than
  // the design's shape, where that would be far taller than the bar the icon sits in: there no taller than
  // a quarter more than the rect's height.
  static Rect iconSquareRect(const Rect& r);
  // Zoom about the centre (not design scaling).
  static Rect scaleRect(const Rect& r, float scale);
  // The anchor point of r; unknown anchors give the centre.
  static Vec2 point(const Rect& r, GUIAlign al);

  // Unscaled family, pixels. r.x and r.y are offsets that are always added.
  static Rect rect(const Rect& r, const Rect& pr, GUIAlign al);
  static Rect rect(float x, float y, float w, float h, GUIAlign al);
  static Rect rect(float w, float h, const Rect& pr, GUIAlign al);
  static Rect rect(float x, float y, float w, float h, const Rect& pr, GUIAlign al);
  // Inset form: the size is clamped to the parent, less twice the absolute offsets.
  static Rect rect(float w, float h, const Rect& pr, float x, float y, GUIAlign al);
  // Puts r's point named by al on pp.
  static Rect rect(const Rect& r, Vec2 pp, GUIAlign al);
  // Puts r's point al on sr's point sal (unknown sal: the screen origin).
  static Rect rect(const Rect& r, const Rect& sr, GUIAlign al, GUIAlign sal);
  static Rect rect(float x, float y, float w, float h, const Rect& sr, GUIAlign al, GUIAlign sal);

  // Scaled family: x, y, w, h in design units.
  static Rect scaleRect(float x, float y, float w, float h, GUIAlign al);
  static Rect scaleRect(float w, float h, const Rect& pr, GUIAlign al);
  static Rect scaleRect(float x, float y, float w, float h, const Rect& pr, GUIAlign al);
  static Rect scaleRect(const Rect& r, const Rect& pr, GUIAlign al);
  static Rect scaleRect(float x, float y, float w, float h, const Rect& sr, GUIAlign al, GUIAlign sal);
  static Rect scaleRect(const Rect& r, const Rect& sr, GUIAlign al, GUIAlign sal);
  // Spanning rect from point(r1, al1) + scaled (x1, y1) to point(r2, al2) + scaled (x2, y2).
  static Rect scaleRect(float x1, float y1, float x2, float y2, const Rect& r1, const Rect& r2, GUIAlign al1,
                        GUIAlign al2);

 private:
  // Table S: the point of a source rect; unknown anchors give (0, 0).
  static Vec2 sourcePoint(const Rect& sr, GUIAlign sal);
  static Rect scaled(float x, float y, float w, float h) {
    return {x * xscale, y * yscale, w * xscale, h * yscale};
  }
};

}  // namespace lantai
