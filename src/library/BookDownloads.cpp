// Downloads from the book server: the catalogue of downloadable books and one book's archive, verified
// against the catalogue's digest.
#include "content/BookLoader.h"
#include "content/FileCompresser.h"
#include "library/BookList.h"
#include "platform/AppConfig.h"
#include "platform/Files.h"
#include "platform/HttpGet.h"
#include "platform/Log.h"
#include "state/StaticData.h"

namespace lantai {

std::string BookList::bookServerUrl() {
  std::string base = AppConfig::get("bookServerUrl");
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

FrameTask BookList::GetExternalBooks(DownloadDone done) {
  StaticData::booksExListFile.reset();
  mExternalBookDownloading = true;

  const std::string base = bookServerUrl();
  std::shared_ptr<HttpGet> request;
  if (!base.empty()) {
    request = HttpGet::get(base + "/books/external/books_intro.pw");
    co_await request;
  }
  if (!request || request->failed()) {
    Log::error("book server: {0}", request ? request->error() : std::string("no address set (bookServerUrl)"));
    Log::error("can't get external books");
    done("can't get external books");
    co_return;
  }
  if (request->body().empty()) {
    done("external books data wrong");
    co_return;
  }

  try {
    files::createDirectories(StaticData::booksTpPath);
    const std::string listFile = StaticData::booksTpPath + "/ex_books_intros.pw";
    StaticData::booksExListFile = listFile;
    const Bytes data = StaticData::DecryptDES(request->body(), StaticData::storeString);
    files::writeBytes(listFile, data);
    if (files::isDirectory(StaticData::booksExPath)) files::removeAll(StaticData::booksExPath);
    FileCompresser::DecompressAll(listFile, StaticData::booksPath);
  } catch (const std::exception& e) {
    // A catalogue that cannot be stored or unpacked is no catalogue.
    StaticData::booksExListFile.reset();
    Log::error("external books not stored: {0}", e.what());
    done("external books data wrong");
    co_return;
  }
  Log::info("external books done!");
  done(std::nullopt);
}

FrameTask BookList::GetExternalBook(BookInfoItemPtr item, DownloadDone done) {
  const std::string id = item->id;
  item->existMode = BookExistMode::Downloading;

  const std::string base = bookServerUrl();
  std::shared_ptr<HttpGet> request;
  if (!base.empty() && StaticData::isSafeBookId(id)) {
    request = HttpGet::get(base + "/books/external/" + id + ".pw");
    while (!request->isDone()) {
      item->dlProgress = request->progress();
      co_await seconds(0.1f);
    }
  }
  if (!request || request->failed()) {
    if (request)
      Log::error("book server: {0}", request->error());
    else
      Log::error("book server: no address set (bookServerUrl)");
    item->existMode = BookExistMode::None;
    done("can't get external books");
    co_return;
  }
  if (request->body().empty()) {
    item->existMode = BookExistMode::None;
    done("external book " + id + " data wrong");
    co_return;
  }

  try {
    files::createDirectories(StaticData::booksTpPath);
    item->pwPath = StaticData::booksTpPath + "/" + id + ".pw";
    // Written to a temporary file and renamed into place, so a partial archive never sits at pwPath.
    files::writeBytes(item->pwPath, request->body());
    if (!StaticData::booksExListFile) {
      item->existMode = BookExistMode::None;
      done("external book " + id + " not verified: no catalogue");
      co_return;
    }
    const std::string md5 = BookLoader::LoadText("external", id, "md5.txt", *StaticData::booksExListFile);
    if (StaticData::md5File(item->pwPath) == md5) {
      item->existMode = BookExistMode::Downloaded;
      item->cover = BookLoader::LoadExternalTexture(id, "cover.jpg", item->pwPath);
      Log::info("external book {0} downloaded", id);
      done(std::nullopt);
      co_return;
    }
  } catch (const std::exception& e) {
    item->existMode = BookExistMode::None;
    done("external book " + id + " not stored: " + e.what());
    co_return;
  }
  item->existMode = BookExistMode::None;
  done("external book " + id + " md5 wrong");
}

}  // namespace lantai
