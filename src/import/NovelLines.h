#pragma once
// Splitting a novel, stage 1: the text read into lines, each classified once (its trimmed text, CJK count,
// indent, punctuation, and what it reads as: a heading, a site advert). Every later stage reads these lines
// and none changes them; a line is a few offsets into the text, so a book's lines cost a small part of its
// text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/Headings.h"

namespace lantai {

struct NovelLine {
  uint32_t byteBegin = 0;  // the line's text without white space at either end, in the source
  uint32_t byteLength = 0;
  uint32_t cjk = 0;
  int32_t heading = -1;  // into NovelLines' headings when the line reads as one
  uint8_t indent = 0;    // white space before the text, in code points (at most 255)
  uint8_t flags = 0;
};

class NovelLines {
 public:
  enum Flag : uint8_t {
    kPunct = 1,              // holds a character that is neither a word character nor white space
    kEndsSentence = 2,       // its last character ends a sentence or a quotation
    kHeadingLayout = 4,      // set in by four ideographic spaces or more and short: laid out as a heading
    kAdvert = 8,             // a site's advert line (its text is then empty: the line reads as blank)
    kIdeographicSpace = 16,  // indented by U+3000
  };

  // text: UTF-8 with LF line ends; it must outlive the lines. Lines that repeat a site's advert through the
  // book are found here too (SiteAdverts) and read as blank.
  explicit NovelLines(std::string_view text);

  size_t size() const { return mLines.size(); }
  const NovelLine& operator[](size_t i) const { return mLines[i]; }
  std::string_view source() const { return mText; }
  // The trimmed text of line i.
  std::string_view text(size_t i) const { return mText.substr(mLines[i].byteBegin, mLines[i].byteLength); }
  std::u32string u32(size_t i) const;
  // Code points of the trimmed text, and its width in columns (two for a wide character, one for ASCII).
  size_t length(size_t i) const;
  size_t columns(size_t i) const;
  bool blank(size_t i) const { return mLines[i].byteLength == 0; }
  bool has(size_t i, Flag f) const { return (mLines[i].flags & f) != 0; }
  const Heading* heading(size_t i) const {
    return mLines[i].heading < 0 ? nullptr : &mHeadings[static_cast<size_t>(mLines[i].heading)];
  }
  // The CJK characters of lines [from, to).
  size_t cjkBetween(size_t from, size_t to) const;
  size_t adverts() const { return mAdverts; }

 private:
  std::string_view mText;
  std::vector<NovelLine> mLines;
  std::vector<Heading> mHeadings;
  size_t mAdverts = 0;
};

// Characters a heading or title may be made of (ideographs, Latin letters and digits, full-width too).
bool isWordChar(char32_t c);
// A character that ends a sentence or closes a quotation: 。！？」』…
bool endsSentence(char32_t c);
size_t cjkCount(std::string_view utf8);

}  // namespace lantai
