#pragma once
// The invariants an imported book must hold, checked against the text it came from:
// - at least two chapters; none with fewer than 20 CJK characters;
// - the numbers of one heading kind rise by one or restart at 1 (a number the source itself never has
//   may be skipped);
// - the chapters hold at least 97 % of the source's CJK characters;
// - in a book of 8 chapters or more, none holds more than 6 times the median chapter and over 10 000
//   CJK characters (chapters merged into one entry);
// - no source line of 40 or more CJK characters is missing from every chapter, title and the
//   description (lost front matter shows);
// - no chapter has more than two body lines that read as a chapter heading of the book (a missed cut);
// - the title and the author are the file's own: found among its first lines (or the title is the file's
//   name), no numeral or heading for a title, no sentence for an author, and 佚名 only when those lines
//   name nobody.
#include <string>
#include <vector>

#include "import/NovelBook.h"

namespace lantai {

// One line per broken invariant; empty for a healthy book. fileStem is the file's name without its
// extension, the title a book takes when its text names none.
std::vector<std::string> surveyBook(const NovelBook& book, const std::string& sourceText,
                                    const std::string& fileStem = "");

}  // namespace lantai
