#pragma once
// Splitting a novel, stage 5: the chapters made from the pieces the other stages found. Each piece's lines
// become paragraphs in the house form (two ideographic spaces; four for a line laid out as a heading);
// heading lines at the end of a piece (a volume's) open the next one instead; an afterword after the last
// chapter is a chapter of its own; a chapter with almost no text goes into its neighbour; a text without
// pieces is cut evenly into chapters of about 10 000 characters at paragraph (or sentence) ends.
#include <cstdint>
#include <string>
#include <vector>

#include "import/NovelBook.h"
#include "import/NovelLines.h"

namespace lantai {

struct Piece {
  std::string title;
  std::string firstText;       // words glued to its heading, its first paragraph
  size_t from = 0, to = 0;     // its lines
  size_t tailLine = SIZE_MAX;  // a line whose first tailBytes end the piece: the text a heading is glued to
  size_t tailBytes = 0;
};

struct BookPlan {
  std::vector<Piece> pieces;   // in reading order
  std::vector<uint8_t> skip;   // per line: no text of a chapter (contents, title blocks, lines in titles)
  std::vector<uint8_t> joins;  // per line: goes on the paragraph before (joinWrappedLines)
};

// Afterwords (後記, 跋, 尾聲 with text under them) after the line `after`, up to `to`: pieces of their own.
std::vector<Piece> closingPieces(const NovelLines& lines, const std::vector<uint8_t>& skip, size_t after,
                                 size_t to);

// The chapters of the plan; with no pieces, the text cut evenly.
std::vector<NovelChapter> assembleChapters(const NovelLines& lines, const BookPlan& plan);

}  // namespace lantai
