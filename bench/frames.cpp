// Whole frames of the app's own screens on the headless host at the window's size (720 x 1280): a shelf
// and a reading page standing still, the same page drawn anew every frame, the shelf scrolled by a drag and
// the font-size knob dragged, one pointer move a frame, and a search of the whole book. The shelf lists the
// build's books and corpus novels packed as packaged books.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "BenchBooks.h"
#include "lantai/Screens.h"
#include "library/BookList.h"
#include "platform/Runtime.h"
#include "platform/ScreenSwitch.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "reader/AllPages.h"
#include "reader/BottomBar.h"

using namespace lantai;

namespace {

constexpr int kW = 720, kH = 1280;

const std::string& shelfBooks() {
  static const std::string root = bench::resourcesWithNovels({"sgyy", "fslj", "hjyb", "dqr", "lcyj"}, true);
  return root;
}

struct App {
  std::string data = files::tempDirectory("lantai-bench-frames");
  std::unique_ptr<HeadlessHost> host;

  App() {
    ScreenRegistry::clear();
    registerScreens();
    host = std::make_unique<HeadlessHost>(bench::headlessOptions(kW, kH, data, shelfBooks()));
    host->start();
  }
  ~App() {
    host.reset();
    ScreenRegistry::clear();
    files::removeAll(data);
  }

  template <typename F>
  bool stepUntil(F done, int maxFrames) {
    for (int i = 0; i < maxFrames && !done(); ++i) host->step();
    return done();
  }
  static BookList* shelf() { return Runtime::find<BookList>(); }
  bool shelfReady() {
    return stepUntil(
        [] { return shelf() && !shelf()->loadingTask() && !shelf()->currentBookItems().empty(); }, 600);
  }
  // Opens sgyy as a tap on its cover does and waits for its first page.
  bool readerReady() {
    if (!shelfReady()) return false;
    const auto& items = shelf()->currentBookItems();
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i]->id == "sgyy") shelf()->onBookItemPressed(static_cast<int>(i));
    return stepUntil(
        [] {
          AllPages* r = Runtime::find<AllPages>();
          return r && !shelf() && r->loadingProgress() >= 100;
        },
        3000);
  }
};

bool ready(benchmark::State& state, bool ok) {
  if (shelfBooks().empty())
    state.SkipWithError("skipped: corpus not found");
  else if (!ok)
    state.SkipWithError("the screen did not come up");
  return !shelfBooks().empty() && ok;
}

void BM_StillShelfFrame(benchmark::State& state) {
  App app;
  if (!ready(state, app.shelfReady())) return;
  app.host->step(10);
  for (auto _ : state) app.host->step();
}
BENCHMARK(BM_StillShelfFrame)->Unit(benchmark::kMicrosecond);

void BM_StillPageFrame(benchmark::State& state) {
  App app;
  if (!ready(state, app.readerReady())) return;
  app.host->step(10);
  for (auto _ : state) app.host->step();
}
BENCHMARK(BM_StillPageFrame)->Unit(benchmark::kMicrosecond);

// The page changes every frame (pages 1 and 2 in turn, without the sliding effect): drawn every time.
void BM_DrawnPageFrame(benchmark::State& state) {
  App app;
  if (!ready(state, app.readerReady())) return;
  AllPages& r = *Runtime::find<AllPages>();
  app.host->step(10);
  for (auto _ : state) {
    r.showPage(1 - r.pageIndex());
    app.host->step();
  }
}
BENCHMARK(BM_DrawnPageFrame)->Unit(benchmark::kMicrosecond);

// A finger held on the list moves 12 pixels a frame, down to the lowest offset and back up.
void BM_ShelfScrollFrame(benchmark::State& state) {
  App app;
  if (!ready(state, app.shelfReady())) return;
  const Rect c = App::shelf()->conentRect();
  const float x = c.x + c.width * 0.6f, top = c.y + 40, bottom = c.yMax() - 40;
  float y = bottom, step = -12;
  app.host->press(x, y);
  app.host->step();
  for (auto _ : state) {
    if (y + step < top || y + step > bottom) step = -step;
    y += step;
    app.host->moveTo(x, y);
    app.host->step();
  }
  app.host->release(x, y);
  app.host->step();
  state.counters["rows"] = static_cast<double>(App::shelf()->currentBookItems().size());
}
BENCHMARK(BM_ShelfScrollFrame)->Unit(benchmark::kMicrosecond);

// The font-size knob moved 4 pixels a frame across its track and back: a repagination at every size step.
void BM_FontSizeDragFrame(benchmark::State& state) {
  App app;
  if (!ready(state, app.readerReady())) return;
  AllPages& r = *Runtime::find<AllPages>();
  BottomBar& bar = r.bottomBar();
  bar.setVisible(true);
  app.host->step(40);
  r.onBarButtonClicked("option");
  app.host->step(40);
  const Rect k = bar.mFontSliderBar.mBtnRect;
  const float y = k.y + k.height / 2, x0 = k.x + k.width / 2;
  float x = x0, step = -4;
  app.host->press(x, y);
  app.host->step();
  for (auto _ : state) {
    if (x + step < x0 - 300 || x + step > x0) step = -step;
    x += step;
    app.host->moveTo(x, y);
    app.host->step();
  }
  app.host->release(x, y);
  app.host->step();
}
BENCHMARK(BM_FontSizeDragFrame)->Unit(benchmark::kMicrosecond);

// The frames of a search of the whole book for 孔明 or 劉備, from the Enter that starts it to the list
// drawn with its hits: the worst frame (drawing and one budget of searching) and the frames the search took.
void BM_SearchFrames(benchmark::State& state) {
  App app;
  if (!ready(state, app.readerReady())) return;
  AllPages& r = *Runtime::find<AllPages>();
  r.openSearch(true);
  app.host->step(10);
  double worst = 0;
  int frames = 0;
  auto timed = [&worst](auto&& frame) {
    const auto t0 = std::chrono::steady_clock::now();
    frame();
    worst = std::max(
        worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  };
  // Two words in turn, so that every Enter searches anew.
  const char* const words[] = {"\xE5\xAD\x94\xE6\x98\x8E", "\xE5\x8A\x89\xE5\x82\x99"};  // 孔明, 劉備
  int turn = 0;
  for (auto _ : state) {
    r.searchPage().query() = words[turn++ % 2];
    timed([&] { app.host->key(KeyCode::Enter); });  // the frame that starts it, and its first budget
    for (frames = 1; !r.searchPage().search()->done() && frames < 1000; ++frames)
      timed([&] { app.host->step(); });
    for (int i = 0; i < 5; ++i) timed([&] { app.host->step(); });  // the list drawn with its hits
  }
  state.counters["worst_frame_ms"] = worst;
  state.counters["frames"] = frames;
  state.counters["hits"] = static_cast<double>(r.searchPage().search()->hitCount());
}
BENCHMARK(BM_SearchFrames)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
