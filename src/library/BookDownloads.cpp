// Downloads from the book server: the catalogue of downloadable books and one book's archive, verified
// against the catalogue's digest. Nothing received replaces what is on the device before it is checked.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <unordered_set>

#include "base/AppConfig.h"
#include "base/DataServices.h"
#include "base/Files.h"
#include "base/Log.h"
#include "base/Utf.h"
#include "content/ArchiveError.h"
#include "content/BookLoader.h"
#include "content/FileCompresser.h"
#include "library/BookList.h"
#include "platform/HttpGet.h"
#include "state/StaticData.h"

namespace lantai {

namespace {

constexpr const char* kCatalogueRoot = "external/";

bool isTempName(const std::string& name) {
  return name.find(".tmp-") != std::string::npos;
}

// The largest body worth receiving for an archive that may inflate to limit bytes: deflate and the cipher
// add far less than this to what they pack, so a longer body is refused on its way, before it fills memory
// and the disk.
HttpGet::Options archiveTransfer(uint64_t limit) {
  HttpGet::Options o;
  o.maxBodyBytes = limit + limit / 64 + (64u << 10);
  return o;
}

std::string uniqueSuffix() {
  static unsigned counter = 0;
  return std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// The catalogue's book ids in the order of its file table, and the paths outside its one folder.
struct CatalogueContents {
  std::vector<std::string> ids;
  std::vector<std::string> refused;
};

CatalogueContents catalogueContents(const Bytes& stream) {
  BinaryReader br(stream);
  const ArchiveIndex index = FileCompresser::readIndex(br);
  CatalogueContents out;
  std::unordered_set<std::string> seen;
  auto note = [&](const std::string& path) {
    if (path.rfind(kCatalogueRoot, 0) != 0) {
      out.refused.push_back(path);
      return;
    }
    const std::string rest = path.substr(std::char_traits<char>::length(kCatalogueRoot));
    const std::string id = rest.substr(0, rest.find('/'));
    if (!id.empty() && seen.insert(id).second) out.ids.push_back(id);
  };
  for (const auto& f : index.folders) note(f);
  for (const auto& e : index.files) note(e.path);
  return out;
}

// Unpacks the catalogue's folder into a temporary folder next to books/external and swaps it in, so a
// failed or interrupted unpack leaves the last good folder (or a leftover that the next start removes).
void installCatalogue(const Bytes& stream) {
  const std::string staging = StaticData::booksPath + "/external.tmp-" + uniqueSuffix();
  const std::string old = StaticData::booksPath + "/external.old.tmp-" + uniqueSuffix();
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      try {
        files::removeAll(dir);
      } catch (const std::exception& e) {
        Log::error("{0}", e.what());
      }
    }
  } cleanup{staging};
  BinaryReader br(stream);
  FileCompresser::DecompressOneFolder(br, staging,
                                      [](const std::string& p) { return p.rfind(kCatalogueRoot, 0) == 0; });
  const std::string unpacked = staging + "/external";
  if (!files::isDirectory(unpacked)) files::createDirectories(unpacked);
  const bool hadOld = files::isDirectory(StaticData::booksExPath);
  if (hadOld) files::rename(StaticData::booksExPath, old);
  try {
    files::rename(unpacked, StaticData::booksExPath);
  } catch (...) {
    if (hadOld) files::rename(old, StaticData::booksExPath);
    throw;
  }
  if (hadOld) files::removeAll(old);
}

}  // namespace

std::string BookList::bookServerUrl() {
  std::string base = AppConfig::get("bookServerUrl");
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

void BookList::removeUnfinishedDownloads() {
  if (StaticData::booksPath.empty() || !files::isDirectory(StaticData::booksPath)) return;
  namespace fs = std::filesystem;
  std::vector<fs::path> leftovers;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(StaticData::booksPath, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!isTempName(it->path().filename().string())) continue;
    leftovers.push_back(it->path());
    if (it->is_directory(ec)) it.disable_recursion_pending();
  }
  if (ec) Log::error("books folder not fully searched for leftovers: {0}", ec.message());
  for (const auto& p : leftovers) {
    try {
      files::removeAll(p.string());
      Log::info("unfinished download removed: {0}", p.string());
    } catch (const std::exception& e) {
      Log::error("{0}", e.what());
    }
  }
}

