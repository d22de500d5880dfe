#pragma once
// Splitting a novel, stage 4: what comes before the first chapter. The title block (the first lines before
// any prose, label or contents) gives the book's title and author: 《書名》, a first line's first word,
// 作者：…, …著 / 撰 / 編次; numbers, poem titles and the author's line are never the title. The rest, outside
// the tables of contents, is cut at its labels (序一, 凡例, 簡介, 【作者簡介】, a short line over prose) into
// blocks: the description is drawn from them (what the book is about first), and every block whose text the
// description does not hold whole becomes an opening chapter, in the file's order, so nothing of it is lost.
#include <cstdint>
#include <string>
#include <vector>

#include "import/NovelLines.h"

namespace lantai {

struct TitleBlock {
  size_t from = 0, to = 0;  // its lines; to == from when the text has none
  std::string title;        // empty when it names none
  size_t titleLine = SIZE_MAX;
  size_t authorLine = SIZE_MAX;
  std::string author;   // empty when it names nobody
  bool marked = false;  // it says what it is: 《…》, an author, or a label or contents after it
};

// The title block at the start of the lines [from, to).
TitleBlock readTitleBlock(const NovelLines& lines, const std::vector<uint8_t>& contents, size_t from,
                          size_t to);

// Where a second book's title block begins among the lines [from, to) (after a blank line, its line naming
// a book or the line under it an author), or SIZE_MAX: two novels in one file. last: the one nearest to.
size_t findBookBreak(const NovelLines& lines, const std::vector<uint8_t>& contents, size_t from, size_t to,
                     bool last = false);

// The first line of [from, to) that labels front matter by name (前言, 序, 簡介, 凡例 …), or `to`: where a
// second book without a title block begins.
size_t findFrontLabel(const NovelLines& lines, const std::vector<uint8_t>& contents, size_t from, size_t to);

struct Opening {
  std::string title;            // its label ("序一", "作者簡介"), or "序"
  size_t labelLine = SIZE_MAX;  // the label's line, which the text leaves out
  size_t from = 0, to = 0;      // its lines
};

struct FrontMatter {
  TitleBlock titleBlock;
  std::string description;  // at most 300 characters, cut at a sentence end
  std::vector<Opening> openings;
};

// The front matter of the lines [from, to): from the start of a book to its first chapter. Without
// `described` (a second book in the file, whose description no one sees) every block opens the book.
FrontMatter readFrontMatter(const NovelLines& lines, const std::vector<uint8_t>& contents, size_t from,
                            size_t to, bool described = true);

}  // namespace lantai
