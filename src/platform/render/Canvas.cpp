#include "platform/render/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>

#include "base/Utf.h"
#include "platform/VerticalText.h"
#include "platform/render/Raster.h"
#include "platform/render/TextLayout.h"

namespace lantai {

namespace {

raster::Bounds unite(const raster::Bounds& a, const raster::Bounds& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

Rect intersectRect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

int roundPx(float v) {
  return static_cast<int>(std::floor(v + 0.5f));
}

}  // namespace

Canvas::Canvas(int width, int height) {
  resize(width, height);
}

void Canvas::resize(int width, int height) {
  mImage = Image::create(width, height);
  if (mImage.empty()) throw std::runtime_error("Invalid canvas size");
  resetGroups();
  invalidate();
}

int Canvas::width() const {
  return mImage.width();
}
int Canvas::height() const {
  return mImage.height();
}

void Canvas::clear(Color c) {
  Op op;
  op.kind = Op::Kind::Clear;
  op.bounds = {0, 0, width(), height()};
  op.color = c;
  drawNow(op);
}

void Canvas::beginFrame() {
  mRecording = true;
  mOps.clear();
  mHeld.clear();
}

namespace {

// What rasterising an op costs, in pixels written plainly (a copy of the canvas costs its pixel count).
double opCost(const Canvas::Op& op) {
  const double area = static_cast<double>(
      op.kind == Canvas::Op::Kind::Mask ? static_cast<long long>(op.w) * op.h : op.bounds.area());
  switch (op.kind) {
    case Canvas::Op::Kind::Clear:
      return 0.25 * area;
    case Canvas::Op::Kind::Fill:
      return (op.color.a >= 1 ? 0.5 : 2) * area;
    default:
      return 2 * area;
  }
}

}  // namespace

bool Canvas::endFrame() {
  mRecording = false;
  const bool same = mShownValid && mImage.version() == mShownVersion && mOps == mShownOps;
  if (!same) {
    raster::Ink ink;
    Color inkColor{std::numeric_limits<float>::quiet_NaN(), 0, 0, 0};  // equals no colour: made at first use
    auto drawOps = [&](size_t a, size_t b) {
      for (const Op& op : std::span(mOps).subspan(a, b - a)) draw(op, ink, inkColor);
    };
    // What an opaque clear or fill of the whole canvas covers is never seen: the frame starts there (the
    // runtime clears every frame, and most screens then lay their own background over all of it).
    const raster::Bounds whole{0, 0, mImage.width(), mImage.height()};
    size_t from = 0;
    for (size_t i = mOps.size(); i-- > 0;) {
      const Op& op = mOps[i];
      const bool opaque = op.kind == Op::Kind::Clear || (op.kind == Op::Kind::Fill && op.color.a >= 1);
      if (opaque && op.bounds == whole) {
        from = i;
        break;
      }
    }
    // A frame that begins as the snapshot's frame began (a list scrolling over its still background, a
    // page sliding over the one below it) starts from the snapshot's pixels.
    auto prefix = [&](const std::vector<Op>& other) {
      size_t n = 0;
      while (n < other.size() && n < mOps.size() && mOps[n] == other[n]) ++n;
      return n;
    };
    size_t start = from;
    // Where the canvas may differ from the snapshot: all of it unless the last frame was drawn over it.
    const bool overKnown = mOverSnapshotValid && mImage.version() == mShownVersion;
    const raster::Bounds over = overKnown ? mOverSnapshot : whole;
    mOverSnapshotValid = false;
    bool layerMoved = false;
    size_t overFrom = 0;  // the ops drawn over the snapshot, when the canvas holds it
    if (mSnapshotValid && mSnapshotOps.size() > from && prefix(mSnapshotOps) == mSnapshotOps.size()) {
      start = mSnapshotOps.size();
      // Only what the last frame drew over it is copied back, less what an opaque fill right after it
      // covers (the page sliding away over the page below: its background covers the screen but for a
      // strip it uncovers in this frame).
      raster::Bounds covered{0, 0, 0, 0};
      if (start < mOps.size()) {
        const Op& next = mOps[start];
        if (next.kind == Op::Kind::Clear || (next.kind == Op::Kind::Fill && next.color.a >= 1))
          covered = raster::intersect(next.bounds, whole);
      }
      // The fill and what lies on it, moved as a whole since the last frame drew them over the same
      // snapshot (the page sliding away): their pixels are moved, not drawn again.
      int dx = 0;
      raster::Bounds edge;
      if (overKnown && movedLayer(start, covered, dx, edge)) {
        moveRows(covered, dx);
        if (!edge.empty()) redrawBand(start, covered, edge);
        layerMoved = true;
      }
      copySnapshotExcept(over, covered);
      overFrom = start;
      mOverSnapshotValid = true;
    }
    // A beginning shared with the last frame that costs more than a copy of the canvas is kept for the
    // frames after it.
    const size_t shared = mShownValid ? prefix(mShownOps) : 0;
    double cost = 0;
    for (size_t i = start; i < shared; ++i) cost += opCost(mOps[i]);
    const size_t firstDrawn = start;
    const bool fromSnapshot = overFrom > 0;
    if (!layerMoved && shared > start && cost > static_cast<double>(whole.area())) {
      drawOps(start, shared);
      if (mSnapshot.empty() || mSnapshot.width() != mImage.width() || mSnapshot.height() != mImage.height())
        mSnapshot = Image::create(mImage.width(), mImage.height());
      mSnapshot.data()->rgba = mImage.data()->rgba;
      mSnapshotOps.assign(mOps.begin(), mOps.begin() + static_cast<std::ptrdiff_t>(shared));
      mSnapshotValid = true;
      start = shared;
      overFrom = start;
      mOverSnapshotValid = true;
    }
    if (!layerMoved) drawOps(start, mOps.size());
    auto drawnFrom = [&](size_t first) {
      raster::Bounds drawn{0, 0, 0, 0};
      for (size_t i = first; i < mOps.size(); ++i) {
        const Op& op = mOps[i];
        raster::Bounds b = raster::intersect(op.bounds, whole);
        if (op.kind == Op::Kind::Mask) b = raster::intersect(b, {op.x, op.y, op.x + op.w, op.y + op.h});
        drawn = unite(drawn, b);
      }
      return drawn;
    };
    if (mOverSnapshotValid) mOverSnapshot = drawnFrom(overFrom);
    // What this frame may have changed: from the snapshot, what it copied back and what it drew.
    const raster::Bounds frameDamage = fromSnapshot ? unite(over, drawnFrom(firstDrawn)) : whole;
    mDamage = mDamageAny ? unite(mDamage, frameDamage) : frameDamage;
    mDamagePartial = (mDamageAny ? mDamagePartial : true) && fromSnapshot;
    mDamageAny = true;
    mImage.touch();
    mShownVersion = mImage.version();
    mShownValid = true;
    ++mRasterised;
    std::swap(mOps, mShownOps);
  }
  // A screen that has stood still for a while needs no snapshot: its memory goes back.
  mStillFrames = same ? mStillFrames + 1 : 0;
  if (mStillFrames == kSnapshotKeptFrames && !mSnapshot.empty()) {
    mSnapshot = Image();
    mSnapshotOps = {};
    mSnapshotValid = false;
  }
  releaseUnusedCopies();
  mOps.clear();
  mHeld.clear();
  return !same;
}

Canvas::Damage Canvas::takeDamage() {
  Damage d;
  d.bounds = mDamageAny ? mDamage : raster::Bounds{0, 0, 0, 0};
  // Pixels written outside a recorded frame may lie anywhere.
  d.partial = (!mDamageAny || mDamagePartial) && mShownValid && mImage.version() == mShownVersion;
  mDamageAny = false;
  return d;
}

bool Canvas::movedLayer(size_t start, const raster::Bounds& covered, int& dx, raster::Bounds& edge) const {
  edge = {0, 0, 0, 0};
  if (covered.empty() || !mShownValid || mShownOps.size() != mOps.size() || start >= mOps.size())
    return false;
  const raster::Bounds whole{0, 0, mImage.width(), mImage.height()};
  const Op& fill = mShownOps[start];
  if (!(fill.kind == mOps[start].kind && fill.color == mOps[start].color)) return false;
  // The shift, in whole pixels, from the first glyph or picture of the layer.
  bool found = false;
  for (size_t i = start; i < mOps.size() && !found; ++i) {
    const Op& a = mOps[i];
    const Op& b = mShownOps[i];
    if (a.kind == Op::Kind::Mask && b.kind == Op::Kind::Mask) {
      dx = a.x - b.x;
      found = true;
    } else if (a.kind == Op::Kind::Blit && b.kind == Op::Kind::Blit) {
      const float d = a.rect.x - b.rect.x;
      if (d != std::floor(d) || std::abs(d) > static_cast<float>(whole.x1)) return false;
      dx = static_cast<int>(d);
      found = true;
    }
  }
  if (!found || dx == 0) return false;
  const auto shift = [&](raster::Bounds r) {
    r.x0 += dx;
    r.x1 += dx;
    return raster::intersect(r, whole);
  };
  const auto within = [](const raster::Bounds& r, const raster::Bounds& outer) {
    return r.empty() || (r.x0 >= outer.x0 && r.y0 >= outer.y0 && r.x1 <= outer.x1 && r.y1 <= outer.y1);
  };
  const float fdx = static_cast<float>(dx);
  for (size_t i = start; i < mOps.size(); ++i) {
    const Op& a = mOps[i];
    const Op& b = mShownOps[i];
    if (a.kind != b.kind || !(a.color == b.color) || a.source != b.source || a.version != b.version ||
        a.w != b.w || a.h != b.h || a.stride != b.stride || !(a.uv == b.uv))
      return false;
    raster::Bounds drawn = raster::intersect(a.bounds, whole);
    if (a.kind == Op::Kind::Mask) {
      // A glyph is the same where it lands on the screen in both, whatever clip it was drawn in.
      if (a.x != b.x + dx || a.y != b.y) return false;
      drawn = raster::intersect(drawn, {a.x, a.y, a.x + a.w, a.y + a.h});
      const raster::Bounds before =
          raster::intersect(raster::intersect(b.bounds, whole), {b.x, b.y, b.x + b.w, b.y + b.h});
      if (!(drawn == shift(before)) && !(drawn.empty() && shift(before).empty())) return false;
      // A glyph the screen's edge cuts otherwise than before is blended in other groups of pixels
      // (rounding may differ by one): the band it lies in is drawn again.
      const raster::Bounds was{before.x0 + dx, before.y0, before.x1 + dx, before.y1};
      if (!drawn.empty() && !(drawn == was)) edge = unite(edge, drawn);
    } else if (!(a.bounds == shift(b.bounds))) {
      return false;
    }
    if (a.kind == Op::Kind::Blit) {
      if (!(a.rect.x == b.rect.x + fdx && a.rect.y == b.rect.y && a.rect.width == b.rect.width &&
            a.rect.height == b.rect.height))
        return false;
    }
    // Everything on the fill: no pixel of the layer is blended with what lies under it.
    if (!within(drawn, covered)) return false;
  }
  // The pixels moved in come from the last frame's fill.
  const raster::Bounds source{covered.x0 - dx, covered.y0, covered.x1 - dx, covered.y1};
  return within(source, raster::intersect(fill.bounds, whole));
}

void Canvas::redrawBand(size_t start, const raster::Bounds& covered, const raster::Bounds& edge) {
  // The columns of the edge's glyphs, widened until no glyph of the layer crosses the band's sides (a
  // glyph cut by the band would be blended in other groups of pixels than when drawn whole).
  int x0 = edge.x0, x1 = edge.x1;
  for (bool grown = true; grown;) {
    grown = false;
    for (size_t i = start; i < mOps.size(); ++i) {
      const Op& op = mOps[i];
      if (op.kind != Op::Kind::Mask) continue;
      const raster::Bounds d =
          raster::intersect(raster::intersect(op.bounds, covered), {op.x, op.y, op.x + op.w, op.y + op.h});
      if (d.empty() || d.x1 <= x0 || d.x0 >= x1) continue;
      if (d.x0 < x0 || d.x1 > x1) {
        x0 = std::min(x0, d.x0);
        x1 = std::max(x1, d.x1);
        grown = true;
      }
    }
  }
  const raster::Bounds band = raster::intersect(covered, {x0, covered.y0, x1, covered.y1});
  raster::Ink ink;
  Color inkColor{std::numeric_limits<float>::quiet_NaN(), 0, 0, 0};
  for (size_t i = start; i < mOps.size(); ++i) {
    Op op = mOps[i];
    op.bounds = raster::intersect(op.bounds, band);
    if (!op.bounds.empty()) draw(op, ink, inkColor);
  }
}

void Canvas::draw(const Op& op, raster::Ink& ink, Color& inkColor) {
  if (op.kind != Op::Kind::Mask) {
    rasterise(op);
    return;
  }
  if (!(inkColor == op.color)) {
    raster::makeInk(op.color, ink);
    inkColor = op.color;
  }
  raster::coverage(*mImage.data(), op.bounds, op.x, op.y, op.w, op.h, static_cast<const uint8_t*>(op.source),
                   op.stride, ink);
}

void Canvas::moveRows(const raster::Bounds& r, int dx) {
  uint8_t* px = mImage.data()->rgba.data();
  const size_t rowBytes = static_cast<size_t>(mImage.width()) * 4;
  const size_t bytes = static_cast<size_t>(r.x1 - r.x0) * 4;
  for (int y = r.y0; y < r.y1; ++y) {
    uint8_t* line = px + static_cast<size_t>(y) * rowBytes;
    std::memmove(line + static_cast<size_t>(r.x0) * 4, line + static_cast<size_t>(r.x0 - dx) * 4, bytes);
  }
}

void Canvas::copySnapshotExcept(const raster::Bounds& area, const raster::Bounds& covered) {
  const uint8_t* from = mSnapshot.data()->rgba.data();
  uint8_t* to = mImage.data()->rgba.data();
  const size_t rowBytes = static_cast<size_t>(mImage.width()) * 4;
  auto span = [&](int y, int x0, int x1) {
    if (x1 <= x0) return;
    const size_t at = static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x0) * 4;
    std::copy(from + at, from + at + static_cast<size_t>(x1 - x0) * 4, to + at);
  };
  for (int y = area.y0; y < area.y1; ++y) {
    if (covered.empty() || y < covered.y0 || y >= covered.y1) {
      span(y, area.x0, area.x1);
    } else {
      span(y, area.x0, std::min(area.x1, covered.x0));
      span(y, std::max(area.x0, covered.x1), area.x1);
    }
  }
}

void Canvas::releaseUnusedCopies() {
  auto inFrame = [&](const Image::Data* d) {
    return std::any_of(mHeld.begin(), mHeld.end(), [d](const auto& h) { return h.get() == d; });
  };
  for (auto it = mCopies.begin(); it != mCopies.end();) {
    const std::shared_ptr<Image::Data> d = it->lock();
    if (d && inFrame(d.get())) {
      ++it;
      continue;
    }
    if (d) {
      std::vector<uint32_t>().swap(d->premultiplied);
      d->premultipliedVersion = ~uint64_t{0};
    }
    it = mCopies.erase(it);
  }
  for (const auto& h : mHeld) {
    if (h->premultiplied.empty()) continue;
    const bool known =
        std::any_of(mCopies.begin(), mCopies.end(), [&](const auto& w) { return w.lock() == h; });
    if (!known) mCopies.push_back(h);
  }
}

void Canvas::invalidate() {
  mShownValid = false;
  mShownOps.clear();
  mSnapshotValid = false;
  mSnapshotOps.clear();
  mOverSnapshotValid = false;
}

void Canvas::rasterise(const Op& op) {
  Image::Data& d = *mImage.data();
  switch (op.kind) {
    case Op::Kind::Clear:
      raster::clear(d, op.bounds, op.color);
      break;
    case Op::Kind::Fill:
      raster::fill(d, op.bounds, op.color);
      break;
    case Op::Kind::Blit:
      raster::blit(d, op.bounds, op.rect, *static_cast<Image::Data*>(const_cast<void*>(op.source)), op.uv,
                   op.color);
      break;
    case Op::Kind::Mask:  // drawn with its ink by endFrame
      break;
  }
}

// Outside a recording a fill, blit or clear is carried out at once (text draws its own masks).
void Canvas::drawNow(const Op& op) {
  if (mRecording) {
    mOps.push_back(op);
    return;
  }
  rasterise(op);
  mImage.touch();
}

void Canvas::pushGroup(const Rect& r) {
  Vec2 o = origin() + Vec2{r.x, r.y};
  mClips.push_back(intersectRect(clip(), {o.x, o.y, r.width, r.height}));
  mOrigins.push_back(o);
}

void Canvas::popGroup() {
  // The screen itself is the bottom entry and stays.
  if (mClips.size() > 1) {
    mClips.pop_back();
    mOrigins.pop_back();
  }
}

void Canvas::resetGroups() {
  mClips.assign(1, Rect{0, 0, static_cast<float>(width()), static_cast<float>(height())});
  mOrigins.assign(1, Vec2{});
}

Vec2 Canvas::origin() const {
  return mOrigins.back();
}
Rect Canvas::clip() const {
  return mClips.back();
}

void Canvas::drawImage(const Rect& dst, const Image& src, Color tint) {
  drawImage(dst, src, {0, 0, 1, 1}, tint);
}

void Canvas::drawImage(const Rect& dst, const Image& src, const Rect& uv, Color tint) {
  if (src.empty() || src.width() <= 0) return;
  const Vec2 o = origin();
  const Rect r{dst.x + o.x, dst.y + o.y, dst.width, dst.height};
  const raster::Bounds clipPx = raster::pixelBounds(clip());
  Op op;
  if (src.width() == 1 && src.height() == 1) {
    // A single texel (the GUI's white image above all): a solid fill.
    const Color p = src.pixel(0, 0);
    op.kind = Op::Kind::Fill;
    op.bounds = raster::intersect(clipPx, raster::pixelBounds(r));
    op.color = {p.r * tint.r, p.g * tint.g, p.b * tint.b, p.a * tint.a};
  } else {
    op.kind = Op::Kind::Blit;
    op.bounds = clipPx;
    op.rect = r;
    op.uv = uv;
    op.color = tint;
    op.source = src.data().get();
    op.version = src.version();
    if (mRecording) mHeld.push_back(src.data());
  }
  drawNow(op);
}

void Canvas::drawImageBordered(const Rect& dst, const Image& src, const RectOffset& border, Color tint) {
  if (src.empty()) return;
  if (border == RectOffset{}) {
    drawImage(dst, src, tint);
    return;
  }
  const float sw = static_cast<float>(src.width()), sh = static_cast<float>(src.height());
  // Borders wider than the image or the target shrink in proportion so the slices never overlap.
  float bl = std::clamp(static_cast<float>(border.left), 0.0f, sw),
        br = std::clamp(static_cast<float>(border.right), 0.0f, sw);
  float bt = std::clamp(static_cast<float>(border.top), 0.0f, sh),
        bb = std::clamp(static_cast<float>(border.bottom), 0.0f, sh);
  if (bl + br > sw) bl = br = sw / 2;
  if (bt + bb > sh) bt = bb = sh / 2;
  float dl = bl, dr = br, dt = bt, db = bb;
  if (dl + dr > dst.width && dl + dr > 0) {
    float k = std::max(dst.width, 0.0f) / (dl + dr);
    dl *= k;
    dr *= k;
  }
  if (dt + db > dst.height && dt + db > 0) {
    float k = std::max(dst.height, 0.0f) / (dt + db);
    dt *= k;
    db *= k;
  }
  const float xs[4] = {dst.x, dst.x + dl, dst.xMax() - dr, dst.xMax()};
  const float ys[4] = {dst.y, dst.y + dt, dst.yMax() - db, dst.yMax()};
  const float us[4] = {0, bl / sw, (sw - br) / sw, 1};
  const float vs[4] = {0, bt / sh, (sh - bb) / sh, 1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      Rect part{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
      Rect uv{us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]};
      if (part.width > 0 && part.height > 0 && uv.width > 0 && uv.height > 0) drawImage(part, src, uv, tint);
    }
}

void Canvas::fillRect(const Rect& dst, Color c) {
  const Vec2 o = origin();
  Op op;
  op.kind = Op::Kind::Fill;
  op.bounds = raster::intersect(raster::pixelBounds(clip()),
                                raster::pixelBounds({dst.x + o.x, dst.y + o.y, dst.width, dst.height}));
  op.color = c;
  drawNow(op);
}

Canvas::TextArea Canvas::textArea(const Rect& r, const TextStyle& style) const {
  const Vec2 o = origin();
  TextArea a;
  a.box = {r.x + o.x, r.y + o.y, r.width, r.height};
  a.content = {a.box.x + style.padding.left, a.box.y + style.padding.top,
               a.box.width - style.padding.left - style.padding.right,
               a.box.height - style.padding.top - style.padding.bottom};
  Rect clipRect = clip();
  if (style.clipping == TextClipping::Clip) clipRect = intersectRect(clipRect, a.box);
  a.clip = raster::pixelBounds(clipRect);
  return a;
}

void Canvas::drawText(const Rect& r, const std::string& text, const TextStyle& style, Color color) {
  if (text.empty() || !(color.a > 0)) return;
  const TextArea area = textArea(r, style);
  const Rect& content = area.content;
  thread_local TextLayout layout;
  layout.build(text, style, style.wordWrap ? std::max(content.width, 1.0f) : 0);
  const float lineHeight = layout.set->lineHeight();
  const float total = lineHeight * static_cast<float>(layout.lines.size());

  const int anchor = static_cast<int>(style.alignment);
  const int column = anchor % 3;  // left, centre, right
  const int band = anchor / 3;    // upper, middle, lower
  float top = content.y;
  if (band == 1) top += (content.height - total) / 2;
  if (band == 2) top += content.height - total;
  top += style.contentOffset.y;

  const raster::Bounds& clipPx = area.clip;
  if (clipPx.empty()) return;
  thread_local raster::Ink ink;
  if (!mRecording) raster::makeInk(color, ink);
  Image::Data& d = *mImage.data();

  for (size_t li = 0; li < layout.lines.size(); ++li) {
    const TextLine& line = layout.lines[li];
    float x = content.x + style.contentOffset.x;
    if (column == 1) x += (content.width - static_cast<float>(line.width)) / 2;
    if (column == 2) x += content.width - static_cast<float>(line.width);
    const float lineTop = top + lineHeight * static_cast<float>(li);
    const int baseline = roundPx(lineTop) + layout.set->ascender();
    // Lines well outside the clip are skipped (a margin of a line covers glyphs that overhang the box).
    if (lineTop - lineHeight >= static_cast<float>(clipPx.y1) ||
        lineTop + 2 * lineHeight <= static_cast<float>(clipPx.y0))
      continue;
    int pen = roundPx(x);
    for (int k = line.begin; k < line.end; ++k) {
      const Glyph* g = layout.glyphs[k];
      if (!g) continue;
      if (mRecording)
        recordGlyph(clipPx, pen + g->left, baseline - g->top, *g, color);
      else if (g->width > 0 && g->height > 0)
        raster::coverage(d, clipPx, pen + g->left, baseline - g->top, g->width, g->height, g->coverage.data(),
                         g->width, ink);
      pen += g->advance;
    }
  }
  if (!mRecording) mImage.touch();
}

void Canvas::drawVerticalText(const Rect& r, const std::string& text, const TextStyle& style, Color color) {
  if (text.empty() || !(color.a > 0)) return;
  const TextArea area = textArea(r, style);
  const Rect& content = area.content;
  const raster::Bounds& clipPx = area.clip;
  if (clipPx.empty()) return;

  const Font font = style.effectiveFont();
  const int size = style.effectiveFontSize();
  GlyphSet& set = GlyphCache::set(font, size, FontStyle::Normal);
  const float length = static_cast<float>(VerticalText::length(font, text, size));
  const int along = static_cast<int>(style.alignment) % 3;  // top, middle, bottom
  float pen = content.y + style.contentOffset.y;
  if (along == 1) pen += (content.height - length) / 2;
  if (along == 2) pen += content.height - length;
  const float centre = content.x + content.width / 2 + style.contentOffset.x;

  thread_local raster::Ink ink;
  if (!mRecording) raster::makeInk(color, ink);
  Image::Data& d = *mImage.data();
  for (size_t i = 0; i < text.size();) {
    const char32_t cp = utf::next(text, i);
    if (cp < 0x20 || cp == 0x7F) continue;
    const VerticalGlyph& v = VerticalText::glyph(font, cp, size);
    if (!v.blank) {
      GlyphSet& from =
          v.fallback ? GlyphCache::set(VerticalText::faceOf(font, v), size, FontStyle::Normal) : set;
      const Glyph& g = from.glyphAt(v.glyph, v.orientation == VerticalOrientation::Rotated);
      const int x = roundPx(centre + v.x) + g.left, y = roundPx(pen + v.y) - g.top;
      if (mRecording)
        recordGlyph(clipPx, x, y, g, color);
      else if (g.width > 0 && g.height > 0)
        raster::coverage(d, clipPx, x, y, g.width, g.height, g.coverage.data(), g.width, ink);
    }
    pen += static_cast<float>(v.advance);
  }
  if (!mRecording) mImage.touch();
}

void Canvas::drawSetLine(const Rect& r, const SetChar* chars, size_t count, const TextStyle& style,
                         Color color, bool vertical, TextScript script, bool formAdvances) {
  if (count == 0 || !(color.a > 0)) return;
  const TextArea area = textArea(r, style);
  const Rect& content = area.content;
  const raster::Bounds& clipPx = area.clip;
  if (clipPx.empty()) return;
  const Font font = style.effectiveFont();
  const int size = style.effectiveFontSize();
  GlyphSet& set = GlyphCache::set(font, size, FontStyle::Normal);
  thread_local raster::Ink ink;
  if (!mRecording) raster::makeInk(color, ink);
  Image::Data& d = *mImage.data();
  auto put = [&](const Glyph& g, int x, int y) {
    if (mRecording)
      recordGlyph(clipPx, x, y, g, color);
    else if (g.width > 0 && g.height > 0)
      raster::coverage(d, clipPx, x, y, g.width, g.height, g.coverage.data(), g.width, ink);
  };
  using Form = SetChar::Form;
  if (!vertical) {
    const float lineHeight = set.lineHeight();
    const float top = content.y + (content.height - lineHeight) / 2 + style.contentOffset.y;
    const int baseline = roundPx(top) + set.ascender();
    const float x0 = content.x + style.contentOffset.x;
    VerticalGlyph pair;
    for (size_t i = 0; i < count; ++i) {
      const SetChar& c = chars[i];
      if (c.cp < 0x20 || c.cp == 0x7F || c.form == Form::Covered) continue;
      const Glyph* g = nullptr;
      if (c.form == Form::PairFirst && i + 1 < count &&
          ScriptForms::pair(font, c.cp, chars[i + 1].cp, size, false, script, pair)) {
        g = &set.glyphAt(pair.glyph, false);
      } else {
        const RowForm& f = ScriptForms::row(font, c.cp, size, script);
        if (f.glyph != 0 && (formAdvances || f.advance == set.advance(c.cp)))
          g = &(f.fallback ? GlyphCache::set(ScriptForms::faceOf(font, f), size, FontStyle::Normal) : set)
                   .glyphAt(f.glyph, false);
        else
          g = &set.glyph(c.cp);
      }
      put(*g, roundPx(x0 + c.at) + g->left, baseline - g->top);
    }
  } else {
    const float y0 = content.y + style.contentOffset.y;
    const float centre = content.x + content.width / 2 + style.contentOffset.x;
    const float upright = ScriptForms::uprightBaseline(font, size);
    VerticalGlyph pair;
    for (size_t i = 0; i < count; ++i) {
      const SetChar& c = chars[i];
      if (c.cp < 0x20 || c.cp == 0x7F || c.form == Form::Covered) continue;
      const float pen = y0 + c.at;
      if (c.form == Form::Upright || c.form == Form::UprightPair) {
        // Digits standing in the cell as in a row: one centred, or two half-width forms side by side.
        const int baseline = roundPx(pen + upright);
        const bool two = c.form == Form::UprightPair && i + 1 < count;
        const uint32_t h1 = two ? ScriptForms::halfWidth(font, c.cp) : 0;
        const uint32_t h2 = two ? ScriptForms::halfWidth(font, chars[i + 1].cp) : 0;
        if (two && h1 != 0 && h2 != 0) {
          const Glyph& a = set.glyphAt(h1, false);
          const int left = roundPx(centre - static_cast<float>(size) / 2);
          put(a, left + a.left, baseline - a.top);
          const Glyph& b = set.glyphAt(h2, false);
          put(b, left + a.advance + b.left, baseline - b.top);
        } else {
          const Glyph& a = set.glyph(c.cp);
          const Glyph* b = two ? &set.glyph(chars[i + 1].cp) : nullptr;
          const int width = a.advance + (b ? b->advance : 0);
          const int left = roundPx(centre - static_cast<float>(width) / 2);
          put(a, left + a.left, baseline - a.top);
          if (b) put(*b, left + a.advance + b->left, baseline - b->top);
        }
        continue;
      }
      if (c.form == Form::PairFirst && i + 1 < count &&
          ScriptForms::pair(font, c.cp, chars[i + 1].cp, size, true, script, pair)) {
        const Glyph& g = set.glyphAt(pair.glyph, false);
        put(g, roundPx(centre + pair.x) + g.left, roundPx(pen + pair.y) - g.top);
        continue;
      }
      const VerticalGlyph& v = VerticalText::glyph(font, c.cp, size, script);
      if (v.blank) continue;
      GlyphSet& from =
          v.fallback ? GlyphCache::set(VerticalText::faceOf(font, v), size, FontStyle::Normal) : set;
      const Glyph& g = from.glyphAt(v.glyph, v.orientation == VerticalOrientation::Rotated);
      put(g, roundPx(centre + v.x) + g.left, roundPx(pen + v.y) - g.top);
    }
  }
  if (!mRecording) mImage.touch();
}

void Canvas::recordGlyph(const raster::Bounds& clip, int x, int y, const Glyph& g, Color color) {
  if (g.width <= 0 || g.height <= 0) return;
  // A glyph's coverage lives as long as its face, at the same address.
  Op mask;
  mask.kind = Op::Kind::Mask;
  mask.bounds = clip;
  mask.color = color;
  mask.x = x;
  mask.y = y;
  mask.w = mask.stride = g.width;
  mask.h = g.height;
  mask.source = g.coverage.data();
  mOps.push_back(mask);
}

}  // namespace lantai
