// The chapter list of the open book: the lines of chapters.txt, book title first.
#include <algorithm>
#include <stdexcept>

#include "content/BookLoader.h"
#include "state/StaticData.h"

namespace lantai {

void StaticData::loadBookChapterIndexs() {
  if (!StaticData::bookItem) throw std::runtime_error("no book entry given");
  // Read in place: a list of 100 000 titles was copied twice on its way here.
  const BookLoader::TextSpan read = BookLoader::LoadBookTextSpan(*StaticData::bookItem, "chapters.txt");
  const std::string_view text = read.view();
  ChapterTitles pieces;
  pieces.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1, text.size());
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
      if (i > start) pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.shrink_to_fit();
  StaticData::chapters = std::move(pieces);
  StaticData::chapterCount = static_cast<int32_t>(StaticData::chapters.size()) - 1;
}

}  // namespace lantai
