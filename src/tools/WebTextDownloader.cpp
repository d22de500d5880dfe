// The controller side of the tool: which task runs, how it is started and how its end is seen.
#include "tools/WebTextDownloader.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "base/Log.h"
#include "platform/HttpGet.h"
#include "tools/Configer.h"

namespace lantai {

namespace {

// Wraps a plain function as a frame task so that it can be started and awaited like the others.
// The function runs in one stretch, with no wait inside. It is taken by value because the
// coroutine keeps its own copy of a value parameter, whereas a reference could outlive what it
// refers to.
FrameTask runNow(std::function<void()> operation) {
  operation();
  co_return;
}

// The whole first argument must be a number: "12" gives 12, while "12a", "+12", an empty text and
// a value too large for int all raise the error. A minus sign is accepted and the range is not
// checked here; further arguments are ignored.
int intArgument(const std::vector<std::string>& args, const std::string& task) {
  int value = 0;
  if (!args.empty()) {
    const std::string& s = args.front();
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc() && end == s.data() + s.size()) return value;
  }
  throw std::runtime_error(task + " needs a page number");
}

// No argument means false, the download by page URL. Case does not matter, so "ByName" and "TRUE"
// both give true; other words raise an error instead of counting as false.
bool boolArgument(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  std::string s = args.front();
  // std::tolower is undefined for negative values other than EOF, so the bytes are passed as
  // unsigned char.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (s == "true" || s == "byname" || s == "1") return true;
  if (s == "false" || s == "0") return false;
  throw std::runtime_error("downloadonepage takes true (by page name) or false (by page URL)");
}

// Makes the entry of a member task without arguments; what the user typed after the name is
// ignored.
WebTextDownloader::TaskInfo plain(std::string name, std::string description,
                                  FrameTask (WebTextDownloader::*task)()) {
  return {std::move(name), "", std::move(description),
          [task](WebTextDownloader& d, const std::vector<std::string>&) { return (d.*task)(); }};
}

// The counterpart of plain for static functions that are not coroutines: runNow supplies the task
// around them.
WebTextDownloader::TaskInfo operation(std::string name, std::string description, void (*op)()) {
  return {std::move(name), "", std::move(description),
          [op](WebTextDownloader&, const std::vector<std::string>&) { return runNow(op); }};
}

}  // namespace

// A page task run on its own ends as failed when it did not write its page.
FrameTask WebTextDownloader::pageOnly(FrameTask page) {
  // The flag is read after the await because the page task sets it while it runs. A page that was
  // not written raises nothing here, so runTask still completes and mFailed alone makes exitCode
  // give 1.
  co_await page;
  if (!mPageWritten) mFailed = true;
}

