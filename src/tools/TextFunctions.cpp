// The text functions the site tasks cut and clean pages with.
#include "base/Log.h"
#include "tools/TextEdit.h"
#include "tools/WebTextDownloader.h"

namespace lantai {
using namespace textedit;

namespace {
// The marks let a page be searched as one line: the markers in chapterContent hold ★ where the
// page had a line feed. The text must hold none of the three marks itself, since restoreWhiteSpace
// turns a mark back into white space whatever put it there.
constexpr std::string_view kLineFeedMark = "★";
constexpr std::string_view kEnQuadMark = "①";
constexpr std::string_view kIdeographicSpaceMark = "✸";
constexpr std::string_view kEnQuad = "\u2000";
constexpr std::string_view kIdeographicSpace = "\u3000";
}  // namespace

std::string WebTextDownloader::replaceWhiteSpace(const std::string& str) {
  std::string s = replaceAll(str, "\n", kLineFeedMark);
  s = replaceAll(s, kEnQuad, kEnQuadMark);
  return replaceAll(s, kIdeographicSpace, kIdeographicSpaceMark);
}

std::string WebTextDownloader::restoreWhiteSpace(const std::string& str) {
  std::string s = replaceAll(str, kLineFeedMark, "\n");
  s = replaceAll(s, kEnQuadMark, kEnQuad);
  return replaceAll(s, kIdeographicSpaceMark, kIdeographicSpace);
}

std::string WebTextDownloader::removeHtmlQuote(const std::string& str) {
  // Each step removes the span from the first "<" to the first ">" of what is left. The text before that
  // "<" then holds neither bracket, so the search can go on from there in one pass.
  std::string out;
  out.reserve(str.size());
  size_t pos = 0;
  while (true) {
    const size_t lt = str.find('<', pos);
    const size_t gt = str.find('>', pos);
    // A ">" ahead of the next "<" also ends the pass, so "a>b<i>c" comes back unchanged while
    // "a<i>c" gives "ac".
    if (lt == npos || gt == npos || gt < lt) break;
    out.append(str, pos, lt - pos);
    pos = gt + 1;
  }
  out.append(str, pos);
  return out;
}

// Drops a bracketed passage, brackets included, only when it holds 批: "a【批b】c【d】" gives "ac【d】".
// An opening bracket with no closing one ends the loop and the rest is kept.
std::string WebTextDownloader::removePiZhu(const std::string& str) {
  static constexpr std::string_view kOpen = "【";
  static constexpr std::string_view kClose = "】";
  static constexpr std::string_view kCommentary = "批";
  std::string out;
  out.reserve(str.size());
  size_t pos = 0;
  while (true) {
    const size_t begin = str.find(kOpen, pos);
    if (begin == npos) break;
    const size_t end = str.find(kClose, begin + kOpen.size());
    if (end == npos) break;
    const size_t after = end + kClose.size();
    const std::string_view passage = std::string_view(str).substr(begin, after - begin);
    if (passage.find(kCommentary) != npos) {
      out.append(str, pos, begin - pos);
      Log::info("removed pi zhu : {0}", passage);
    } else {
      out.append(str, pos, after - pos);
    }
    pos = after;
  }
  out.append(str, pos);
  return out;
}

// The brackets are matched as the HTML character references for "[" and "]", so this has to run
// before such references are decoded.
std::string WebTextDownloader::removeZhuShi(const std::string& str) {
  return removeSpans(str, "&#91;", "&#93;");
}

std::string WebTextDownloader::chapterContent(const std::string& str, size_t index0) {
  size_t start = npos;
  return chapterContent(str, index0, start);
}

// Expects text that went through replaceWhiteSpace, as both markers contain ★. start receives the
// position of the start marker, not of the text after it, and lets a caller tell a missing chapter
// (npos) from an empty one.
std::string WebTextDownloader::chapterContent(const std::string& str, size_t index0, size_t& start) {
  static constexpr std::string_view kStart = "</span></span></h2>★<p>";
  static constexpr std::string_view kEnd = "★</p>";
  start = npos;
  if (index0 > str.size()) return {};
  start = str.find(kStart, index0);
  if (start == npos) return {};
  const size_t from = start + kStart.size();
  const size_t end = str.find(kEnd, from);
  // Without an end marker the rest of the page is taken.
  std::string text = str.substr(from, end == npos ? npos : end - from);
  // A sup element goes with its content; of a span only the tags go and the text inside stays.
  text = removeSpans(text, "<sup", "/sup>");
  text = removeSpans(text, "<span", ">");
  for (std::string_view tag : {"<u>", "</u>", "</span>"}) text = removeAll(text, tag);
  return text;
}

}  // namespace lantai
