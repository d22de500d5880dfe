#pragma once
// Turns a plain-text novel into a book: encoding detection, chapter headings of the 第…回 / 第…卷 / 第…章
// kinds (a table of contents before the text is recognised and left out), and paragraphs in the house
// form (two ideographic spaces in front).
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"

namespace lantai::pwpack {

struct NovelChapter {
  std::string title;                    // number, U+2000, name ("第一回\u2000宴桃園…"); the number alone if unnamed
  std::vector<std::string> paragraphs;  // each begins with U+3000 U+3000 (four for a heading line)
  std::string text() const;             // paragraphs joined by LF
};

struct NovelBook {
  std::string title;        // from 《…》 on the first line, when there is one
  std::string author;       // from 作者：… near the start, when there is one
  std::string description;  // the front matter before the first chapter (outside the table of contents)
  std::vector<NovelChapter> chapters;
};

// The encoding a novel file is in: "UTF-8" when the bytes are valid UTF-8, otherwise whichever of
// "GB18030" and "BIG5" decodes with fewer errors and, on a tie, more common characters.
std::string detectEncoding(const Bytes& raw);
// The text as UTF-8 with LF line ends and no byte-order mark.
std::string decodeNovel(const Bytes& raw, std::string* encodingUsed = nullptr);

// One parsed heading line.
struct Heading {
  char32_t kind = 0;        // U'回', U'卷' or U'章'
  long number = -1;         // the chapter number, -1 when the numeral does not parse
  std::string numberText;   // "第一回" as written
  std::string name;         // the rest of the line, trimmed
  bool several = false;     // the line holds two or more headings (a table of contents line)
};
// Parses a line (leading white space allowed) that begins with a heading; false otherwise.
bool parseHeading(std::string_view line, Heading& out);
// 一百二十 -> 120, 一二〇 -> 120, 廿一 -> 21, ASCII and full-width digits; -1 when it does not parse.
long parseChineseNumber(std::u32string_view digits);

NovelBook splitNovel(const std::string& text);

}  // namespace lantai::pwpack
