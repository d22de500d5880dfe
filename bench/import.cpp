// Importing a whole novel (the corpus's sgyy.txt, 1.8 MB) as the reader does: read and decode the file,
// split it into chapters, draw the cover, pack and encipher the archive and write it with its catalogue
// entry into a data folder. Goal: BM_ImportNovel under 150 ms. The parts are timed on their own too.
//
// BM_ImportChapters/N: a novel of N one-line chapters, imported as a drop is, in steps of the frame's
// budget; the cost per chapter must stay flat from 1 000 to 100 000 chapters. Counters: us_per_chapter,
// longest_step_ms (the longest frame the import takes: the stages that are one piece of work), steps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "base/Files.h"
#include "base/Log.h"
#include "import/BookCover.h"
#include "import/NovelDecoder.h"
#include "import/NovelImporter.h"
#include "import/NovelSplitter.h"

namespace lantai {
namespace {

const std::string kNovel = std::string(LANTAI_CORPUS_DIR) + "/sgyy.txt";
const std::string kFont = "Noto Serif CJK TC";

bool haveNovel(benchmark::State& state) {
  if (files::isFile(kNovel)) return true;
  state.SkipWithError("skipped: corpus not found");
  return false;
}

void BM_ImportNovel(benchmark::State& state) {
  if (!haveNovel(state)) return;
  Log::setEcho(false);
  const std::string data = files::tempDirectory("bench-import");
  ImportRequest r{kNovel, "sgyy", data, "LantaiBenchKey2026", kFont};
  (void)drawCover("暖", "身", kFont);  // the font is loaded once per run, as in the reader
  size_t chapters = 0;
  for (auto _ : state) chapters = importNovel(r, nullptr).chapters;
  state.counters["chapters"] = static_cast<double>(chapters);
  files::removeAll(data);
}
BENCHMARK(BM_ImportNovel)->Unit(benchmark::kMillisecond);

std::string manyChapters(int n) {
  std::string t = "《多回書》\n\n";
  for (int i = 1; i <= n; ++i)
    t += "第" + std::to_string(i) + "回　題目\n\u3000\u3000此回甚短，然亦成章，字數足用二十以上矣。\n";
  return t;
}

void BM_ImportChapters(benchmark::State& state) {
  Log::setEcho(false);
  const int n = static_cast<int>(state.range(0));
  const std::string data = files::tempDirectory("bench-import");
  const std::string novel = data + "/many.txt";
  files::writeText(novel, manyChapters(n));
  (void)drawCover("暖", "身", kFont);
  double longest = 0;
  double total = 0;
  size_t steps = 0;
  for (auto _ : state) {
    NovelImport job({novel, "many", data, "LantaiBenchKey2026", kFont}, nullptr);
    steps = 0;
    for (bool done = false; !done; ++steps) {
      const auto t0 = std::chrono::steady_clock::now();
      done = job.step(std::chrono::milliseconds(10));
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      longest = std::max(longest, ms);
      total += ms;
    }
  }
  state.counters["us_per_chapter"] = total * 1000 / (static_cast<double>(state.iterations()) * n);
  state.counters["longest_step_ms"] = longest;
  state.counters["steps"] = static_cast<double>(steps);
  files::removeAll(data);
}
BENCHMARK(BM_ImportChapters)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(2);

void BM_DecodeNovel(benchmark::State& state) {
  if (!haveNovel(state)) return;
  const Bytes raw = files::readBytes(kNovel);
  for (auto _ : state) benchmark::DoNotOptimize(decodeNovel(raw).text.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}
BENCHMARK(BM_DecodeNovel)->Unit(benchmark::kMillisecond);

void BM_SplitNovel(benchmark::State& state) {
  if (!haveNovel(state)) return;
  const std::string text = decodeNovel(files::readBytes(kNovel)).text;
  for (auto _ : state) benchmark::DoNotOptimize(splitNovel(text).chapters.size());
}
BENCHMARK(BM_SplitNovel)->Unit(benchmark::kMillisecond);

void BM_DrawCover(benchmark::State& state) {
  (void)drawCover("暖", "身", kFont);
  for (auto _ : state) benchmark::DoNotOptimize(drawCover("三國演義", "羅貫中", kFont).size());
}
BENCHMARK(BM_DrawCover)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lantai

BENCHMARK_MAIN();
