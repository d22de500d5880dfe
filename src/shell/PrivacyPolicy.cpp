/*
 * Fetches the policy text in a task and draws the consent dialog in immediate mode. download()
 * starts the task on the shelf controller; its end, good or bad, is reported through downloaded,
 * and the owner decides there whether to set visible. From then on draw() paints veil, text and
 * buttons at each GUI event, and OK hides the dialog before calling agreed. The layout is computed
 * once in the constructor, so Rector's scale must be set before that.
 */
#include "shell/PrivacyPolicy.h"

#include "base/AppConfig.h"
#include "base/Log.h"
#include "base/Utf.h"
#include "platform/HttpGet.h"
#include "platform/ImmediateGui.h"
#include "platform/Runtime.h"
#include "shell/BookStore.h"
#include "state/StaticData.h"
#include "ui/Rector.h"
#include "ui/UIStyles.h"

namespace lantai {

PrivacyPolicy::PrivacyPolicy() {
  const auto sw = static_cast<float>(Runtime::screenWidth());
  const auto sh = static_cast<float>(Runtime::screenHeight());
  mFrameRect = Rector::rect(0, 0, sw - static_cast<float>(Rector::fontSize(40)),
                            sh - static_cast<float>(Rector::fontSize(40)), GUIAlign::Center);
  // Starts 10 scaled units below the top of the frame and is 100 shorter than it, which leaves a
  // strip of about 90 at the bottom for the buttons.
  mPolicyRect =
      Rector::rect(0, static_cast<float>(Rector::fontSize(10)),
                   mFrameRect.width - static_cast<float>(Rector::fontSize(60)),
                   mFrameRect.height - static_cast<float>(Rector::fontSize(100)), mFrameRect, GUIAlign::Top);
  mButtonOKRect = Rector::scaleRect(50, 5, 150, 44, mPolicyRect, GUIAlign::LeftTop, GUIAlign::Bottom);
  mButtonNORect = Rector::scaleRect(-50, 5, 150, 44, mPolicyRect, GUIAlign::RightTop, GUIAlign::Bottom);

  mPolicyStyle.fontSize = Rector::fontSize(32);
  mPolicyStyle.wordWrap = true;
  mPolicyStyle.contentOffset = Vec2{0, 0};
  mPolicyStyle.alignment = TextAnchor::UpperLeft;
  mPolicyStyle.normal.textColor = Color::white();

  mButtonStyle.fontSize = Rector::fontSize(32);
  mButtonStyle.wordWrap = false;
  mButtonStyle.alignment = TextAnchor::MiddleCenter;
  mButtonStyle.normal.textColor = Color::white();
  mButtonStyle.hover.textColor = Color::cyan();
  mButtonStyle.border = RectOffset{4, 4, 4, 4};
  const Image button = UIStyles::UITexture("btn_nor");
  mButtonStyle.normal.background = button;
  mButtonStyle.hover.background = button;
}

std::string PrivacyPolicy::policyUrl() {
  // Trailing slashes are dropped so that the path is joined with exactly one. An unset address, or
  // one of slashes only, gives an empty result, which downloadTask() treats as a failure.
  std::string base = AppConfig::get("policyServerUrl");
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base.empty() ? std::string() : base + "/policy_ads_cn";
}

void PrivacyPolicy::download() {
  Log::info("[PrivacyPolicy.download] started ");
  // Without a shelf no task is started, and downloaded is not called either.
  if (!StaticData::store) {
    Log::error("[PrivacyPolicy.download] error : {0}", "no shelf screen");
    return;
  }
  StaticData::store->startTask(downloadTask(), "PrivacyPolicy.download");
}

// The task uses this object again after the wait, so the object must outlive it; BookStore stops
// its tasks before the dialog is destroyed.
FrameTask PrivacyPolicy::downloadTask() {
  const std::string url = policyUrl();
  std::shared_ptr<HttpGet> request;
  if (!url.empty()) {
    request = HttpGet::get(url, HttpGet::Options{.maxBodyBytes = kMaxPolicyBytes});
    co_await request;
  }
  // A null request means that no address was set. Both kinds of failure report an empty text,
  // which keeps the dialog closed.
  if (!request || request->failed()) {
    Log::error("[PrivacyPolicy.download] error : {0}",
               request ? request->error() : std::string("no address set (policyServerUrl)"));
    if (downloaded) downloaded("");
    co_return;
  }
  // Shown as text: bytes that are not UTF-8 become replacement characters.
  policyText = utf::sanitize(request->text());
  if (downloaded) downloaded(policyText);
}

const std::string& PrivacyPolicy::shownText() {
  // draw() asks for the text at each GUI event, so the cut is kept and compared with its source
  // instead of being made anew.
  if (policyText != mShownFrom) {
    mShownFrom = policyText;
    size_t end = 0;
    // Steps over whole characters, so the cut never splits one: 5000 characters of three bytes
    // each are cut at byte 12000.
    for (size_t n = 0; n < kMaxShownCharacters && end < policyText.size(); ++n) utf::next(policyText, end);
    mShownText = policyText.substr(0, end);
  }
  return mShownText;
}

void PrivacyPolicy::draw() {
  if (!visible) return;
  // The shelf under the dialog is veiled, so the white text can be read over any cover.
  ImmediateGui::color() = kBackdrop;
  ImmediateGui::drawTexture(Rector::screenRect(), ImmediateGui::whiteTexture());
  // The colour tints whatever is drawn next, so it goes back to white before the frame and the
  // text.
  ImmediateGui::color() = Color::white();
  if (mBackground) ImmediateGui::drawTexture(mFrameRect, mBackground);
  // Text that does not fit is cut off at the text area, above the buttons.
  ImmediateGui::beginGroup(mPolicyRect);
  // Inside the group, coordinates count from its top left corner, hence 0, 0.
  ImmediateGui::label(Rect{0, 0, mPolicyRect.width, mPolicyRect.height}, shownText(), mPolicyStyle);
  ImmediateGui::endGroup();
  // The button image is near white: darkened, its white and cyan captions stand out.
  ImmediateGui::backgroundColor() = kButtonFace;
  // Both buttons are drawn and the tint is restored before either answer is acted on, so a
  // callback never runs with the dark tint still set.
  const bool ok = ImmediateGui::button(mButtonOKRect, "OK", mButtonStyle);
  const bool no = ImmediateGui::button(mButtonNORect, "NO", mButtonStyle);
  ImmediateGui::backgroundColor() = Color::white();
  if (ok) {
    visible = false;
    if (agreed) agreed();
  }
  if (no) Runtime::quit();
}

}  // namespace lantai
