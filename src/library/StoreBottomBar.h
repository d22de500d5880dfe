#pragma once
// The bar along the bottom of the bookshelf: list switch, category filter and resume, each an icon with a
// label under it. It slides in from below when made visible and reports its buttons as command strings.
#include <functional>
#include <string>

#include "base/Types.h"
#include "platform/TextStyle.h"

namespace lantai {

class Image;

class StoreBottomBar {
 public:
  enum class State { Normal = 0, FadeIn = 1, FadeOut = 2 };
  enum class ListMode { Reading = 0, NewBook = 1 };
  enum class OptionMode { None = 0, Filter = 1 };

  StoreBottomBar();

  const Rect& rect() const { return mBarRect; }
  bool visible() const { return mVisible; }
  void setVisible(bool value);

  // For every GUI event.
  void draw();
  // The screen changed size: the bar laid out for the new scale.
  void relayout();

  // Receives "home", "catalog" or "resume".
  std::function<void(const std::string&)> onBarButtonClicked;

  // Read access for the shelf's tests.
  const Rect& homeRect() const { return mBarHomeRect; }
  const Rect& catalogRect() const { return mBarCatalogRect; }
  const Rect& resumeRect() const { return mBarResumeRect; }
  const Rect& homeTextRect() const { return mBarHomeTextRect; }
  const Rect& catalogTextRect() const { return mBarCatalogTextRect; }
  const Rect& resumeTextRect() const { return mBarResumeTextRect; }
  State state() const { return mState; }
  Vec2 offset() const { return mOffset; }
  ListMode listMode() const { return mListMode; }
  OptionMode optionMode() const { return mOptionMode; }

 private:
  void layout(float offsetX, float offsetY);
  bool iconButton(const Rect& r, const Image& image);
  void clicked(const char* command);

  Rect mBarRect;
  Rect mBarHomeRect;
  Rect mBarCatalogRect;
  Rect mBarResumeRect;
  Rect mBarHomeTextRect;
  Rect mBarCatalogTextRect;
  Rect mBarResumeTextRect;
  std::string mBarResumeText;
  std::string mBarCatalogText;
  std::string mBarNewBookText;
  TextStyle mBarTextStyle;
  bool mVisible = false;
  State mState = State::Normal;
  Vec2 mOffset;
  ListMode mListMode = ListMode::Reading;
  OptionMode mOptionMode = OptionMode::None;
};

}  // namespace lantai
