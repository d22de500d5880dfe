// The repair task run at start and the tasks that clean files already on disk.
#include <algorithm>

#include "base/Files.h"
#include "base/Log.h"
#include "base/Utf.h"
#include "tools/Configer.h"
#include "tools/TextEdit.h"
#include "tools/WebTextDownloader.h"

namespace lantai {
using namespace textedit;

namespace {

// Indent put in front of a repaired page's text; fixdownloadedpages adds it once, before the first
// character only.
constexpr std::string_view kTwoIdeographicSpaces = "\u3000\u3000";

// Inputs of the walks over fixed page ranges may have gaps (a page that failed to download); a gap is
// reported and skipped so the rest of the book is still processed.
bool present(const std::string& path, std::string_view task) {
  // A folder of that name counts as missing too, since only a regular file passes.
  if (files::isFile(path)) return true;
  Log::error("[{0}] {1} not found, skipped", task, path);
  return false;
}

// The removals the fsyy and jpmch post-processing share, then a trim.
std::string stripStoryMarkup(const std::string& text) {
  std::string s = text;
  // Tags match by exact spelling, so "<br>" or a "<p" with attributes stays. Nothing is put in a
  // tag's place: the lines the callers cut afterwards come from the real line ends of the file,
  // not from "<BR>".
  for (std::string_view tag : {"<p>", "<BR>", "</p>", "「", "」", "</span>"}) s = removeAll(s, tag);
  return utf::trim(s);
}

// Cuts the list out of the index page, then turns ★ into line ends and ✸ into U+2000 itself
// instead of calling restoreWhiteSpace, because runs of marks have to shrink first.
std::string fixChapterList(const std::string& source) {
  std::string s = WebTextDownloader::removeHtmlQuote(WebTextDownloader::replaceWhiteSpace(source));
  static constexpr std::string_view kFirst = "第01回";
  static constexpr std::string_view kLast = "觀音和好朝天";
  size_t from = s.find(kFirst);
  if (from == npos) from = 0;
  const size_t last = s.rfind(kLast);
  // Without a closing title, or with its last occurrence before the start, the list runs to the
  // end of the text; this also keeps to - from from wrapping around.
  const size_t to = last == npos || last < from ? s.size() : last + kLast.size();
  s = s.substr(from, to - from);
  // One pass only halves a run, rounding up, because replaceAll does not look again at what it
  // inserted: 10 stars become 5, 3, 2, then 1. Four passes bring runs of up to 16 down to a single
  // line end.
  for (int i = 0; i < 4; ++i) s = replaceAll(s, "★★", "★");
  s = replaceAll(s, "★", "\n");
  // Longest run first, so four marks give one space; starting with the single mark would give
  // four. A run of five still gives two, one for the four and one for the mark left over.
  for (std::string_view spaces : {"✸✸✸✸", "✸✸✸", "✸✸", "✸"}) s = replaceAll(s, spaces, "\u2000");
  return s;
}

}  // namespace

FrameTask WebTextDownloader::fixdownloadedpages() {
  // This changes the shared setting, so code that reads Configer::bookName afterwards sees this
  // book as well.
  Configer::bookName = "dyj";
  const std::string native = "Books/native/" + Configer::bookName;
  const std::string external = "Books/external/" + Configer::bookName;
  // Clearing the output first keeps a page of an earlier run from surviving when this run skips
  // it.
  files::removeAll(external);
  files::createDirectories(external + "/book");

  files::writeText(external + "/chapters.txt", fixChapterList(readText(native + "/chapters.txt")));
  Log::info("Index file fixed");

  const std::string sourceFolder = native + "/book";
  if (!files::isDirectory(sourceFolder)) co_return;
  std::vector<std::string> names = files::listFiles(sourceFolder);
  // Byte order puts page_10 before page_2; that only affects the order of the log, since each file
  // is repaired on its own.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string s = readText(sourceFolder + "/" + name);
    // Entities go before the markers are searched, as one standing inside a marker would stop it
    // from matching.
    for (std::string_view entity : {"&nbsp;", "&#160;", "&#91;", "&#93;"}) s = removeAll(s, entity);
    s = removeHtmlQuote(replaceWhiteSpace(s));

    size_t start = npos;
    // The order is a preference, not a position: the second marker is tried only when the first
    // occurs nowhere. The text starts right after the marker.
    for (std::string_view marker : {"数据项", "★★★★★★★★★★★★✸✸"}) {
      const size_t at = s.find(marker);
      if (at != npos) {
        start = at + marker.size();
        break;
      }
    }
    size_t end = s.rfind("本作品在全世界都属于");
    if (end == npos) end = s.rfind("取自");
    // The test end <= start matters because end - start is unsigned and would wrap. A page without
    // usable bounds is not written; in the log line a missing bound shows as -1.
    if (start == npos || end == npos || end <= start) {
      Log::info("index0={0} index1={1}", utf16Position(s, start), utf16Position(s, end));
    } else {
      std::string text = removePiZhu(s.substr(start, end - start));
      // Two passes shorten runs without always reaching one star: four become two, then one, but
      // five become three, then two.
      text = replaceAll(text, "★★★", "★");
      text = replaceAll(text, "★★", "★");
      text = restoreWhiteSpace(text);
      // The trim follows restoreWhiteSpace because marks at the ends are not white space until
      // then, and the indent comes last so the trim cannot take it off.
      text = std::string(kTwoIdeographicSpaces) + utf::trim(text);
      const std::string target = external + "/book/" + name;
      files::writeText(target, text);
      Log::info("{0} fixed", target);
    }
    co_await seconds(pageDelay());
  }
  Log::info("All files fixed");
}

