/*
 * Clears, fills, blits images and draws glyph masks into an RGBA8 target. The target holds
 * straight alpha while sources are brought to premultiplied alpha first, and over() and overRow()
 * join the two. Each operation cuts its bounds to the target before it forms a pixel pointer, then
 * works row by row; clears, fills and blits that are large enough are split into bands of rows on
 * the worker pool. A blit first prepares the source and a table of columns on the calling thread,
 * and the bands then only read them. The SSE2 loops take several pixels at a time and the plain
 * loops after them finish the row.
 */
#include "platform/render/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/render/WorkerPool.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lantai::raster {

namespace {

// Pixels are read and written as whole words; the attribute lets a word alias the byte vector.
using Px = uint32_t __attribute__((__may_alias__));

// Bytes in the order R, G, B, A read as a little-endian word with red lowest and alpha on top; the
// shifts throughout depend on that.
constexpr uint32_t kAlpha = 0xFF000000u;
// Work smaller than this is not worth waking the helper threads for.
constexpr long long kParallelPixels = 160 * 1024;
constexpr int kMinBandRows = 16;

// There is no range check: y must lie inside the image, which the callers ensure by intersecting
// with its bounds first.
inline Px* row(Image::Data& d, int y) {
  return reinterpret_cast<Px*>(d.rgba.data()) + static_cast<size_t>(y) * d.width;
}

inline float clamp01(float v) {
  return v > 0 ? (v < 1 ? v : 1) : 0;
}  // NaN -> 0
inline int to8(float v) {
  return static_cast<int>(std::lround(clamp01(v) * 255.0f));
}
inline int to256(float v) {
  return static_cast<int>(std::lround(clamp01(v) * 256.0f));
}

// Division by 255 rounded to nearest, for products of two bytes. 200 * 128 = 25600 gives 25728 +
// 100 = 25828, and 25828 >> 8 = 100.
inline uint32_t div255(uint32_t v) {
  return (v + 128 + ((v + 128) >> 8)) >> 8;
}

// Premultiplied s over straight d.
inline uint32_t over(uint32_t s, uint32_t d) {
  const uint32_t sa = s >> 24;
  if (sa == 255) return s;
  if (sa == 0) return d;
  const uint32_t inv = 255 - sa;
  const uint32_t da = d >> 24;
  if (da == 255) {
    // Opaque target, the common case: two channels per multiply, exact rounding of x / 255.
    uint32_t rb = (d & 0x00FF00FFu) * inv + 0x00800080u;
    // Red and blue sit 16 bits apart, and each holds at most 255 * 255 + 128 = 65153, so red
    // cannot carry into blue.
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t g = ((d >> 8) & 0xFFu) * inv;
    g = div255(g);
    return (s + (rb | (g << 8))) | kAlpha;
  }
  // Stored colours are straight, so the source's premultiplied ones are divided by its alpha: 64
  // at alpha 128 becomes (16320 + 64) / 128 = 128. Alpha 0 has already returned, so the divisor is
  // not zero.
  if (da == 0) {
    // Un-premultiply the source alone.
    uint32_t r = std::min<uint32_t>(255, ((s & 0xFF) * 255 + sa / 2) / sa);
    uint32_t g = std::min<uint32_t>(255, (((s >> 8) & 0xFF) * 255 + sa / 2) / sa);
    uint32_t b = std::min<uint32_t>(255, (((s >> 16) & 0xFF) * 255 + sa / 2) / sa);
    return r | (g << 8) | (b << 16) | (sa << 24);
  }
  // Both translucent: compose premultiplied and return to straight alpha.
  const uint32_t den = sa * 255 + da * inv;  // alpha x 255
  // Each channel is the premultiplied sum divided by the resulting alpha. Source 100 at alpha 128
  // over a straight 200 at alpha 128 has den = 32640 + 16256 = 48896 and num = 6502500 + 3251200 =
  // 9753700, which gives 199 at alpha 192. The largest num, 255 * 255 * 255, fits 32 bits.
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
    uint32_t num = sc * 255 * 255 + dc * da * inv;
    out |= std::min<uint32_t>(255, (num + den / 2) / den) << shift;
  }
  return out | (div255(den) << 24);
}

