// Downloads driven by the batch settings of Configer.
#include <filesystem>
#include <stdexcept>

#include "base/DataServices.h"
#include "base/Files.h"
#include "base/Log.h"
#include "base/Utf.h"
#include "platform/HttpGet.h"
#include "tools/Configer.h"
#include "tools/TextEdit.h"
#include "tools/WebTextDownloader.h"

namespace lantai {
using namespace textedit;

namespace {

// Configured names become folder and file names under ../native; a name that is empty, a path or a dot
// name would put the files somewhere else, so it is refused.
void checkPlainName(const std::string& what, const std::string& name) {
  const bool plain = !name.empty() && name != "." && name != ".." && name.find('/') == npos &&
                     name.find('\\') == npos && name.find('\0') == npos;
  if (!plain) throw std::runtime_error(format("Invalid {0} : \"{1}\"", what, name));
}

std::string bookFolder() {
  checkPlainName("bookName", Configer::bookName);
  return "../native/" + Configer::bookName;
}

std::string utf8Body(const HttpGet& request) {
  const Bytes& b = request.body();
  return utf::sanitize(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

}  // namespace

FrameTask WebTextDownloader::downloadonepage(bool byName) {
  const std::string folder = bookFolder();
  checkPlainName("pageSaveName", Configer::pageSaveName);
  auto request = startGet(byName ? Configer::rootUrl + "/" + Configer::pageName : Configer::pageUrl);
  co_await request;
  const std::string path = folder + "/" + Configer::pageSaveName;
  if (request->failed()) {
    Log::error("{0}", request->error());
    mFailed = true;  // the run still goes on to its end, but its exit status says it failed
  }
  // Whatever came back is kept for inspection, but an empty answer never replaces an earlier page, and a
  // page cut off at the size limit is not a page.
  if (request->bodyTooLarge())
    Log::error("{0} not written: the page is larger than pageSizeLimit", path);
  else if (!request->failed() || !request->body().empty() || !files::exists(path))
    writeFile(path, utf8Body(*request));
  if (Configer::downloadType != 0) {
    files::createDirectories(folder);
    compressBook();
  }
  Log::info("downloaded indexes done !");
}

FrameTask WebTextDownloader::downloadpages() {
  const std::string folder = bookFolder() + "/book";
  files::createDirectories(folder);
  const std::string fullPath = std::filesystem::absolute(folder).lexically_normal().string();
  int s = Configer::startSavePageIndex;
  for (int p = Configer::startPageIndex; p <= Configer::endPageIndex; ++p, ++s) {
    Log::info("downloading page_{0}", s);
    const std::string url = format(Configer::rootUrl, padNumber(p, Configer::pageIndexPad));
    Log::info("{0}", url);
    auto request = startGet(url);
    co_await request;
    // An error page is not a chapter: the file is not written, and the numbering stays with the pages.
    if (request->failed()) {
      Log::error("[downloadpages] error : {0}", request->error());
    } else {
      files::writeText(format("{0}/page_{1}.txt", fullPath, s), utf8Body(*request));
      Log::info("downloaded page_{0} !", s + 1);
    }
    co_await seconds(pageDelay());
  }
  compressBook();
  Log::info("downloaded all pages done !");
}

void WebTextDownloader::compressBook() {
  const std::string folder = bookFolder();
  const std::string zipPath = folder + ".zip";
  files::removeFile(zipPath);
  zip::zipFolder(folder, zipPath);
}

}  // namespace lantai
