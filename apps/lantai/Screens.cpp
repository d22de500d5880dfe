#include "Screens.h"

#include <memory>
#include <vector>

#include "base/AppConfig.h"
#include "base/Files.h"
#include "base/Log.h"
#include "import/NovelImporter.h"
#include "library/BookImports.h"
#include "library/BookList.h"
#include "platform/FileDrop.h"
#include "platform/FontMetrics.h"
#include "platform/GuiEvent.h"
#include "platform/ImmediateGui.h"
#include "platform/Runtime.h"
#include "platform/ScreenSwitch.h"
#include "platform/TextStyle.h"
#include "reader/AllPages.h"
#include "shell/AdmobHandler.h"
#include "shell/BookStore.h"
#include "shell/LoadingUI.h"
#include "shell/ShowFpsEx.h"
#include "state/StaticData.h"

namespace lantai {

namespace {

// Shown while the app starts: the app's name in the book font on the black of the first colour scheme.
class LoadingPlaceholder : public Controller {
 public:
  void awake() override {
    try {
      mStyle.font = Font::load(AppConfig::get("font", "Noto Serif CJK TC"));
    } catch (const std::exception& e) {
      Log::error("{0}", e.what());
    }
    mStyle.fontSize = std::max(16, Runtime::screenHeight() / 16);
    mStyle.alignment = TextAnchor::MiddleCenter;
    mStyle.normal.textColor = Color::white();
  }

  void onGUI() override {
    if (GuiEvent::current().type != EventType::Repaint) return;
    Rect screen{0, 0, static_cast<float>(Runtime::screenWidth()),
                static_cast<float>(Runtime::screenHeight())};
    ImmediateGui::color() = Color::black();
    ImmediateGui::drawTexture(screen, ImmediateGui::whiteTexture());
    ImmediateGui::color() = Color::white();
    ImmediateGui::label(screen, "Lantai", mStyle);
  }

 private:
  TextStyle mStyle;
};

template <typename... T>
std::vector<std::unique_ptr<Controller>> controllers() {
  std::vector<std::unique_ptr<Controller>> out;
  (out.push_back(std::make_unique<T>()), ...);
  return out;
}

// The book font configured for the shelf screen, loaded once for the run; none when it cannot be loaded
// (the shelf then takes the skin's default font).
Font configuredBookFont() {
  static const Font font = [] {
    try {
      return Font::load(AppConfig::get("font", "Noto Serif CJK TC"));
    } catch (const std::exception& e) {
      Log::error("{0}", e.what());
      return Font();
    }
  }();
  return font;
}

// --open ID: once per run, as soon as the shelf is up, opens book ID (packaged, or imported or downloaded
// into the data folder) as the shelf would and goes to the reading screen.
class OpenBookOnStart : public Controller {
 public:
  void start() override {
    static bool done = false;
    const auto id = AppConfig::find("open");
    if (done || !id || id->empty()) return;
    done = true;
    auto entry = std::make_shared<BookEntry>();
    entry->id = *id;
    if (StaticData::isInternalBook(*id)) {
      entry->existMode = BookExistMode::Internal;
    } else if (const std::string pw = StaticData::booksTpPath + "/" + *id + ".pw";
               StaticData::isSafeBookId(*id) && files::isFile(pw)) {
      // An imported (or downloaded) book, opened from its archive as the reading list would.
      entry->existMode = BookExistMode::Downloaded;
      entry->pwPath = pw;
    } else {
      Log::error("--open : {0} is not a packaged book nor one on the shelf", *id);
      return;
    }
    StaticData::lastBook = entry->id;
    StaticData::bookItem = entry;
    StaticData::bookName = entry->id;
    StaticData::loadBookConfig();
    StaticData::loadBookChapterIndexs();
    BookStore::pageIndex = StaticData::pageIndex;
    BookStore::chapterIndex = StaticData::chapterIndex;
    BookStore::charOffset = StaticData::charOffset;
    ScreenSwitch::load("Book");
  }
};

}  // namespace

void registerScreens() {
  // A novel dropped on the window (or handed over) goes onto the shelf, imported a slice of every frame.
  FileDrop::setHandler([](FileDrop::Drop drop) { BookImports::add(std::move(drop)); });
  FileDrop::setSizeLimit(kMaxNovelBytes);

  // The loading screen (first).
  ScreenRegistry::add("Loading",
                      [] { return controllers<LoadingUI, AdmobHandler, BookImports, LoadingPlaceholder>(); });

  // The shelf: the root controller first, configured with the book font, the cipher key and its shelf.
  ScreenRegistry::add("BookStore", [] {
    auto store = std::make_unique<BookStore>();
    auto list = std::make_unique<BookList>();
    store->font = configuredBookFont();
    store->storeString = AppConfig::get("storeString");
    store->books = list.get();
    std::vector<std::unique_ptr<Controller>> out;
    out.push_back(std::move(store));
    out.push_back(std::move(list));
    out.push_back(std::make_unique<OpenBookOnStart>());
    return out;
  });

  // The reading screen, with the overlay at its default rate: opening a book waits a frame per chapter, so
  // it opens in half the time of the shelf's rate (the page-turn effect steps per pass, so it is quicker).
  ScreenRegistry::add("Book", [] {
    std::vector<std::unique_ptr<Controller>> out;
    out.push_back(std::make_unique<AllPages>());
    out.push_back(std::make_unique<ShowFpsEx>());
    return out;
  });
}

}  // namespace lantai