// A fully transparent pixel becomes zero whatever its colour, so filtering cannot bleed that
// hidden colour into its neighbours. 200 at alpha 128 becomes 100.
inline uint32_t premultiply(uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  uint32_t r = div255((p & 0xFF) * a), g = div255(((p >> 8) & 0xFF) * a), b = div255(((p >> 16) & 0xFF) * a);
  return r | (g << 8) | (b << 16) | (a << 24);
}

// Splits rows y0..y1 into bands on the pool when the work is large enough.
template <typename F>
void forBands(int y0, int y1, long long pixels, const F& bandFn) {
  const int rows = y1 - y0;
  int bands = 1;
  // A band gets at least kMinBandRows rows: 100 rows make at most 6 bands, and fewer if the pool
  // runs fewer at once.
  if (pixels >= kParallelPixels) bands = std::clamp(rows / kMinBandRows, 1, WorkerPool::concurrency());
  if (bands <= 1) {
    bandFn(y0, y1);
    return;
  }
  WorkerPool::run(bands, [&](int i) {
    // The end of a band is computed exactly like the start of the next, so rows are neither
    // skipped nor written by two threads. 100 rows in 6 bands begin 0..16, 16..33. The product is
    // taken in 64 bits to avoid overflow.
    int a = y0 + static_cast<int>(static_cast<long long>(rows) * i / bands);
    int b = y0 + static_cast<int>(static_cast<long long>(rows) * (i + 1) / bands);
    bandFn(a, b);
  });
}

void fillWord(Image::Data& dst, Bounds b, uint32_t word) {
  forBands(b.y0, b.y1, b.area(), [&](int ya, int yb) {
    for (int y = ya; y < yb; ++y) std::fill(row(dst, y) + b.x0, row(dst, y) + b.x1, word);
  });
}

// Scratch of one band, kept per thread so a blit allocates nothing once warm.
struct BandScratch {
  std::vector<uint16_t> rows[2];  // horizontally filtered source rows, 8.8 fixed point per channel
  // The source row each slot holds, -1 for none.
  int rowIndex[2] = {-1, -1};
  std::vector<uint32_t> out;   // premultiplied result of one target row
  std::vector<uint32_t> line;  // one source row premultiplied, for a picture without a copy
};
thread_local BandScratch tScratch;

// Per target column: the two texels and their weights (x 256), each weight repeated for 4 channels.
struct Columns {
  std::vector<int> i0, i1;
  std::vector<uint16_t> w0, w1;  // 4 per column
  bool direct = false;           // one texel per column, in order (a same-size blit)
};
thread_local Columns tColumns;

// Source position of a target pixel centre along one axis: texels i0, i1 and the weight of i1 (0..255).
void mapAxis(int first, int count, double dst0, double dstLen, double src0, double srcLen, int lo, int hi,
             int* i0, int* i1, uint16_t* w) {
  // Pixel centres are mapped to texel centres, hence the two halves. For 4 texels stretched over 8
  // pixels the scale is 0.5: pixel 1 maps to 1.5 * 0.5 - 0.5 = 0.25, so it mixes texels 0 and 1
  // with weight 64 for the second.
  const double scale = srcLen / dstLen;
  for (int k = 0; k < count; ++k) {
    double s = src0 + ((first + k + 0.5) - dst0) * scale - 0.5;
    double fl = std::floor(s);
    // Converting a double outside the range of int is undefined, so it is clamped first; the limit
    // also leaves room for i + 1.
    int i = static_cast<int>(std::clamp(fl, -1e9, 1e9));
    int f = std::clamp(static_cast<int>((s - fl) * 256.0), 0, 255);
    int a = std::clamp(i, lo, hi), b = std::clamp(i + 1, lo, hi);
    // At the window's edge both texels are the same one. Weight 0 then gives the same colour and
    // lets verticalRow take its single-row path.
    if (a == b) f = 0;
    i0[k] = a;
    i1[k] = b;
    w[k] = static_cast<uint16_t>(f);
  }
}

