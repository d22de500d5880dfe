#pragma once
// Splitting a novel, stage 2: the lists a book holds besides its text. Tables of contents (a line holding
// several headings; runs of three or more headings of one family with little text between them; a heading
// with little text after it whose number comes again later), with the lines that belong to their entries
// (couplets, the 目錄 label, titles listed with them that stand again later); and the lists of titles a
// story collection names its pieces in, with where each piece begins.
#include <cstdint>
#include <string>
#include <vector>

#include "import/NovelLines.h"

namespace lantai {

// Per line: 1 when it belongs to a table of contents.
std::vector<uint8_t> markContents(const NovelLines& lines);

// The CJK characters between heading line i and the next heading line (whose index goes to *next); the one
// or two couplet lines of a heading (short, no punctuation, right after it) do not count.
size_t textAfterHeading(const NovelLines& lines, size_t i, size_t* next = nullptr);

struct ListedPiece {
  size_t line;        // the title standing again, where the piece begins
  std::string title;  // "卷一\u2000考城隍", the volume of its list first
};

struct ListedPieces {
  std::vector<ListedPiece> pieces;
  std::vector<uint8_t> listLines;  // per line: 1 when it is a line of a list that named pieces found
};

// Collections whose pieces are named only in lists of titles (lines of short titles, under volume headings
// or not): the lines that repeat those titles after the list, in order.
ListedPieces findListedPieces(const NovelLines& lines);

}  // namespace lantai
