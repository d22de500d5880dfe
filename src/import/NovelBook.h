#pragma once
// A novel split into chapters, in the form a book folder is written from.
#include <string>
#include <vector>

namespace lantai {

struct NovelChapter {
  std::string title;  // "第一回\u2000宴桃園…", "第二卷　第三回\u2000…", "序"; the number alone if unnamed
  std::vector<std::string> paragraphs;  // each begins with U+3000 U+3000 (four for a heading line)
  std::string text() const;             // paragraphs joined by LF
};

struct NovelBook {
  std::string title;        // from 《…》 or the first line, when there is one
  std::string author;       // from 作者：… near the start, when there is one
  std::string description;  // from the front matter before the first chapter
  std::vector<NovelChapter> chapters;
};

}  // namespace lantai