// Horizontal filter of one premultiplied source row: 8.8 fixed point per channel (exact, no overflow:
// 255 x 256 fits 16 bits).
void filterRow(const uint32_t* line, const Columns& c, uint16_t* out, int n) {
  const int* i0 = c.i0.data();
  const int* i1 = c.i1.data();
  const uint16_t* w0 = c.w0.data();
  const uint16_t* w1 = c.w1.data();
  int k = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // Putting a zero byte below each channel multiplies it by 256, which is what the weights 256 and
  // 0 would give. The loops below continue from k with the pixels left over.
  if (c.direct) {
    const uint32_t* p = line + i0[0];
    for (; k + 4 <= n; k += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k), _mm_unpacklo_epi8(zero, v));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k + 8), _mm_unpackhi_epi8(zero, v));
    }
  }
  for (; k + 2 <= n; k += 2) {
    __m128i a = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(line[i0[k]])),
                                   _mm_cvtsi32_si128(static_cast<int>(line[i0[k + 1]])));
    __m128i b = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(line[i1[k]])),
                                   _mm_cvtsi32_si128(static_cast<int>(line[i1[k + 1]])));
    a = _mm_unpacklo_epi8(a, zero);
    b = _mm_unpacklo_epi8(b, zero);
    const __m128i wa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w0 + 4 * k));
    const __m128i wb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w1 + 4 * k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k),
                     _mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(b, wb)));
  }
#endif
  // The two weights sum to 256: 200 and 100 with weights 192 and 64 give 38400 + 6400 = 44800,
  // which is 175 in 8.8.
  for (; k < n; ++k) {
    const uint32_t p0 = line[i0[k]], p1 = line[i1[k]], a = w0[4 * k], b = w1[4 * k];
    for (int ch = 0; ch < 4; ++ch)
      out[4 * k + ch] = static_cast<uint16_t>(((p0 >> (8 * ch)) & 0xFF) * a + ((p1 >> (8 * ch)) & 0xFF) * b);
  }
}

