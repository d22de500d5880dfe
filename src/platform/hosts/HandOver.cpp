/*
 * Passes files between processes through a folder, with the state of each request kept in its
 * file's suffix. The sender writes a .request and waits; the owner of the data folder, polling
 * between frames, renames it to .claimed, delivers it as a drop and writes a .result, which the
 * sender reads and deletes. Both sides rely on a rename having one winner, so a request is either
 * taken or withdrawn. The owner's side works on one shared inbox, which does nothing until open()
 * sets its folder and again after close().
 */
#include "platform/hosts/HandOver.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/Files.h"
#include "base/Json.h"
#include "base/Log.h"
#include "platform/hosts/DataFolderLock.h"

namespace lantai {
namespace {

constexpr const char* kRequest = ".request";
constexpr const char* kClaimed = ".claimed";
constexpr const char* kResult = ".result";
constexpr auto kPollInterval = std::chrono::milliseconds(500);
constexpr auto kSendInterval = std::chrono::milliseconds(100);

using Clock = std::chrono::steady_clock;

struct Inbox {
  std::string dir;  // empty: not open
  Clock::time_point lastPoll;
};

Inbox& inbox() {
  static Inbox i;
  return i;
}

std::string folderOf(const std::string& dataDir) {
  return files::join(dataDir, "handover");
}

std::string stemOf(const std::string& name, const char* suffix) {
  const std::string s = suffix;
  // A name that is nothing but the suffix gives an empty stem, as a name with another ending does,
  // and the callers skip both. "12-0.request" has 12 characters and its suffix 8, which leaves
  // "12-0".
  return name.size() > s.size() && name.ends_with(s) ? name.substr(0, name.size() - s.size()) : std::string();
}

std::string outcomeText(const FileDrop::Outcome& o) {
  Json j = Json::object();
  j.set("error", Json(o.error));
  j.set("id", Json(o.id));
  j.set("detail", Json(o.detail));
  return j.dump();
}

FileDrop::Outcome outcomeFrom(const std::string& text) {
  const std::optional<Json> j = Json::parse(text);
  // An answer that is no JSON object becomes an error outcome rather than none, since none would
  // tell the sender to do the import itself.
  if (!j || !j->isObject()) return {"the reader's answer could not be read", {}, {}};
  const auto field = [&](const char* name) {
    const Json* v = j->find(name);
    return v && v->isString() ? v->asString() : std::string();
  };
  return {field("error"), field("id"), field("detail")};
}

// Takes one request: claimed by renaming (so it is taken once), then delivered as a drop.
void take(const std::string& dir, const std::string& stem) {
  const std::string claimed = files::join(dir, stem + kClaimed);
  try {
    files::rename(files::join(dir, stem + kRequest), claimed);
  } catch (const FileError&) {
    return;  // withdrawn by its sender meanwhile
  }
  const std::string result = files::join(dir, stem + kResult);
  // Holds copies of its paths, so it still works if the drop ends after take() has returned. The
  // claimed file goes only after the result is written: if writing fails, it stays and a later
  // open() makes it a request again.
  const auto answer = [dir, claimed, result](const FileDrop::Outcome& o) {
    try {
      files::writeText(result, outcomeText(o));
      files::removeFile(claimed);
    } catch (const std::exception& e) {
      Log::error("cannot answer a file handed over: {0}", e.what());
    }
  };
  std::optional<Json> request;
  try {
    request = Json::parse(files::readText(claimed));
  } catch (const FileError&) {
  }
  const Json* path = request && request->isObject() ? request->find("path") : nullptr;
  const Json* id = request && request->isObject() ? request->find("id") : nullptr;
  // An id may be missing and is then passed on empty, but one that is not a string is refused. A
  // file that could not be read or parsed has no path and ends here too, so its sender gets an
  // answer.
  if (!path || !path->isString() || (id && !id->isString())) {
    answer({"the request could not be read", {}, {}});
    return;
  }
  Log::info("file handed over: {0}", files::shown(path->asString()));
  FileDrop::deliver({path->asString(), id ? id->asString() : std::string(), {}, answer});
}

}  // namespace

void HandOver::open(const std::string& dataDir) {
  Inbox& in = inbox();
  in.dir = folderOf(dataDir);
  in.lastPoll = {};
  if (!files::isDirectory(in.dir)) return;
  // A claimed request whose answer never came was taken by an owner that has ended: its sender still waits.
  for (const std::string& name : files::listFiles(in.dir)) {
    const std::string stem = stemOf(name, kClaimed);
    if (stem.empty()) continue;
    try {
      files::rename(files::join(in.dir, name), files::join(in.dir, stem + kRequest));
    } catch (const std::exception& e) {
      Log::error("{0}", e.what());
    }
  }
}

void HandOver::close() {
  inbox().dir.clear();
}

void HandOver::poll() {
  Inbox& in = inbox();
  if (in.dir.empty()) return;
  const Clock::time_point now = Clock::now();
  if (now - in.lastPoll < kPollInterval) return;
  in.lastPoll = now;
  if (!files::isDirectory(in.dir)) return;
  std::vector<std::string> names;
  try {
    names = files::listFiles(in.dir);
  } catch (const std::exception& e) {
    Log::error("{0}", e.what());
    return;
  }
  for (const std::string& name : names)
    if (const std::string stem = stemOf(name, kRequest); !stem.empty()) take(in.dir, stem);
}

std::optional<FileDrop::Outcome> HandOver::send(const std::string& dataDir, const std::string& path,
                                                const std::string& id) {
  static std::atomic<unsigned> counter{0};
  const std::string dir = folderOf(dataDir);
  files::createDirectories(dir);
  // Process id and counter keep stems apart between running senders and between the calls of one:
  // process 4711 uses 4711-0, then 4711-1.
  const std::string stem = std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const std::string request = files::join(dir, stem + kRequest);
  const std::string claimed = files::join(dir, stem + kClaimed);
  const std::string result = files::join(dir, stem + kResult);
  Json j = Json::object();
  j.set("path", Json(path));
  j.set("id", Json(id));
  files::writeText(request, j.dump());

  const auto answered = [&]() -> std::optional<FileDrop::Outcome> {
    if (!files::isFile(result)) return std::nullopt;
    FileDrop::Outcome o = outcomeFrom(files::readText(result));
    files::removeFile(result);
    return o;
  };
  const Clock::time_point start = Clock::now();
  for (;;) {
    if (auto o = answered()) return o;
    const std::optional<DataFolderLock::Holder> holder = DataFolderLock::holder(dataDir);
    if (!holder) {
      // The owner ended: answered just before, or the file is the sender's again (a claimed one too: the
      // import is the sender's to do, and doing it twice replaces the book with itself).
      if (auto o = answered()) return o;
      files::removeFile(request);
      files::removeFile(claimed);
      return std::nullopt;
    }
    // An importer frees the folder when done; a reader that never takes the file is given up on.
    if (holder->role == DataFolderLock::Role::Reader && files::isFile(request) &&
        std::chrono::duration<double>(Clock::now() - start).count() > kUntakenSeconds) {
      try {
        // Competes with the owner's rename in take(). If this one succeeds, the owner can no
        // longer claim the file; if the owner was first, this one throws and the loop goes on
        // waiting, now without a time limit as the request file is gone.
        files::rename(request, request + ".withdrawn");
        files::removeFile(request + ".withdrawn");
        return FileDrop::Outcome{
            DataFolderLock::describe(*holder) +
                " has the data folder open and did not take the file; nothing was changed",
            {},
            {}};
      } catch (const FileError&) {
        // taken just now: wait for the answer
      }
    }
    std::this_thread::sleep_for(kSendInterval);
  }
}

}  // namespace lantai
