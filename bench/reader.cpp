// The reading screen's costs on the sgyy novel at 1080 x 2340: typesetting a chapter, the GUI passes of a
// page and of a page turn, opening the whole book, and a font-size drag that repaginates at every event;
// and opening books of unusual shapes (a 1 MB chapter, 100 000 chapters).
// The book is packed from the corpus with pwpack into a temporary resources tree, as a packaged book.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "BenchBooks.h"
#include "base/Files.h"
#include "base/Log.h"
#include "base/Utf.h"
#include "content/BookLoader.h"
#include "content/FileCompresser.h"
#include "platform/FontMetrics.h"
#include "platform/GuiEvent.h"
#include "platform/ImmediateGui.h"
#include "platform/Runtime.h"
#include "platform/ScreenSwitch.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "reader/AllPages.h"
#include "reader/Paginator.h"
#include "shell/AdmobHandler.h"
#include "shell/BookStore.h"
#include "shell/ShowFpsEx.h"
#include "state/StaticData.h"
#include "ui/Rector.h"
#include "ui/UIStyles.h"

using namespace lantai;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kW = 1080, kH = 2340, kFontSize = 58;

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// A resources tree with the build's resources and sgyy packed from the corpus; empty when it cannot be made.
const std::string& resourcesWithSgyy() {
  static const std::string root = bench::resourcesWithNovels({"sgyy"}, false);
  return root;
}

// The reading screen of the app, on the headless host: set up as the shelf does, then opened. The book is
// sgyy from the corpus unless one is given.
struct Reader {
  std::string data = files::tempDirectory("lantai-bench-data");
  std::unique_ptr<HeadlessHost> host;

  explicit Reader(std::shared_ptr<BookEntry> book = nullptr) {
    host = std::make_unique<HeadlessHost>(
        bench::headlessOptions(kW, kH, data, book ? std::string(LANTAI_RESOURCES_DIR) : resourcesWithSgyy()));
    ScreenRegistry::clear();
    ScreenRegistry::add("Idle", [] {
      std::vector<std::unique_ptr<Controller>> v;
      v.push_back(std::make_unique<AdmobHandler>());
      return v;
    });
    ScreenRegistry::add("Book", [] {
      std::vector<std::unique_ptr<Controller>> v;
      v.push_back(std::make_unique<AllPages>());
      v.push_back(std::make_unique<ShowFpsEx>());
      return v;
    });
    host->start("Idle");
    StaticData::loadConfig();
    Rector::calcScale();
    UIStyles::Load();
    BookStore::defaultFont = Font::load("Noto Serif CJK TC");
    StaticData::loadCharTable();
    StaticData::loadLanTable();
    AdmobHandler::Instance->InitAds(false);
    auto entry = book;
    if (!entry) {
      entry = std::make_shared<BookEntry>();
      entry->id = "sgyy";
      entry->existMode = BookExistMode::Internal;
    }
    StaticData::bookItem = entry;
    StaticData::bookName = entry->id;
    StaticData::loadBookConfig();  // the book's options, the configured defaults without a record
    StaticData::loadBookChapterIndexs();
    StaticData::fontSize = kFontSize;
    BookStore::pageIndex = 0;
    BookStore::chapterIndex = 0;
  }
  ~Reader() {
    host.reset();
    ScreenRegistry::clear();
    files::removeAll(data);
  }

  // Requests the switch between frames, as a tap's frame would, and runs until the first page is drawn.
  // Returns the frames run and the work of each.
  std::vector<double> open(size_t maxFrames = 2000) {
    ScreenSwitch::load("Book");
    std::vector<double> frames;
    while (frames.size() < maxFrames) {
      const auto t0 = Clock::now();
      host->step();
      frames.push_back(ms(Clock::now() - t0));
      AllPages* r = Runtime::find<AllPages>();
      if (r && r->loadingProgress() >= 100) break;
    }
    return frames;
  }
  AllPages& reader() { return *Runtime::find<AllPages>(); }
};

bool haveBook(benchmark::State& state) {
  if (!resourcesWithSgyy().empty()) return true;
  state.SkipWithError("skipped: corpus not found");
  return false;
}

// The paginator's inputs as the reader sets them at 1080 x 2340.
void setUpPaginator(Paginator& pages) {
  Runtime::setScreenSize(kW, kH);
  Rector::calcScale();
  const Rect pageRect = Rector::scaleRect(0, 60, Rector::developWidth - 40, 1100, GUIAlign::Top);
  pages.setPageRect(pageRect);
  pages.setPageWidth(pageRect.width);
  TextStyle style;
  style.font = Font::load("Noto Serif CJK TC");
  style.fontSize = kFontSize;
  style.alignment = TextAnchor::MiddleLeft;
  pages.setPageStyle(style);
  pages.setLineSpaceFactor(2);
}

