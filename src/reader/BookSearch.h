#pragma once
// Search of the open book for every occurrence of a query: each chapter's title, then its text (a novel's
// headings live in its chapter list, not in the chapter texts). Characters are compared as they fold: a
// Traditional character and its Simplified form as one (the character table's pairs), full-width and
// half-width forms as one, ASCII letters without case. The search is stepped within a time budget, chapter
// after chapter in book order, and waits at a chapter whose text is not read yet, so the hits of the
// chapters before it are there meanwhile. Occurrences do not overlap.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lantai {

class SearchFolding {
 public:
  // Width and case folding only.
  SearchFolding();
  // With the Traditional-to-Simplified pairs (StaticData::loadCharPairs): a pair's second character and
  // whatever it leads to stand for the first.
  explicit SearchFolding(const std::vector<std::pair<char32_t, char32_t>>& pairs);

  char32_t fold(char32_t cp) const {
    if (cp < 0x10000) return mBmp[cp];
    const auto it = mBeyond.find(cp);
    return it == mBeyond.end() ? cp : it->second;
  }
  std::u32string fold(std::string_view text) const;

 private:
  std::vector<char32_t> mBmp;
  std::unordered_map<char32_t, char32_t> mBeyond;
};

class BookSearch {
 public:
  using Clock = std::chrono::steady_clock;
  struct Hit {
    int32_t chapter = 0;
    int32_t byteBegin = 0;  // in the chapter's text, or in its title
    int32_t byteEnd = 0;
    int32_t codePointOffset = 0;  // of the hit's first character there
    bool inTitle = false;
  };
  // The text (or the title) of a chapter, or nullptr while it is not read yet (or has none); a view
  // serves as well as a string.
  class TextRef {
   public:
    TextRef(std::nullptr_t = nullptr) {}                  // NOLINT: nullptr is "none"
    TextRef(const std::string* s) : mHas(s != nullptr) {  // NOLINT
      if (s) mView = *s;
    }
    TextRef(const std::string_view* s) : mHas(s != nullptr) {  // NOLINT
      if (s) mView = *s;
    }
    explicit operator bool() const { return mHas; }
    std::string_view operator*() const { return mView; }

   private:
    std::string_view mView;
    bool mHas = false;
  };
  using ChapterText = std::function<TextRef(int chapter)>;

  // Hits kept for the list beyond which only the count goes on (a one-character query can hit almost
  // every character of a long book).
  static constexpr size_t kMaxHits = 100000;
  // Time checks: one every so many characters.
  static constexpr int kCheckEvery = 4096;

  // The query as given, trimmed of white space; an empty one is done at once with no hits. The folding
  // must outlive the search. Without titles only the texts are searched.
  BookSearch(const SearchFolding& folding, std::string_view query, int chapterCount, ChapterText text,
             ChapterText titles = {});

  // Searches until the deadline (at least kCheckEvery characters when there are that many left); true
  // once the whole book is searched, which logs `search "QUERY": N hits in M chapters`.
  bool step(Clock::time_point deadline);
  bool done() const { return mDone; }

  const std::string& query() const { return mQuery; }
  int chapterCount() const { return mChapterCount; }
  int chaptersSearched() const { return mChapter; }
  // Every hit so far, and the first kMaxHits of them in book order.
  int64_t hitCount() const { return mHitCount; }
  const std::vector<Hit>& hits() const { return mHits; }
  int chaptersWithHits() const { return mChaptersWithHits; }

  // A hit in about `around` characters of its paragraph: up to a third of them before it, the hit (cut to
  // `around`), and what follows to make up the rest; cut marks where the paragraph goes on.
  struct Context {
    std::string before;
    std::string match;
    std::string after;
    bool cutBefore = false;
    bool cutAfter = false;
  };
  static Context context(std::string_view text, const Hit& hit, int around = 30);

 private:
  // Searches s from the place kept; false when the deadline came first.
  bool scan(std::string_view s, Clock::time_point deadline, int& sinceCheck);
  void nextPart();

  const SearchFolding& mFolding;
  std::string mQuery;
  std::u32string mFolded;
  std::vector<int> mFailure;  // the query's longest proper border at each length (Knuth-Morris-Pratt)
  int mChapterCount = 0;
  ChapterText mText;
  ChapterText mTitles;
  bool mDone = false;
  std::vector<Hit> mHits;
  int64_t mHitCount = 0;
  int mChaptersWithHits = 0;

  // Where the search stands: chapter mChapter, in its title or its text.
  int mChapter = 0;
  bool mInTitle = true;
  size_t mByte = 0;
  int32_t mCodePoint = 0;
  size_t mMatched = 0;           // characters of the query matched up to here
  std::vector<int32_t> mStarts;  // byte offsets of the last characters, a ring as long as the query
  int64_t mChapterHits = 0;
};

}  // namespace lantai
