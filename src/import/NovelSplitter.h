#pragma once
// Splits a novel's text into chapters. The chapters are the family of heading lines whose numbers rise by
// one through the book (a volume level above them kept in the titles); a table of contents is recognised
// and left out; a preface before the first chapter becomes an opening chapter; books whose pieces are
// named only in a list of titles are cut where the text repeats those titles; a text with no headings at
// all is cut into chapters of about 10 000 characters at paragraph ends.
#include <string>

#include "import/NovelBook.h"

namespace lantai {

// text: UTF-8 with LF line ends (as decodeNovel gives it).
NovelBook splitNovel(const std::string& text);

}  // namespace lantai
