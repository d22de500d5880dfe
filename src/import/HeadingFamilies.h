#pragma once
// Splitting a novel, stage 3: which heading lines are its chapters. A family of headings (one form and
// kind: 第N回, 卷N, 一、, Chapter N …) is a book's chapters when its numbers rise through the text: the
// longest rising chain of a family is taken, over gaps of any size (a source that skips numbers), starting
// again at 1 (volumes, or a second book, that number anew), with the members the line rules could not read
// found by the number they must have (a variant form, a heading glued to the end of the line before, to the
// last line of the contents, or refused as a sentence). A second family whose headings fall between the
// chapters is the level above them (第二卷 第三回), kept in the titles.
#include <cstdint>
#include <string>
#include <vector>

#include "import/NovelLines.h"

namespace lantai {

struct ChapterStart {
  size_t line = 0;
  size_t byteOffset = 0;  // where in the line the heading begins: 0, or past the text it is glued to
  std::string title;  // "第一回\u2000名", "第二卷\u3000第三回\u2000名"; the number alone if unnamed
  std::string firstText;  // the chapter's first words, on its heading line after the title
  long number = -1;       // the number it has in the chain (a slip of the source mended)
  bool volume = false;    // a chapter of the volume form (卷N): a collection may be cut finer by its lists
};

struct ChapterMarks {
  std::vector<ChapterStart> starts;
  std::vector<uint8_t> taken;  // per line: 1 when it went into a title (a couplet under its heading) or is
                               // a volume heading kept as the titles' level
};

// The chapters among the lines [from, to); contents marks the table-of-contents lines (stage 2).
ChapterMarks findChapters(const NovelLines& lines, const std::vector<uint8_t>& contents, size_t from,
                          size_t to);

}  // namespace lantai
