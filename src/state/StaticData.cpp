// The reading state's persistence: the global keys ("readedBooks", "filters", "knownFilters", "policy")
// and one JSON record per book id in the settings store.
#include <algorithm>
#include <cmath>
#include <set>

#include "base/AppConfig.h"
#include "base/Files.h"
#include "base/Json.h"
#include "base/Log.h"
#include "base/Utf.h"
#include "platform/ResourceStore.h"
#include "platform/Runtime.h"
#include "platform/SettingsStore.h"
#include "state/JsonLookup.h"
#include "state/StaticData.h"
#include "ui/Rector.h"

namespace lantai {

namespace {

constexpr const char* kDefaultInternalBooks = "jpmch;jpm;fsyy;jhy;rlws;lzzy1;lzzy2;lzzy3;lzzy4;sgyy";
constexpr const char* kFirstBook = "jpmch";
constexpr const char* kGlobalKeys[] = {"readedBooks", "filters", "knownFilters", "policy"};

// The string elements of a stored JSON array; anything that is not an array counts as an empty one.
std::vector<std::string> readStringArray(const std::string& key) {
  std::vector<std::string> out;
  const std::string text = SettingsStore::getString(key, "");
  if (text.empty()) return out;
  const std::optional<Json> parsed = Json::parse(text);
  if (!parsed || !parsed->isArray()) return out;
  for (const Json& e : parsed->asArray())
    if (e.isString()) out.push_back(e.asString());
  return out;
}

std::string stringArrayText(const std::vector<std::string>& list) {
  Json array = Json::array();
  for (const std::string& s : list) array.push(Json(s));
  return array.dump();
}

// A typesetting option's value for a book that has stored none: the configuration's "1" turns it on.
bool configuredOption(const char* key) {
  return AppConfig::get(key, "0") == "1";
}

std::string trimmed(const std::string& s) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t b = 0;
  size_t e = s.size();
  while (b < e && isSpace(s[b])) ++b;
  while (e > b && isSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// A number member as a whole number from 0 to max, truncated; nullopt when absent, of another type, or
// out of that range.
std::optional<int64_t> wholeNumber(const Json& object, std::string_view name, double max) {
  const Json* v = object.find(name);
  if (!v || !v->isNumber()) return std::nullopt;
  const double d = std::trunc(v->asNumber());
  if (!(d >= 0 && d <= max)) return std::nullopt;
  return static_cast<int64_t>(d);
}

// The stored bookmarks that make sense: an entry of the wrong shape (not an object, chapter or offset not
// a number from 0, a label that is not text) is left out, a label is cut to its first code points, the
// same place twice is kept once; newest first, and only as many as the reader keeps.
std::vector<Bookmark> readBookmarks(const Json* stored) {
  std::vector<Bookmark> out;
  if (!stored || !stored->isArray()) return out;
  constexpr double kMaxInt = 2147483647.0;
  constexpr double kMaxTime = 9007199254740992.0;  // 2^53: every whole number below is exact
  for (const Json& e : stored->asArray()) {
    if (!e.isObject()) continue;
    const std::optional<int64_t> chapter = wholeNumber(e, "chapter", kMaxInt);
    const std::optional<int64_t> offset = wholeNumber(e, "charOffset", kMaxInt);
    const Json* label = e.find("label");
    if (!chapter || !offset || (label && !label->isString())) continue;
    Bookmark b;
    b.chapter = static_cast<int32_t>(*chapter);
    b.charOffset = static_cast<int32_t>(*offset);
    if (label) {
      const std::string& text = label->asString();
      size_t cut = 0;
      for (size_t n = 0; n < StaticData::kMaxBookmarkLabel && cut < text.size(); ++n) utf::next(text, cut);
      b.label = utf::sanitize(std::string_view(text).substr(0, cut));
    }
    b.time = wholeNumber(e, "time", kMaxTime).value_or(0);
    out.push_back(std::move(b));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Bookmark& a, const Bookmark& b) { return a.time > b.time; });
  std::vector<Bookmark> kept;
  std::set<std::pair<int32_t, int32_t>> places;
  for (Bookmark& b : out) {
    if (kept.size() == StaticData::kMaxBookmarks) break;
    if (places.emplace(b.chapter, b.charOffset).second) kept.push_back(std::move(b));
  }
  return kept;
}

Json bookmarksJson(const std::vector<Bookmark>& list) {
  Json array = Json::array();
  for (const Bookmark& b : list) {
    Json e = Json::object();
    e.set("chapter", Json(b.chapter));
    e.set("charOffset", Json(b.charOffset));
    e.set("label", Json(b.label));
    e.set("time", Json(b.time));
    array.push(std::move(e));
  }
  return array;
}

// Saves never fail their caller (a reader must still be able to leave its screen); a store that cannot be
// written is logged.
void flushStore() {
  try {
    SettingsStore::flush();
  } catch (const std::exception& e) {
    Log::error("Settings could not be saved : {0}", e.what());
  }
}

}  // namespace

bool StaticData::isDebug() {
  return Runtime::isDevelopmentBuild();
}

void StaticData::loadConfig() {
  const std::string& data = Runtime::dataPath();
  booksPath = data + "/books";
  booksTpPath = data + "/books/temp";
  booksExPath = data + "/books/external";

  const std::optional<std::string> list = ResourceStore::loadText("books/list");
  internalBooks = list ? trimmed(*list) : std::string(kDefaultInternalBooks);

  readedBooks.clear();
  for (std::string& id : readStringArray("readedBooks")) {
    // An id that cannot name a book record would read or overwrite other state through it.
    if (isSafeBookId(id))
      readedBooks.push_back(std::move(id));
    else
      Log::error("reading history entry \"{0}\" dropped: not a book id", id);
  }
  if (readedBooks.empty()) readedBooks.emplace_back(kFirstBook);
  lastBook = readedBooks.back();

  filters = readStringArray("filters");
  // Stores from before the key knew only their selection.
  knownFilters =
      SettingsStore::getString("knownFilters", "").empty() ? filters : readStringArray("knownFilters");
}

namespace {

void setGlobalKeys() {
  using S = StaticData;
  const auto it = std::find(S::readedBooks.begin(), S::readedBooks.end(), S::lastBook);
  if (it != S::readedBooks.end()) S::readedBooks.erase(it);
  S::readedBooks.push_back(S::lastBook);

  SettingsStore::setString("policy", S::policy);
  SettingsStore::setString("filters", stringArrayText(S::filters));
  SettingsStore::setString("knownFilters", stringArrayText(S::knownFilters));
  SettingsStore::setString("readedBooks", stringArrayText(S::readedBooks));
}

void setBookRecord() {
  using S = StaticData;
  Json record = Json::object();
  record.set("pageIndex", Json(S::pageIndex));
  record.set("chapterIndex", Json(S::chapterIndex));
  record.set("fontSize", Json(S::fontSize));
  record.set("brightness", Json(S::brightness));
  record.set("scheme", Json(S::scheme));
  record.set("sideSpace", Json(S::sideSpace));
  record.set("lineSpace", Json(S::lineSpace));
  if (S::charOffset >= 0) record.set("charOffset", Json(S::charOffset));
  record.set("punctuationRules", Json(S::punctuationRules));
  record.set("verticalText", Json(S::verticalText));
  if (!S::bookmarks.empty()) record.set("bookmarks", bookmarksJson(S::bookmarks));
  SettingsStore::setString(S::bookName, record.dump());
}

}  // namespace

void StaticData::saveConfig() {
  setGlobalKeys();
  flushStore();
}

void StaticData::saveConfigAndBook() {
  setGlobalKeys();
  setBookRecord();
  flushStore();
}

void StaticData::loadBookConfig() {
  std::optional<Json> parsed = Json::parse(SettingsStore::getString(bookName, "{}"));
  const Json record = parsed && parsed->isObject() ? std::move(*parsed) : Json::object();

  pageIndex = JsonLookup::getInt(record, "pageIndex", 0);
  chapterIndex = JsonLookup::getInt(record, "chapterIndex", 0);
  fontSize = JsonLookup::getInt(record, "fontSize", Rector::fontSize(32));
  brightness = JsonLookup::getInt(record, "brightness", 8);
  brightnessStored = record.find("brightness") && record.find("brightness")->isNumber();
  darkMode = JsonLookup::getBool(record, "darkMode", false);
  sideSpace = JsonLookup::getFloat(record, "sideSpace", 0);
  lineSpace = JsonLookup::getFloat(record, "lineSpace", 0);
  scheme = JsonLookup::getInt(record, "scheme", 0);
  schemeStored = (record.find("scheme") && record.find("scheme")->isNumber()) || darkMode;
  if (darkMode) scheme = 1;
  charOffset = std::max(JsonLookup::getInt(record, "charOffset", -1), -1);
  punctuationRules = JsonLookup::getBool(record, "punctuationRules", configuredOption("punctuationRules"));
  verticalText = JsonLookup::getBool(record, "verticalText", configuredOption("verticalText"));
  bookmarks = readBookmarks(record.find("bookmarks"));
}

void StaticData::saveBookConfig() {
  setBookRecord();
  flushStore();
}

bool StaticData::isSafeBookId(const std::string& id) {
  if (id.empty()) return false;
  for (const char* key : kGlobalKeys)
    if (id == key) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

bool StaticData::isInternalBook(const std::string& key) {
  std::string_view rest = internalBooks;
  while (!rest.empty()) {
    const size_t sep = rest.find(';');
    const std::string_view piece = rest.substr(0, sep);
    if (!piece.empty() && piece == key) return true;
    if (sep == std::string_view::npos) break;
    rest.remove_prefix(sep + 1);
  }
  return false;
}

void StaticData::clearBookCache() {
  // An unset path must not turn into the working folder.
  if (booksPath.empty()) return;
  if (files::isDirectory(booksPath)) files::removeAll(booksPath);
}

void StaticData::clearBookConfig() {
  SettingsStore::deleteAll();
  flushStore();
}

void StaticData::DrawDebugItems() {}

void StaticData::loadPolicy() {
  policy = SettingsStore::getString("policy", "");
  firstRead = policy.empty();
}

}  // namespace lantai
