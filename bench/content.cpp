// Book archives: reading every chapter of a whole novel through BookLoader against one decompression of its
// archive, and entry lookup (Decompress) against plain gzip inflation of the same archive.
//
// The book is made from the corpus's sgyy.txt with the pwpack of this build. Compare:
//   BM_LoaderAllChapters/*  <  3 x BM_DecompressOnce    (the whole book costs about one decompression)
//   BM_DecompressEntry bytes/s  >=  0.9 x BM_GzipInflate bytes/s
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "base/DataServices.h"
#include "base/Files.h"
#include "base/Log.h"
#include "content/BookLoader.h"
#include "content/FileCompresser.h"
#include "platform/ResourceStore.h"
#include "state/StaticData.h"

namespace lantai {
namespace {

const std::string kKey = "LantaiBenchKey2026";

struct Book {
  ~Book() {
    if (!dir.empty()) files::removeAll(dir);
  }
  bool ready = false;
  std::string dir;
  Bytes archive;       // the packaged form
  std::string pwPath;  // the downloaded (enciphered) form
  int chapters = 0;
  uint64_t streamSize = 0;
};

Book& book() {
  static Book b = [] {
    Book b;
    Log::setEcho(false);
    const std::string novel = std::string(LANTAI_CORPUS_DIR) + "/sgyy.txt";
    const std::string pwpack = std::string(LANTAI_BINARY_DIR) + "/apps/pwpack/pwpack";
    if (!files::isFile(novel) || !files::isFile(pwpack)) return b;
    b.dir = files::tempDirectory("bench-content");
    const std::string cmd = pwpack + " book '" + novel + "' '" + b.dir + "/src' --id sgyy >/dev/null && " +
                            pwpack + " pack '" + b.dir + "/src/sgyy' '" + b.dir +
                            "/res/books/sgyy.pw' >/dev/null";
    files::createDirectories(b.dir + "/res/books");
    if (std::system(cmd.c_str()) != 0) return b;
    b.archive = files::readBytes(b.dir + "/res/books/sgyy.pw");
    b.pwPath = b.dir + "/sgyy.pw";
    files::writeBytes(b.pwPath, StaticData::EncryptDES(b.archive, kKey));
    ResourceStore::setRoot(b.dir + "/res");
    StaticData::storeString = kKey;
    BookEntry e;
    e.id = "sgyy";
    e.existMode = BookExistMode::Internal;
    StaticData::bookItem = std::make_shared<BookEntry>(e);
    StaticData::loadBookChapterIndexs();
    b.chapters = StaticData::chapterCount;
    b.streamSize = FileCompresser::decompressStream(b.archive).size();
    b.ready = true;
    return b;
  }();
  return b;
}

bool skipWithoutBook(benchmark::State& state) {
  if (book().ready) return false;
  state.SkipWithError("skipped: corpus not found (or pwpack not built)");
  return true;
}

void BM_DecompressOnce(benchmark::State& state) {
  if (skipWithoutBook(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(FileCompresser::decompressStream(book().archive));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * book().streamSize));
}
BENCHMARK(BM_DecompressOnce)->Unit(benchmark::kMillisecond);

// Every chapter, in order, as the reader loads a book; the cache starts empty each time.
void BM_LoaderAllChapters(benchmark::State& state) {
  if (skipWithoutBook(state)) return;
  BookEntry e;
  e.id = "sgyy";
  e.existMode = state.range(0) == 0 ? BookExistMode::Internal : BookExistMode::Downloaded;
  e.pwPath = book().pwPath;
  size_t bytes = 0;
  for (auto _ : state) {
    BookLoader::clearCache();
    for (int k = 0; k < book().chapters; ++k) bytes += BookLoader::LoadChapterText(e, k).size();
  }
  state.counters["chapters"] = book().chapters;
  state.SetLabel(state.range(0) == 0 ? "packaged" : "downloaded");
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_LoaderAllChapters)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Opening a downloaded archive (its chapter list, the cache empty): enciphered (arg 0), or stored plain with
// a length that is a multiple of the cipher's block (arg 1, an imported or hand-copied book), which the
// loader once ran the cipher over in full before it looked at it. BM_DecipherPlainArchive is that cost.
void BM_OpenDownloadedArchive(benchmark::State& state) {
  if (skipWithoutBook(state)) return;
  BookEntry e;
  e.id = "sgyy";
  e.existMode = BookExistMode::Downloaded;
  e.pwPath = book().pwPath;
  if (state.range(0) == 1) {
    // Brought to a multiple of 8 bytes with an extra field in the gzip header (the archive has none).
    Bytes plain = book().archive;
    const size_t extra = (8 - (plain.size() + 2) % 8) % 8;
    plain[3] |= 0x04;  // FEXTRA
    Bytes field = {static_cast<uint8_t>(extra), 0};
    field.resize(2 + extra, 0);
    plain.insert(plain.begin() + 10, field.begin(), field.end());
    e.pwPath = book().dir + "/plain.pw";
    files::writeBytes(e.pwPath, plain);
  }
  for (auto _ : state) {
    BookLoader::clearCache();
    benchmark::DoNotOptimize(BookLoader::LoadBookText(e, "chapters.txt"));
  }
  state.SetLabel(state.range(0) == 0 ? "enciphered" : "plain");
}
BENCHMARK(BM_OpenDownloadedArchive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecipherPlainArchive(benchmark::State& state) {
  if (skipWithoutBook(state)) return;
  Bytes plain = book().archive;
  plain.resize(plain.size() / 8 * 8);
  for (auto _ : state) benchmark::DoNotOptimize(StaticData::DecryptDES(plain, kKey));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(BM_DecipherPlainArchive)->Unit(benchmark::kMillisecond);

// Plain inflation of the archive: the baseline for the lookup below.
void BM_GzipInflate(benchmark::State& state) {
  if (skipWithoutBook(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(gzip::decompress(book().archive, 1ull << 30));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * book().streamSize));
}
BENCHMARK(BM_GzipInflate)->Unit(benchmark::kMillisecond);

// The full lookup of one chapter: inflate, walk the tables, copy the entry.
void BM_DecompressEntry(benchmark::State& state) {
  if (skipWithoutBook(state)) return;
  const std::string entry = "sgyy/book/page_" + std::to_string(book().chapters) + ".txt";
  for (auto _ : state) benchmark::DoNotOptimize(FileCompresser::Decompress(book().archive, entry));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * book().streamSize));
}
BENCHMARK(BM_DecompressEntry)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lantai

BENCHMARK_MAIN();
