// Importing a whole novel (the corpus's sgyy.txt, 1.8 MB) as the reader does: read and decode the file,
// split it into chapters, draw the cover, pack and encipher the archive and write it with its catalogue
// entry into a data folder. Goal: BM_ImportNovel under 150 ms. The parts are timed on their own too.
//
// BM_ImportPeakMemory/N imports a web novel of N MB (the corpus's prose under 第N章 headings of about 3 000
// characters, UTF-8; /Nx: the same in GB18030) once and reports the peak resident memory of the import
// (the peak is set back first): goal at most 3 times the file plus 32 MB (counters peak_MB, goal_MB). The
// book size limit (archiveSizeLimit, 64 MiB) is raised for the run, as a reader with such books would.
//
// BM_ImportChapters/N: a novel of N one-line chapters, imported as a drop is, in steps of the frame's
// budget; the cost per chapter must stay flat from 1 000 to 100 000 chapters. Counters: us_per_chapter,
// longest_step_ms (the longest frame the import takes: the stages that are one piece of work), steps.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include "base/AppConfig.h"
#include "base/DataServices.h"
#include "base/Files.h"
#include "base/Log.h"
#include "base/Utf.h"
#include "import/BookCover.h"
#include "import/Headings.h"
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
  AppConfig::set("archiveSizeLimit", "");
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

// Resident memory: the peak since it was last set back, and now, in bytes.
size_t statusBytes(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stoull(line.substr(std::string(key).size())) * 1024;
  return 0;
}

void setPeakBack() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// A web novel of at least `bytes` bytes: the corpus's paragraphs in turn, a 第N章 heading every 3 000
// characters or so.
std::string webNovel(size_t bytes) {
  const std::string source = decodeNovel(files::readBytes(kNovel)).text;
  std::vector<std::string> paragraphs;
  for (size_t start = 0; start < source.size();) {
    size_t nl = source.find('\n', start);
    if (nl == std::string::npos) nl = source.size();
    std::string line = utf::trim(std::string_view(source).substr(start, nl - start));
    if (line.size() > 60 && line.rfind("第", 0) != 0) paragraphs.push_back("\u3000\u3000" + line + "\n");
    start = nl + 1;
  }
  std::string out = "《長篇》\n作者：某甲\n\n";
  out.reserve(bytes + 16384);
  size_t chapter = 0, inChapter = SIZE_MAX;
  for (size_t k = 0; out.size() < bytes; ++k) {
    if (inChapter > 9000) {
      ++chapter;
      out += "第" + chineseNumeral(static_cast<long>(chapter)) + "章　第" + std::to_string(chapter) + "夜\n";
      inChapter = 0;
    }
    const std::string& p = paragraphs[k % paragraphs.size()];
    out += p;
    inChapter += p.size();
  }
  return out;
}

void BM_ImportPeakMemory(benchmark::State& state) {
  if (!haveNovel(state)) return;
  Log::setEcho(false);
  const size_t megabytes = static_cast<size_t>(state.range(0));
  const bool gb = state.range(1) != 0;
  const std::string data = files::tempDirectory("bench-import-peak");
  const std::string path = files::join(data, "long.txt");
  {
    std::string text = webNovel(megabytes << 20);
    if (gb) text = encoding::convert(text, "UTF-8", "GB18030");
    files::writeText(path, text);
  }
  const double fileMB = static_cast<double>(files::fileSize(path)) / (1 << 20);
  ImportRequest r{path, "long", data, "LantaiBenchKey2026", kFont};
  AppConfig::set("archiveSizeLimit", std::to_string(1ull << 30));
  (void)drawCover("暖", "身", kFont);
  double peak = 0, before = 0;
  size_t chapters = 0;
  for (auto _ : state) {
    setPeakBack();
    before = static_cast<double>(statusBytes("VmRSS:")) / (1 << 20);
    chapters = importNovel(r, nullptr).chapters;
    peak = static_cast<double>(statusBytes("VmHWM:")) / (1 << 20);
  }
  state.counters["file_MB"] = fileMB;
  state.counters["peak_MB"] = peak;
  state.counters["before_MB"] = before;
  state.counters["goal_MB"] = 3 * fileMB + 32;
  state.counters["chapters"] = static_cast<double>(chapters);
  AppConfig::set("archiveSizeLimit", "");
  files::removeAll(data);
}
BENCHMARK(BM_ImportPeakMemory)
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({50, 0})
    ->Args({100, 0})
    ->Args({10, 1})
    ->Args({100, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace lantai

BENCHMARK_MAIN();
