#pragma once
// Where a place lies in the whole book: the characters (code points) of every chapter, counted once, and
// the percent of the book's characters up to a place, or the place at a percent.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lantai {

class BookProgress {
 public:
  // Forgets every count: the book has this many chapters.
  void reset(int chapterCount);
  int chapterCount() const { return static_cast<int>(mCounts.size()); }
  // Counts the chapter's text (a chapter counted already keeps its count).
  void count(int chapter, std::string_view text);
  bool counted(int chapter) const;
  // Every chapter counted: only then are there percents.
  bool complete() const { return mCounted == mCounts.size() && !mCounts.empty(); }
  int64_t total() const { return mTotal; }
  int64_t chapterLength(int chapter) const;
  // The characters before the chapter.
  int64_t startOf(int chapter) const;

  // Percent of the book's characters before the code point of the chapter, floored to a tenth (so 100.0
  // means the very end); negative while not complete.
  float percentAt(int chapter, int64_t codePoint) const;
  // The chapter and code point offset at a percent of the book (0 .. 100, clamped); the last character for
  // 100. (0, 0) while not complete.
  std::pair<int, int64_t> placeAt(float percent) const;
  // "12.3%".
  static std::string percentText(float percent);

  // Code points in the first `bytes` bytes of text, and the byte offset of a code point.
  static int64_t codePoints(std::string_view text, size_t bytes);
  static size_t byteOffset(std::string_view text, int64_t codePoint);

 private:
  std::vector<int64_t> mCounts;  // -1: not counted
  std::vector<int64_t> mStarts;  // built when complete
  size_t mCounted = 0;
  int64_t mTotal = 0;
};

}  // namespace lantai
