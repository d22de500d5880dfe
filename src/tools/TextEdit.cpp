/*
 * Searches and cuts UTF-8 text by byte offset and reads and writes the tasks' files. The replacing
 * and removing functions scan once from left to right, copy what lies between matches into a new
 * string and never look again at text they inserted. Line cutting comes in two kinds: readLinesOf
 * keeps blank lines, while nonEmptyLines goes through split and drops them. PageWrites collects a
 * page's files through add and touches the disk only in writeAll, so a caller whose add was
 * refused can leave without having written anything.
 */
#include "tools/TextEdit.h"

#include <algorithm>

#include "base/Files.h"
#include "base/Utf.h"

namespace lantai::textedit {

std::string replaceAll(std::string_view str, std::string_view from, std::string_view to) {
  // An empty pattern matches everywhere without moving pos, so the loop below would never end.
  if (from.empty()) return std::string(str);
  std::string out;
  out.reserve(str.size());
  size_t pos = 0;
  for (size_t hit; (hit = str.find(from, pos)) != npos; pos = hit + from.size()) {
    out.append(str.substr(pos, hit - pos));
    out.append(to);
  }
  out.append(str.substr(pos));
  return out;
}

std::string removeAll(std::string_view str, std::string_view what) {
  return replaceAll(str, what, {});
}

std::string removeSpans(std::string_view str, std::string_view open, std::string_view close) {
  std::string out;
  out.reserve(str.size());
  size_t pos = 0;
  while (true) {
    const size_t begin = str.find(open, pos);
    if (begin == npos) break;
    // The search starts behind the opening text, so a close string contained in it does not count.
    const size_t end = str.find(close, begin + open.size());
    if (end == npos) break;
    out.append(str.substr(pos, begin - pos));
    pos = end + close.size();
  }
  out.append(str.substr(pos));
  return out;
}

// List order decides between overlapping separators: with "★★" before "★★★", three stars are cut
// after two and the third begins the next piece.
std::vector<std::string> split(std::string_view str, const std::vector<std::string>& separators,
                               bool dropEmpty) {
  std::vector<std::string> pieces;
  size_t start = 0;
  size_t i = 0;
  auto push = [&](size_t end) {
    if (!dropEmpty || end > start) pieces.emplace_back(str.substr(start, end - start));
  };
  while (i < str.size()) {
    size_t matched = 0;
    for (const std::string& sep : separators) {
      if (!sep.empty() && str.compare(i, sep.size(), sep) == 0) {
        matched = sep.size();
        break;
      }
    }
    if (matched) {
      push(i);
      i += matched;
      start = i;
    } else {
      ++i;
    }
  }
  // The rest is a piece too: with dropEmpty false, empty input gives one empty piece, and so does
  // a separator at the very end.
  push(str.size());
  return pieces;
}

std::vector<std::string> readLinesOf(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.emplace_back(text.substr(start, i - start));
    // Skipping the LF of a CR LF pair keeps it from counting as a second, blank line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::vector<std::string> nonEmptyLines(std::string_view text) {
  return split(text, {"\n", "\r"}, true);
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += '\n';
  }
  return out;
}

// The sign is not counted in digits: 7 with 3 digits gives "007" and -7 gives "-007". Longer
// numbers are never cut.
std::string padNumber(long long value, int digits) {
  std::string s = std::to_string(value < 0 ? -value : value);
  if (digits > 0 && s.size() < static_cast<size_t>(digits))
    s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
  return value < 0 ? "-" + s : s;
}

long long utf16Position(std::string_view str, size_t pos) {
  if (pos == npos) return -1;
  return static_cast<long long>(utf::utf16Length(str.substr(0, pos)));
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool PageWrites::add(const std::string& path, std::string text) {
  const size_t cost = std::max(text.size(), kFileCost);
  // mUsed never exceeds mBudget, so the subtraction cannot wrap. A page of 10000 bytes has a
  // budget of 4 * 10000 + 65536 = 105536, enough for 103 files of up to 1024 bytes but not for
  // 104.
  if (cost > mBudget - mUsed) return false;
  mUsed += cost;
  mFiles.emplace_back(path, std::move(text));
  return true;
}

void PageWrites::writeAll() const {
  for (const auto& [path, text] : mFiles) writeFile(path, text);
}

void writeFile(const std::string& path, const std::string& text) {
  const std::string parent = files::parentPath(path);
  if (!parent.empty()) files::createDirectories(parent);
  files::writeText(path, text);
}

std::string readText(const std::string& path) {
  std::string text = files::readText(path);
  utf::stripBom(text);
  return text;
}

std::vector<std::string> readLines(const std::string& path) {
  return readLinesOf(readText(path));
}

}  // namespace lantai::textedit
