// Importing a whole novel (the corpus's sgyy.txt, 1.8 MB) as the reader does: read and decode the file,
// split it into chapters, draw the cover, pack and encipher the archive and write it with its catalogue
// entry into a data folder. Goal: BM_ImportNovel under 150 ms. The parts are timed on their own too.
#include <benchmark/benchmark.h>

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
