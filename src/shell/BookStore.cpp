/*
 * Runs the shelf screen. awake() fills the shared StaticData, start() then builds the consent
 * dialog and begins its download, and onGUI() paints the cover or the shelf first and the dialog
 * over it. The dialog reports back through two callbacks: an empty or unchanged text keeps it
 * closed, a new one opens it, and OK stores the text and saves. The state shown at the start comes
 * from StaticData::storeSate, which drawCover() and backToCover() keep in step with mStoreState.
 */
#include "shell/BookStore.h"

#include "base/Log.h"
#include "library/BookList.h"
#include "platform/GuiEvent.h"
#include "shell/PrivacyPolicy.h"
#include "state/StaticData.h"
#include "ui/Rector.h"
#include "ui/UIEffect.h"
#include "ui/UIStyles.h"

namespace lantai {

BookStore::BookStore() = default;

BookStore::~BookStore() {
  // The consent download runs on this controller and refers to the dialog: end it first.
  stopAllTasks();
  // Cleared only if it still points here, so that a shelf registered since then keeps its place.
  if (StaticData::store == this) StaticData::store = nullptr;
}

void BookStore::awake() {
  Log::info("============== initialization =============");
  defaultFont = font;
  Runtime::setTargetFrameRate(30);
  Rector::calcScale();
  // Must be set before start(): PrivacyPolicy::download() runs its task on this pointer and gives
  // up when it is null.
  StaticData::store = this;
  StaticData::storeString = storeString;
  StaticData::loadCharTable();
  StaticData::loadLanTable();
  StaticData::loadPolicy();
}

void BookStore::onScreenResized() {
  Rector::calcScale();
}

void BookStore::start() {
  mStoreState = StaticData::storeSate;
  mPrivacyPolicy = std::make_unique<PrivacyPolicy>();
  // Both callbacks are set before download(), since with no address configured the task reports
  // without waiting for a request.
  mPrivacyPolicy->agreed = [this] { onAgreedPolicy(); };
  mPrivacyPolicy->downloaded = [this](const std::string& text) { onPolicyDownloaded(text); };
  mPrivacyPolicy->download();
}

void BookStore::onGUI() {
  if (defaultFont.isNull()) {
    font = Font::defaultFont();
    defaultFont = font;
  }
  // While the consent dialog is shown it takes every pointer event: nothing under it can be opened.
  const EventType t = GuiEvent::current().type;
  const bool pointer = t == EventType::MouseDown || t == EventType::MouseUp || t == EventType::MouseDrag ||
                       t == EventType::ScrollWheel;
  const bool dialogShown = mPrivacyPolicy && mPrivacyPolicy->visible;
  // Only pointer events are held back; repaints still reach the cover or shelf, so it stays
  // visible under the veil.
  if (!(dialogShown && pointer)) {
    if (mStoreState == State::Cover)
      drawCover();
    else if (books)
      books->draw();
  }
  if (mPrivacyPolicy) mPrivacyPolicy->draw();
}

void BookStore::drawCover() {
  UIEffect::DrawBookCover(Rector::screenRect(), UIStyles::texCoverOld, 6);
  const bool dialogShown = mPrivacyPolicy && mPrivacyPolicy->visible;
  // The button is polled, not taken from the event, so a repaint under the dialog would also see
  // it pressed; hence the second check for the dialog.
  if (!dialogShown && !StaticData::interstitialGoogleShowing && Input::getMouseButton(0)) {
    StaticData::storeSate = State::Books;
    mStoreState = State::Books;
  }
}

void BookStore::update() {
  if (Input::getKeyDown(KeyCode::Escape)) onEscapeKeyEvent();
}

void BookStore::backToCover() {
  StaticData::storeSate = State::Cover;
  mStoreState = State::Cover;
  StaticData::showFullscreenAds();
}

void BookStore::onAgreedPolicy() {
  mStoreState = State::Books;
  if (mPrivacyPolicy) {
    mPrivacyPolicy->visible = false;
    // Only the policy agreed to is stored; one merely shown would not open the dialog again.
    if (!mPrivacyPolicy->policyText.empty()) StaticData::policy = mPrivacyPolicy->policyText;
  }
  StaticData::firstRead = false;
  StaticData::saveConfig();
}

void BookStore::onPolicyDownloaded(const std::string& text) {
  if (text.empty() || text == StaticData::policy) {
    mStoreState = State::Books;
    if (mPrivacyPolicy) mPrivacyPolicy->visible = false;
    return;
  }
  if (!mPrivacyPolicy) return;
  // The download passes policyText itself, which makes this a harmless self-assignment; a text
  // from another caller is taken over here.
  mPrivacyPolicy->policyText = text;
  mPrivacyPolicy->visible = true;
}

void BookStore::onEscapeKeyEvent() {
  if (mStoreState == State::Cover || mStoreState == State::Books) Runtime::quit();
}

}  // namespace lantai
