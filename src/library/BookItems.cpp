// The builders of shelf entries: the packaged list, one book from its archive, and the downloadable list
// from the catalogue.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "base/Files.h"
#include "base/Log.h"
#include "base/Utf.h"
#include "content/BookIntro.h"
#include "content/BookLoader.h"
#include "library/BookList.h"
#include "state/StaticData.h"

namespace lantai {

namespace {

std::vector<std::string> splitIds(const std::string& list) {
  std::vector<std::string> ids;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) ids.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return ids;
}

// The first max characters (code points) of a field.
std::string capped(const std::string& s, size_t max) {
  size_t pos = 0;
  for (size_t n = 0; n < max && pos < s.size(); ++n) utf::next(s, pos);
  return s.substr(0, pos);
}

void setTexts(BookInfoItem& item, const std::string& introText) {
  const BookIntro intro = BookIntro::parse(introText);
  item.title = StaticData::chineseSimplifiedString(capped(intro.title, BookInfoItem::kMaxNameLength));
  item.writer = StaticData::chineseSimplifiedString(capped(intro.writer, BookInfoItem::kMaxNameLength));
  item.catalog = StaticData::chineseSimplifiedString(capped(intro.catalog, BookInfoItem::kMaxNameLength));
  item.description =
      StaticData::chineseSimplifiedString(capped(intro.description, BookInfoItem::kMaxDescriptionLength));
}

}  // namespace

void BookList::buildInternalBookList() {
  mInternalBookItems.clear();
  const auto ids = splitIds(StaticData::internalBooks);
  for (size_t i = 0; i < ids.size(); ++i) {
    auto item = newEntry();
    item->index = static_cast<int32_t>(i);
    item->id = ids[i];
    item->existMode = BookExistMode::Internal;
    try {
      buildBookItem(*item);
    } catch (const std::exception& e) {
      Log::error("book {0} skipped: {1}", ids[i], e.what());
      continue;
    }
    mInternalBookItems.push_back(item);
    addFilter(item->catalog);
  }
}

void BookList::buildBookItem(BookInfoItem& item) {
  // The cover is decoded when the row comes near the screen (CoverCache).
  setTexts(item, BookLoader::LoadBookText(item, "intro.txt"));
}

BookExistMode BookList::checkBookExistMode(const BookInfoItem& item, const std::string& md5) {
  if (!files::isFile(item.pwPath)) return BookExistMode::None;
  return StaticData::md5File(item.pwPath) == md5 ? BookExistMode::Downloaded : BookExistMode::OutDated;
}

void BookList::buildExBookItems() {
  mAllBookItems.clear();
  std::map<std::string, BookInfoItemPtr> byId;

  if (StaticData::booksExListFile) {
    const std::string& listFile = *StaticData::booksExListFile;
    const int k = static_cast<int>(mAllBookItems.size());
    std::vector<std::string> folders = files::isDirectory(StaticData::booksExPath)
                                           ? files::listDirectories(StaticData::booksExPath)
                                           : std::vector<std::string>{};
    // The catalogue's own order, the same on every run and machine; by id where it is not known. Ranks are
    // looked up, not searched for: a catalogue of many thousand entries would sort in quadratic time.
    std::unordered_map<std::string, size_t> ranks;
    for (size_t r = 0; r < mCatalogueIds.size(); ++r) ranks.try_emplace(mCatalogueIds[r], r);
    auto rank = [&ranks](const std::string& id) {
      const auto it = ranks.find(id);
      return it == ranks.end() ? ranks.size() : it->second;
    };
    std::sort(folders.begin(), folders.end(), [&](const std::string& a, const std::string& b) {
      const size_t ra = rank(a), rb = rank(b);
      return ra != rb ? ra < rb : a < b;
    });
    Log::info("{0} new books found", folders.size());
    for (size_t i = 0; i < folders.size(); ++i) {
      const std::string& n = folders[i];
      if (!StaticData::isSafeBookId(n)) {
        Log::error("catalogue folder {0} skipped: a book id may hold only letters, digits, _ and -", n);
        continue;
      }
      // A book the reader imported keeps its id: the server's book of that id is not offered, so no
      // download replaces it.
      if (files::isDirectory(StaticData::booksPath + "/imported/" + n)) {
        Log::info("catalogue book {0} skipped: an imported book has this id", n);
        continue;
      }
      const bool read = std::find(StaticData::readedBooks.begin(), StaticData::readedBooks.end(), n) !=
                        StaticData::readedBooks.end();
      std::string md5;
      std::string introText;
      try {
        // A line break or spaces around the digest are no part of it.
        md5 = utf::trim(BookLoader::LoadText("external", n, "md5.txt", listFile));
        introText = BookLoader::LoadText("external", n, "intro.txt", listFile);
      } catch (const std::exception& e) {
        Log::error("catalogue book {0} skipped: {1}", n, e.what());
        continue;
      }
      auto item = newEntry();
      item->id = n;
      item->pwPath = StaticData::booksTpPath + "/" + n + ".pw";
      item->existMode = checkBookExistMode(*item, md5);
      // A current download that has been read is on the reading list instead.
      if (item->existMode == BookExistMode::Downloaded && read) continue;

      Log::info("{0} found", files::join(StaticData::booksExPath, n));
      item->index = k + static_cast<int>(i);
      // A cover is decoded when its row comes near the screen, and only for a book on the device.
      setTexts(*item, introText);
      byId[n] = item;
      mAllBookItems.push_back(item);
      addFilter(item->catalog);
    }
  }

  followFiltersIfEmpty();

  for (const std::string& id : StaticData::readedBooks) {
    auto found = byId.find(id);
    if (found == byId.end()) continue;
    auto it = std::find(mAllBookItems.begin(), mAllBookItems.end(), found->second);
    if (it == mAllBookItems.end()) continue;
    mAllBookItems.erase(it);
    mAllBookItems.insert(mAllBookItems.begin(), found->second);
  }
}

}  // namespace lantai