std::string sgyyChapter1() {
  StaticData::bookItem = std::make_shared<BookEntry>();
  return BookLoader::LoadInternalText("sgyy", "book/page_1.txt");
}

// Typesets the chapter again and again, in rows or columns, with or without the line-start rules.
void paginateChapter1(benchmark::State& state, bool vertical, bool rules) {
  if (!haveBook(state)) return;
  Reader app;  // for the resources root
  Paginator pages;
  setUpPaginator(pages);
  pages.setOptions({rules, vertical});
  const std::string content = sgyyChapter1();
  std::vector<Paginator::Page> made;
  pages.calculatePages(content,
                       made);  // glyphs, advances and vertical forms of this size are cached from here on
  for (auto _ : state) {
    pages.calculatePages(content, made);
    benchmark::DoNotOptimize(made.data());
  }
  state.counters["pages"] = static_cast<double>(made.size());
  state.counters["chars"] = static_cast<double>(utf::utf16Length(content));
}

void BM_CalculatePagesSgyyChapter1(benchmark::State& state) {
  paginateChapter1(state, false, false);
}
BENCHMARK(BM_CalculatePagesSgyyChapter1)->Unit(benchmark::kMicrosecond);

// The same chapter set in columns (vertical advances from the font's vertical forms); argument 1 with the
// line-start and line-end rules.
void BM_CalculatePagesVerticalSgyyChapter1(benchmark::State& state) {
  paginateChapter1(state, true, state.range(0) != 0);
}
BENCHMARK(BM_CalculatePagesVerticalSgyyChapter1)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Rows with the rules on, against the plain form.
void BM_CalculatePagesRulesSgyyChapter1(benchmark::State& state) {
  paginateChapter1(state, false, true);
}
BENCHMARK(BM_CalculatePagesRulesSgyyChapter1)->Unit(benchmark::kMicrosecond);

// Lines of text at the width from the flat table (a function of its own, so that an instruction count can
// be read for it alone: valgrind --tool=callgrind --toggle-collect=*bareLines*).
[[gnu::noinline]] long bareLines(const std::string& text, const std::vector<int16_t>& table, long width) {
  long x = 0, lines = 0;
  for (size_t i = 0; i < text.size();) {
    const char32_t c = utf::next(text, i);
    if (c == '\n') {
      ++lines;
      x = 0;
      continue;
    }
    x += c < 0x10000 ? table[c] : 0;
    if (x > width) {
      ++lines;
      x = c < 0x10000 ? table[c] : 0;
    }
  }
  return lines;
}

