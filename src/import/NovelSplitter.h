#pragma once
// Splits a novel's text into chapters. The chapters are the family of heading lines whose numbers rise
// through the book (over gaps, a volume level above them kept in the titles); a table of contents is
// recognised and left out; front matter other than the title block and the contents becomes opening
// chapters; books whose pieces are named only in a list of titles are cut where the text repeats those
// titles; a second book in the file is a level of the titles; site adverts go; hard-wrapped lines are
// joined; a text with no headings at all is cut into chapters of about 10 000 characters at paragraph ends.
// Nothing of the source's prose is dropped. The stages are listed in NovelSplitter.cpp.
#include <string>

#include "import/NovelBook.h"

namespace lantai {

// text: UTF-8 with LF line ends (as decodeNovel gives it).
NovelBook splitNovel(const std::string& text);

}  // namespace lantai