// Vertical filter of two filtered rows, times the tint (per channel, 0..65535), into 8-bit channels.
void verticalRow(const uint16_t* top, const uint16_t* bottom, uint32_t w1, const uint16_t tint[4],
                 uint8_t* out, int m) {
  // m counts channels, not pixels. The vector loops advance by 16, so k & 3 still names the right
  // channel in the loop that finishes the row.
  const uint32_t w0 = 256 - w1;
  int k = 0;
#if defined(__SSE2__)
  const __m128i t =
      _mm_setr_epi16(static_cast<short>(tint[0]), static_cast<short>(tint[1]), static_cast<short>(tint[2]),
                     static_cast<short>(tint[3]), static_cast<short>(tint[0]), static_cast<short>(tint[1]),
                     static_cast<short>(tint[2]), static_cast<short>(tint[3]));
  const __m128i bias = _mm_set1_epi16(128);
  auto load = [](const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  // A lone row needs its own path: w0 would be 256, and 256 << 8 does not fit 16 bits. Skipping
  // the second product is also quicker.
  if (w1 == 0) {
    for (; k + 16 <= m; k += 16) {
      __m128i r0 = _mm_srli_epi16(_mm_add_epi16(_mm_mulhi_epu16(load(top + k), t), bias), 8);
      __m128i r1 = _mm_srli_epi16(_mm_add_epi16(_mm_mulhi_epu16(load(top + k + 8), t), bias), 8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(r0, r1));
    }
  } else {
    // (a * w0 + b * w1) / 256 as two high-half products; w << 8 fits 16 bits for w in 1..255.
    const __m128i wa = _mm_set1_epi16(static_cast<short>(w0 << 8)),
                  wb = _mm_set1_epi16(static_cast<short>(w1 << 8));
    for (; k + 16 <= m; k += 16) {
      __m128i r0 = _mm_add_epi16(_mm_mulhi_epu16(load(top + k), wa), _mm_mulhi_epu16(load(bottom + k), wb));
      __m128i r1 =
          _mm_add_epi16(_mm_mulhi_epu16(load(top + k + 8), wa), _mm_mulhi_epu16(load(bottom + k + 8), wb));
      r0 = _mm_srli_epi16(_mm_add_epi16(_mm_mulhi_epu16(r0, t), bias), 8);
      r1 = _mm_srli_epi16(_mm_add_epi16(_mm_mulhi_epu16(r1, t), bias), 8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(r0, r1));
    }
  }
#endif
  for (; k < m; ++k) {
    // The same truncations and rounding as in the vector loops, so the end of a row does not
    // differ in shade from the rest. A full tint of 65535 keeps 255: 65280 becomes 65279, and
    // (65279 + 128) >> 8 = 255.
    uint32_t v = w1 == 0 ? top[k] : ((top[k] * (w0 << 8)) >> 16) + ((bottom[k] * (w1 << 8)) >> 16);
    v = (v * tint[k & 3]) >> 16;
    out[k] = static_cast<uint8_t>(std::min<uint32_t>(255, (v + 128) >> 8));
  }
}

// Premultiplied s[k] over straight d[k] for a row.
void overRow(const uint32_t* s, Px* d, int n) {
  int k = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi32(255);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(kAlpha));
  const __m128i bias = _mm_set1_epi16(128);
  for (; k + 4 <= n; k += 4) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
    const __m128i sa = _mm_srli_epi32(sv, 24);
    // Four opaque source pixels replace the target without reading it, and four transparent ones
    // leave it alone. Premultiplied and straight colours are equal at alpha 255, so the plain
    // store is right.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, full)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), sv);
      continue;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero)) == 0xFFFF) continue;
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
    // One translucent target pixel sends the whole group to over(), because the vector formula
    // holds only for an opaque target.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(dv, 24), full)) != 0xFFFF) {
      for (int j = 0; j < 4; ++j) d[k + j] = over(s[k + j], d[k + j]);
      continue;
    }
    // Opaque target: d * (255 - sa) / 255 + s, 16 bits per channel, exact rounding.
    const __m128i inv = _mm_sub_epi32(full, sa);
    // Copies 255 - sa into both halves of each 32-bit lane; the unpacking below doubles it again,
    // so that all four channels of a pixel are multiplied by it.
    const __m128i inv2 = _mm_or_si128(inv, _mm_slli_epi32(inv, 16));
    __m128i lo =
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi32(inv2, inv2)), bias);
    __m128i hi =
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi32(inv2, inv2)), bias);
    lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
    const __m128i res = _mm_or_si128(_mm_adds_epu8(_mm_packus_epi16(lo, hi), sv), alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), res);
  }
#endif
  for (; k < n; ++k) d[k] = over(s[k], d[k]);
}

}  // namespace

Bounds pixelBounds(const Rect& r) {
  // Written as a negated comparison so that a NaN size is rejected too, along with zero and
  // negative ones.
  if (!(r.width > 0) || !(r.height > 0)) return {};
  // A pixel belongs to the rectangle when its centre does, the left edge included and the right
  // one not. An edge at 20.5 gives 20 and one at 20.6 gives 21, both as an end and as a start, so
  // rectangles that share an edge neither overlap nor leave a gap.
  auto lo = [](double v) { return static_cast<int>(std::clamp(std::ceil(v - 0.5), -1e9, 1e9)); };
  return {lo(r.x), lo(r.y), lo(static_cast<double>(r.x) + r.width), lo(static_cast<double>(r.y) + r.height)};
}

