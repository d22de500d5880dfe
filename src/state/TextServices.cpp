// Traditional-to-Simplified conversion, the caption table and the Chinese numerals.
//
// Whole chapter texts go through chineseSimplifiedString, so long texts are converted through a flat
// table over the BMP built from cnCharTable (one array read per character instead of a hash lookup).
// cnCharTable is a public field that callers may change directly, so the flat table is checked against it
// before each long conversion; short texts look the map up directly.
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/Log.h"
#include "base/Utf.h"
#include "platform/ResourceStore.h"
#include "platform/Runtime.h"
#include "state/StaticData.h"

namespace lantai {

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// Splits text at line feeds and carriage returns, dropping empty lines.
template <typename F>
void forEachLine(std::string_view text, F&& f) {
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
      if (i > start) f(text.substr(start, i - start));
      start = i + 1;
    }
  }
}

// The first two non-empty pieces of a line cut at sep; false when there are fewer.
bool firstTwoPieces(std::string_view line, char sep, std::string_view& a, std::string_view& b) {
  int found = 0;
  size_t start = 0;
  for (size_t i = 0; i <= line.size() && found < 2; ++i) {
    if (i == line.size() || line[i] == sep) {
      if (i > start) (found == 0 ? a : b) = line.substr(start, i - start);
      if (i > start) ++found;
      start = i + 1;
    }
  }
  return found == 2;
}

char32_t firstCodePoint(std::string_view piece) {
  size_t i = 0;
  return utf::next(piece, i);
}

bool validTarget(char32_t cp) {
  return cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// Converts str with lookup(cp) -> replacement or kNone. Damaged UTF-8 is kept as it is, byte for byte.
// Replacements of the same encoded length are written in place into a copy; any other takes the
// general path that rebuilds the text.
template <typename Lookup>
std::string convert(const std::string& str, bool asciiMapped, Lookup&& lookup) {
  using utf::BadBytes;
  std::string out = str;
  const std::string_view s(str);
  size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80 && !asciiMapped) {
      // Runs of ASCII are skipped eight bytes at a time.
      while (s.size() - i >= 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        if (w & 0x8080808080808080ull) break;
        i += 8;
      }
      while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
      continue;
    }
    char32_t cp = 0;
    const uint8_t length = utf::decode(s, i, cp);
    if (length == 0) {
      ++i;
      continue;
    }
    const size_t at = i;
    i += length;
    const uint32_t to = lookup(cp);
    if (to == kNone || to == cp || !validTarget(to)) continue;
    if (utf::encodedLength(to) != length) {
      // Rare (the table changes a character's encoded length): rebuild from here on.
      std::string rebuilt(out, 0, at);
      for (size_t j = at; j < s.size();) {
        const size_t from = j;
        const char32_t c = utf::next(s, j, BadBytes::Keep);
        const uint32_t t = utf::isKeptByte(c) ? kNone : lookup(c);
        if (t != kNone && validTarget(t))
          utf::append(rebuilt, t);
        else
          rebuilt.append(s, from, j - from);
      }
      return rebuilt;
    }
    utf::encode(to, out.data() + at);
  }
  return out;
}

// A flat copy of cnCharTable for the BMP, plus the few keys beyond it.
struct FlatTable {
  std::vector<uint32_t> bmp = std::vector<uint32_t>(0x10000, kNone);
  std::unordered_map<char32_t, char32_t> beyond;
  size_t count = 0;
  bool asciiMapped = false;

  bool matches(const std::unordered_map<char32_t, char32_t>& table) const {
    if (table.size() != count) return false;
    for (const auto& [k, v] : table) {
      if (k < 0x10000) {
        if (bmp[k] != v) return false;
      } else {
        const auto it = beyond.find(k);
        if (it == beyond.end() || it->second != v) return false;
      }
    }
    return true;
  }

  void rebuild(const std::unordered_map<char32_t, char32_t>& table) {
    std::fill(bmp.begin(), bmp.end(), kNone);
    beyond.clear();
    asciiMapped = false;
    for (const auto& [k, v] : table) {
      if (k < 0x10000) {
        bmp[k] = static_cast<uint32_t>(v);
        if (k < 0x80) asciiMapped = true;
      } else {
        beyond[k] = v;
      }
    }
    count = table.size();
  }
};

FlatTable& flatTable() {
  static FlatTable table;
  return table;
}

}  // namespace

std::string StaticData::systemLanguage() {
  return Runtime::deviceLanguage();
}

std::vector<std::pair<char32_t, char32_t>> StaticData::loadCharPairs() {
  std::vector<std::pair<char32_t, char32_t>> pairs;
  if (const std::optional<std::string> text = ResourceStore::loadText("common/chars")) {
    forEachLine(*text, [&pairs](std::string_view line) {
      std::string_view from;
      std::string_view to;
      if (!firstTwoPieces(line, ',', from, to)) return;
      // One character each: the first code point (a whole code point beyond the BMP).
      pairs.emplace_back(firstCodePoint(from), firstCodePoint(to));
    });
  }
  return pairs;
}

void StaticData::loadCharTable() {
  cnCharTable.clear();
  if (systemLanguage() != "ChineseSimplified") return;
  // In file order: a later line for the same character replaces the earlier one.
  for (const auto& [from, to] : loadCharPairs()) cnCharTable[from] = to;
  flatTable().rebuild(cnCharTable);
  Log::info("cnCharTable Count {0}", cnCharTable.size());
}

void StaticData::loadLanTable() {
  lanTable.clear();
  const std::optional<std::string> text = ResourceStore::loadText("common/lans");
  if (!text) return;
  forEachLine(*text, [](std::string_view line) {
    std::string_view key;
    std::string_view caption;
    if (!firstTwoPieces(line, ';', key, caption)) return;
    lanTable[std::string(key)] = std::string(caption);
  });
}

std::string StaticData::chineseSimplifiedString(const std::string& str) {
  if (cnCharTable.empty()) return str;
  // Checking the flat table costs about one pass over the map; worth it only for texts longer than that.
  if (str.size() >= std::max<size_t>(256, 4 * cnCharTable.size())) {
    FlatTable& flat = flatTable();
    if (!flat.matches(cnCharTable)) flat.rebuild(cnCharTable);
    const bool hasBeyond = !flat.beyond.empty();
    return convert(str, flat.asciiMapped, [&flat, hasBeyond](char32_t cp) -> uint32_t {
      if (cp < 0x10000) return flat.bmp[cp];
      if (!hasBeyond) return kNone;
      const auto it = flat.beyond.find(cp);
      return it == flat.beyond.end() ? kNone : static_cast<uint32_t>(it->second);
    });
  }
  return convert(str, true, [](char32_t cp) -> uint32_t {
    const auto it = cnCharTable.find(cp);
    return it == cnCharTable.end() ? kNone : static_cast<uint32_t>(it->second);
  });
}

std::string StaticData::localString(const std::string& str) {
  const auto it = lanTable.find(str);
  if (it == lanTable.end()) return str;
  if (systemLanguage() == "ChineseSimplified") return chineseSimplifiedString(it->second);
  return it->second;
}

std::string StaticData::numToCharacter(int num) {
  static constexpr std::array<const char*, 12> kNumerals = {"一", "二", "三", "四", "五",   "六",
                                                            "七", "八", "九", "十", "十一", "十二"};
  if (num < 1 || num > 12) return {};
  return kNumerals[static_cast<size_t>(num - 1)];
}

}  // namespace lantai
