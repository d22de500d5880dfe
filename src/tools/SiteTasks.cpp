// One pair of tasks per source site: the book task walks the site's pages one after the other, the page
// task fetches one page and cuts the chapter text out of that site's markup.
#include "base/DataServices.h"
#include "base/Log.h"
#include "base/Utf.h"
#include "platform/HttpGet.h"
#include "state/StaticData.h"
#include "tools/TextEdit.h"
#include "tools/WebTextDownloader.h"

namespace lantai {
using namespace textedit;

namespace {

constexpr std::string_view kTwoIdeographicSpaces = "\u3000\u3000";

std::string utf8Body(const HttpGet& request) {
  const Bytes& b = request.body();
  return utf::sanitize(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

// Pages labelled GB2312; undecodable bytes are dropped rather than ending the walk.
std::string gb2312Body(const HttpGet& request) {
  const Bytes& b = request.body();
  return encoding::toUtf8(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), "GB2312",
                          true);
}

// The text after the first `start` (the whole text when it is missing) and before the first `end` that
// follows (the rest when there is none).
std::string between(const std::string& str, std::string_view start, std::string_view end) {
  size_t from = str.find(start);
  from = from == npos ? 0 : from + start.size();
  const size_t to = str.find(end, from);
  return str.substr(from, to == npos ? npos : to - from);
}

// Removes from the first "<small" through the first "/small>" while the one comes before the other.
std::string removeSmall(const std::string& str) {
  std::string out;
  size_t pos = 0;
  while (true) {
    const size_t open = str.find("<small", pos);
    const size_t close = str.find("/small>", pos);
    if (open == npos || close == npos || close < open) break;
    out.append(str, pos, open - pos);
    pos = close + 7;
  }
  out.append(str, pos);
  return out;
}

// The cleaning of the wiki chapter pages of site A (jhy and rlws).
std::string cutWikiChapter(const std::string& body, std::string_view startMarker) {
  std::string page = WebTextDownloader::replaceWhiteSpace(body);
  page = replaceAll(page, "<dl><dd>", "✸");
  page = between(page, startMarker, "★</p>★<div align=\"right\"");
  for (std::string_view tag : {"<p>", "</p>", "<dd>", "<dl>", "</dd>", "</dl>"}) page = removeAll(page, tag);
  page = removeSmall(page);
  page = removeSpans(page, "<span", ">");
  page = removeSpans(page, "<a href", ">");
  page = removeAll(page, "</a>");
  page = removeAll(page, "</span>");
  return WebTextDownloader::restoreWhiteSpace(page);
}

// From the "第" of the chapter heading through the end of the first closing phrase after it.
std::string cutStoryPage(const std::string& page, std::string_view closing) {
  static constexpr std::string_view kHeading = "<span class=\"s3\">";
  size_t from = page.find(std::string(kHeading) + "第");
  from = from == npos ? 0 : from + kHeading.size();
  const size_t close = from < page.size() ? page.find(closing, from + 1) : npos;
  const size_t to = close == npos ? page.size() : close + closing.size();
  return page.substr(from, to - from);
}

std::string bookFile(const std::string& id, const std::string& name) {
  return WebTextDownloader::resourcesFile("book/" + id + "/" + name);
}

std::string pageFile(const std::string& id, size_t n) {
  return bookFile(id, "page_" + std::to_string(n) + ".txt");
}

}  // namespace

// ---- site A: jhy, rlws, lzzy ----

FrameTask WebTextDownloader::downloadBookOnePage_jhy(int index) {
  mPageWritten = false;
  auto request =
      startGet(settings.site('A') +
               format("/wiki/%E9%8F%A1%E8%8A%B1%E7%B7%A3/%E7%AC%AC{0}%E5%9B%9E", padNumber(index, 3)));
  co_await request;
  if (request->failed()) {
    Log::error("[downloadBookOnePage_jhy] error : {0}", request->error());
    co_return;
  }
  writeFile(pageFile("jhy", static_cast<size_t>(index)),
            cutWikiChapter(utf8Body(*request), "</tr></tbody></table>★<p><br />"));
  mPageWritten = true;
}

FrameTask WebTextDownloader::downloadBook_jhy() {
  for (int i = 1; i <= 100; ++i) {
    co_await downloadBookOnePage_jhy(i);
    co_await seconds(pageDelay());
    // A page skipped after an HTTP error is not reported as downloaded (here and in every book task).
    if (mPageWritten) Log::info("[downloadBook_jhy] page {0} downloaded", i);
  }
}

FrameTask WebTextDownloader::downloadBookOnePage_rlws(int index) {
  mPageWritten = false;
  auto request =
      startGet(settings.site('A') + format("/wiki/%E5%84%92%E6%9E%97%E5%A4%96%E5%8F%B2/%E7%AC%AC{0}%E5%9B%9E",
                                           padNumber(index, 2)));
  co_await request;
  if (request->failed()) {
    Log::error("[downloadBookOnePage_rlws] error : {0}", request->error());
    co_return;
  }
  writeFile(pageFile("rlws", static_cast<size_t>(index)),
            cutWikiChapter(utf8Body(*request), "</tbody></table>★<p><br />★</p>"));
  mPageWritten = true;
}

FrameTask WebTextDownloader::downloadBook_rlws() {
  for (int i = 1; i <= 56; ++i) {
    co_await downloadBookOnePage_rlws(i);
    co_await seconds(pageDelay());
    if (mPageWritten) Log::info("[downloadBook_rlws] page {0} downloaded", i);
  }
}

FrameTask WebTextDownloader::downloadBookOnePage_lzzy(int index, std::vector<std::string>& titles) {
  static constexpr std::string_view kHeadline = "<span class=\"mw-headline\" id=\"";
  mPageWritten = false;
  auto request =
      startGet(settings.site('A') + format("/wiki/%E8%81%8A%E9%BD%8B%E5%BF%97%E7%95%B0/%E7%AC%AC{0}%E5%8D%B7",
                                           padNumber(index, 2)));
  co_await request;
  if (request->failed()) {
    Log::error("[downloadBookOnePage_lzzy] error : {0}", request->error());
    co_return;
  }
  // Three volumes make one book.
  const std::string id = "lzzy" + std::to_string((index - 1) / 3 + 1);
  const std::string page = replaceWhiteSpace(utf8Body(*request));
  PageWrites writes(request->body().size());
  std::vector<std::string> pageTitles = titles;
  bool refused = false;
  int story = 0;
  // Headlines that come before the same text marker get the same text: it is cut once, so such a page
  // costs one pass instead of one per headline.
  size_t contentStart = npos;
  std::string content;
  for (size_t pos = 0;;) {
    const size_t headline = page.find(kHeadline, pos);
    if (headline == npos) break;
    const size_t nameStart = headline + kHeadline.size();
    const size_t nameEnd = page.find('"', nameStart);
    if (nameEnd == npos) break;
    if (contentStart == npos || nameEnd > contentStart) content = chapterContent(page, nameEnd, contentStart);
    if (content.empty()) break;
    std::string text = restoreWhiteSpace(content);
    if (!utf::startsWith(text, kTwoIdeographicSpaces)) text = std::string(kTwoIdeographicSpaces) + text;
    ++story;
    pageTitles.push_back(format("第{0}卷 故事{1} {2}", StaticData::numToCharacter(index), padNumber(story, 2),
                                page.substr(nameStart, nameEnd - nameStart)));
    if (!writes.add(pageFile(id, pageTitles.size()), std::move(text))) {
      refused = true;
      break;
    }
    pos = nameEnd;
  }
  if (refused || !writes.add(bookFile(id, "chapters.txt"), joinLines(pageTitles))) {
    Log::error("[downloadBookOnePage_lzzy] error : page {0} would write more than {1} bytes; nothing written",
               index, writes.budget());
    co_return;
  }
  writes.writeAll();
  titles = std::move(pageTitles);
  mPageWritten = true;
}

FrameTask WebTextDownloader::downloadBook_lzzy() {
  std::vector<std::string> titles;
  for (int v = 1; v <= 12; ++v) {
    if ((v - 1) % 3 == 0) titles.clear();  // volumes 1, 4, 7 and 10 begin a book
    co_await downloadBookOnePage_lzzy(v, titles);
    co_await seconds(pageDelay());
    if (mPageWritten) Log::info("[downloadBook_lzzy] page {0} downloaded", v);
  }
}

// ---- site B: sgyy, several chapters per page ----

FrameTask WebTextDownloader::downloadBookOnePage_sgyy(int index, std::vector<std::string>& titles) {
  static const std::string kChapterStart =
      "<table cellspacing=\"0\" class=\"t_table\" style=\"width:98%\"><tr><td width=\"30%\"><strong>";
  static const std::string kTitleEnd = "</strong></td></tr></table>";
  static const std::string kTextEnd = "<br />\n</font></td></tr></table></td></tr></table>";
  static const std::string kTextStart =
      "<table cellspacing=\"0\" class=\"t_table\" style=\"width:98%\"><tr><td><br />\n<font size=\"3\">";
  mPageWritten = false;
  auto request = startGet(settings.site('B') + format("/thread-590-{0}-1.html", index));
  co_await request;
  if (request->failed()) {
    Log::error("[downloadBookOnePage_sgyy] error : {0}", request->error());
    co_return;
  }
  std::vector<std::string> pieces = split(utf8Body(*request), {kChapterStart}, false);
  PageWrites writes(request->body().size());
  std::vector<std::string> pageTitles = titles;
  bool refused = false;
  for (size_t i = 1; i < pieces.size() && !refused; ++i) {
    const std::string& piece = pieces[i];
    const size_t cut = piece.find(kTitleEnd);
    if (cut == npos) continue;  // not a chapter heading
    std::string title =
        replaceAll(piece.substr(0, cut), "</strong></td><td width=\"70%\"><strong>", "\u2000\u2000");
    title = replaceAll(title, "\u3000", "\u2000");
    title = replaceAll(title, "○", "O");
    std::string text = piece.substr(cut + kTitleEnd.size());
    text = text.substr(0, text.find(kTitleEnd));
    text = text.substr(0, text.find(kTextEnd));
    text = removeAll(text, kTextStart);
    text = removeAll(text, "<br />");
    pageTitles.push_back(title);
    refused = !writes.add(pageFile("sgyy", pageTitles.size()), std::move(text));
  }
  if (refused || !writes.add(bookFile("sgyy", "chapters.txt"), joinLines(pageTitles))) {
    Log::error("[downloadBookOnePage_sgyy] error : page {0} would write more than {1} bytes; nothing written",
               index, writes.budget());
    co_return;
  }
  writes.writeAll();
  titles = std::move(pageTitles);
  mPageWritten = true;
}

FrameTask WebTextDownloader::downloadBook_sgyy() {
  std::vector<std::string> titles;
  for (int i = 1; i <= 13; ++i) {
    co_await downloadBookOnePage_sgyy(i, titles);
    co_await seconds(pageDelay());
    if (mPageWritten) Log::info("[downloadBook_sgyy] page {0} downloaded", i);
  }
}

// ---- site C: fsyy, jpmch (GB2312) ----

FrameTask WebTextDownloader::downloadFsyyOnePage(int index) {
  mPageWritten = false;
  auto request = startGet(settings.site('C') + format("/xiaosuo/0001/fsyy/{0}.htm", padNumber(index, 3)));
  co_await request;
  if (request->failed()) {
    Log::error("[downloadFsyyOnePage] error : {0}", request->error());
    co_return;
  }
  writeFile(pageFile("fsyy", static_cast<size_t>(index)), cutStoryPage(gb2312Body(*request), "下回分解"));
  mPageWritten = true;
}

FrameTask WebTextDownloader::downloadFsyyImpl() {
  for (int i = 0; i <= 99; ++i) {
    co_await downloadFsyyOnePage(i);
    co_await seconds(pageDelay());
    if (mPageWritten) Log::info("[downloadFsyyImpl] page {0} downloaded", i);
  }
}

FrameTask WebTextDownloader::downloadJpmchOnePage(int index) {
  mPageWritten = false;
  auto request = startGet(settings.site('C') + format("/xiaosuo/jd/jpmch/{0}.htm", padNumber(index, 3)));
  co_await request;
  if (request->failed()) {
    Log::error("[downloadJpmchOnePage] error : {0}", request->error());
    co_return;
  }
  writeFile(pageFile("jpmch", static_cast<size_t>(index)),
            cutStoryPage(gb2312Body(*request), "且聽下回分解"));
  mPageWritten = true;
}

FrameTask WebTextDownloader::downloadJpmchImpl() {
  for (int i = 0; i <= 99; ++i) {
    co_await downloadJpmchOnePage(i);
    co_await seconds(pageDelay());
    if (mPageWritten) Log::info("[downloadJpmchImpl] page {0} downloaded", i);
  }
}

// ---- site D: jpm (GB2312), written beside the working directory ----

FrameTask WebTextDownloader::downloadOnePage(int index) {
  mPageWritten = false;
  auto request = startGet(settings.site('D') + format("/jpm/{0}.htm", padNumber(index, 3)));
  co_await request;
  if (request->failed()) {
    Log::error("[downloadOnePage] error : {0}", request->error());
    co_return;
  }
  writeFile("../book/page_" + std::to_string(index) + ".txt",
            between(gb2312Body(*request), "<font size=\"3\">", "</font>"));
  mPageWritten = true;
}

FrameTask WebTextDownloader::downloadImpl() {
  for (int i = 1; i <= 100; ++i) {
    co_await downloadOnePage(i);
    co_await seconds(pageDelay());
    if (mPageWritten) Log::info("[downloadImpl] page {0} downloaded", i);
  }
}

// ---- site E: xyj (GB2312) ----

FrameTask WebTextDownloader::downloadxyjindexes() {
  auto request = startGet(settings.site('E') + "/minqingstory/ss2/fly.htm");
  co_await request;
  // An error page holds no chapter list; writing its text would replace a good list.
  if (request->failed()) {
    Log::error("[downloadxyjindexes] error : {0}", request->error());
    mFailed = true;
    co_return;
  }
  std::string page = removeAll(gb2312Body(*request), "&nbsp;");
  page = removeHtmlQuote(replaceWhiteSpace(page));
  size_t from = page.find("第一囘");
  if (from == npos) from = 0;
  const size_t last = page.find("五聖成真", from);
  const size_t to = last == npos ? page.size() : last + std::string_view("五聖成真").size();
  std::vector<std::string> titles;
  for (const std::string& piece : split(page.substr(from, to - from), {"★★", "★★★"}, true)) {
    std::string title = replaceAll(utf::trim(replaceAll(piece, "★", " ")), "囘", "回");
    Log::info("{0}", title);
    titles.push_back(std::move(title));
  }
  writeFile("Books/external/xyj/chapters.txt", joinLines(titles));
}

FrameTask WebTextDownloader::downloadxyjpages() {
  files::createDirectories("Books/external/xyj/book");
  for (int i = 1; i <= 101; ++i) {
    Log::info("downloading page_{0}", i);
    const std::string url = settings.site('E') + "/minqingstory/ss2/syj_" + padNumber(i, 3) + ".htm";
    Log::info("{0}", url);
    auto request = startGet(url);
    co_await request;
    // An error page is not a chapter: the page is skipped instead of written.
    if (request->failed()) {
      Log::error("[downloadxyjpages] error : {0}", request->error());
    } else {
      std::string page = removeAll(gb2312Body(*request), "&nbsp;");
      page = removeHtmlQuote(replaceWhiteSpace(page));
      for (std::string_view mark : {"知★", "古★", "斋★", "主★"}) page = replaceAll(page, mark, "★");
      size_t from = page.find(i == 9 ? "附" : "第");
      if (from == npos) from = 0;
      const size_t last = page.rfind("。");
      const size_t to = last == npos || last < from ? page.size() : last;
      std::string text = page.substr(from, to - from);
      const size_t titleEnd = text.find("★");
      if (titleEnd != npos) text = text.substr(titleEnd + std::string_view("★").size());
      writeFile("Books/external/xyj/book/page_" + std::to_string(i) + ".txt", restoreWhiteSpace(text));
      Log::info("downloaded page_{0} !", i);
    }
    co_await seconds(pageDelay());
  }
  Log::info("downloaded all pages done !");
}

}  // namespace lantai
