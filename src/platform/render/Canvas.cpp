#include "platform/render/Canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>

#include "base/Utf.h"
#include "platform/VerticalText.h"
#include "platform/render/Raster.h"
#include "platform/render/TextLayout.h"

namespace lantai {

namespace {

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
    auto draw = [&](size_t a, size_t b) {
      for (const Op& op : std::span(mOps).subspan(a, b - a)) {
        if (op.kind != Op::Kind::Mask) {
          rasterise(op);
          continue;
        }
        if (!(inkColor == op.color)) {
          raster::makeInk(op.color, ink);
          inkColor = op.color;
        }
        raster::coverage(*mImage.data(), op.bounds, op.x, op.y, op.w, op.h,
                         static_cast<const uint8_t*>(op.source), op.stride, ink);
      }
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
    if (mSnapshotValid && mSnapshotOps.size() > from && prefix(mSnapshotOps) == mSnapshotOps.size()) {
      std::copy(mSnapshot.data()->rgba.begin(), mSnapshot.data()->rgba.end(), mImage.data()->rgba.begin());
      start = mSnapshotOps.size();
    }
    // A beginning shared with the last frame that costs more than a copy of the canvas is kept for the
    // frames after it.
    const size_t shared = mShownValid ? prefix(mShownOps) : 0;
    double cost = 0;
    for (size_t i = start; i < shared; ++i) cost += opCost(mOps[i]);
    if (shared > start && cost > static_cast<double>(whole.area())) {
      draw(start, shared);
      if (mSnapshot.empty() || mSnapshot.width() != mImage.width() || mSnapshot.height() != mImage.height())
        mSnapshot = Image::create(mImage.width(), mImage.height());
      mSnapshot.data()->rgba = mImage.data()->rgba;
      mSnapshotOps.assign(mOps.begin(), mOps.begin() + static_cast<std::ptrdiff_t>(shared));
      mSnapshotValid = true;
      start = shared;
    }
    draw(start, mOps.size());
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
  mOps.clear();
  mHeld.clear();
  return !same;
}

void Canvas::invalidate() {
  mShownValid = false;
  mShownOps.clear();
  mSnapshotValid = false;
  mSnapshotOps.clear();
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
        g = f.glyph != 0 && (formAdvances || f.advance == set.advance(c.cp)) ? &set.glyphAt(f.glyph, false)
                                                                             : &set.glyph(c.cp);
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