// The list is built on the first call and stays unchanged, so pointers from findTask remain valid.
// Names differ by case alone in one pair: downloadOnePage fetches a page of site D,
// downloadonepage one of the configured book.
const std::vector<WebTextDownloader::TaskInfo>& WebTextDownloader::taskList() {
  using D = WebTextDownloader;
  auto page = [](std::string name, std::string description, FrameTask (D::*task)(int)) {
    // Copied before std::move(name) may empty it; the inner lambda needs the name later for the
    // error text of intArgument.
    std::string taskName = name;
    return TaskInfo{std::move(name), "PAGE", std::move(description),
                    [task, taskName](D& d, const std::vector<std::string>& args) {
                      // The page number is parsed before the page task is made, so a bad argument
                      // raises its error before a download begins.
                      return d.pageOnly((d.*task)(intArgument(args, taskName)));
                    }};
  };
  // The lzzy and sgyy page tasks keep their title list in the controller when run on their own.
  auto titledPage = [](std::string name, std::string description,
                       FrameTask (D::*task)(int, std::vector<std::string>&)) {
    std::string taskName = name;
    return TaskInfo{std::move(name), "PAGE", std::move(description),
                    [task, taskName](D& d, const std::vector<std::string>& args) {
                      // The page task takes the list by reference and may go on after this lambda
                      // has returned, so the list has to be a member and not a local. Clearing it
                      // keeps titles of an earlier run out.
                      d.mTitles.clear();
                      return d.pageOnly((d.*task)(intArgument(args, taskName), d.mTitles));
                    }};
  };
  static const std::vector<TaskInfo> list = {
      plain("fixdownloadedpages",
            "repair the book dyj fetched earlier (Books/native/dyj -> Books/external/dyj)",
            &D::fixdownloadedpages),
      plain("downloadBook_jhy", "site A: book jhy, pages 1-100", &D::downloadBook_jhy),
      page("downloadBookOnePage_jhy", "site A: one page of jhy", &D::downloadBookOnePage_jhy),
      plain("downloadBook_rlws", "site A: book rlws, pages 1-56", &D::downloadBook_rlws),
      page("downloadBookOnePage_rlws", "site A: one page of rlws", &D::downloadBookOnePage_rlws),
      plain("downloadBook_lzzy", "site A: books lzzy1-lzzy4, volumes 1-12", &D::downloadBook_lzzy),
      titledPage("downloadBookOnePage_lzzy", "site A: one volume of lzzy", &D::downloadBookOnePage_lzzy),
      plain("downloadBook_sgyy", "site B: book sgyy, pages 1-13", &D::downloadBook_sgyy),
      titledPage("downloadBookOnePage_sgyy", "site B: one page of sgyy", &D::downloadBookOnePage_sgyy),
      plain("downloadFsyyImpl", "site C: book fsyy, pages 0-99", &D::downloadFsyyImpl),
      page("downloadFsyyOnePage", "site C: one page of fsyy", &D::downloadFsyyOnePage),
      plain("downloadJpmchImpl", "site C: book jpmch, pages 0-99", &D::downloadJpmchImpl),
      page("downloadJpmchOnePage", "site C: one page of jpmch", &D::downloadJpmchOnePage),
      plain("downloadImpl", "site D: book jpm, pages 1-100 into ../book", &D::downloadImpl),
      page("downloadOnePage", "site D: one page of jpm", &D::downloadOnePage),
      plain("downloadxyjindexes", "site E: chapter list of xyj into Books/external/xyj",
            &D::downloadxyjindexes),
      plain("downloadxyjpages", "site E: pages 1-101 of xyj into Books/external/xyj/book",
            &D::downloadxyjpages),
      plain("buildFsyyContents", "book_temp/fsyy pages -> book/fsyy pages", &D::buildFsyyContents),
      plain("buildFsyyTitles", "book/fsyy pages -> book/fsyy/chapters.txt", &D::buildFsyyTitles),
      plain("buildJpmchTitles", "packaged jpmch pages -> book/jpmch pages", &D::buildJpmchTitles),
      plain("buildJpmContents", "packaged jpm pages -> book/jpm pages in Traditional characters",
            &D::buildJpmContents),
      plain("buildTitles_rlws", "book_temp/rlws/chapters.txt -> book/rlws/chapters.txt",
            &D::buildTitles_rlws),
      TaskInfo{"downloadonepage", "[true|false]",
               "one page of the configured book (true: rootUrl/pageName, false: pageUrl)",
               [](D& d, const std::vector<std::string>& args) {
                 // Configer is loaded before the task is made, as the download takes its book from
                 // there.
                 Configer::load();
                 return d.downloadonepage(boolArgument(args));
               }},
      TaskInfo{"downloadpages", "", "the configured page walk into ../native/<bookName>/book, then zip it",
               [](D& d, const std::vector<std::string>&) {
                 Configer::load();
                 return d.downloadpages();
               }},
      TaskInfo{"compressBook", "", "zip ../native/<bookName> into ../native/<bookName>.zip",
               [](D&, const std::vector<std::string>&) {
                 // Loading sits inside the operation, so that it and the zipping both run within
                 // the task.
                 return runNow([] {
                   Configer::load();
                   compressBook();
                 });
               }},
      operation("buildAllCNCharacters", "cnt.txt + cns.txt + packaged common/chars -> chars.txt",
                &D::buildAllCNCharacters),
      operation("buildCNCharacters", "packaged common/cnt_cns.txt -> cnt_cns.txt", &D::buildCNCharacters),
      operation("buildCNSCNTTable", "rewrite cns_cnt.txt with \",\" as separator", &D::buildCNSCNTTable),
  };
  return list;
}

// Compares the exact name, case included. The result points into the static list and must not be
// deleted; nullptr means an unknown name.
const WebTextDownloader::TaskInfo* WebTextDownloader::findTask(const std::string& name) {
  for (const TaskInfo& info : taskList())
    if (info.name == name) return &info;
  return nullptr;
}

FrameTask WebTextDownloader::startUp() {
  Configer::load();
  co_await fixdownloadedpages();
}

// Name and arguments are taken by value so that they live in the coroutine for as long as the
// chosen task runs; make receives the arguments by reference.
FrameTask WebTextDownloader::runTask(std::string name, std::vector<std::string> arguments) {
  if (name.empty()) {
    co_await startUp();
  } else {
    const TaskInfo* info = findTask(name);
    if (!info) throw std::runtime_error("Unknown task " + name);
    co_await info->make(*this, arguments);
  }
  // Reached only when nothing was thrown. After an error mCompleted stays false and exitCode gives
  // 1.
  mCompleted = true;
}

void WebTextDownloader::start() {
  mMainTask = startTask(runTask(task, taskArguments), task);
}

// An id of 0 means start() has not run yet, which must not look like a finished task. True says
// nothing about success; exitCode tells that.
bool WebTextDownloader::finished() {
  return mMainTask != 0 && !tasks().running(mMainTask);
}

// The size limit is read from the settings at this call, so a later change affects only requests
// started after it.
std::shared_ptr<HttpGet> WebTextDownloader::startGet(const std::string& url) {
  return HttpGet::get(url, HttpGet::Options{.allowPlainHttp = true, .maxBodyBytes = settings.pageSizeLimit});
}

float WebTextDownloader::pageDelay() {
  return static_cast<float>(settings.pageDelay);
}
// With the default pageDelay of 1 second this gives 0.1 seconds.
float WebTextDownloader::fileDelay() {
  return static_cast<float>(settings.pageDelay / 10);
}

}  // namespace lantai