// The least a line can cost: the chapter's characters decoded, their advances summed from a flat table over
// the BMP and a line ended where the sum passes the line's width, nothing else (no line kept, no rule). The
// paginator's goal is 1.5 times this.
void BM_BareFlatAdvanceLoopSgyyChapter1(benchmark::State& state) {
  if (!haveBook(state)) return;
  Reader app;
  Paginator pages;
  setUpPaginator(pages);
  const Font font = Font::load("Noto Serif CJK TC");
  const std::string text = sgyyChapter1();
  std::vector<int16_t> table(0x10000, 0);
  for (const char32_t c : utf::toUtf32(text))
    if (c < 0x10000) table[c] = static_cast<int16_t>(FontMetrics::advance(font, c, kFontSize));
  const auto width = static_cast<long>(pages.lineLength());
  long lines = 0;
  for (auto _ : state) {
    lines = bareLines(text, table, width);
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_BareFlatAdvanceLoopSgyyChapter1)->Unit(benchmark::kMicrosecond);

// One FontMetrics advance lookup per character of the same chapter, nothing else.
void BM_BareAdvanceLoopSgyyChapter1(benchmark::State& state) {
  if (!haveBook(state)) return;
  Reader app;
  const Font font = Font::load("Noto Serif CJK TC");
  const std::string text = sgyyChapter1();
  std::u32string cps = utf::toUtf32(text);
  for (char32_t c : cps) FontMetrics::advance(font, c, kFontSize);
  for (auto _ : state) {
    long sum = 0;
    for (size_t i = 0; i < text.size();) sum += FontMetrics::advance(font, utf::next(text, i), kFontSize);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_BareAdvanceLoopSgyyChapter1)->Unit(benchmark::kMicrosecond);

// One repaint pass of the reading screen's controller over a full page.
void BM_ReadingPageRepaintPass(benchmark::State& state) {
  if (!haveBook(state)) return;
  Reader app;
  app.open();
  AllPages& r = app.reader();
  Runtime::canvas();
  for (auto _ : state) {
    GuiEvent::current().type = EventType::Repaint;
    ImmediateGui::beginPass();
    r.onGUI();
    ImmediateGui::endPass();
  }
  state.counters["lines"] = static_cast<double>(r.chapters()[0].pages[0].lines.size());
}
BENCHMARK(BM_ReadingPageRepaintPass)->Unit(benchmark::kMillisecond);

// A whole frame (layout and repaint passes of every controller, canvas cleared) while the page slides: the
// old page stands at one of two places in turn, so every frame is drawn, as in a real slide.
void BM_PageTurnFrame(benchmark::State& state) {
  if (!haveBook(state)) return;
  Reader app;
  app.open();
  AllPages& r = app.reader();
  r.showPage(1);
  float offset = 480;
  for (auto _ : state) {
    offset = offset == 480 ? 450 : 480;
    r.setTurnPageEfx(AllPages::TurnPageEfxState::Next, offset, 0, 0);
    app.host->step();
  }
}
BENCHMARK(BM_PageTurnFrame)->Unit(benchmark::kMillisecond);

// Opening the book: frames until the first page shows, and the work of the worst frame.
void BM_OpenWholeBook(benchmark::State& state) {
  if (!haveBook(state)) return;
  double worst = 0, worstAfterFirst = 0, first = 0;
  size_t frames = 0;
  int chapters = 0, pages = 0, worstAt = 0;
  double firstIterationWorst = -1;
  int firstIterationWorstAt = 0;  // with glyphs not yet rendered when this runs first in the process
  for (auto _ : state) {
    state.PauseTiming();
    BookLoader::clearCache();
    Reader app;
    state.ResumeTiming();
    const std::vector<double> f = app.open();
    state.PauseTiming();
    frames = f.size();
    first = f.front();
    worst = *std::max_element(f.begin(), f.end());
    worstAfterFirst = f.size() > 1 ? *std::max_element(f.begin() + 1, f.end()) : 0;
    worstAt = static_cast<int>(std::max_element(f.begin(), f.end()) - f.begin());
    if (firstIterationWorst < 0) {
      firstIterationWorst = worst;
      firstIterationWorstAt = worstAt;
    }
    chapters = static_cast<int>(app.reader().chapters().size());
    pages = static_cast<int>(app.reader().chapters()[0].pages.size());
    state.ResumeTiming();
  }
  state.counters["chapters"] = chapters;
  state.counters["pages1"] = pages;
  state.counters["framesAfterTap"] = static_cast<double>(frames);  // the tap's own frame not counted
  state.counters["firstFrameMs"] = first;
  state.counters["worstFrameMs"] = worst;
  state.counters["worstLaterFrameMs"] = worstAfterFirst;
  state.counters["worstFrameIndex"] = worstAt;
  state.counters["firstIterationWorstMs"] = firstIterationWorst;
  state.counters["firstIterationWorstIndex"] = firstIterationWorstAt;
}
BENCHMARK(BM_OpenWholeBook)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the shelf pays in the tap's frame when it reads the chapter list: the whole archive decompressed.
void BM_FirstChapterReadColdArchive(benchmark::State& state) {
  if (!haveBook(state)) return;
  Reader app;
  for (auto _ : state) {
    BookLoader::clearCache();
    benchmark::DoNotOptimize(BookLoader::LoadChapterText(*StaticData::bookItem, 0));
  }
}
BENCHMARK(BM_FirstChapterReadColdArchive)->Unit(benchmark::kMillisecond);

// Dragging the font-size knob across its range, one pointer move a frame: every move repaginates, in
// rows (argument 0) or columns (1).
void BM_FontSizeDrag(benchmark::State& state) {
  if (!haveBook(state)) return;
  Reader app;
  StaticData::verticalText = state.range(0) != 0;  // argument 1: pages in columns
  app.open();
  StaticData::verticalText = false;
  AllPages& r = app.reader();
  BottomBar& bar = r.bottomBar();
  bar.setVisible(true);
  app.host->step(40);
  r.onBarButtonClicked("option");
  app.host->step();
  std::vector<double> events;
  auto inner = bar.mFontSliderBar.onValueChanged;
  bar.mFontSliderBar.onValueChanged = [&](float f) {
    const auto t0 = Clock::now();
    inner(f);
    events.push_back(ms(Clock::now() - t0));
  };
  // Events of every iteration count: the first meets each size for the first time.
  for (auto _ : state) {
    const Rect k = bar.mFontSliderBar.mBtnRect;
    const float y = k.y + k.height / 2;
    const float x0 = k.x + k.width / 2;
    app.host->press(x0, y);
    app.host->step();
    // Down to the small end and back up: sizes seen before and sizes not yet seen.
    const float span = 1000;
    for (int i = 1; i <= 60; ++i) {
      app.host->moveTo(x0 - span * static_cast<float>(i) / 60, y);
      app.host->step();
    }
    for (int i = 1; i <= 60; ++i) {
      app.host->moveTo(x0 - span + span * static_cast<float>(i) / 60, y);
      app.host->step();
    }
    app.host->release(x0, y);
    app.host->step();
  }
  std::vector<double> sorted = events;
  std::sort(sorted.begin(), sorted.end());
  state.counters["events"] = static_cast<double>(events.size());
  state.counters["worstEventMs"] = sorted.empty() ? 0 : sorted.back();
  state.counters["medianEventMs"] = sorted.empty() ? 0 : sorted[sorted.size() / 2];
}
BENCHMARK(BM_FontSizeDrag)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// A downloaded book of the given chapter texts, packed (not enciphered) into a temporary folder.
std::shared_ptr<BookEntry> packBook(const std::string& id, const std::vector<std::string>& chapters) {
  const std::string dir = files::tempDirectory("lantai-bench-book");
  const std::string src = dir + "/" + id;
  files::createDirectories(src + "/book");
  std::string list = "\xE9\x95\xB7\xE6\x9B\xB8\n";  // 長書
  for (size_t i = 0; i < chapters.size(); ++i) {
    list += "\xE7\xAC\xAC" + std::to_string(i + 1) + "\xE5\x9B\x9E\n";  // 第n回
    files::writeText(src + "/book/page_" + std::to_string(i + 1) + ".txt", chapters[i]);
  }
  files::writeText(src + "/chapters.txt", list);
  auto entry = std::make_shared<BookEntry>();
  entry->id = id;
  entry->existMode = BookExistMode::Downloaded;
  entry->pwPath = dir + "/" + id + ".pw";
  FileCompresser::CompressAll(src, entry->pwPath);
  files::removeAll(src);
  return entry;
}

// About `bytes` of novel-like text: indented paragraphs of `paragraph` ideographs drawn from 2000.
std::string novelText(size_t bytes, int paragraph = 300) {
  std::string s;
  uint32_t x = 12345;
  while (s.size() < bytes) {
    s += "\xE3\x80\x80\xE3\x80\x80";
    for (int i = 0; i < paragraph; ++i) {
      x = x * 1103515245u + 12345u;
      utf::append(s, U'\u4E00' + (x >> 16) % 2000);
    }
    s += "\xE3\x80\x82\n";  // 。
  }
  return s;
}

long peakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The count and the longest of a run of frame times (none: zero). Taken from the vector as it is made: GCC 12
// warned of a use after free where the benchmark loop read a named vector of them (a false alarm).
struct FrameTimes {
  size_t frames = 0;
  double worst = 0;
  static FrameTimes of(const std::vector<double>& f) {
    return {f.size(), f.empty() ? 0.0 : *std::max_element(f.begin(), f.end())};
  }
};

// Opening a book of an unusual shape: one chapter of 1 MB (arg 0), or 100 000 short chapters (arg 1).
// Frames until the first page shows, their time, and the process's peak memory (run one case a process
// for a peak of its own: --benchmark_filter=BM_OpenLongBook/0).
void BM_OpenLongBook(benchmark::State& state) {
  const bool manyChapters = state.range(0) == 1;
  std::vector<std::string> chapters;
  if (manyChapters)
    chapters.assign(100000, novelText(1, 100));  // 30 MB in all, under the archive limit
  else
    chapters = {novelText(1 << 20), novelText(3000)};
  const auto book = packBook(manyChapters ? "manychapters" : "longchapter", chapters);
  chapters.clear();
  chapters.shrink_to_fit();
  const long before = peakRssKb();
  size_t frames = 0, pages = 0, count = 0;
  double worst = 0, wall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    BookLoader::clearCache();
    Reader app(book);
    state.ResumeTiming();
    const auto t0 = Clock::now();
    const FrameTimes f = FrameTimes::of(app.open(100000));
    wall = ms(Clock::now() - t0);
    state.PauseTiming();
    frames = f.frames;
    worst = f.worst;
    count = app.reader().chapters().size();
    pages = app.reader().chapters()[0].pages.size();
    state.ResumeTiming();
  }
  state.counters["chapters"] = static_cast<double>(count);
  state.counters["pages1"] = static_cast<double>(pages);
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["secondsAt30fps"] = static_cast<double>(frames) / 30;  // the frames as a phone runs them
  state.counters["wallMs"] = wall;
  state.counters["worstFrameMs"] = worst;
  state.counters["peakRssMB"] = static_cast<double>(peakRssKb()) / 1024;
  state.counters["peakRssBeforeOpenMB"] = static_cast<double>(before) / 1024;
  files::removeAll(std::filesystem::path(book->pwPath).parent_path().string());
}
BENCHMARK(BM_OpenLongBook)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
