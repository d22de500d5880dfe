// One pair of tasks per source site book: the book task walks the site's pages one after the other, the
// page task fetches one page and cuts the chapter text out of that site's markup. The books are rows of one
// table (site, path, decoding, cutter, pages) that one book task and one page task run; the xyj tasks,
// which differ in more than that, are written out.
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

struct SiteBook {
  enum class Decoding { Utf8, Gb2312 };
  // One downloaded page, decoded, for the cutter.
  struct Page {
    const SiteBook& book;
    int index;
    const std::string& text;
    size_t bodySize;                   // bytes received, the measure of what the page may write
    std::vector<std::string>& titles;  // the chapter list so far (lzzy, sgyy)
  };

  std::string_view id;
  // The two tasks, by the names their log lines give.
  std::string_view pageTask;
  std::string_view bookTask;
  char site;
  std::string_view path;  // {0}: the page number
  int digits;             // the page number padded with 0 to this many digits (0: as it is)
  Decoding decoding;
  // Writes the page's files; false when it wrote nothing.
  bool (*cut)(const Page& page);
  std::string_view marker;  // the cutter's own: a wiki chapter's start, a story page's closing phrase
  int first, last;          // pages
  int volumesPerBook = 0;   // lzzy: every book of so many volumes has a chapter list of its own
};

namespace {

using Decoding = SiteBook::Decoding;

bool wikiChapter(const SiteBook::Page& page) {
  writeFile(pageFile(std::string(page.book.id), static_cast<size_t>(page.index)),
            cutWikiChapter(page.text, page.book.marker));
  return true;
}

bool storyPage(const SiteBook::Page& page) {
  writeFile(pageFile(std::string(page.book.id), static_cast<size_t>(page.index)),
            cutStoryPage(page.text, page.book.marker));
  return true;
}

// jpm: written beside the working directory.
bool fontBlock(const SiteBook::Page& page) {
  writeFile("../book/page_" + std::to_string(page.index) + ".txt",
            between(page.text, "<font size=\"3\">", "</font>"));
  return true;
}

void logTooLarge(const SiteBook::Page& page, const PageWrites& writes) {
  Log::error("[{0}] error : page {1} would write more than {2} bytes; nothing written", page.book.pageTask,
             page.index, writes.budget());
}

// lzzy: one story per headline; a volume's stories go to book lzzy1 to lzzy4, three volumes each.
bool volumeStories(const SiteBook::Page& page) {
  static constexpr std::string_view kHeadline = "<span class=\"mw-headline\" id=\"";
  const std::string id =
      std::string(page.book.id) + std::to_string((page.index - 1) / page.book.volumesPerBook + 1);
  const std::string text = WebTextDownloader::replaceWhiteSpace(page.text);
  PageWrites writes(page.bodySize);
  std::vector<std::string> titles = page.titles;
  int story = 0;
  // Headlines that come before the same text marker get the same text: it is cut once, so such a page
  // costs one pass instead of one per headline.
  size_t contentStart = npos;
  std::string content;
  for (size_t pos = 0;;) {
    const size_t headline = text.find(kHeadline, pos);
    if (headline == npos) break;
    const size_t nameStart = headline + kHeadline.size();
    const size_t nameEnd = text.find('"', nameStart);
    if (nameEnd == npos) break;
    if (contentStart == npos || nameEnd > contentStart)
      content = WebTextDownloader::chapterContent(text, nameEnd, contentStart);
    if (content.empty()) break;
    std::string storyText = WebTextDownloader::restoreWhiteSpace(content);
    if (!utf::startsWith(storyText, kTwoIdeographicSpaces))
      storyText = std::string(kTwoIdeographicSpaces) + storyText;
    ++story;
    titles.push_back(format("第{0}卷 故事{1} {2}", StaticData::numToCharacter(page.index),
                            padNumber(story, 2), text.substr(nameStart, nameEnd - nameStart)));
    if (!writes.add(pageFile(id, titles.size()), std::move(storyText))) {
      logTooLarge(page, writes);
      return false;
    }
    pos = nameEnd;
  }
  if (!writes.add(bookFile(id, "chapters.txt"), joinLines(titles))) {
    logTooLarge(page, writes);
    return false;
  }
  writes.writeAll();
  page.titles = std::move(titles);
  return true;
}

// sgyy: several chapters per page.
bool forumChapters(const SiteBook::Page& page) {
  static const std::string kChapterStart =
      "<table cellspacing=\"0\" class=\"t_table\" style=\"width:98%\"><tr><td width=\"30%\"><strong>";
  static const std::string kTitleEnd = "</strong></td></tr></table>";
  static const std::string kTextEnd = "<br />\n</font></td></tr></table></td></tr></table>";
  static const std::string kTextStart =
      "<table cellspacing=\"0\" class=\"t_table\" style=\"width:98%\"><tr><td><br />\n<font size=\"3\">";
  const std::string id(page.book.id);
  std::vector<std::string> pieces = split(page.text, {kChapterStart}, false);
  PageWrites writes(page.bodySize);
  std::vector<std::string> titles = page.titles;
  for (size_t i = 1; i < pieces.size(); ++i) {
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
    titles.push_back(title);
    if (!writes.add(pageFile(id, titles.size()), std::move(text))) {
      logTooLarge(page, writes);
      return false;
    }
  }
  if (!writes.add(bookFile(id, "chapters.txt"), joinLines(titles))) {
    logTooLarge(page, writes);
    return false;
  }
  writes.writeAll();
  page.titles = std::move(titles);
  return true;
}

// id, its page task and book task, site and path, digits of the page number, decoding, cutter and its
// marker, first and last page (and volumes per book).
const SiteBook kSiteBooks[] = {
    {"jhy", "downloadBookOnePage_jhy", "downloadBook_jhy", 'A',
     "/wiki/%E9%8F%A1%E8%8A%B1%E7%B7%A3/%E7%AC%AC{0}%E5%9B%9E", 3, Decoding::Utf8, wikiChapter,
     "</tr></tbody></table>★<p><br />", 1, 100},
    {"rlws", "downloadBookOnePage_rlws", "downloadBook_rlws", 'A',
     "/wiki/%E5%84%92%E6%9E%97%E5%A4%96%E5%8F%B2/%E7%AC%AC{0}%E5%9B%9E", 2, Decoding::Utf8, wikiChapter,
     "</tbody></table>★<p><br />★</p>", 1, 56},
    {"lzzy", "downloadBookOnePage_lzzy", "downloadBook_lzzy", 'A',
     "/wiki/%E8%81%8A%E9%BD%8B%E5%BF%97%E7%95%B0/%E7%AC%AC{0}%E5%8D%B7", 2, Decoding::Utf8, volumeStories, "",
     1, 12, 3},
    {"sgyy", "downloadBookOnePage_sgyy", "downloadBook_sgyy", 'B', "/thread-590-{0}-1.html", 0,
     Decoding::Utf8, forumChapters, "", 1, 13},
    {"fsyy", "downloadFsyyOnePage", "downloadFsyyImpl", 'C', "/xiaosuo/0001/fsyy/{0}.htm", 3,
     Decoding::Gb2312, storyPage, "下回分解", 0, 99},
    {"jpmch", "downloadJpmchOnePage", "downloadJpmchImpl", 'C', "/xiaosuo/jd/jpmch/{0}.htm", 3,
     Decoding::Gb2312, storyPage, "且聽下回分解", 0, 99},
    {"jpm", "downloadOnePage", "downloadImpl", 'D', "/jpm/{0}.htm", 3, Decoding::Gb2312, fontBlock, "", 1,
     100},
};

const SiteBook& siteBook(std::string_view id) {
  for (const SiteBook& book : kSiteBooks)
    if (book.id == id) return book;
  throw std::logic_error("no source site book " + std::string(id));
}

}  // namespace

