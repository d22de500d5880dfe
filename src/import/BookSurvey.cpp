#include "import/BookSurvey.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/Format.h"
#include "base/Utf.h"
#include "import/Headings.h"

namespace lantai {
namespace {

size_t cjkIn(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();)
    if (isIdeograph(utf::next(s, i))) ++n;
  return n;
}

// The heading a chapter title ends its number part with: "第二卷　第三回\u2000名" -> 第三回.
bool titleHeading(const std::string& title, Heading& h) {
  std::string head = title.substr(0, title.find("\u2000"));
  const size_t level = head.rfind("\u3000");
  if (level != std::string::npos && title.find("\u2000") != std::string::npos) head = head.substr(level + 3);
  return parseHeading(head, h) && h.number >= 0 && h.form != HeadingForm::Opener;
}

std::string cjkCore(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();)
    if (const char32_t c = utf::next(s, i); isIdeograph(c)) utf::append(out, c);
  return out;
}

}  // namespace

std::vector<std::string> surveyBook(const NovelBook& book, const std::string& sourceText) {
  std::vector<std::string> problems;
  if (book.chapters.size() < 2)
    problems.push_back(format("{0} chapter(s), fewer than 2", book.chapters.size()));

  size_t held = 0;
  std::vector<std::string> small;
  for (size_t i = 0; i < book.chapters.size(); ++i) {
    const auto& c = book.chapters[i];
    const size_t n = cjkIn(c.text());
    held += n + cjkIn(c.title);
    if (n < 20) small.push_back(format("{0} ({1})", i + 1, c.title));
  }
  if (!small.empty()) {
    std::string list;
    for (size_t i = 0; i < small.size() && i < 5; ++i) list += (i ? ", " : "") + small[i];
    problems.push_back(format("{0} chapter(s) with fewer than 20 CJK characters: {1}", small.size(), list));
  }

  // Per kind: the last number seen; consecutive chapters with the same number are pieces of one volume.
  std::map<std::string, long> last;
  for (size_t i = 0; i < book.chapters.size(); ++i) {
    Heading h;
    if (!titleHeading(book.chapters[i].title, h)) continue;
    std::string kind(1, static_cast<char>('0' + static_cast<int>(h.form)));
    utf::append(kind, h.kind);
    auto it = last.find(kind);
    const bool sameVolume = h.form == HeadingForm::Volume && it != last.end() && h.number == it->second;
    if (it != last.end() && !sameVolume && h.number != it->second + 1 && h.number != 1) {
      problems.push_back(format("chapter {0} ({1}) is numbered {2} after {3}", i + 1, book.chapters[i].title,
                                h.number, it->second));
    }
    last[kind] = h.number;
  }

  // A table of contents repeats the titles the chapters carry: a source line that reads as (a part of) a
  // chapter title counts once, however often the file lists it.
  std::set<std::string> titles, seen;
  for (const auto& c : book.chapters) titles.insert(cjkCore(c.title));
  size_t source = 0;
  for (size_t start = 0; start < sourceText.size();) {
    size_t nl = sourceText.find('\n', start);
    if (nl == std::string::npos) nl = sourceText.size();
    const std::string_view line(sourceText.data() + start, nl - start);
    start = nl + 1;
    const std::string core = cjkCore(line);
    if (core.empty()) continue;
    const bool inTitle = core.size() <= 120 &&
                         std::any_of(titles.begin(), titles.end(),
                                     [&](const std::string& t) { return t.find(core) != std::string::npos; });
    if (inTitle && !seen.insert(core).second) continue;
    source += cjkIn(line);
  }
  if (source > 0 && held * 100 < source * 97)
    problems.push_back(
        format("the chapters hold {0} of {1} CJK characters ({2}%)", held, source, held * 100 / source));
  return problems;
}

}  // namespace lantai
