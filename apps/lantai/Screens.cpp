#include "Screens.h"

#include <memory>
#include <vector>

#include "platform/AppConfig.h"
#include "platform/FontMetrics.h"
#include "platform/GuiEvent.h"
#include "platform/ImmediateGui.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/ScreenSwitch.h"
#include "platform/TextStyle.h"
#include "library/BookList.h"
#include "shell/AdmobHandler.h"
#include "shell/BookStore.h"
#include "shell/LoadingUI.h"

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
    Rect screen{0, 0, static_cast<float>(Runtime::screenWidth()), static_cast<float>(Runtime::screenHeight())};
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

}  // namespace

void registerScreens() {
  // The loading screen (first).
  ScreenRegistry::add("Loading", [] { return controllers<LoadingUI, AdmobHandler, LoadingPlaceholder>(); });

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
    return out;
  });
}

}  // namespace lantai
