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

// The chapters of a plan: what each is made of is settled at once (tiny chapters merged, their sizes
// known), the paragraphs are made when a chapter is asked for. Kept, the pieces' paragraphs are held from
// the first reading and each chapter may be asked for once; else a piece is read again from the lines
// when its chapter is asked for, so a big book's chapters are never all held beside its text. The pieces
// of a text cut evenly are always held. `lines` must outlive it.
class AssembledChapters {
 public:
  AssembledChapters(const NovelLines& lines, BookPlan plan, bool keep);
  size_t size() const { return mChapters.size(); }
  const std::string& title(size_t k) const { return mTitles[mChapters[k].title]; }
  // The bytes of chapter k's paragraphs, one more for each (its text is one fewer, or empty).
  size_t paragraphBytes(size_t k) const;
  NovelChapter chapter(size_t k);

 private:
  struct Part {
    size_t piece;
    bool heading;  // the piece's title as a heading line; else its paragraphs
  };
  struct Chapter {
    size_t title;  // the piece whose title it carries
    std::vector<Part> parts;
  };
  std::vector<std::string> piece(size_t i, std::vector<std::string>* carry) const;
  void mergeTiny(const std::vector<size_t>& sizes);

  const NovelLines& mLines;
  BookPlan mPlan;
  bool mKeep;
  std::vector<std::string> mTitles;                  // of the pieces
  std::vector<size_t> mBytes;                        // of the pieces' paragraphs, one more each
  std::vector<std::vector<std::string>> mCarriedIn;  // heading lines the piece before hands on
  std::vector<std::vector<std::string>> mKept;       // the pieces' paragraphs, when kept
  std::vector<Chapter> mChapters;
};

// The chapters of the plan; with no pieces, the text cut evenly.
std::vector<NovelChapter> assembleChapters(const NovelLines& lines, const BookPlan& plan);

}  // namespace lantai