FrameTask WebTextDownloader::downloadSitePage(const SiteBook& book, int index,
                                              std::vector<std::string>& titles) {
  mPageWritten = false;
  auto request = startGet(settings.site(book.site) + format(book.path, padNumber(index, book.digits)));
  co_await request;
  if (request->failed()) {
    Log::error("[{0}] error : {1}", book.pageTask, request->error());
    co_return;
  }
  const std::string text = book.decoding == Decoding::Utf8 ? utf8Body(*request) : gb2312Body(*request);
  mPageWritten = book.cut(SiteBook::Page{book, index, text, request->body().size(), titles});
}

FrameTask WebTextDownloader::downloadSiteBook(const SiteBook& book) {
  std::vector<std::string> titles;
  for (int i = book.first; i <= book.last; ++i) {
    // lzzy: volumes 1, 4, 7 and 10 begin a book.
    if (book.volumesPerBook > 0 && (i - 1) % book.volumesPerBook == 0) titles.clear();
    co_await downloadSitePage(book, i, titles);
    co_await seconds(pageDelay());
    // A page skipped after an HTTP error is not reported as downloaded.
    if (mPageWritten) Log::info("[{0}] page {1} downloaded", book.bookTask, i);
  }
}

// The tasks by their own names.

FrameTask WebTextDownloader::downloadBook_jhy() {
  return downloadSiteBook(siteBook("jhy"));
}
FrameTask WebTextDownloader::downloadBookOnePage_jhy(int index) {
  std::vector<std::string> titles;
  co_await downloadSitePage(siteBook("jhy"), index, titles);
}
FrameTask WebTextDownloader::downloadBook_rlws() {
  return downloadSiteBook(siteBook("rlws"));
}
FrameTask WebTextDownloader::downloadBookOnePage_rlws(int index) {
  std::vector<std::string> titles;
  co_await downloadSitePage(siteBook("rlws"), index, titles);
}
FrameTask WebTextDownloader::downloadBook_lzzy() {
  return downloadSiteBook(siteBook("lzzy"));
}
FrameTask WebTextDownloader::downloadBookOnePage_lzzy(int index, std::vector<std::string>& titles) {
  return downloadSitePage(siteBook("lzzy"), index, titles);
}
FrameTask WebTextDownloader::downloadBook_sgyy() {
  return downloadSiteBook(siteBook("sgyy"));
}
FrameTask WebTextDownloader::downloadBookOnePage_sgyy(int index, std::vector<std::string>& titles) {
  return downloadSitePage(siteBook("sgyy"), index, titles);
}
FrameTask WebTextDownloader::downloadFsyyImpl() {
  return downloadSiteBook(siteBook("fsyy"));
}
FrameTask WebTextDownloader::downloadFsyyOnePage(int index) {
  std::vector<std::string> titles;
  co_await downloadSitePage(siteBook("fsyy"), index, titles);
}
FrameTask WebTextDownloader::downloadJpmchImpl() {
  return downloadSiteBook(siteBook("jpmch"));
}
FrameTask WebTextDownloader::downloadJpmchOnePage(int index) {
  std::vector<std::string> titles;
  co_await downloadSitePage(siteBook("jpmch"), index, titles);
}
FrameTask WebTextDownloader::downloadImpl() {
  return downloadSiteBook(siteBook("jpm"));
}
FrameTask WebTextDownloader::downloadOnePage(int index) {
  std::vector<std::string> titles;
  co_await downloadSitePage(siteBook("jpm"), index, titles);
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
