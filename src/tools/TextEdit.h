#pragma once
// String and file helpers shared by the tool's tasks. Positions are byte offsets into UTF-8 text; every
// marker the tasks search for is whole UTF-8, so a match never starts inside a character.
#include <string>
#include <string_view>
#include <vector>

namespace lantai::textedit {

constexpr size_t npos = std::string::npos;

std::string replaceAll(std::string_view str, std::string_view from, std::string_view to);
std::string removeAll(std::string_view str, std::string_view what);
// Removes every piece from `open` through the next `close` (both included); an unclosed `open` ends.
std::string removeSpans(std::string_view str, std::string_view open, std::string_view close);
// Cuts at every separator; at each position the first separator of the list that matches is taken.
std::vector<std::string> split(std::string_view str, const std::vector<std::string>& separators,
                               bool dropEmpty);
// Lines cut at LF, CR LF or CR; a final line end does not make an empty last line.
std::vector<std::string> readLinesOf(std::string_view text);
// Pieces cut at every LF and CR, empty ones dropped.
std::vector<std::string> nonEmptyLines(std::string_view text);
// Every line followed by a line feed.
std::string joinLines(const std::vector<std::string>& lines);
// Decimal with leading "0" up to `digits` (no padding for digits <= 0).
std::string padNumber(long long value, int digits);
// Number of UTF-16 code units before byte offset `pos` (-1 for npos), for positions in log lines.
long long utf16Position(std::string_view str, size_t pos);
bool endsWith(std::string_view s, std::string_view suffix);

// Writes a UTF-8 text file, creating its folder first.
void writeFile(const std::string& path, const std::string& text);
std::vector<std::string> readLines(const std::string& path);

}  // namespace lantai::textedit
