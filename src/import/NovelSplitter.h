#pragma once
// Splits a novel's text into chapters. The chapters are the family of heading lines whose numbers rise
// through the book (over gaps, a volume level above them kept in the titles); a table of contents is
// recognised and left out; front matter other than the title block and the contents becomes opening
// chapters; books whose pieces are named only in a list of titles are cut where the text repeats those
// titles; a second book in the file is a level of the titles; site adverts go; hard-wrapped lines are
// joined; a text with no headings at all is cut into chapters of about 10 000 characters at paragraph ends.
// Nothing of the source's prose is dropped. The stages are listed in NovelSplitter.cpp.
#include <memory>
#include <string>

#include "import/NovelBook.h"

namespace lantai {

// text: UTF-8 with LF line ends (as decodeNovel gives it).
NovelBook splitNovel(const std::string& text);

class AssembledChapters;
class NovelLines;

// The same split, its chapters made one at a time from the text it keeps: the chapters of a big book are
// never all held beside its text. The book's chapters hold their titles only.
class NovelSplit {
 public:
  explicit NovelSplit(std::string text);
  ~NovelSplit();
  NovelSplit(const NovelSplit&) = delete;
  NovelSplit& operator=(const NovelSplit&) = delete;

  const NovelBook& book() const { return mBook; }
  // Chapter k's paragraphs' bytes, one more for each; the size of its text.
  size_t paragraphBytes(size_t k) const;
  size_t textSize(size_t k) const;
  // Chapter k's text (NovelChapter::text), made anew.
  std::string text(size_t k) const;

 private:
  std::unique_ptr<const std::string> mText;
  std::unique_ptr<const NovelLines> mLines;
  std::unique_ptr<AssembledChapters> mChapters;
  NovelBook mBook;
};

}  // namespace lantai
