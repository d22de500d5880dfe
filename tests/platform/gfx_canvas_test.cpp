// Pixel tests of the software canvas: fills, tinted stretched blits, blending, groups and text.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "platform/Image.h"
#include "platform/TextStyle.h"
#include "platform/render/Canvas.h"

using namespace lantai;

namespace {

using Rgba = std::array<int, 4>;

Rgba px(const Canvas& c, int x, int y) {
  const uint8_t* p = c.image().pixels() + (static_cast<size_t>(y) * c.width() + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

void expectNear(const Rgba& got, const Rgba& want, int tol, const char* what) {
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(got[i], want[i], tol)
        << what << " channel " << i << " got " << got[0] << "," << got[1] << "," << got[2] << "," << got[3];
}

Image solid(int w, int h, Color c) {
  Image img = Image::create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, c);
  return img;
}

// Bounding box of the pixels that differ from the background colour.
struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  bool empty() const { return x1 < 0; }
};
Box inked(const Canvas& c, Rgba bg) {
  Box b;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x)
      if (px(c, x, y) != bg) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
      }
  return b;
}

}  // namespace

TEST(GfxCanvas, WhiteImageFillsSolidWithTint) {
  Canvas c(20, 20);
  c.clear(Color::black());
  c.drawImage({2, 3, 5, 4}, Image::white(), Color{1, 0, 0, 1});
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      bool inside = x >= 2 && x < 7 && y >= 3 && y < 7;
      ASSERT_EQ(px(c, x, y), (inside ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 0, 255})) << x << "," << y;
    }
  // Half-transparent tint blends; an alpha above 1 is opaque.
  c.drawImage({10, 10, 2, 2}, Image::white(), Color{0, 0, 1, 0.5f});
  expectNear(px(c, 10, 10), {0, 0, 128, 255}, 1, "half blue over black");
  c.drawImage({10, 10, 2, 2}, Image::white(), Color{0.75f, 0.75f, 0.75f, 1.5f});
  expectNear(px(c, 11, 11), {191, 191, 191, 255}, 1, "alpha 1.5");
  // Fractional edges: pixels whose centre lies inside are drawn.
  c.clear(Color::black());
  c.drawImage({0.6f, 0.4f, 1.0f, 1.2f}, Image::white(), Color::white());
  EXPECT_EQ(px(c, 1, 0)[0], 255);
  EXPECT_EQ(px(c, 1, 1)[0], 255);
  EXPECT_EQ(px(c, 0, 0)[0], 0);
  EXPECT_EQ(px(c, 2, 0)[0], 0);
}

TEST(GfxCanvas, TintedStretchIsBilinearWithClampedEdges) {
  Image img = Image::create(2, 2);
  img.setPixel(0, 0, Color::rgba8(200, 0, 0));
  img.setPixel(1, 0, Color::rgba8(0, 200, 0));
  img.setPixel(0, 1, Color::rgba8(0, 0, 200));
  img.setPixel(1, 1, Color::rgba8(200, 200, 200));
  Canvas c(100, 100);
  c.clear(Color::black());
  c.drawImage({0, 0, 100, 100}, img, Color{0.5f, 1, 1, 1});
  expectNear(px(c, 0, 0), {100, 0, 0, 255}, 1, "top-left");
  expectNear(px(c, 99, 0), {0, 200, 0, 255}, 1, "top-right");
  expectNear(px(c, 0, 99), {0, 0, 200, 255}, 1, "bottom-left");
  expectNear(px(c, 99, 99), {100, 200, 200, 255}, 1, "bottom-right");
  // The middle mixes all four texels equally.
  expectNear(px(c, 50, 50), {50, 100, 100, 255}, 4, "centre");
  // A horizontal run along the top is monotonic from red to green.
  for (int x = 1; x < 100; ++x) EXPECT_LE(px(c, x, 0)[0], px(c, x - 1, 0)[0]);
}

