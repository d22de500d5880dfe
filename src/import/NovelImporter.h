#pragma once
// From a novel's text file to a book: read and split it (NovelDecoder, NovelSplitter), fill the
// introduction fields, write the book folder (chapters.txt, book/page_N.txt, intro.txt, cover.jpg), and,
// for the reader's own import, put the book into the data folder in the form a downloaded book has: the
// enciphered archive books/temp/<id>.pw and its catalogue entry books/imported/<id>/ (intro.txt, md5.txt,
// cover.jpg), packed in memory and committed as one change (ImportCommit).
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "base/Files.h"
#include "content/BookIntro.h"
#include "import/NovelBook.h"

namespace lantai {

struct NovelFile {
  NovelBook book;
  std::string text;      // the decoded source
  std::string encoding;  // what the file was read as
  size_t replaced = 0;   // bad bytes shown as U+FFFD
};

// Beyond any novel; a larger file is refused from its size alone, unread.
constexpr uint64_t kMaxNovelBytes = 128ull << 20;

// Raises FileError when the file cannot be read (missing, not a regular file) and NotANovelError when it is
// no novel, larger than kMaxNovelBytes among them (the message names the file either way).
NovelFile readNovelFile(const std::string& path);

// What the shelf shows of an introduction's fields, in code points: the file keeps no more.
inline constexpr size_t kIntroNameLength = 200;
inline constexpr size_t kIntroDescriptionLength = 4000;

// The introduction fields: each takes the first choice that is not blank once trimmed (given, from the
// text, the fallback), so no field of intro.txt and no line of chapters.txt is ever empty; each is cut as
// the shelf cuts it on reading (kIntroNameLength, kIntroDescriptionLength).
BookIntro bookIntroFor(const NovelBook& book, const BookIntro& given, const std::string& fallbackTitle);

// Writes the book's files into dir (which must exist). chapterText(i, text) gives what page_{i+1}.txt holds.
void writeBookFiles(const std::string& dir, const NovelBook& book, const BookIntro& intro, const Bytes& cover,
                    const std::function<std::string(size_t, const std::string&)>& chapterText);

// The id an imported file gets: its stem when that is a safe book id of at most kMaxStemIdLength
// characters that no other book has taken, else "book-" and a short digest of its bytes.
constexpr size_t kMaxStemIdLength = 64;
std::string importIdFor(const std::string& path, const Bytes& raw,
                        const std::function<bool(const std::string&)>& taken = nullptr);

struct ImportRequest {
  std::string path;
  std::string id;        // empty: importIdFor
  std::string dataDir;   // the reader's data folder
  std::string key;       // the book cipher key
  std::string fontName;  // for the cover
};

struct ImportResult {
  std::string id;
  std::string title;
  std::string encoding;
  size_t chapters = 0;
};

// Imports one novel into the data folder, replacing a book imported before under the same id. A file whose
// stem names a packaged book (isPackaged) or a downloaded one gets the digest id instead. Raises
// NotANovelError, FileError or std::invalid_argument (an unsafe id, or a given id that a packaged or
// downloaded book has) and then leaves the data folder as it was. afterPlaced: as NovelImport's.
ImportResult importNovel(const ImportRequest& request,
                         const std::function<bool(const std::string&)>& isPackaged,
                         const std::function<void(const ImportResult&)>& afterPlaced = nullptr);

// The same import in steps, for a caller that runs frames: each step does pieces of the work (read, decode,
// split, the cover, some chapters packed, some bytes compressed, the cipher, the commit) until its budget is
// spent, and always at least one; every piece costs in proportion to the book. A step raises what
// importNovel raises, and the import is then over with the data folder as it was.
class NovelImport {
 public:
  NovelImport(ImportRequest request, std::function<bool(const std::string&)> isPackaged);
  ~NovelImport();
  NovelImport(const NovelImport&) = delete;
  NovelImport& operator=(const NovelImport&) = delete;

  // True once the book is in the data folder (result() then holds).
  bool step(std::chrono::microseconds budget);
  bool done() const;
  // 0 to 1, for a progress line.
  float progress() const;
  const ImportResult& result() const;
  const ImportRequest& request() const;
  // Runs in the commit once the book is in place and before the change is final (the reading history takes
  // the book there, so that no crash leaves it on disk and off the shelf).
  std::function<void(const ImportResult&)> afterPlaced;

 private:
  struct Work;
  std::unique_ptr<Work> mWork;
};

}  // namespace lantai
