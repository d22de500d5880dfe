#include "import/Paragraphs.h"

#include <algorithm>

namespace lantai {
namespace {

// A hard wrap is a width this many lines of the body share (columns of two for a wide character).
constexpr size_t kMinWrapColumns = 20;
constexpr size_t kMaxWrapColumns = 400;
constexpr size_t kWrappedSharePercent = 30;

bool isBody(const NovelLines& lines, const std::vector<uint8_t>& skip, size_t l) {
  return !lines.blank(l) && !skip[l] && !lines.heading(l) && !lines.has(l, NovelLines::kHeadingLayout);
}

}  // namespace

std::vector<uint8_t> joinWrappedLines(const NovelLines& lines, const std::vector<uint8_t>& skip,
                                      size_t from) {
  std::vector<uint8_t> joins(lines.size(), 0);
  size_t indented = 0, body = 0;
  for (size_t l = from; l < lines.size(); ++l) {
    if (!isBody(lines, skip, l)) continue;
    ++body;
    if (lines[l].indent > 0) ++indented;
  }
  if (body == 0) return joins;
  // Indented first lines: indents are some of the lines, neither none nor nearly all.
  if (indented * 20 >= body && indented * 10 <= body * 6) {
    for (size_t l = from; l < lines.size(); ++l)
      if (isBody(lines, skip, l) && lines[l].indent == 0) joins[l] = 1;
    return joins;
  }
  // A steady width: the one most lines have (or one less, where a wide character did not fit), in columns
  // (a wide character two) or in characters, whichever more lines share.
  std::vector<uint16_t> widths(lines.size(), 0), lengths(lines.size(), 0);
  std::vector<size_t> byColumns(kMaxWrapColumns + 2, 0), byLength(kMaxWrapColumns + 2, 0);
  for (size_t l = from; l < lines.size(); ++l) {
    if (!isBody(lines, skip, l)) continue;
    widths[l] = static_cast<uint16_t>(std::min(lines.columns(l), kMaxWrapColumns + 1));
    lengths[l] = static_cast<uint16_t>(std::min(lines.length(l), kMaxWrapColumns + 1));
    ++byColumns[widths[l]];
    ++byLength[lengths[l]];
  }
  const auto steadiest = [](const std::vector<size_t>& count, size_t least, size_t& share) {
    size_t wrap = 0;
    share = 0;
    for (size_t w = least; w <= kMaxWrapColumns; ++w)
      if (count[w] + count[w - 1] > share) {
        share = count[w] + count[w - 1];
        wrap = w;
      }
    return wrap;
  };
  size_t columnShare = 0, lengthShare = 0;
  const size_t columnWrap = steadiest(byColumns, kMinWrapColumns, columnShare);
  const size_t lengthWrap = steadiest(byLength, kMinWrapColumns / 2, lengthShare);
  const bool inColumns = columnShare >= lengthShare;
  const size_t wrap = inColumns ? columnWrap : lengthWrap;
  const std::vector<uint16_t>& measure = inColumns ? widths : lengths;
  if (wrap == 0 || std::max(columnShare, lengthShare) * 100 < body * kWrappedSharePercent) return joins;
  const auto full = [&](size_t l) { return measure[l] + 1u >= wrap && measure[l] <= wrap; };
  size_t previous = SIZE_MAX;  // the text line before, when nothing but text stands between
  for (size_t l = from; l < lines.size(); ++l) {
    if (!isBody(lines, skip, l)) {
      if (!skip[l]) previous = SIZE_MAX;
      continue;
    }
    if (previous != SIZE_MAX && full(previous) && !lines.has(previous, NovelLines::kEndsSentence) &&
        lines[l].indent <= lines[previous].indent)
      joins[l] = 1;
    previous = l;
  }
  return joins;
}

}  // namespace lantai
