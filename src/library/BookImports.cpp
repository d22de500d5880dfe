#include "library/BookImports.h"

#include "base/Files.h"
#include "base/Format.h"
#include "base/Log.h"
#include "import/ShelfImport.h"
#include "library/BookList.h"
#include "platform/ScreenSwitch.h"
#include "shell/BookStore.h"
#include "state/StaticData.h"

namespace lantai {
namespace {

struct Queue {
  std::deque<FileDrop::Drop> waiting;
  FileDrop::Drop current;
  std::unique_ptr<NovelImport> job;
};

Queue& queue() {
  static Queue q;
  return q;
}

void answer(FileDrop::Drop& drop, const FileDrop::Outcome& outcome) {
  if (drop.done) drop.done(outcome);
  drop.done = nullptr;
}

// The log gives the reason; the shelf, where a user looks, says that it failed.
void refuse(FileDrop::Drop& drop, const std::string& why) {
  Log::error("{0} not imported: {1}", files::shown(drop.path), why);
  if (BookList* shelf = Runtime::find<BookList>()) shelf->showStatus(StaticData::localString("importfailed"));
  answer(drop, {why, {}, {}});
}

}  // namespace

BookImports::BookImports() = default;

BookImports::~BookImports() {
  Queue& q = queue();
  q.job.reset();
  if (q.current.done) answer(q.current, {"the reader closed before the file was imported", {}, {}});
  for (auto& d : q.waiting) answer(d, {"the reader closed before the file was imported", {}, {}});
  q.waiting.clear();
  q.current = {};
}

void BookImports::awake() {
  Runtime::keepAcrossScreens(this);
}

void BookImports::add(FileDrop::Drop drop) {
  if (!drop.refusal.empty()) {
    refuse(drop, drop.refusal);
    return;
  }
  queue().waiting.push_back(std::move(drop));
}

bool BookImports::busy() {
  return queue().job || !queue().waiting.empty();
}

std::string BookImports::statusLine() {
  const Queue& q = queue();
  if (!q.job) return {};
  return format(StaticData::localString("importing"), static_cast<int>(q.job->progress() * 100));
}

void BookImports::update() {
  Queue& q = queue();
  if (!q.job) {
    if (q.waiting.empty()) return;
    q.current = std::move(q.waiting.front());
    q.waiting.pop_front();
  }
  try {
    if (!q.job) q.job = startShelfImport(q.current.path, q.current.id);
    if (!q.job->step(kFrameBudget)) return;
    const ImportResult r = q.job->result();
    q.job.reset();
    finish({{}, r.id, importSummary(r)});
  } catch (const std::exception& e) {
    q.job.reset();
    refuse(q.current, e.what());
  }
}

void BookImports::finish(const FileDrop::Outcome& outcome) {
  answer(queue().current, outcome);
  try {
    showImported(outcome.id);
  } catch (const std::exception& e) {
    // The book is on the shelf; only showing it failed.
    Log::error("book {0} imported, not shown: {1}", outcome.id, e.what());
  }
}

void BookImports::showImported(const std::string& id) {
  const std::string& screen = Runtime::currentScreen();
  if (screen == "Book" && StaticData::bookName == id && StaticData::bookItem) {
    // The reader's chapters are those of the text it replaced: it opens again on the new one, at its start.
    BookStore::pageIndex = 0;
    BookStore::chapterIndex = 0;
    BookStore::charOffset = -1;
    StaticData::loadBookChapterIndexs();
    Log::info("book {0} replaced while open: opened again", id);
    ScreenSwitch::load("Book");
    return;
  }
  // Built again only at rest and after the last file: a download or the list being built would be cut off,
  // and a switch already on its way (a book being opened) would be undone.
  BookList* shelf = Runtime::find<BookList>();
  if (screen == "BookStore" && shelf && !shelf->externalBookDownloading() && !busy() &&
      !Runtime::screenSwitchPending())
    ScreenSwitch::load("BookStore");
}

}  // namespace lantai
