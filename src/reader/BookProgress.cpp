/*
 * Converts between a place in a chapter and a percent of the whole book, both measured in code
 * points. After reset(), count() takes the chapters in whatever order they come, and the last one
 * to arrive builds the table of chapter starts. Until then startOf() and percentAt() give only
 * their fallback values.
 */
#include "reader/BookProgress.h"

#include <algorithm>
#include <cmath>

#include "base/Utf.h"

namespace lantai {

void BookProgress::reset(int chapterCount) {
  mCounts.assign(static_cast<size_t>(std::max(chapterCount, 0)), -1);
  mStarts.clear();
  mCounted = 0;
  mTotal = 0;
}

int64_t BookProgress::codePoints(std::string_view text, size_t bytes) {
  // As the decoder steps: a damaged byte is one step, as it is for the reader's own offsets.
  const std::string_view part = text.substr(0, std::min(bytes, text.size()));
  int64_t n = 0;
  for (size_t i = 0; i < part.size(); ++n) utf::next(part, i);
  return n;
}

size_t BookProgress::byteOffset(std::string_view text, int64_t codePoint) {
  size_t at = 0;
  // Zero or a negative code point gives 0, and one past the end gives text.size().
  for (int64_t n = 0; n < codePoint && at < text.size(); ++n) utf::next(text, at);
  return at;
}

void BookProgress::count(int chapter, std::string_view text) {
  // A repeated chapter must stop here, or mTotal and mCounted would take it twice.
  if (chapter < 0 || chapter >= chapterCount() || counted(chapter)) return;
  const int64_t n = codePoints(text, text.size());
  mCounts[static_cast<size_t>(chapter)] = n;
  mTotal += n;
  if (++mCounted < mCounts.size()) return;
  // Counts of 10, 0 and 5 give starts of 0, 10, 10, 15; the extra last entry is the total.
  mStarts.assign(mCounts.size() + 1, 0);
  for (size_t i = 0; i < mCounts.size(); ++i) mStarts[i + 1] = mStarts[i] + mCounts[i];
}

bool BookProgress::counted(int chapter) const {
  return chapter >= 0 && chapter < chapterCount() && mCounts[static_cast<size_t>(chapter)] >= 0;
}

int64_t BookProgress::chapterLength(int chapter) const {
  return counted(chapter) ? mCounts[static_cast<size_t>(chapter)] : 0;
}

int64_t BookProgress::startOf(int chapter) const {
  if (!complete()) return 0;
  return mStarts[static_cast<size_t>(std::clamp(chapter, 0, chapterCount()))];
}

float BookProgress::percentAt(int chapter, int64_t codePoint) const {
  if (!complete()) return -1;
  if (mTotal <= 0) return 100;
  const int64_t at = std::clamp(startOf(chapter) + std::max<int64_t>(codePoint, 0), int64_t{0}, mTotal);
  // Floored, so that only the end of the book reads 100.0.
  return static_cast<float>(std::floor(static_cast<double>(at) * 1000.0 / static_cast<double>(mTotal)) /
                            10.0);
}

std::pair<int, int64_t> BookProgress::placeAt(float percent) const {
  if (!complete() || mTotal <= 0) return {0, 0};
  const double p = std::clamp(static_cast<double>(percent), 0.0, 100.0);
  // With 15 characters, 50 percent gives 7, and 100 percent gives 15, held to 14.
  const int64_t at = std::min(static_cast<int64_t>(p / 100.0 * static_cast<double>(mTotal)), mTotal - 1);
  // The last chapter that starts at or before it (empty chapters are passed over).
  const auto it = std::upper_bound(mStarts.begin(), mStarts.end() - 1, at);
  // With starts 0, 10, 10, 15 and place 10, the search ends at index 3, so chapter 2 is taken.
  const int chapter = static_cast<int>(it - mStarts.begin()) - 1;
  return {chapter, at - mStarts[static_cast<size_t>(chapter)]};
}

std::string BookProgress::percentText(float percent) {
  // Rounded, since a float product can fall just under the whole tenth.
  const int tenths = static_cast<int>(std::lround(std::clamp(percent, 0.0f, 100.0f) * 10.0f));
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

}  // namespace lantai
