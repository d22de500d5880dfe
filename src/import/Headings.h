#pragma once
// Chapter heading lines of Chinese novels and the numerals in them. A line is read as one of four forms;
// which lines really are chapters is decided over the whole book (NovelSplitter), not here.
#include <string>
#include <string_view>

namespace lantai {

enum class HeadingForm {
  Numbered,  // 第<numeral><kind> name: 第一回, 第 五十六 回, 第十二章：歸來
  Volume,    // 卷<numeral> name, 卷之<numeral>, 卷上 / 卷中 / 卷下
  Suffixed,  // name第<numeral>[unit], the numeral last: 論真仙第一, 伏魔羅漢第二尊
  Opener,    // a line that is only 楔子, 序, 引子, 自序, 凡例, 尾聲, 後記, 跋 …
  Bare,      // a numeral and a mark, then the name: 一、名, （一）名, 1. 名 (kind 、, ） or .)
  Latin,     // Chapter 1 名, CHAPTER IV (kind C)
};

struct Heading {
  HeadingForm form = HeadingForm::Numbered;
  char32_t kind = 0;       // 回, 卷, 章, 節 …; the unit of a suffixed numeral or 0; 0 for openers
  long number = -1;        // -1 when there is none (openers, 卷上)
  std::string numberText;  // the number part as written, spaces inside dropped: "第一回", "卷之三"
  std::string name;        // the rest of the heading, trimmed
  std::string rest;        // text glued to the heading after its couplet title (the chapter's first words)
  std::string volume;  // a volume named on the same line before the chapter (卷一　第一回 …): "卷一"
  bool several = false;  // the line holds two or more headings (a table of contents line)
  bool digits = false;   // the numeral was written in ASCII or full-width digits
};

// Parses a line (surrounding white space allowed) that is a heading; false for anything else, including
// body sentences that begin like one (第四回中既將…, 第六回又輪到…). A title ends where its couplet ends
// (two halves of one length) or where the story begins (話說, 卻說, 且說, 話表, 詩曰 …): what follows
// goes to `rest`. Brackets round the number part
// (【第一回】) and a leading 正文 are looked through; a volume and a chapter on one line (卷一　第一回 名,
// 第二卷 第三回 名) read as the chapter, the volume kept in `volume`.
bool parseHeading(std::string_view line, Heading& out);

// The family a heading belongs to: its form and kind ("0回" for 第N回). A book's chapters are the members of
// one family whose numbers rise through the text.
std::string headingFamily(const Heading& h);
// Headings of a level above chapters: 卷N, 第N卷, 第N部, 第N集.
bool isVolumeHeading(const Heading& h);

// 一百二十 -> 120, 一二〇 -> 120, 廿一 -> 21, 兩 -> 2, financial forms, ASCII and full-width digits;
// -1 when it does not parse.
long parseChineseNumber(std::u32string_view digits);
// 87 -> 八十七, 120 -> 一百二十, 105 -> 一百零五 (the plain form headings use).
std::string chineseNumeral(long n);

// Whether the code point is a CJK ideograph (the characters the importer counts).
bool isIdeograph(char32_t c);
// White space as novel files have it (U+3000 and a stray byte-order mark included), and a text without it
// at either end.
bool isNovelSpace(char32_t c);
std::u32string trimNovelSpace(std::u32string_view s);

}  // namespace lantai