// Bounds that do not meet come out with an end before its start. Intersecting further cannot widen
// them again, so the callers test for empty once, after the last step.
Bounds intersect(const Bounds& a, const Bounds& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

constexpr size_t kLargestCopy = 1u << 18;  // pixels

void preparePremultiplied(Image::Data& src) {
  const size_t n = static_cast<size_t>(src.width) * src.height;
  // The work is kept until the picture's version changes. The size test makes the copy again if it
  // was given back in the meantime.
  if (src.premultipliedVersion == src.version && (src.opaque || src.premultiplied.size() == n)) return;
  const Px* in = reinterpret_cast<const Px*>(src.rgba.data());
  // The alpha byte survives the AND over the pixels only if each one has alpha 255.
  uint32_t all = kAlpha;
  for (size_t i = 0; i < n; ++i) all &= in[i];
  src.opaque = (all & kAlpha) == kAlpha;
  src.premultipliedVersion = src.version;
  // An opaque picture is its own premultiplied form: no copy (the page backgrounds are a few MiB each).
  // A large translucent one is premultiplied row by row as it is drawn (the shelf's mask, 3 MiB, is
  // drawn under a kept beginning of the frame, or once).
  if (src.opaque || n > kLargestCopy) {
    // Swapping with a temporary gives the memory back, which clear() would not do. For a
    // translucent picture the empty vector also tells blit to premultiply row by row.
    std::vector<uint32_t>().swap(src.premultiplied);
    return;
  }
  src.premultiplied.resize(n);
  for (size_t i = 0; i < n; ++i) src.premultiplied[i] = premultiply(in[i]);
}

void clear(Image::Data& dst, Bounds b, Color c) {
  b = intersect(b, {0, 0, dst.width, dst.height});
  if (b.empty()) return;
  // The colour is stored straight and unblended, so clearing with alpha 0 really empties the
  // pixels, whereas fill with alpha 0 changes nothing.
  uint32_t word = static_cast<uint32_t>(to8(c.r)) | static_cast<uint32_t>(to8(c.g)) << 8 |
                  static_cast<uint32_t>(to8(c.b)) << 16 | static_cast<uint32_t>(to8(c.a)) << 24;
  fillWord(dst, b, word);
}

void fill(Image::Data& dst, Bounds b, Color c) {
  b = intersect(b, {0, 0, dst.width, dst.height});
  if (b.empty()) return;
  const uint32_t a = static_cast<uint32_t>(to8(c.a));
  if (a == 0) return;
  uint32_t s = static_cast<uint32_t>(to8(c.r)) | static_cast<uint32_t>(to8(c.g)) << 8 |
               static_cast<uint32_t>(to8(c.b)) << 16 | a << 24;
  if (a == 255) {
    fillWord(dst, b, s);
    return;
  }
  s = premultiply(s);
  // The target may be translucent in places, so a translucent fill goes through overRow with a row
  // of the one premultiplied colour. Each thread builds that row in its own scratch.
  forBands(b.y0, b.y1, b.area(), [&](int ya, int yb) {
    std::vector<uint32_t>& src = tScratch.out;
    src.assign(static_cast<size_t>(b.x1 - b.x0), s);
    for (int y = ya; y < yb; ++y) overRow(src.data(), row(dst, y) + b.x0, b.x1 - b.x0);
  });
}

void blit(Image::Data& dst, Bounds clip, const Rect& dstRect, Image::Data& src, const Rect& uv, Color tint) {
  if (src.width <= 0 || src.height <= 0) return;
  Bounds b = intersect(intersect(clip, pixelBounds(dstRect)), {0, 0, dst.width, dst.height});
  if (b.empty() || !(uv.width > 0) || !(uv.height > 0)) return;

  // Tint factors. An alpha above 1 cannot brighten: it lifts translucent texels towards opaque, which
  // needs a per-pixel boost after filtering.
  const float ta = tint.a > 0 ? tint.a : 0;
  const float taBase = std::min(ta, 1.0f);
  auto to16 = [](float v) { return static_cast<uint16_t>(std::lround(clamp01(v) * 65535.0f)); };
  // Texels are premultiplied, so the colour factors must carry the tint's alpha as well: red 0.5
  // at alpha 0.5 becomes 0.25, stored as 16384.
  const uint16_t t16[4] = {to16(clamp01(tint.r) * taBase), to16(clamp01(tint.g) * taBase),
                           to16(clamp01(tint.b) * taBase), to16(taBase)};
  if (to256(taBase) == 0) return;
  // This writes to src and sets src.opaque, so it must come before the two flags below and before
  // the bands start reading src on other threads.
  preparePremultiplied(src);
  const bool boost = ta > 1 && !src.opaque;
  const bool opaqueResult = src.opaque && taBase >= 1;
  uint16_t boostTable[256];
  if (boost) {
    // The factor for each filtered alpha, in 1/256, capped so that the alpha cannot pass 255. With
    // a tint alpha of 2, alpha 100 gets 512 and becomes 200, while alpha 200 is held to 326. Even
    // alpha 1 needs only 65280, which fits 16 bits.
    for (int a = 0; a < 256; ++a)
      boostTable[a] = static_cast<uint16_t>(a == 0 ? 0 : std::min(ta * 256.0f, 255.0f * 256.0f / a));
  }

  // Source window in texels; filtering clamps to it so neighbouring slices do not bleed in.
  const double sx0 = static_cast<double>(uv.x) * src.width, sxw = static_cast<double>(uv.width) * src.width;
  const double sy0 = static_cast<double>(uv.y) * src.height,
               syh = static_cast<double>(uv.height) * src.height;
  // The last texel is the one before the rounded-up end. A source 32 wide with uv x 0.25 and width
  // 0.5 starts at 8 and spans 16, so texels 8 to 23 may be read.
  const int loX = std::clamp(static_cast<int>(std::floor(sx0)), 0, src.width - 1);
  const int hiX = std::clamp(static_cast<int>(std::ceil(sx0 + sxw)) - 1, loX, src.width - 1);
  const int loY = std::clamp(static_cast<int>(std::floor(sy0)), 0, src.height - 1);
  const int hiY = std::clamp(static_cast<int>(std::ceil(sy0 + syh)) - 1, loY, src.height - 1);

  const int n = b.x1 - b.x0;
  // The reference matters: tColumns is per thread, and a helper that named it inside the band
  // would get its own table instead of the one filled here.
  Columns& cols = tColumns;
  cols.i0.resize(n);
  cols.i1.resize(n);
  cols.w0.resize(static_cast<size_t>(n) * 4);
  cols.w1.resize(static_cast<size_t>(n) * 4);
  mapAxis(b.x0, n, dstRect.x, dstRect.width, sx0, sxw, loX, hiX, cols.i0.data(), cols.i1.data(),
          cols.w1.data());
  // The weights are widened in place. Going forwards, the four copies of column 0 would overwrite
  // the weights of columns 1 to 3 before they were read.
  for (int k = n - 1; k >= 0; --k) {  // spread each weight over its 4 channels, back to front
    const uint16_t w = cols.w1[k];
    for (int ch = 0; ch < 4; ++ch) {
      cols.w1[4 * k + ch] = w;
      cols.w0[4 * k + ch] = static_cast<uint16_t>(256 - w);
    }
  }
  cols.direct = true;
  for (int k = 0; k < n && cols.direct; ++k)
    cols.direct = cols.w1[4 * k] == 0 && cols.i0[k] == cols.i0[0] + k;
  const uint32_t* texels =
      src.opaque ? reinterpret_cast<const Px*>(src.rgba.data()) : src.premultiplied.data();
  const bool rowByRow = !src.opaque && src.premultiplied.empty();
  const Px* straight = reinterpret_cast<const Px*>(src.rgba.data());
  const int sw = src.width;

  auto band = [&](int ya, int yb) {
    BandScratch& sc = tScratch;
    for (auto& r : sc.rows) r.resize(static_cast<size_t>(n) * 4);
    // The scratch outlives the blit, and a row number left from another picture or another set of
    // columns would be taken for a match.
    sc.rowIndex[0] = sc.rowIndex[1] = -1;
    sc.out.resize(n);

    // The filtered source row sr, computed into the slot that does not hold keep.
    auto filtered = [&](int sr, int keep) -> const uint16_t* {
      for (int s = 0; s < 2; ++s)
        if (sc.rowIndex[s] == sr) return sc.rows[s].data();
      // The other row of the pair must survive, since its result is used together with this one.
      // When the pair moves from rows 4 and 5 to 5 and 6, row 5 is found and row 6 replaces row 4,
      // so an enlarged picture filters each source row once per band.
      const int slot = sc.rowIndex[0] == keep ? 1 : 0;
      sc.rowIndex[slot] = sr;
      const uint32_t* line = nullptr;
      if (rowByRow) {
        sc.line.resize(static_cast<size_t>(sw));
        const Px* in = straight + static_cast<size_t>(sr) * sw;
        // The columns only refer to texels loX to hiX, so the rest of the line may keep old
        // values.
        for (int x = loX; x <= hiX; ++x) sc.line[static_cast<size_t>(x)] = premultiply(in[x]);
        line = sc.line.data();
      } else {
        line = texels + static_cast<size_t>(sr) * sw;
      }
      filterRow(line, cols, sc.rows[slot].data(), n);
      return sc.rows[slot].data();
    };

    int ri0 = 0, ri1 = 0;
    uint16_t rw = 0;
    for (int y = ya; y < yb; ++y) {
      // The source rows are worked out from the absolute y, so the result does not depend on how
      // the rows were split into bands.
      mapAxis(y, 1, dstRect.y, dstRect.height, sy0, syh, loY, hiY, &ri0, &ri1, &rw);
      const uint16_t* top = filtered(ri0, ri1);
      const uint16_t* bottom = filtered(ri1, ri0);
      Px* target = row(dst, y) + b.x0;
      // Opaque results go straight into the target row; others are composed from a scratch row.
      uint8_t* o8 =
          opaqueResult ? reinterpret_cast<uint8_t*>(target) : reinterpret_cast<uint8_t*>(sc.out.data());
      verticalRow(top, bottom, rw, t16, o8, 4 * n);
      if (opaqueResult) continue;
      uint32_t* s = sc.out.data();
      if (boost) {
        // Colour and alpha are scaled by the same factor, which keeps the pixel premultiplied for
        // overRow.
        for (int k = 0; k < n; ++k) {
          uint32_t p = s[k], f = boostTable[p >> 24], q = 0;
          for (int shift = 0; shift < 32; shift += 8)
            q |= std::min<uint32_t>(255, (((p >> shift) & 0xFF) * f) >> 8) << shift;
          s[k] = q;
        }
      }
      overRow(s, target, n);
    }
  };
  forBands(b.y0, b.y1, b.area(), band);
}

void makeInk(Color c, Ink& out) {
  const uint32_t ca = static_cast<uint32_t>(to8(c.a));
  const uint32_t r = static_cast<uint32_t>(to8(c.r)), g = static_cast<uint32_t>(to8(c.g)),
                 bl = static_cast<uint32_t>(to8(c.b));
  out.straight = r | g << 8 | bl << 16 | ca << 24;
  // Entry cov is the premultiplied colour for that coverage, so a scalar glyph pixel costs one
  // lookup and one over(). Coverage 128 with ink alpha 128 gives alpha 64. The straight colour is
  // kept as well, for the vector path.
  for (uint32_t cov = 0; cov < 256; ++cov) {
    uint32_t a = div255(cov * ca);
    out.table[cov] = div255(r * a) | div255(g * a) << 8 | div255(bl * a) << 16 | a << 24;
  }
}

void coverage(Image::Data& dst, Bounds clip, int x, int y, int w, int h, const uint8_t* mask, int maskStride,
              const Ink& ink) {
  Bounds b = intersect(intersect(clip, {x, y, x + w, y + h}), {0, 0, dst.width, dst.height});
  if (b.empty()) return;
  const int n = b.x1 - b.x0;
  const uint32_t ca = ink.straight >> 24;
  if (ca == 0) return;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi32(255);
  // The ink's alpha channel is forced to 255 so that the blend below yields 255 * a + 255 * (255 -
  // a), and an opaque target stays opaque. The ink's real alpha enters through the coverage
  // instead.
  const __m128i ink16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(ink.straight | kAlpha)), zero);
  const __m128i inkWord = _mm_set1_epi32(static_cast<int>(ink.straight));
  const __m128i ca16 = _mm_set1_epi16(static_cast<short>(ca));
  const __m128i c255 = _mm_set1_epi16(255);
  const __m128i bias = _mm_set1_epi16(128);
