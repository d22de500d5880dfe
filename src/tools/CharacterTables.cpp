// The character table builder and the Simplified-to-Traditional conversion of the tool.
#include <algorithm>
#include <utility>

#include "base/Files.h"
#include "base/Log.h"
#include "base/Utf.h"
#include "tools/TextEdit.h"
#include "tools/WebTextDownloader.h"

namespace lantai {
using namespace textedit;

namespace {

std::string unitText(char16_t unit) {
  return utf::toUtf8(std::u16string_view(&unit, 1));
}

// A map that remembers the order in which each key first entered it.
class OrderedTable {
 public:
  void set(char16_t key, char16_t value) {
    // try_emplace stores the position the new entry will take, read before the append; for a key
    // already present it changes nothing and returns the old position. A replaced value therefore
    // keeps its first place: a to b, c to d, then a to e leaves a,e before c,d.
    auto [it, added] = mIndex.try_emplace(key, mEntries.size());
    if (added)
      mEntries.emplace_back(key, value);
    else
      mEntries[it->second].second = value;
  }
  const std::vector<std::pair<char16_t, char16_t>>& entries() const { return mEntries; }

 private:
  // Maps each key to its position in mEntries. Positions stay valid because entries are only
  // appended, never removed or reordered.
  std::unordered_map<char16_t, size_t> mIndex;
  std::vector<std::pair<char16_t, char16_t>> mEntries;
};

// The pairs of the packaged "common/chars": lines cut at LF and CR, each cut at ",", the first UTF-16 code
// unit of the first two pieces. Raises FileError when the table is missing.
std::vector<std::pair<char16_t, char16_t>> packagedPairs() {
  std::vector<std::pair<char16_t, char16_t>> pairs;
  for (const std::string& line : nonEmptyLines(readText(WebTextDownloader::packagedFile("common/chars")))) {
    const std::vector<std::string> pieces = split(line, {","}, true);
    // Lines without two non-empty pieces are skipped. Repeated keys are all kept in file order, so
    // the callers' later assignments win.
    if (pieces.size() < 2) continue;
    const std::u16string first = utf::toUtf16(pieces[0]);
    const std::u16string second = utf::toUtf16(pieces[1]);
    pairs.emplace_back(first[0], second[0]);
  }
  return pairs;
}

}  // namespace

std::string WebTextDownloader::packagedFile(const std::string& path) {
  const std::string base = files::join(settings.packagedResources, path);
  for (const char* extension : {"", ".txt", ".bytes"})
    if (files::isFile(base + extension)) return base + extension;
  // Nothing was found, so the likeliest name is returned for the caller's read to report:
  // "common/chars" gains ".txt", while a name with a dot stays as it is.
  return base + (files::fileName(path).find('.') == std::string::npos ? ".txt" : "");
}

std::string WebTextDownloader::resourcesFile(const std::string& path) {
  return files::join(settings.resourcesRoot, path);
}

void WebTextDownloader::buildAllCNCharacters() {
  // The two lists pair up by position, so white space at either end is trimmed before the lengths
  // are compared.
  const std::u16string cnt = utf::toUtf16(utf::trim(readText(resourcesFile("cnt.txt"))));
  const std::u16string cns = utf::toUtf16(utf::trim(readText(resourcesFile("cns.txt"))));
  const size_t shorter = std::min(cnt.size(), cns.size());
  // Logged before the length check, so that with unequal lists the log shows where the pairs slip
  // out of step.
  for (size_t i = 0; i < shorter; ++i) Log::info(" {0} : {1},{2}", i + 1, unitText(cnt[i]), unitText(cns[i]));
  if (cnt.size() != cns.size()) {
    Log::error("cnt.Length {0} cns.Length {1}", cnt.size(), cns.size());
    // Leaves chars.txt as it was.
    return;
  }
  OrderedTable table;
  for (size_t i = 0; i < cnt.size(); ++i)
    if (cnt[i] != cns[i]) table.set(cnt[i], cns[i]);
  // The packaged table wins over the lists.
  for (const auto& [traditional, simplified] : packagedPairs()) table.set(traditional, simplified);
  std::string out;
  // For lists ABC and AXY and a packaged pair B,Z the file holds B,Z then C,Y: the equal A is
  // dropped, and B keeps its place with the packaged value. Keys found only in the packaged table
  // come last.
  for (const auto& [traditional, simplified] : table.entries())
    out += format("{0},{1}\n", unitText(traditional), unitText(simplified));
  writeFile(resourcesFile("chars.txt"), out);
  Log::info("cnCharTable.Count {0} saved", table.entries().size());
}

void WebTextDownloader::buildCNCharacters() {
  std::vector<std::string> lines = readLines(packagedFile("common/cnt_cns.txt"));
  // Turns "A → B" into "A,B", the form that packagedPairs cuts.
  for (std::string& line : lines) line = removeAll(replaceAll(line, "\u2192", ","), " ");
  writeFile(resourcesFile("cnt_cns.txt"), joinLines(lines));
}

void WebTextDownloader::buildCNSCNTTable() {
  const std::string path = resourcesFile("cns_cnt.txt");
  std::vector<std::string> lines = readLines(path);
  for (std::string& line : lines) {
    std::u16string units = utf::toUtf16(line);
    if (units.size() < 2) continue;  // no separator to replace
    // Each line names its own separator by its second unit: "A=B=C" becomes "A,B,C". The file is
    // rewritten in place, and a second run changes nothing because the separator is then already a
    // comma.
    const char16_t separator = units[1];
    std::replace(units.begin(), units.end(), separator, u',');
    line = utf::toUtf8(units);
  }
  files::writeText(path, joinLines(lines));
}

std::string WebTextDownloader::chineseTraditionalString(const std::string& str,
                                                        const CharTable& cnCharTable) {
  if (cnCharTable.empty()) return str;
  std::u16string units = utf::toUtf16(str);
  for (char16_t& unit : units) {
    auto it = cnCharTable.find(unit);
    if (it != cnCharTable.end()) unit = it->second;
  }
  return utf::toUtf8(units);
}

WebTextDownloader::CharTable WebTextDownloader::loadReversedCharTable() {
  CharTable table;
  // When several Traditional characters share one Simplified form, the last line wins: "A,C" then
  // "B,C" maps C to B.
  for (const auto& [traditional, simplified] : packagedPairs()) table[simplified] = traditional;
  return table;
}

}  // namespace lantai