FrameTask WebTextDownloader::buildFsyyContents() {
  for (int i = 0; i <= 99; ++i) {
    const std::string source = resourcesFile("book_temp/fsyy/page_" + std::to_string(i) + ".txt");
    if (present(source, "buildFsyyContents")) {
      std::vector<std::string> lines = nonEmptyLines(stripStoryMarkup(readText(source)));
      // The first three non-empty lines are not story text here. The min keeps the erase inside
      // the vector, so a page with fewer lines gives an empty file.
      lines.erase(lines.begin(),
                  lines.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(3, lines.size())));
      // Sources count from 0 and results from 1: page_0 becomes page_1 and page_99 becomes
      // page_100.
      const int n = i + 1;
      writeFile(resourcesFile("book/fsyy/page_" + std::to_string(n) + ".txt"), joinLines(lines));
      Log::info("[buildFsyyContents] page {0} saved", n);
    }
    co_await seconds(fileDelay());
  }
}

FrameTask WebTextDownloader::buildFsyyTitles() {
  std::vector<std::string> titles;
  for (int i = 0; i <= 99; ++i) {
    const std::string source = resourcesFile("book/fsyy/page_" + std::to_string(i) + ".txt");
    if (present(source, "buildFsyyTitles")) {
      std::vector<std::string> lines = nonEmptyLines(stripStoryMarkup(readText(source)));
      // Once the markup is gone, the first non-empty line serves as the title. A page with no
      // lines adds no entry.
      if (!lines.empty()) titles.push_back(replaceAll(lines.front(), "\u3000", "\u2000"));
    }
    co_await seconds(fileDelay());
  }
  writeFile(resourcesFile("book/fsyy/chapters.txt"), joinLines(titles));
  Log::info("[buildFsyyTitles] chapters count {0}", titles.size());
}

// Writes page files, not a title list: each page loses its first non-empty line and moves up one
// number.
FrameTask WebTextDownloader::buildJpmchTitles() {
  for (int i = 0; i <= 99; ++i) {
    const std::string source = packagedFile("jpmch/book/page_" + std::to_string(i) + ".txt");
    if (present(source, "buildJpmchTitles")) {
      std::vector<std::string> lines = nonEmptyLines(stripStoryMarkup(readText(source)));
      if (!lines.empty()) lines.erase(lines.begin());
      const int n = i + 1;
      writeFile(resourcesFile("book/jpmch/page_" + std::to_string(n) + ".txt"), joinLines(lines));
      Log::info("[buildJpmchTitles] page {0} saved", n);
    }
    co_await seconds(fileDelay());
  }
}

FrameTask WebTextDownloader::buildJpmContents() {
  // Loaded once and reused for all the pages; the numbers stay the same from source to result.
  const CharTable table = loadReversedCharTable();
  for (int n = 1; n <= 100; ++n) {
    const std::string source = packagedFile("jpm/book/page_" + std::to_string(n) + ".txt");
    if (present(source, "buildJpmContents")) {
      writeFile(resourcesFile("book/jpm/page_" + std::to_string(n) + ".txt"),
                chineseTraditionalString(readText(source), table));
      Log::info("[buildJpmContents] page {0} saved", n);
    }
    co_await seconds(fileDelay());
  }
}

FrameTask WebTextDownloader::buildTitles_rlws() {
  // There is no check with present here: an unreadable list raises FileError and ends the task.
  // Blank lines are kept and counted.
  std::vector<std::string> lines = readLines(resourcesFile("book_temp/rlws/chapters.txt"));
  for (std::string& line : lines) line = replaceAll(utf::trim(line), "\u3000", "\u2000");
  writeFile(resourcesFile("book/rlws/chapters.txt"), joinLines(lines));
  Log::info("[buildTitles_rlws] chapters count {0}", lines.size());
  // Besides pausing, this co_await is what makes the function a coroutine; without it the body
  // would have to return a FrameTask.
  co_await seconds(fileDelay());
}

}  // namespace lantai
