// Canvas speed: a full-screen tinted stretched picture and a page of CJK text at phone resolution.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "base/Utf.h"
#include "platform/FontMetrics.h"
#include "platform/Image.h"
#include "platform/render/Canvas.h"

using namespace lantai;

namespace {

constexpr int kScreenW = 1080, kScreenH = 2340;

// A busy, partly saturated picture, so filtering and tinting do real work.
Image picture(int size) {
  Image img = Image::create(size, size);
  uint8_t* p = img.pixels();
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x, p += 4) {
      const double fx = x / 37.0, fy = y / 23.0;
      // The sine terms span 0 to 254, so the cast to a byte cannot overflow.
      p[0] = static_cast<uint8_t>(127 + 127 * std::sin(fx + std::cos(fy)));
      p[1] = static_cast<uint8_t>(127 + 127 * std::sin(fy * 1.3 - fx * 0.4));
      p[2] = static_cast<uint8_t>((x ^ y) & 0xFF);
      // Fully opaque, so any blending in the benchmarks comes from the tint's alpha alone.
      p[3] = 255;
    }
  return img;
}

// Stretches 512 texels over 1080 by 2340 pixels, about 2.1 times across and 4.6 times down, so
// neither axis maps one texel to one pixel.
void BM_FullScreenTintedStretch(benchmark::State& state) {
  Canvas canvas(kScreenW, kScreenH);
  Image img = picture(512);
  // The argument is a percentage: 100 gives alpha 1.0, an opaque draw, and 60 gives 0.6, which
  // must blend with what is already on the canvas.
  const Color tint{0.94f, 0.89f, 0.8f, state.range(0) / 100.0f};
  for (auto _ : state) {
    canvas.drawImage({0, 0, kScreenW, kScreenH}, img, tint);
    // Nothing reads the canvas afterwards; this makes the compiler treat the pixel writes as
    // needed.
    benchmark::ClobberMemory();
  }
  // Items are pixels, so the reported rate is pixels per second.
  state.SetItemsProcessed(state.iterations() * kScreenW * kScreenH);
}
BENCHMARK(BM_FullScreenTintedStretch)
    ->Arg(100)
    ->Arg(60)
    ->ArgName("tintAlphaPercent")
    ->Unit(benchmark::kMillisecond);

// A picture drawn at its own size (one texel per pixel).
void BM_SameSizeBlit(benchmark::State& state) {
  Canvas canvas(kScreenW, kScreenH);
  Image img = picture(1024);
  for (auto _ : state) {
    // The rectangle ends at x 1052 and y 1624, inside the canvas, so no pixel is clipped and the
    // item count below is exact.
    canvas.drawImage({28, 600, 1024, 1024}, img, Color::white());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(BM_SameSizeBlit)->Unit(benchmark::kMillisecond);

void BM_FullScreenSolidFill(benchmark::State& state) {
  Canvas canvas(kScreenW, kScreenH);
  for (auto _ : state) {
    canvas.drawImage({0, 0, kScreenW, kScreenH}, Image::white(), Color::rgba8(239, 226, 203));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FullScreenSolidFill)->Unit(benchmark::kMillisecond);

// BM_TextPage cuts this into 18 lines of 20, so it must keep at least 360 characters for full
// lines; substr throws if the text ends before the last line's start at 340.
std::string pageText() {
  // Opening lines of a classical novel, enough distinct glyphs for a realistic cache.
  static const char* text =
      "話說天下大勢分久必合合久必分周末七國分爭并入於秦及秦滅之後楚漢分爭又并入於漢漢朝自高祖斬白蛇而起"
      "義一統天下後來光武中興傳至獻帝遂分為三國推其致亂之由殆始於桓靈二帝桓帝禁錮善類崇信宦官及桓帝崩靈"
      "帝即位大將軍竇武太傅陳蕃共相輔佐時有宦官曹節等弄權竇武陳蕃謀誅之機事不密反為所害中涓自此愈橫建寧"
      "二年四月望日帝御溫德殿方陞座殿角狂風驟起只見一條大青蛇從梁上飛將下來蟠於椅上帝驚倒左右急救入宮百"
      "官俱奔避須臾蛇不見了忽然大雷大雨加以冰雹落到半夜方止壞卻房屋無數建寧四年二月洛陽地震又海水泛溢沿"
      "海居民盡被大浪捲入海中光和元年雌雞化雄六月朔黑氣十餘丈飛入溫德殿中秋七月有虹現於玉堂五原山岸盡皆"
      "崩裂種種不祥非止一端帝下詔問群臣以災異之由議郎蔡邕上疏以為蜺墮雞化乃婦寺干政之所致言頗切直帝覽奏"
      "歎息因起更衣曹節在後竊視悉宣告左右遂以他事陷邕於罪放歸田里後張讓趙忠封諝段珪曹節侯覽蹇碩程曠夏惲";
  return text;
}

void BM_TextPage(benchmark::State& state) {
  Canvas canvas(kScreenW, kScreenH);
  // Cleared once, outside the timing: each pass draws the same glyphs over the previous ones.
  canvas.clear(Color::black());
  TextStyle style;
  style.font = Font::load("Noto Serif CJK TC");
  style.fontSize = 58;
  style.alignment = TextAnchor::MiddleLeft;
  const std::u32string all = utf::toUtf32(pageText());
  std::string lines[18];
  // Cut in UTF-32 so that each line gets 20 whole characters; these take three bytes each in
  // UTF-8, and a cut at byte 20 would split one.
  for (int i = 0; i < 18; ++i) lines[i] = utf::fromUtf32(all.substr(static_cast<size_t>(i) * 20, 20));
  const float lineH = 58 * 1.6f;
  auto page = [&] {
    for (int i = 0; i < 18; ++i)
      canvas.drawText({(kScreenW - 20 * 58) / 2.0f + 10, 200 + i * lineH, 20 * 58, lineH}, lines[i], style,
                      Color::rgba8(172, 172, 172));
  };
  page();  // warm the glyph cache
  for (auto _ : state) {
    page();
    benchmark::ClobberMemory();
  }
  // Items are characters, 360 a page.
  state.SetItemsProcessed(state.iterations() * 18 * 20);
}
BENCHMARK(BM_TextPage)->Unit(benchmark::kMillisecond);

// The paginator asks for one advance per character.
void BM_AdvanceLookup(benchmark::State& state) {
  Font font = Font::load("Noto Serif CJK TC");
  const std::u32string all = utf::toUtf32(pageText());
  // An untimed first pass, so that the loop below times only repeated lookups.
  for (char32_t cp : all) FontMetrics::advance(font, cp, 58);
  for (auto _ : state) {
    int sum = 0;
    for (char32_t cp : all) sum += FontMetrics::advance(font, cp, 58);
    // Using the sum keeps the compiler from dropping the lookups.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(all.size()));
}
BENCHMARK(BM_AdvanceLookup);

}  // namespace

BENCHMARK_MAIN();
