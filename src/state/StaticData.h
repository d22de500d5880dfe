#pragma once
// Every piece of state that outlives a screen, its persistence in the settings store, the Chinese text
// services, and the book cipher and digests. One static class; its members are defined per concern:
// StaticData.cpp (store), TextServices.cpp (tables and conversion), Cipher.cpp (cipher and digests);
// loadBookChapterIndexs lives in content/, the advertising forwards in shell/.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/Files.h"
#include "state/BookEntry.h"
#include "state/BookStoreState.h"
#include "state/ChapterTitles.h"

namespace lantai {

class BookStore;

// A place the reader marked in the open book: chapter (from 0) and code point offset of the first character
// of the page marked, so that it holds across font, size and layout changes; the page's first line as its
// label, and when it was made (seconds since 1970).
struct Bookmark {
  int32_t chapter = 0;
  int32_t charOffset = 0;
  std::string label;
  int64_t time = 0;
  friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

class StaticData {
 public:
  // Declaration order and defaults are those of the data model.
  inline static BookStore* store = nullptr;
  inline static BookStoreState storeSate = BookStoreState::Books;
  inline static int32_t pageIndex = 0;
  inline static int32_t chapterIndex = 0;
  inline static int32_t chapterCount = 100;
  inline static int32_t fontSize = 30;
  inline static int32_t brightness = 8;
  inline static bool brightnessStored = false;  // the open book's record holds a brightness
  inline static int32_t scheme = 0;
  inline static bool schemeStored = false;  // the open book's record holds a scheme (or dark mode)
  inline static float sideSpace = 0;
  inline static float lineSpace = 0;
  inline static bool darkMode = false;
  // Code point offset in the chapter of the first character of the page being read; -1: not stored.
  inline static int32_t charOffset = -1;
  // Typesetting options of the book: line-start and line-end rules, columns top to bottom.
  inline static bool punctuationRules = false;
  inline static bool verticalText = false;
  // The open book's bookmarks, newest first (the record's "bookmarks"); at most kMaxBookmarks.
  inline static std::vector<Bookmark> bookmarks;
  static constexpr size_t kMaxBookmarks = 1000;
  static constexpr size_t kMaxBookmarkLabel = 100;  // code points
  inline static bool firstRead = false;
  inline static bool adDisplayed = false;
  inline static std::string bookName = "jpmch";
  inline static std::string lastBook = "jpmch";
  inline static std::shared_ptr<BookEntry> bookItem;
  inline static std::string policy;
  inline static ChapterTitles chapters;  // the chapter list: book title, then the chapter titles
  // Traditional to Simplified, one character to one (BMP code points, or whole code points beyond it).
  inline static std::unordered_map<char32_t, char32_t> cnCharTable;
  inline static std::map<std::string, std::string> lanTable;
  inline static std::vector<std::string> filters;
  // Every category the shelf has met, selected or not (key "knownFilters"): a category met for the first
  // time is selected, one the user deselected stays deselected.
  inline static std::vector<std::string> knownFilters;
  // Least recent first, most recent last.
  inline static std::vector<std::string> readedBooks;
  inline static bool bannerGoogleReady = false;
  inline static bool interstitialGoogleReady = false;
  inline static bool interstitialGoogleShowing = false;
  inline static std::string encryptMark = "@vexlorn";
  inline static std::string storeString;
  inline static std::string internalBooks = "jpmch;jpm;fsyy;jhy;rlws;lzzy1;lzzy2;lzzy3;lzzy4;sgyy";
  inline static std::string booksPath;
  inline static std::string booksTpPath;
  inline static std::string booksExPath;
  inline static std::optional<std::string> booksExListFile;  // none while there is no downloaded catalogue

  // Every field above back to its default (what a fresh start has; tests start from it). Defined right
  // below the class: a new field gets its line there.
  static void reset();

  // Read-only properties.
  static bool fullscreenAdsShowing() { return interstitialGoogleShowing; }
  static bool isDebug();
  // The device language, read anew at every use ("ChineseSimplified" for Simplified Chinese).
  static std::string systemLanguage();

  // Store (StaticData.cpp).
  static void loadConfig();
  static void saveConfig();
  static void loadBookConfig();
  static void saveBookConfig();
  // Both of the above in one durable write of the store (the reader saves so on every page turn).
  static void saveConfigAndBook();
  static bool isInternalBook(const std::string& key);
  // A book id becomes a file name, a URL part and a settings key: only [A-Za-z0-9_-], and never one of
  // the store's global keys (its record would overwrite that state).
  static bool isSafeBookId(const std::string& id);
  static void clearBookCache();
  static void clearBookConfig();
  static void DrawDebugItems();
  static void loadPolicy();

  // Advertising forwards (defined in shell/).
  static void showBannerAds();
  static void hideBannerAds();
  static void showFullscreenAds();

  // Chapter list of bookItem into chapters and chapterCount (defined in content/).
  static void loadBookChapterIndexs();

  // Text services (TextServices.cpp).
  static void loadCharTable();
  static void loadLanTable();
  static std::string chineseSimplifiedString(const std::string& str);
  // The character table's Traditional-to-Simplified pairs, whatever the device language (the search folds
  // both forms into one); empty when the resource is missing.
  static std::vector<std::pair<char32_t, char32_t>> loadCharPairs();
  static std::string localString(const std::string& str);
  static std::string numToCharacter(int num);

  // Book cipher and digests (Cipher.cpp). An empty key selects storeString. The byte forms never raise:
  // on any failure they return their input. The string form of DecryptDES raises DataError for text that
  // is not Base64.
  static std::string EncryptDES(const std::string& encryptString, const std::string& encryptKey = "");
  static std::string DecryptDES(const std::string& decryptString, const std::string& encryptKey = "");
  static Bytes EncryptDES(const Bytes& data, const std::string& str = "");
  static Bytes DecryptDES(const Bytes& data, const std::string& str = "");
  // Lowercase hex of each digest byte without leading zeros (16 to 32 characters).
  static std::string md5Encode(const Bytes& data);
  static std::string md5Encode(const std::string& str);
  // Raises FileError when the file cannot be read.
  static std::string md5File(const std::string& path);
};

inline void StaticData::reset() {
  store = nullptr;
  storeSate = BookStoreState::Books;
  pageIndex = 0;
  chapterIndex = 0;
  chapterCount = 100;
  fontSize = 30;
  brightness = 8;
  brightnessStored = false;
  scheme = 0;
  schemeStored = false;
  sideSpace = 0;
  lineSpace = 0;
  darkMode = false;
  charOffset = -1;
  punctuationRules = false;
  verticalText = false;
  bookmarks.clear();
  firstRead = false;
  adDisplayed = false;
  bookName = "jpmch";
  lastBook = "jpmch";
  bookItem.reset();
  policy.clear();
  chapters.clear();
  cnCharTable.clear();
  lanTable.clear();
  filters.clear();
  knownFilters.clear();
  readedBooks.clear();
  bannerGoogleReady = false;
  interstitialGoogleReady = false;
  interstitialGoogleShowing = false;
  encryptMark = "@vexlorn";
  storeString.clear();
  internalBooks = "jpmch;jpm;fsyy;jhy;rlws;lzzy1;lzzy2;lzzy3;lzzy4;sgyy";
  booksPath.clear();
  booksTpPath.clear();
  booksExPath.clear();
  booksExListFile.reset();
}

}  // namespace lantai
