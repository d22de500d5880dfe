#pragma once
// Splitting a novel: which lines go on the paragraph of the line before them. A file either gives every
// paragraph a line (each line is one), or wraps its paragraphs: with an indented first line and the rest
// flush left (a flush-left line goes on), or hard at a steady width without indents or blank lines (a line
// at that width that ends mid-sentence goes on into the next).
#include <cstdint>
#include <vector>

#include "import/NovelLines.h"

namespace lantai {

// Per line: 1 when it goes on the paragraph of the text line before it. The way the file wraps is read from
// its body, the lines from `from` on that are not skipped (tables of contents, titles) nor headings.
std::vector<uint8_t> joinWrappedLines(const NovelLines& lines, const std::vector<uint8_t>& skip, size_t from);

}  // namespace lantai