TEST(GfxCanvas, SameSizeBlitCopiesExactly) {
  Image img = Image::create(7, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) img.setPixel(x, y, Color::rgba8(x * 30, y * 50, (x * y * 17) % 256));
  Canvas c(16, 12);
  c.clear(Color::white());
  c.drawImage({3, 2, 7, 5}, img, Color::white());
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      ASSERT_EQ(px(c, x + 3, y + 2), (Rgba{x * 30, y * 50, (x * y * 17) % 256, 255}));
  EXPECT_EQ(px(c, 2, 2), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(px(c, 10, 6), (Rgba{255, 255, 255, 255}));
}

TEST(GfxCanvas, AlphaBlendsPremultiplied) {
  Canvas c(40, 4);
  c.clear(Color::rgba8(0, 0, 255));
  // Half-transparent red over blue.
  c.drawImage({0, 0, 4, 4}, solid(2, 2, Color::rgba8(255, 0, 0, 128)), Color::white());
  expectNear(px(c, 1, 1), {128, 0, 127, 255}, 1, "half red over blue");
  // Opaque red next to a fully transparent green texel: the green must not bleed into the ramp.
  Image edge = Image::create(2, 1);
  edge.setPixel(0, 0, Color::rgba8(255, 0, 0, 255));
  edge.setPixel(1, 0, Color::rgba8(0, 255, 0, 0));
  c.clear(Color::black());
  c.drawImage({0, 0, 40, 4}, edge, Color::white());
  for (int x = 0; x < 40; ++x) {
    Rgba p = px(c, x, 1);
    ASSERT_EQ(p[1], 0) << x;
    ASSERT_EQ(p[3], 255) << x;
    if (x > 0) {
      ASSERT_LE(p[0], px(c, x - 1, 1)[0]);
    }
  }
  EXPECT_EQ(px(c, 0, 1)[0], 255);
  EXPECT_EQ(px(c, 39, 1)[0], 0);
  // A tint alpha above 1 lifts translucent texels to opaque.
  c.clear(Color::black());
  c.drawImage({0, 0, 4, 4}, solid(2, 2, Color::rgba8(255, 0, 0, 128)), Color{1, 1, 1, 2});
  expectNear(px(c, 1, 1), {255, 0, 0, 255}, 1, "alpha lifted");
  // A tint alpha of 0 draws nothing.
  c.drawImage({0, 0, 4, 4}, solid(2, 2, Color::white()), Color{1, 1, 1, 0});
  expectNear(px(c, 1, 1), {255, 0, 0, 255}, 0, "invisible");
}

TEST(GfxCanvas, LargeBlitsMatchTheSameBlitThroughSmallClips) {
  // Big enough to be split into bands on several threads; clipped pieces are drawn on one.
  Image img = Image::create(37, 23);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x)
      img.setPixel(x, y, Color::rgba8(x * 7, y * 11, (x * y) % 256, 120 + (x + y) % 136));
  const Rect dst{-13.5f, 7.25f, 930.0f, 611.0f};
  for (Color tint : {Color::white(), Color{0.3f, 0.9f, 0.6f, 0.7f}, Color{1, 1, 1, 1.6f}}) {
    Canvas whole(900, 640), pieces(900, 640);
    whole.clear(Color::rgba8(10, 20, 30));
    pieces.clear(Color::rgba8(10, 20, 30));
    whole.drawImage(dst, img, tint);
    for (int y = 0; y < 640; y += 64)
      for (int x = 0; x < 900; x += 150) {
        pieces.pushGroup({static_cast<float>(x), static_cast<float>(y), 150, 64});
        pieces.drawImage({dst.x - x, dst.y - y, dst.width, dst.height}, img, tint);
        pieces.popGroup();
      }
    ASSERT_TRUE(
        std::equal(whole.image().pixels(), whole.image().pixels() + 900 * 640 * 4, pieces.image().pixels()));
  }
}

TEST(GfxCanvas, BlendingOntoATransparentCanvasKeepsStraightAlpha) {
  Canvas c(4, 4);
  c.clear(Color::clear());
  c.drawImage({0, 0, 4, 4}, Image::white(), Color{1, 0, 0, 0.5f});
  expectNear(px(c, 0, 0), {255, 0, 0, 128}, 1, "first layer");
  c.drawImage({0, 0, 4, 4}, Image::white(), Color{0, 0, 1, 0.5f});
  // 0.5 blue over 0.5 red: alpha 0.75, colour one third red and two thirds blue.
  expectNear(px(c, 0, 0), {85, 0, 170, 191}, 2, "second layer");
}

