/*
 * Turns layout requests into pixel rectangles with y running down. calcScale stores two factors in
 * shared statics, and fontSize and the design-unit overloads read them, so it has to run first;
 * until then both are 1. Apart from the spanning form, those overloads multiply offsets and size
 * by the factors and pass the result to the unscaled ones. There each axis gets three candidate
 * positions, from a parent rect or a point, and the anchor picks one per axis.
 */
#include "ui/Rector.h"

#include <algorithm>
#include <cmath>

#include "platform/ImmediateGui.h"
#include "platform/Runtime.h"

namespace lantai {

// On a 1200 x 1920 screen both factors become 1.5 and the drag limit 18 pixels. The results stay
// fixed until the next call, so a changed screen size needs another one.
void Rector::calcScale() {
  xscale = static_cast<float>(Runtime::screenWidth()) / developWidth;
  yscale = static_cast<float>(Runtime::screenHeight()) / developHeight;
  // A press that moves farther than about 12 design units is a drag, never a tap.
  ImmediateGui::setDragSlop(12 * std::min(xscale, yscale));
}

// With yscale 1.5, size 25 gives 37.5 and so 37.
int Rector::fontSize(int size) {
  return static_cast<int>(yscale * static_cast<float>(size));
}

Rect Rector::screenRect() {
  return {0, 0, static_cast<float>(Runtime::screenWidth()), static_cast<float>(Runtime::screenHeight())};
}

// The pointer's y is flipped first: on a screen 1000 high, p.y 900 becomes 100 from the top. Left
// and top edges count as inside, right and bottom do not, so two rects that share an edge never
// both claim a touch.
bool Rector::rectContainsTouchPosition(const Rect& r, Vec2 p) {
  const float x = p.x;
  const float y = static_cast<float>(Runtime::screenHeight()) - p.y;
  return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// The square can reach outside r: 200 x 100 at the origin gives side 200 with y at -50.
Rect Rector::bigSquareRect(const Rect& r) {
  const float side = std::max(r.width, r.height);
  const Vec2 c = r.center();
  return {c.x - side / 2, c.y - side / 2, side, side};
}

Rect Rector::smallSquareRect(const Rect& r) {
  const float side = std::min(r.width, r.height);
  const Vec2 c = r.center();
  return {c.x - side / 2, c.y - side / 2, side, side};
}

// A 200 x 100 rect gives side 125 instead of 200; a 110 x 100 one stays below the cap and gives
// 110.
Rect Rector::iconSquareRect(const Rect& r) {
  const float side = std::min(std::max(r.width, r.height), 1.25f * r.height);
  const Vec2 c = r.center();
  return {c.x - side / 2, c.y - side / 2, side, side};
}

Rect Rector::scaleRect(const Rect& r, float scale) {
  const float w = r.width * scale;
  const float h = r.height * scale;
  const Vec2 c = r.center();
  return {c.x - w / 2, c.y - h / 2, w, h};
}

Vec2 Rector::point(const Rect& r, GUIAlign al) {
  const float cx = r.x + r.width / 2;
  const float cy = r.y + r.height / 2;
  const float hw = r.width / 2;
  const float hh = r.height / 2;
  switch (al) {
    case GUIAlign::Center:
      return {cx, cy};
    case GUIAlign::Left:
      return {cx - hw, cy};
    case GUIAlign::Right:
      return {cx + hw, cy};
    case GUIAlign::Top:
      return {cx, cy - hh};
    case GUIAlign::Bottom:
      return {cx, cy + hh};
    case GUIAlign::LeftTop:
      return {cx - hw, cy - hh};
    case GUIAlign::LeftBottom:
      return {cx - hw, cy + hh};
    case GUIAlign::RightTop:
      return {cx + hw, cy - hh};
    case GUIAlign::RightBottom:
      return {cx + hw, cy + hh};
  }
  return {cx, cy};
}

// Yields the same nine points as point(); only the fallback differs, so swapping one for the other
// changes placements with an unknown anchor.
Vec2 Rector::sourcePoint(const Rect& sr, GUIAlign sal) {
  switch (sal) {
    case GUIAlign::Center:
      return {sr.x + sr.width / 2, sr.y + sr.height / 2};
    case GUIAlign::Left:
      return {sr.x, sr.y + sr.height / 2};
    case GUIAlign::Right:
      return {sr.x + sr.width, sr.y + sr.height / 2};
    case GUIAlign::Top:
      return {sr.x + sr.width / 2, sr.y};
    case GUIAlign::Bottom:
      return {sr.x + sr.width / 2, sr.y + sr.height};
    case GUIAlign::LeftTop:
      return {sr.x, sr.y};
    case GUIAlign::LeftBottom:
      return {sr.x, sr.y + sr.height};
    case GUIAlign::RightTop:
      return {sr.x + sr.width, sr.y};
    case GUIAlign::RightBottom:
      return {sr.x + sr.width, sr.y + sr.height};
  }
  return {0, 0};
}

namespace {

// The candidate positions of a placement: near edge, centre, far edge on each axis.
struct Edges {
  // Each value is a left or top coordinate for the placed rect, with its own size already
  // subtracted where needed.
  float nearEdge, middle, farEdge;
};

// The anchor chooses one x and one y; any other anchor value leaves r unchanged.
Rect pick(GUIAlign al, const Rect& r, Edges x, Edges y) {
  switch (al) {
    case GUIAlign::Center:
      return {x.middle, y.middle, r.width, r.height};
    case GUIAlign::Left:
      return {x.nearEdge, y.middle, r.width, r.height};
    case GUIAlign::Right:
      return {x.farEdge, y.middle, r.width, r.height};
    case GUIAlign::Top:
      return {x.middle, y.nearEdge, r.width, r.height};
    case GUIAlign::Bottom:
      return {x.middle, y.farEdge, r.width, r.height};
    case GUIAlign::LeftTop:
      return {x.nearEdge, y.nearEdge, r.width, r.height};
    case GUIAlign::LeftBottom:
      return {x.nearEdge, y.farEdge, r.width, r.height};
    case GUIAlign::RightTop:
      return {x.farEdge, y.nearEdge, r.width, r.height};
    case GUIAlign::RightBottom:
      return {x.farEdge, y.farEdge, r.width, r.height};
  }
  return r;
}

}  // namespace

Rect Rector::rect(const Rect& r, const Rect& pr, GUIAlign al) {
  // For a parent at 0 and 800 wide, and r 100 wide with x 10, the candidates are 10, 360 and 710.
  // The offset moves right for every anchor, so a margin from the far edge takes a negative x.
  return pick(al, r, {pr.x + r.x, pr.x + r.x + pr.width / 2 - r.width / 2, pr.x + r.x + pr.width - r.width},
              {pr.y + r.y, pr.y + r.y + pr.height / 2 - r.height / 2, pr.y + r.y + pr.height - r.height});
}

Rect Rector::rect(float x, float y, float w, float h, GUIAlign al) {
  return rect(Rect{x, y, w, h}, screenRect(), al);
}

Rect Rector::rect(float w, float h, const Rect& pr, GUIAlign al) {
  return rect(Rect{0, 0, w, h}, pr, al);
}

Rect Rector::rect(float x, float y, float w, float h, const Rect& pr, GUIAlign al) {
  return rect(Rect{x, y, w, h}, pr, al);
}

Rect Rector::rect(float w, float h, const Rect& pr, float x, float y, GUIAlign al) {
  // The absolute value lets an offset of either sign shrink the rect. Width 500 in a parent 400
  // wide with x 10 becomes 380, which anchored Left leaves 10 free on both sides.
  const float iw = std::min(w, pr.width) - 2 * std::abs(x);
  const float ih = std::min(h, pr.height) - 2 * std::abs(y);
  return rect(Rect{x, y, iw, ih}, pr, al);
}

Rect Rector::rect(const Rect& r, Vec2 pp, GUIAlign al) {
  // With pp.x 100 and a width of 40 the candidates are 100, 80 and 60. An unknown anchor returns r
  // itself, and pp then has no effect.
  return pick(al, r, {pp.x + r.x, pp.x + r.x - r.width / 2, pp.x + r.x - r.width},
              {pp.y + r.y, pp.y + r.y - r.height / 2, pp.y + r.y - r.height});
}

// Top with Bottom, for example, hangs r centred directly beneath sr.
Rect Rector::rect(const Rect& r, const Rect& sr, GUIAlign al, GUIAlign sal) {
  return rect(r, sourcePoint(sr, sal), al);
}

Rect Rector::rect(float x, float y, float w, float h, const Rect& sr, GUIAlign al, GUIAlign sal) {
  return rect(Rect{x, y, w, h}, sr, al, sal);
}

Rect Rector::scaleRect(float x, float y, float w, float h, GUIAlign al) {
  return rect(scaled(x, y, w, h), screenRect(), al);
}

Rect Rector::scaleRect(float w, float h, const Rect& pr, GUIAlign al) {
  return rect(scaled(0, 0, w, h), pr, al);
}

Rect Rector::scaleRect(float x, float y, float w, float h, const Rect& pr, GUIAlign al) {
  return rect(scaled(x, y, w, h), pr, al);
}

// Only r is in design units; pr is already in pixels and must not be scaled again.
Rect Rector::scaleRect(const Rect& r, const Rect& pr, GUIAlign al) {
  return rect(scaled(r.x, r.y, r.width, r.height), pr, al);
}

Rect Rector::scaleRect(float x, float y, float w, float h, const Rect& sr, GUIAlign al, GUIAlign sal) {
  return rect(scaled(x, y, w, h), sr, al, sal);
}

Rect Rector::scaleRect(const Rect& r, const Rect& sr, GUIAlign al, GUIAlign sal) {
  return rect(scaled(r.x, r.y, r.width, r.height), sr, al, sal);
}

Rect Rector::scaleRect(float x1, float y1, float x2, float y2, const Rect& r1, const Rect& r2, GUIAlign al1,
                       GUIAlign al2) {
  // The size is the difference of the two corners, so x2 and y2 are offsets, not a size. Across
  // one 800 wide rect at xscale 1, x1 10 from LeftTop and x2 -10 from RightBottom give a width of
  // 780.
  const Vec2 a = point(r1, al1) + Vec2{x1 * xscale, y1 * yscale};
  const Vec2 b = point(r2, al2) + Vec2{x2 * xscale, y2 * yscale};
  return {a.x, a.y, b.x - a.x, b.y - a.y};
}

}  // namespace lantai
