#include "import/ImportCommit.h"

#include <unistd.h>

#include <atomic>
#include <optional>

#include "base/Json.h"
#include "base/Log.h"
#include "state/StaticData.h"

namespace lantai {
namespace {

constexpr const char* kJournalSuffix = ".commit";

// The staged names hold ".tmp-", so what a crash leaves before the journal is written is removed at the
// next start with the other leftovers.
std::string uniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  return std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// Names in books/temp (archive) and books/imported (entry, aside), never paths.
struct Journal {
  std::string id;
  std::string archive;
  std::string entry;
  std::string aside;
};

std::string journalPath(const std::string& booksDir, const std::string& id) {
  return files::join(booksDir, "imported/" + id + kJournalSuffix);
}

bool plainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::optional<Journal> readJournal(const std::string& path) {
  const std::optional<Json> j = Json::parse(files::readText(path));
  if (!j || !j->isObject()) return std::nullopt;
  const auto field = [&](const char* name) {
    const Json* v = j->find(name);
    return v && v->isString() ? v->asString() : std::string();
  };
  Journal out{field("id"), field("archive"), field("entry"), field("aside")};
  // The journal lies in the data folder: it may only ever move files of that id within its two folders.
  if (!StaticData::isSafeBookId(out.id) || !plainName(out.archive) || !plainName(out.entry) ||
      !plainName(out.aside))
    return std::nullopt;
  return out;
}

// Every step looks at what is there, so running it again after a crash in its middle ends the same way.
void placeFiles(const std::string& booksDir, const Journal& j) {
  const std::string archives = files::join(booksDir, "temp");
  const std::string entries = files::join(booksDir, "imported");
  const std::string stagedArchive = files::join(archives, j.archive);
  if (files::isFile(stagedArchive)) files::rename(stagedArchive, files::join(archives, j.id + ".pw"));
  const std::string stagedEntry = files::join(entries, j.entry);
  const std::string final = files::join(entries, j.id);
  const std::string aside = files::join(entries, j.aside);
  if (files::isDirectory(stagedEntry)) {
    if (files::exists(final)) {
      if (files::exists(aside))
        files::removeAll(final);
      else
        files::rename(final, aside);
    }
    files::rename(stagedEntry, final);
  }
  files::removeAll(aside);
}

// Cleaning up after a failure must not hide the failure.
void removeQuietly(const std::string& path) {
  if (!files::exists(path)) return;
  try {
    files::removeAll(path);
  } catch (const std::exception& e) {
    Log::error("{0}", e.what());
  }
}

}  // namespace

void commitImport(const std::string& booksDir, const std::string& id, const Bytes& archive,
                  const ImportEntry& entry, const std::function<void()>& afterPlaced) {
  const std::string archives = files::join(booksDir, "temp");
  const std::string entries = files::join(booksDir, "imported");
  files::createDirectories(archives);
  files::createDirectories(entries);
  const std::string suffix = uniqueSuffix();
  const Journal j{id, "." + id + ".pw.tmp-" + suffix, "." + id + ".tmp-" + suffix,
                  "." + id + ".old.tmp-" + suffix};
  const std::string stagedArchive = files::join(archives, j.archive);
  const std::string stagedEntry = files::join(entries, j.entry);
  const std::string journal = journalPath(booksDir, id);
  try {
    // Synced before the journal names them: the journal must never point at files not yet on disk.
    const files::WriteOptions durable{.durable = true};
    files::writeBytes(stagedArchive, archive, durable);
    files::createDirectories(stagedEntry);
    files::writeText(files::join(stagedEntry, "intro.txt"), entry.introText, durable);
    files::writeText(files::join(stagedEntry, "md5.txt"), entry.md5Text, durable);
    files::writeBytes(files::join(stagedEntry, "cover.jpg"), entry.cover, durable);
    Json record = Json::object();
    record.set("id", Json(j.id));
    record.set("archive", Json(j.archive));
    record.set("entry", Json(j.entry));
    record.set("aside", Json(j.aside));
    files::writeText(journal, record.dump(), durable);
  } catch (...) {
    removeQuietly(stagedArchive);
    removeQuietly(stagedEntry);
    throw;
  }
  // From here on the change is decided: a failure leaves the journal for the next start to finish.
  placeFiles(booksDir, j);
  if (afterPlaced) afterPlaced();
  files::removeFile(journal);
}

std::vector<std::string> finishInterruptedImports(
    const std::string& booksDir, const std::function<void(const std::string& id)>& finished) {
  std::vector<std::string> done;
  const std::string entries = files::join(booksDir, "imported");
  if (!files::isDirectory(entries)) return done;
  for (const std::string& name : files::listFiles(entries)) {
    if (name.size() <= std::string(kJournalSuffix).size() || !name.ends_with(kJournalSuffix)) continue;
    const std::string path = files::join(entries, name);
    try {
      const std::optional<Journal> j = readJournal(path);
      if (!j || name != j->id + kJournalSuffix) {
        Log::error("import journal {0} is not one; removed", files::shown(path));
        files::removeFile(path);
        continue;
      }
      placeFiles(booksDir, *j);
      if (finished) finished(j->id);
      files::removeFile(path);
      Log::info("interrupted import of book {0} finished", j->id);
      done.push_back(j->id);
    } catch (const std::exception& e) {
      Log::error("interrupted import {0} not finished: {1}", files::shown(path), e.what());
    }
  }
  // An older reader moved an entry aside as <id>.old-PID before putting the new one in; a crash between
  // left the archive without its entry, the id then taken for a downloaded book's. The entry goes back,
  // its digest made the archive's so that the catalogue does not offer to "update" the book over it.
  for (const std::string& name : files::listDirectories(entries)) {
    const size_t at = name.find(".old-");
    if (at == std::string::npos || at == 0) continue;
    const std::string id = name.substr(0, at);
    const std::string final = files::join(entries, id);
    const std::string aside = files::join(entries, name);
    const std::string archive = files::join(booksDir, "temp/" + id + ".pw");
    try {
      if (!StaticData::isSafeBookId(id) || files::exists(final) || !files::isFile(archive)) {
        files::removeAll(aside);
        continue;
      }
      files::writeText(files::join(aside, "md5.txt"), StaticData::md5File(archive));
      files::rename(aside, final);
      Log::info("entry of imported book {0} put back", id);
      done.push_back(id);
      if (finished) finished(id);
    } catch (const std::exception& e) {
      Log::error("{0}", e.what());
    }
  }
  return done;
}

}  // namespace lantai