TEST(GfxCanvas, GroupsTranslateAndClip) {
  Canvas c(60, 60);
  c.clear(Color::black());
  c.pushGroup({10, 10, 20, 20});
  EXPECT_EQ(c.origin(), (Vec2{10, 10}));
  c.fillRect({-5, -5, 100, 100}, Color::red());
  c.pushGroup({5, 5, 100, 100});  // nested: origin (15, 15), still clipped to the outer group
  EXPECT_EQ(c.origin(), (Vec2{15, 15}));
  EXPECT_EQ(c.clip(), (Rect{15, 15, 15, 15}));
  c.drawImage({0, 0, 4, 4}, Image::white(), Color{0, 1, 0, 1});
  c.popGroup();
  c.popGroup();
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) {
      Rgba want{0, 0, 0, 255};
      if (x >= 10 && x < 30 && y >= 10 && y < 30) want = {255, 0, 0, 255};
      if (x >= 15 && x < 19 && y >= 15 && y < 19) want = {0, 255, 0, 255};
      ASSERT_EQ(px(c, x, y), want) << x << "," << y;
    }
  // Popping past the screen is harmless; the whole canvas is drawable again.
  c.popGroup();
  c.fillRect({0, 0, 60, 60}, Color::white());
  EXPECT_EQ(px(c, 59, 59), (Rgba{255, 255, 255, 255}));
}

