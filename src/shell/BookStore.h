#pragma once
// The root controller of the shelf screen: sets up the global services when the screen is created, shows
// the cover or the bookshelf, owns the consent dialog and quits on the back key. Its static fields hand the
// start position and the book font over to the reading screen; reader/ and library/ read them through this
// header, which therefore names BookList and PrivacyPolicy only by declaration.
#include <memory>
#include <string>

#include "platform/FontMetrics.h"
#include "platform/Runtime.h"
#include "state/BookStoreState.h"

namespace lantai {

class BookList;
class PrivacyPolicy;

class BookStore : public Controller {
 public:
  using State = BookStoreState;

  BookStore();
  ~BookStore() override;

  // Configured with the screen.
  Font font;                  // the font of the book texts
  BookList* books = nullptr;  // the shelf controller of the same screen
  std::string storeString;    // the cipher key string of the book archives

  // Hand-over to the reader.
  inline static int pageIndex = 0;
  inline static int chapterIndex = 0;
  inline static int charOffset = -1;  // first character of the page in the chapter; -1: use pageIndex
  inline static Font defaultFont;

  void awake() override;
  void start() override;
  void onGUI() override;
  void update() override;
  void onScreenResized() override;

  void backToCover();
  void onAgreedPolicy();
  void onPolicyDownloaded(const std::string& text);
  void onEscapeKeyEvent();

  State storeState() const { return mStoreState; }
  PrivacyPolicy* privacyPolicy() const { return mPrivacyPolicy.get(); }

 private:
  void drawCover();

  State mStoreState = State::Books;
  std::unique_ptr<PrivacyPolicy> mPrivacyPolicy;
};

}  // namespace lantai
