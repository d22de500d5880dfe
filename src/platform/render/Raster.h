#pragma once
// Pixel kernels of the canvas: solid fills, tinted bilinear blits and coverage masks, all alpha-blended
// over a straight-alpha RGBA8 target. Geometry arrives in canvas pixels; clipping is by whole pixels.
#include <cstdint>

#include "base/Types.h"
#include "platform/Image.h"

namespace lantai::raster {

// Half-open pixel ranges [x0, x1) x [y0, y1).
struct Bounds {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// The pixels whose centres lie inside r (as a rasteriser fills a rectangle).
Bounds pixelBounds(const Rect& r);
Bounds intersect(const Bounds& a, const Bounds& b);

// Brings src's premultiplied copy up to date with its pixels.
void preparePremultiplied(Image::Data& src);

// Writes c into every pixel of b, no blending (the canvas clear).
void clear(Image::Data& dst, Bounds b, Color c);
// Blends the straight colour c (alpha clamped to 0..1) over b.
void fill(Image::Data& dst, Bounds b, Color c);
// Draws the uv part (0..1, top-left origin) of src stretched over dstRect, bilinear, multiplied by tint,
// blended; only pixels inside clip change.
void blit(Image::Data& dst, Bounds clip, const Rect& dstRect, Image::Data& src, const Rect& uv, Color tint);
// A text colour prepared for coverage(): the straight colour and its premultiplied value per coverage.
struct Ink {
  uint32_t straight = 0;  // RGBA8, alpha clamped
  uint32_t table[256] = {};
};
void makeInk(Color c, Ink& out);
// Blends the ink through an 8-bit coverage mask of w x h placed with its top-left at (x, y).
void coverage(Image::Data& dst, Bounds clip, int x, int y, int w, int h, const uint8_t* mask, int maskStride,
              const Ink& ink);

}  // namespace lantai::raster
