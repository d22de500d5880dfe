/*
 * Turns key=value lines into Configer's static fields and back. Lines from the settings file and
 * pieces of the command line both end in readLine, which finds the field through one table of
 * prefixes. loadCmdArguments only sets the file name, so it has to run before load to decide which
 * file is read. loadCmdArgumentsSuffix has to run after load for command line values to override
 * the file's; it does not save them itself.
 */
#include "tools/Configer.h"

#include <charconv>
#include <optional>

#include "base/Files.h"
#include "base/Format.h"
#include "base/Utf.h"
#include "tools/TextEdit.h"

namespace lantai {
using namespace textedit;

namespace {

enum class Kind { Text, Number };
struct Key {
  const char* prefix;
  Kind kind;
  std::string* text;
  int32_t* number;
};

// Tested as line prefixes in this order.
const std::vector<Key>& keyList() {
  // Each entry sets only the pointer that fits its kind, and readLine relies on that when it
  // writes through it. The closing "=" keeps one key from matching as the start of a longer one.
  static const std::vector<Key> keys = {
      {"bookName=", Kind::Text, &Configer::bookName, nullptr},
      {"rootUrl=", Kind::Text, &Configer::rootUrl, nullptr},
      {"pageUrl=", Kind::Text, &Configer::pageUrl, nullptr},
      {"pageName=", Kind::Text, &Configer::pageName, nullptr},
      {"pageSaveName=", Kind::Text, &Configer::pageSaveName, nullptr},
      {"startPageIndex=", Kind::Number, nullptr, &Configer::startPageIndex},
      {"startSavePageIndex=", Kind::Number, nullptr, &Configer::startSavePageIndex},
      {"endPageIndex=", Kind::Number, nullptr, &Configer::endPageIndex},
      {"pageIndexPad=", Kind::Number, nullptr, &Configer::pageIndexPad},
      {"downloadType=", Kind::Number, nullptr, &Configer::downloadType},
  };
  return keys;
}

// A decimal 32-bit integer, white space around it allowed.
std::optional<int32_t> parseInt(const std::string& value) {
  std::string s = utf::trim(value);
  // std::from_chars accepts a minus sign but no leading plus.
  if (!s.empty() && s.front() == '+') s.erase(0, 1);
  int32_t n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // The whole text must be used up, so "12a" is refused, as is a number beyond 32 bits.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return n;
}

std::string stripLeadingDashes(const std::string& s) {
  const size_t first = s.find_first_not_of('-');
  return first == npos ? std::string() : s.substr(first);
}

std::string joinedCommandLine() {
  std::string line;
  for (const std::string& arg : Configer::commandLine) {
    if (!line.empty()) line += ' ';
    line += arg;
  }
  return line;
}

}  // namespace

void Configer::load() {
  if (files::isFile(fileName)) {
    // The "-----BasicInfo" heading needs no test here, since it matches no prefix in readLine.
    // Keys absent from the file keep their current values, and save then writes them out.
    for (const std::string& line : readLines(fileName))
      if (!utf::startsWith(line, "//")) readLine(line);
  }
  save();
}

void Configer::save() {
  std::vector<std::string> lines = {
      "-----BasicInfo------------",
      format("startPageIndex={0}", startPageIndex),
      format("endPageIndex={0}", endPageIndex),
      format("startSavePageIndex={0}", startSavePageIndex),
      format("pageIndexPad={0}", pageIndexPad),
      format("downloadType={0}", downloadType),
      format("bookName={0}", bookName),
      format("rootUrl={0}", rootUrl),
      format("pageUrl={0}", pageUrl),
      format("pageName={0}", pageName),
      format("pageSaveName={0}", pageSaveName),
  };
  writeFile(fileName, joinLines(lines));
}

void Configer::readLine(const std::string& line) {
  for (const Key& key : keyList()) {
    if (!utf::startsWith(line, key.prefix)) continue;
    const std::string value = lineStrValue(line);
    // An empty value clears a text field, whereas a number that does not parse leaves the old one
    // standing.
    if (key.kind == Kind::Text) {
      *key.text = value;
    } else if (const std::optional<int32_t> n = parseInt(value)) {
      *key.number = *n;
    }
    return;
  }
}

std::string Configer::lineStrValue(const std::string& line) {
  const std::vector<std::string> pieces = split(line, {"="}, true);
  return pieces.size() == 2 ? pieces[1] : std::string();
}

void Configer::loadCmdArguments() {
  for (const std::string& arg : commandLine) {
    const std::string s = stripLeadingDashes(arg);
    if (utf::startsWith(s, "config=")) fileName = s.substr(7);
    // Runs for every argument, but adds the extension just once: "--config=my" gives "my.txt".
    if (!endsWith(fileName, ".txt")) fileName += ".txt";
  }
}

void Configer::loadCmdArgumentsSuffix() {
  // The program path is joined in too; pieces that match no key prefix are ignored.
  loadCmdString(joinedCommandLine());
}

void Configer::loadCmdString(const std::string& str) {
  // Spaces and dashes both separate settings, so "-bookName=abc -pageIndexPad=3" yields two lines
  // for readLine, and a value ends at the first of either.
  for (const std::string& piece : split(str, {" ", "-"}, true)) readLine(stripLeadingDashes(piece));
}

void Configer::reset() {
  // These values repeat the initialisers in the class and must change together with them.
  // commandLine is left alone.
  fileName = "../cfg.txt";
  startPageIndex = 1;
  endPageIndex = 50;
  startSavePageIndex = 1;
  pageIndexPad = 2;
  downloadType = 0;
  bookName = "gbshz";
  rootUrl.clear();
  pageUrl.clear();
  pageName.clear();
  pageSaveName.clear();
}

}  // namespace lantai