FrameTask BookList::GetExternalBooks(DownloadDone done) {
  StaticData::booksExListFile.reset();
  mExternalBookDownloading = true;

  const std::string base = bookServerUrl();
  std::shared_ptr<HttpGet> request;
  if (!base.empty()) {
    request = HttpGet::get(base + "/books/external/books_intro.pw",
                           archiveTransfer(FileCompresser::catalogueSizeLimit()));
    co_await request;
  }
  if (!request || request->failed()) {
    Log::error("book server: {0}",
               request ? request->error() : std::string("no address set (bookServerUrl)"));
    Log::error("can't get external books");
    done("can't get external books");
    co_return;
  }
  if (request->body().empty()) {
    done("external books data wrong");
    co_return;
  }

  try {
    // The whole catalogue is inflated (within its own limit) and its tables read before anything is kept.
    Bytes data = StaticData::DecryptDES(request->body(), StaticData::storeString);
    Bytes stream;
    try {
      stream = FileCompresser::decompressStream(data, FileCompresser::catalogueSizeLimit());
    } catch (const DataError&) {
      // A plain catalogue can pass the decipher step by chance; as received it is the archive then.
      if (data == request->body()) throw;
      data = request->body();
      stream = FileCompresser::decompressStream(data, FileCompresser::catalogueSizeLimit());
    }
    const CatalogueContents contents = catalogueContents(stream);
    for (const auto& p : contents.refused)
      Log::error("catalogue entry {0} refused: it lies outside external/", p);

    files::createDirectories(StaticData::booksTpPath);
    const std::string listFile = StaticData::booksTpPath + "/ex_books_intros.pw";
    files::writeBytes(listFile, data);
    installCatalogue(stream);
    mCatalogueIds = contents.ids;
    StaticData::booksExListFile = listFile;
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
  const std::string pwPath = StaticData::booksTpPath + "/" + id + ".pw";
  // What stays on the device after a failure: the copy there before, untouched (it did not match).
  auto failed = [&](const std::string& msg) {
    item->existMode = files::isFile(pwPath) ? BookExistMode::OutDated : BookExistMode::None;
    done(msg);
  };

  const std::string base = bookServerUrl();
  std::shared_ptr<HttpGet> request;
  if (!base.empty() && StaticData::isSafeBookId(id)) {
    request =
        HttpGet::get(base + "/books/external/" + id + ".pw", archiveTransfer(FileCompresser::sizeLimit()));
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
    failed("can't get external books");
    co_return;
  }
  if (request->body().empty()) {
    failed("external book " + id + " data wrong");
    co_return;
  }

  const std::string received = pwPath + ".tmp-download";
  try {
    if (!StaticData::booksExListFile) {
      failed("external book " + id + " not verified: no catalogue");
      co_return;
    }
    files::createDirectories(StaticData::booksTpPath);
    files::writeBytes(received, request->body());
    const std::string md5 =
        utf::trim(BookLoader::LoadText("external", id, "md5.txt", *StaticData::booksExListFile));
    if (StaticData::md5File(received) != md5) {
      files::removeFile(received);
      failed("external book " + id + " md5 wrong");
      co_return;
    }
    // A book that cannot be read (over the size limit, not an archive, no introduction) is not kept.
    if (!BookLoader::externalEntry(received, id + "/intro.txt"))
      throw ArchiveError("it holds no " + id + "/intro.txt");
    Image cover = BookLoader::LoadExternalTexture(id, "cover.jpg", received);
    // A book imported with this id while the download ran (from another reader, or a drop that did not
    // rebuild the shelf) owns the path now.
    if (files::isDirectory(StaticData::booksPath + "/imported/" + id))
      throw std::runtime_error("an imported book has this id");
    files::rename(received, pwPath);
    item->pwPath = pwPath;
    item->cover = std::move(cover);
    item->existMode = BookExistMode::Downloaded;
    Log::info("external book {0} downloaded", id);
    done(std::nullopt);
  } catch (const std::exception& e) {
    try {
      files::removeFile(received);
    } catch (const std::exception&) {
    }
    failed("external book " + id + " not stored: " + e.what());
  }
}

}  // namespace lantai
