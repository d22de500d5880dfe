// The chapter list of the open book: the lines of chapters.txt, book title first.
#include "content/BookLoader.h"
#include "state/StaticData.h"

namespace lantai {

void StaticData::loadBookChapterIndexs() {
  const std::string text = BookLoader::LoadBookText(StaticData::bookItem, "chapters.txt");
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
      if (i > start) pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  StaticData::chapters = std::move(pieces);
  StaticData::chapterCount = static_cast<int32_t>(StaticData::chapters.size()) - 1;
}

}  // namespace lantai
