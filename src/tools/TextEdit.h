#pragma once
// String and file helpers shared by the tool's tasks. Positions are byte offsets into UTF-8 text; every
// marker the tasks search for is whole UTF-8, so a match never starts inside a character.
#include <string>
#include <string_view>
#include <utility>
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

// The files one downloaded page makes, kept until the whole page is cut and then written together. A page
// may write at most kOutputFactor times its own size, every file counted as at least kFileCost bytes (what
// even a small file costs the file system), plus an allowance for the chapter list: markers repeated in a
// hostile page can then neither copy its text many times over nor make many more files than a page of that
// size holds chapters.
class PageWrites {
 public:
  static constexpr size_t kOutputFactor = 4;
  static constexpr size_t kFileCost = 1024;
  static constexpr size_t kAllowance = 64 * 1024;

  explicit PageWrites(size_t pageSize) : mBudget(kOutputFactor * pageSize + kAllowance) {}
  // Keeps a file (a later one of the same path is written over it); false, keeping nothing, when the page
  // would then write more than its budget.
  bool add(const std::string& path, std::string text);
  size_t budget() const { return mBudget; }
  void writeAll() const;

 private:
  size_t mBudget;
  size_t mUsed = 0;
  std::vector<std::pair<std::string, std::string>> mFiles;
};

// Writes a UTF-8 text file, creating its folder first.
void writeFile(const std::string& path, const std::string& text);
// A UTF-8 text file without the byte-order mark an editor may have put in front (as the reader's
// resources are read). Raises FileError when it cannot be read.
std::string readText(const std::string& path);
std::vector<std::string> readLines(const std::string& path);

}  // namespace lantai::textedit