#endif
  for (int yy = b.y0; yy < b.y1; ++yy) {
    // Steps over the mask's rows and columns that were clipped away. The bounds lie inside the
    // mask's rectangle, so neither offset is negative.
    const uint8_t* m = mask + static_cast<size_t>(yy - y) * maskStride + (b.x0 - x);
    Px* p = row(dst, yy) + b.x0;
    int k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= n; k += 4) {
      uint32_t cov4;
      // Four coverage bytes are read at once; memcpy allows an unaligned address, and the loop
      // condition keeps the read inside the row.
      std::memcpy(&cov4, m + k, 4);
      if (cov4 == 0) continue;
      if (cov4 == 0xFFFFFFFFu && ca == 255) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + k), inkWord);
        continue;
      }
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
      // The vector formula needs four opaque target pixels; otherwise each covered pixel is
      // composed through the table.
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(dv, 24), full)) != 0xFFFF) {
        for (int j = 0; j < 4; ++j)
          if (m[k + j]) p[k + j] = over(ink.table[m[k + j]], p[k + j]);
        continue;
      }
      // Opaque target: d + (ink - d) * a / 255 as one exact division of ink * a + d * (255 - a).
      __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(cov4)), zero);
      if (ca != 255) {
        a = _mm_mullo_epi16(a, ca16);
        a = _mm_add_epi16(a, bias);
        a = _mm_srli_epi16(_mm_add_epi16(a, _mm_srli_epi16(a, 8)), 8);
      }
      // Repeats each coverage value over the four channels of its pixel.
      a = _mm_unpacklo_epi16(a, a);
      const __m128i alo = _mm_unpacklo_epi32(a, a), ahi = _mm_unpackhi_epi32(a, a);
      __m128i lo = _mm_add_epi16(_mm_mullo_epi16(ink16, alo),
                                 _mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), _mm_sub_epi16(c255, alo)));
      __m128i hi = _mm_add_epi16(_mm_mullo_epi16(ink16, ahi),
                                 _mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), _mm_sub_epi16(c255, ahi)));
      // Ink 200 over 100 at coverage 64 gives 12800 + 19100 = 31900, and 31900 / 255 rounds to
      // 125. The two weights sum to 255, so each sum stays within 65025 and fits 16 bits even with
      // the bias.
      lo = _mm_add_epi16(lo, bias);
      hi = _mm_add_epi16(hi, bias);
      lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
      hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + k), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; k < n; ++k) {
      const uint32_t cv = m[k];
      if (cv) p[k] = over(ink.table[cv], p[k]);
    }
  }
}

}  // namespace lantai::raster
