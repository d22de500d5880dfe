// The book search on all of sgyy (120 chapters, about 600 000 characters), its texts read as the reader
// reads them: a whole search for words of two, four and one characters and for a long query; the longest
// single step of a search stepped within the reader's frame budget; and the load of a book record with a
// thousand and with a hundred thousand bookmarks. The book is packed from the corpus into a temporary
// resources tree.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchBooks.h"
#include "base/Files.h"
#include "base/Log.h"
#include "base/Utf.h"
#include "content/BookLoader.h"
#include "platform/ResourceStore.h"
#include "platform/Runtime.h"
#include "platform/SettingsStore.h"
#include "reader/BookSearch.h"
#include "state/StaticData.h"

using namespace lantai;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kBudget = std::chrono::milliseconds(3);  // AllPages::kSearchFrameBudget

struct Sgyy {
  std::vector<std::string> chapters;
  std::vector<std::string> titles;
  std::unique_ptr<SearchFolding> folding;
  size_t characters = 0;
};

// sgyy's chapter texts and the search folding of the build's character table; empty without the corpus.
const Sgyy& sgyy() {
  static const Sgyy book = [] {
    Sgyy b;
    const std::string res = bench::resourcesWithNovels({"sgyy"}, false);
    if (res.empty()) return b;
    Log::setEcho(false);
    ResourceStore::setRoot(res);
    auto entry = std::make_shared<BookEntry>();
    entry->id = "sgyy";
    entry->existMode = BookExistMode::Internal;
    StaticData::bookItem = entry;
    StaticData::loadBookChapterIndexs();
    for (int i = 0; i < StaticData::chapterCount; ++i) {
      b.chapters.push_back(BookLoader::LoadChapterText(*entry, i));
      b.titles.emplace_back(StaticData::chapters[static_cast<size_t>(i) + 1]);
      b.characters += utf::toUtf32(b.chapters.back()).size();
    }
    b.folding = std::make_unique<SearchFolding>(StaticData::loadCharPairs());
    return b;
  }();
  return book;
}

bool haveBook(benchmark::State& state) {
  if (!sgyy().chapters.empty()) return true;
  state.SkipWithError("skipped: corpus not found");
  return false;
}

BookSearch searchOf(const std::string& query) {
  const Sgyy& b = sgyy();
  return BookSearch(
      *b.folding, query, static_cast<int>(b.chapters.size()),
      [&b](int i) { return &b.chapters[static_cast<size_t>(i)]; },
      [&b](int i) { return &b.titles[static_cast<size_t>(i)]; });
}

const char* const kQueries[] = {
    "\xE5\xAD\x94\xE6\x98\x8E",                          // 孔明: two characters, 1 500 hits or so
    "\xE4\xB8\x89\xE9\xA1\xBE\xE8\x8D\x89\xE5\xBA\x90",  // 三顾草庐 (the novel has 三顧草廬, not 三顧茅廬):
                                                         // found in Simplified
    "\xE6\x9B\xB0",  // 曰: one character, thousands of hits
};

// Whole searches for the query, with no budget, once the chapters are read.
void searchWhole(benchmark::State& state, const std::string& query) {
  int64_t hits = 0;
  for (auto _ : state) {
    BookSearch s = searchOf(query);
    s.step(Clock::time_point::max());
    hits = s.hitCount();
  }
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["chars"] = static_cast<double>(sgyy().characters);
}

void BM_SearchSgyy(benchmark::State& state) {
  if (haveBook(state)) searchWhole(state, kQueries[state.range(0)]);
}
BENCHMARK(BM_SearchSgyy)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A query of 10 000 characters (the entry's most), the first chapter's opening: its prefix table and the
// comparisons it makes.
void BM_SearchSgyyLongQuery(benchmark::State& state) {
  if (!haveBook(state)) return;
  std::u32string first = utf::toUtf32(sgyy().chapters[0]);
  first.resize(std::min<size_t>(first.size(), 10000));
  searchWhole(state, utf::fromUtf32(first));
}
BENCHMARK(BM_SearchSgyyLongQuery)->Unit(benchmark::kMillisecond);

// The search stepped as the reader steps it, a 3 ms budget a step: the longest step and how many it took.
void BM_SearchSgyyStepped(benchmark::State& state) {
  if (!haveBook(state)) return;
  double worst = 0;
  int steps = 0;
  for (auto _ : state) {
    BookSearch s = searchOf(kQueries[0]);
    steps = 0;
    for (bool done = false; !done; ++steps) {
      const auto t0 = Clock::now();
      done = s.step(t0 + kBudget);
      worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
  }
  state.counters["worst_step_ms"] = worst;
  state.counters["steps"] = steps;
}
BENCHMARK(BM_SearchSgyyStepped)->Unit(benchmark::kMillisecond);

// Opening the record of a book with as many stored bookmarks as the argument: the thousand the reader keeps,
// and a hundred thousand written by something else (the newest thousand are kept).
void BM_LoadRecordWithBookmarks(benchmark::State& state) {
  const std::string dir = files::tempDirectory("lantai-bench-bookmarks");
  SettingsStore::reset();
  SettingsStore::open(dir + "/settings.json");
  std::string list = "[";
  for (int64_t i = 0; i < state.range(0); ++i)
    list += (i ? "," : "") + std::string(R"({"chapter":)") + std::to_string(i % 120) + R"(,"charOffset":)" +
            std::to_string(i * 7) + R"(,"label":"\u8a71\u8aaa\u5929\u4e0b\u5927\u52e2","time":)" +
            std::to_string(1767225600 + i) + "}";
  SettingsStore::setString("sgyy", R"({"pageIndex":3,"bookmarks":)" + list + "]}");
  StaticData::bookName = "sgyy";
  for (auto _ : state) {
    StaticData::loadBookConfig();
    benchmark::DoNotOptimize(StaticData::bookmarks.data());
  }
  state.counters["kept"] = static_cast<double>(StaticData::bookmarks.size());
  state.counters["record_bytes"] = static_cast<double>(list.size());
  SettingsStore::reset();
  files::removeAll(dir);
}
BENCHMARK(BM_LoadRecordWithBookmarks)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