TEST(GfxCanvas, NineSliceKeepsBorders) {
  // 6x6 image: 2-pixel red frame around a green middle.
  Image img = solid(6, 6, Color::rgba8(255, 0, 0));
  for (int y = 2; y < 4; ++y)
    for (int x = 2; x < 4; ++x) img.setPixel(x, y, Color::rgba8(0, 255, 0));
  Canvas c(50, 30);
  c.clear(Color::black());
  c.drawImageBordered({0, 0, 50, 30}, img, RectOffset{2, 2, 2, 2}, Color::white());
  EXPECT_EQ(px(c, 0, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(px(c, 1, 15), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(px(c, 48, 29), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(px(c, 25, 15), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(px(c, 3, 15), (Rgba{0, 255, 0, 255}));  // the frame stays 2 pixels wide
}

TEST(GfxCanvas, TextIsDrawnInPlaceAndColour) {
  Canvas c(200, 100);
  c.clear(Color::black());
  TextStyle style;
  style.fontSize = 40;
  style.alignment = TextAnchor::MiddleCenter;
  c.drawText({50, 20, 100, 60}, "國", style, Color::red());
  Box b = inked(c, {0, 0, 0, 255});
  ASSERT_FALSE(b.empty());
  // One 40-pixel ideograph centred on (100, 50).
  EXPECT_NEAR((b.x0 + b.x1) / 2.0, 100, 4);
  EXPECT_NEAR((b.y0 + b.y1) / 2.0, 50, 6);
  EXPECT_GT(b.x1 - b.x0, 25);
  EXPECT_LE(b.x1 - b.x0, 40);
  int full = 0;
  for (int y = b.y0; y <= b.y1; ++y)
    for (int x = b.x0; x <= b.x1; ++x) {
      Rgba p = px(c, x, y);
      ASSERT_EQ(p[1], 0);
      ASSERT_EQ(p[2], 0);
      if (p[0] == 255) ++full;
    }
  EXPECT_GT(full, 20);  // solid strokes at full colour

  // A translucent colour never reaches full strength; over white it tints towards red.
  c.clear(Color::white());
  c.drawText({50, 20, 100, 60}, "國", style, Color{1, 0, 0, 0.5f});
  int minGreen = 255;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      Rgba p = px(c, x, y);
      ASSERT_EQ(p[0], 255);
      ASSERT_EQ(p[1], p[2]);
      minGreen = std::min(minGreen, p[1]);
    }
  EXPECT_NEAR(minGreen, 127, 2);
}

TEST(GfxCanvas, TextAlignmentsPlaceTheTextInTheirNinth) {
  TextStyle style;
  style.fontSize = 30;
  const Rect r{20, 20, 200, 200};
  for (int a = 0; a < 9; ++a) {
    SCOPED_TRACE(a);
    style.alignment = static_cast<TextAnchor>(a);
    Canvas c(240, 240);
    c.clear(Color::black());
    c.drawText(r, "文字", style, Color::white());
    Box b = inked(c, {0, 0, 0, 255});
    ASSERT_FALSE(b.empty());
    const double cx = (b.x0 + b.x1) / 2.0, cy = (b.y0 + b.y1) / 2.0;
    const double wantX[3] = {20 + 30, 120, 220 - 30};  // two 30-px glyphs: 60 wide
    const double wantY[3] = {20 + 20, 120, 220 - 20};
    EXPECT_NEAR(cx, wantX[a % 3], 6);
    EXPECT_NEAR(cy, wantY[a / 3], 12);
  }
}

TEST(GfxCanvas, ClipClipsTextAndOverflowDoesNot) {
  TextStyle style;
  style.fontSize = 30;
  style.alignment = TextAnchor::MiddleLeft;
  const std::string text = "一二三四五六";  // 180 px wide, in a 60 px box
  for (auto clipping : {TextClipping::Clip, TextClipping::Overflow}) {
    style.clipping = clipping;
    Canvas c(300, 60);
    c.clear(Color::black());
    c.drawText({10, 10, 60, 40}, text, style, Color::white());
    Box b = inked(c, {0, 0, 0, 255});
    ASSERT_FALSE(b.empty());
    if (clipping == TextClipping::Clip) {
      EXPECT_GE(b.x0, 10);
      EXPECT_LT(b.x1, 70);
      EXPECT_GE(b.y0, 10);
      EXPECT_LT(b.y1, 50);
    } else {
      EXPECT_GT(b.x1, 150);
    }
  }
}

// Frames that begin with the same costly drawing (a scaled picture over the whole canvas) and differ after
// it: from the third on they start from the kept pixels, and every frame must come out as a canvas that
// draws it afresh; a frame whose beginning changes must not start from them.
TEST(CanvasSnapshot, FramesSharingABeginningComeOutAsDrawnAfresh) {
  Image picture = Image::create(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) picture.setPixel(x, y, Color::rgba8(x * 30, y * 30, 100));
  const Image spot = solid(2, 2, Color::rgba8(250, 250, 0));
  struct Frame {
    Color tint;  // of the picture under everything
    float spotX;
  };
  const Frame frames[] = {{Color::white(), 0},  {Color::white(), 10}, {Color::white(), 20},
                          {Color::white(), 30}, {Color::grey(), 30},  {Color::grey(), 40},
                          {Color::white(), 40}, {Color::white(), 40}};
  auto draw = [&](Canvas& c, const Frame& f) {
    c.beginFrame();
    c.clear(Color::black());
    c.drawImage({0, 0, 64, 64}, picture, f.tint);
    c.drawImage({0, 0, 64, 64}, picture, Color{1, 1, 1, 0.5f});
    c.drawImage({f.spotX, 20, 10, 10}, spot, Color::white());
    return c.endFrame();
  };
  Canvas kept(64, 64);
  for (const Frame& f : frames) {
    draw(kept, f);
    Canvas fresh(64, 64);
    draw(fresh, f);
    ASSERT_EQ(std::vector<uint8_t>(kept.image().pixels(), kept.image().pixels() + 64 * 64 * 4),
              std::vector<uint8_t>(fresh.image().pixels(), fresh.image().pixels() + 64 * 64 * 4))
        << "spot at " << f.spotX;
  }
}

// A page turn: the page below stays, the page above slides off by whole pixels a frame, either way, over
// an opaque fill with text, a picture and glyphs partly off the screen. The canvas keeps the page below
// and moves the sliding one's pixels; every frame must be what a fresh canvas draws, and the rows it says
// it changed must hold every pixel that did.
TEST(CanvasSnapshot, APageSlidingOverAKeptPageComesOutAsDrawnAfresh) {
  constexpr int W = 120, H = 90;
  Image picture = Image::create(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) picture.setPixel(x, y, Color::rgba8(x * 30, y * 30, 100, 60 + x * 20));
  TextStyle style;
  style.fontSize = 20;
  style.alignment = TextAnchor::MiddleLeft;
  style.clipping = TextClipping::Overflow;
  auto draw = [&](Canvas& c, int d, bool sliding) {
    c.beginFrame();
    c.clear(Color::black());
    c.fillRect({0, 0, W, H}, Color::rgba8(240, 230, 200));
    for (int i = 0; i < 8; ++i)
      c.drawText({4, 4.0f + 10 * i, W - 8, 12}, "下頁之文字", style, Color::black());
    if (sliding) {
      c.pushGroup({static_cast<float>(d), 0, W, H});
      c.fillRect({0, 0, W, H}, Color::rgba8(250, 245, 235));
      for (int i = 0; i < 6; ++i)
        c.drawText({-6, 6.0f + 14 * i, W + 12, 14}, "上頁之文字很長", style, Color::rgba8(20, 20, 60));
      c.drawImage({30, 40, 50, 30}, picture, Color::white());
      c.popGroup();
    }
    return c.endFrame();
  };
  auto pixels = [&](const Canvas& c) {
    return std::vector<uint8_t>(c.image().pixels(), c.image().pixels() + W * H * 4);
  };
  for (const int step : {-7, 9}) {
    Canvas kept(W, H);
    draw(kept, 0, false);
    kept.takeDamage();
    std::vector<uint8_t> shown = pixels(kept);
    for (int d = 0; std::abs(d) <= W + 10; d += step) {
      draw(kept, d, true);
      const Canvas::Damage damage = kept.takeDamage();
      Canvas fresh(W, H);
      draw(fresh, d, true);
      const std::vector<uint8_t> now = pixels(kept);
      const std::vector<uint8_t> want = pixels(fresh);
      for (size_t i = 0; i < now.size(); i += 4)
        ASSERT_TRUE(std::equal(now.begin() + i, now.begin() + i + 4, want.begin() + i))
            << "slid " << d << ": pixel " << (i / 4) % W << "," << (i / 4) / W << " " << int(now[i]) << ","
            << int(now[i + 1]) << "," << int(now[i + 2]) << " want " << int(want[i]) << ","
            << int(want[i + 1]) << "," << int(want[i + 2]);
      if (damage.partial) {
        for (int y = 0; y < H; ++y) {
          if (y >= damage.bounds.y0 && y < damage.bounds.y1) continue;
          ASSERT_TRUE(
              std::equal(now.begin() + y * W * 4, now.begin() + (y + 1) * W * 4, shown.begin() + y * W * 4))
              << "row " << y << " changed outside the damage at " << d;
        }
      }
      shown = now;
    }
    draw(kept, 0, false);
    Canvas fresh(W, H);
    draw(fresh, 0, false);
    EXPECT_EQ(pixels(kept), pixels(fresh)) << "the page below alone again";
  }
}

// Pictures are blended from their premultiplied form: an opaque one is its own, a large translucent one is
// premultiplied row by row as it is drawn, and a copy made for a picture a frame no longer draws goes
// back. Each gives what the copy gives: the large picture drawn at its size equals its two halves drawn
// from copies of their own.
TEST(GfxCanvas, PremultipliedFormsGiveTheSamePixels) {
  constexpr int W = 600, H = 480;  // above the size that gets a copy
  Image large = Image::create(W, H);
  Image top = Image::create(W, H / 2), bottom = Image::create(W, H / 2);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const Color c = Color::rgba8((x * 7) % 256, (y * 3) % 256, (x + y) % 256, (x * y) % 256);
      large.setPixel(x, y, c);
      (y < H / 2 ? top : bottom).setPixel(x, y % (H / 2), c);
    }
  Canvas a(W, H), b(W, H);
  a.beginFrame();
  a.clear(Color::rgba8(30, 60, 90));
  a.drawImage({0, 0, W, H}, large, Color::white());
  a.endFrame();
  b.beginFrame();
  b.clear(Color::rgba8(30, 60, 90));
  b.drawImage({0, 0, W, H / 2}, top, Color::white());
  b.drawImage({0, H / 2, W, H / 2}, bottom, Color::white());
  b.endFrame();
  EXPECT_TRUE(large.data()->premultiplied.empty());
  EXPECT_FALSE(top.data()->premultiplied.empty());
  ASSERT_EQ(std::vector<uint8_t>(a.image().pixels(), a.image().pixels() + W * H * 4),
            std::vector<uint8_t>(b.image().pixels(), b.image().pixels() + W * H * 4));

  // A frame without the halves lets their copies go; drawn again, they come out the same.
  const std::vector<uint8_t> before(b.image().pixels(), b.image().pixels() + W * H * 4);
  b.beginFrame();
  b.clear(Color::black());
  b.endFrame();
  EXPECT_TRUE(top.data()->premultiplied.empty());
  b.beginFrame();
  b.clear(Color::rgba8(30, 60, 90));
  b.drawImage({0, 0, W, H / 2}, top, Color::white());
  b.drawImage({0, H / 2, W, H / 2}, bottom, Color::white());
  b.endFrame();
  EXPECT_EQ(std::vector<uint8_t>(b.image().pixels(), b.image().pixels() + W * H * 4), before);

  // An opaque picture has no copy at all.
  const Image opaque = solid(700, 500, Color::rgba8(10, 200, 30));
  a.beginFrame();
  a.drawImage({0, 0, W, H}, opaque, Color::white());
  a.endFrame();
  EXPECT_TRUE(opaque.data()->premultiplied.empty());
  expectNear(px(a, 300, 200), {10, 200, 30, 255}, 0, "opaque picture");
}
