#pragma once
// The invariants an imported book must hold, checked against the text it came from: at least two
// chapters; none with fewer than 20 CJK characters; the numbers of one heading kind rise by one or restart
// at 1; the chapters hold at least 97 % of the source's CJK characters.
#include <string>
#include <vector>

#include "import/NovelBook.h"

namespace lantai {

// One line per broken invariant; empty for a healthy book.
std::vector<std::string> surveyBook(const NovelBook& book, const std::string& sourceText);

}  // namespace lantai
