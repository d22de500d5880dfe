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
  std::string title;   // from the title block (《…》, the first line's first word), when there is one
  std::string author;  // from the title block (作者：…, …著 / 撰 / 編次), when it names one
  std::string description;  // from the front matter before the first chapter
  std::vector<NovelChapter> chapters;
  size_t adverts = 0;  // site advert lines taken out of the text
};

}  // namespace lantai
