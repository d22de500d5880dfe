// Throughput of the Traditional-to-Simplified conversion over a whole novel, and proof that Rector's
// placements allocate nothing (operator new is counted).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/Files.h"
#include "base/Log.h"
#include "platform/ResourceStore.h"
#include "platform/Runtime.h"
#include "state/StaticData.h"
#include "ui/Rector.h"

namespace {
// Counts every call of the two replaced news in the process, the benchmark library's own included,
// so a reader takes the difference of two loads.
std::atomic<uint64_t> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
  // Relaxed order is enough, since only the total matters and no other data is published through
  // it.
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be taken here for exhausted memory; asking for one byte
  // keeps a zero-size new valid.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  // Counted here and not passed on to the scalar form, so one array allocation adds one, not two.
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// GCC cannot see that these deletes pair with the counting news above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  // The size goes unused, as free needs only the pointer malloc gave.
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace lantai {
namespace {

void BM_ChineseSimplifiedSgyy(benchmark::State& state) {
  const std::string path = std::string(LANTAI_CORPUS_DIR) + "/sgyy.txt";
  if (!files::isFile(path)) {
    // SkipWithError only marks the run, so the return is needed to leave before the timed loop.
    state.SkipWithError("skipped: corpus not found");
    return;
  }
  const std::string text = files::readText(path);
  Log::setEcho(false);
  ResourceStore::setRoot(LANTAI_RESOURCES_DIR);
  Runtime::setDeviceLanguage("ChineseSimplified");
  StaticData::loadCharTable();
  if (StaticData::cnCharTable.empty()) {
    state.SkipWithError("the character table did not load");
    return;
  }
  size_t changed = 0;
  for (auto _ : state) {
    std::string out = StaticData::chineseSimplifiedString(text);
    benchmark::DoNotOptimize(out.data());
    // The converted text's length in bytes, not a number of changed characters.
    changed = out.size();
  }
  // Throughput is measured on the input's bytes, while the counter below gives the output's.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(changed);
}
BENCHMARK(BM_ChineseSimplifiedSgyy)->Unit(benchmark::kMillisecond);

// The placements a screen makes for one layout, on a 1080 x 2340 screen.
void BM_RectorPlacements(benchmark::State& state) {
  Runtime::setScreenSize(1080, 2340);
  Rector::calcScale();
  // Read after the scale is set, so that what the setup allocates stays out of the difference.
  const uint64_t before = gAllocations.load();
  float sink = 0;
  for (auto _ : state) {
    const Rect bar = Rector::scaleRect(0, 0, 800, 80, GUIAlign::Bottom);
    const Rect panel = Rector::scaleRect(0, -72, 800, 186, bar, GUIAlign::Bottom, GUIAlign::Top);
    const Rect button = Rector::scaleRect(10, 0, 120, 80, bar, GUIAlign::Left);
    const Rect inset = Rector::rect(2000, 60, panel, 12, 6, GUIAlign::Center);
    const Rect span = Rector::scaleRect(0, 0, 0, 0, button, panel, GUIAlign::RightTop, GUIAlign::RightBottom);
    const Rect square = Rector::smallSquareRect(Rector::scaleRect(button, 0.8f));
    const bool hit = Rector::rectContainsTouchPosition(button, Vec2{100, 50});
    // Something of each result goes into the sum, so the optimizer cannot drop a placement as
    // unused.
    sink += bar.y + panel.y + button.x + inset.width + span.height + square.x + (hit ? 1.0f : 0.0f) +
            static_cast<float>(Rector::fontSize(32));
    benchmark::DoNotOptimize(sink);
  }
  const uint64_t allocations = gAllocations.load() - before;
  // One allocation a pass would show as 1, and a single one in 1000 passes as 0.001.
  state.counters["allocs_per_iter"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  // Eight results a pass: six rectangles, the hit test and the font size.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 8));
}
BENCHMARK(BM_RectorPlacements);

}  // namespace
}  // namespace lantai

BENCHMARK_MAIN();
