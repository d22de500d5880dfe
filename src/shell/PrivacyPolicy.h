#pragma once
// The privacy-policy consent dialog of the shelf screen: fetches the current policy text, and when it is
// new or changed shows it full-screen with "OK" (go on) and "NO" (quit). The text is the accepted policy
// only once "OK" is pressed.
#include <cstdint>
#include <functional>
#include <string>

#include "base/Types.h"
#include "platform/FrameTask.h"
#include "platform/Image.h"
#include "platform/TextStyle.h"

namespace lantai {

class PrivacyPolicy {
 public:
  // Layout from the screen size and scale factors of this moment; hidden.
  PrivacyPolicy();

  Rect mFrameRect;
  Rect mPolicyRect;
  Rect mButtonOKRect;
  Rect mButtonNORect;
  TextStyle mPolicyStyle;
  TextStyle mButtonStyle;
  Image mBackground;
  bool visible = false;
  std::function<void()> agreed;
  std::function<void(const std::string&)> downloaded;
  std::string policyText;

  // Starts the download task on the shelf's root controller, so it ends with the shelf screen.
  void download();
  // For every GUI event.
  void draw();

  // The policy server's address (setting "policyServerUrl") with the policy path.
  static std::string policyUrl();

  // While shown, the dialog veils the screen under it and takes every pointer event (the owner passes
  // none to the shelf).
  static constexpr Color kBackdrop{0, 0, 0, 0.8f};
  static constexpr Color kButtonFace{0.28f, 0.28f, 0.28f, 1};
  // The most characters of the policy that are laid out: more than its text area holds in any script at
  // any screen size, far less than a hostile policy server can send (a million characters took a tenth
  // of a second a frame).
  static constexpr size_t kMaxShownCharacters = 4000;
  // A longer answer is no policy (the dialog stays closed, as when the server cannot be reached): the
  // policy agreed to is kept in the settings file, which every save writes whole.
  static constexpr uint64_t kMaxPolicyBytes = 1u << 20;

 private:
  FrameTask downloadTask();
  // The start of policyText that is laid out, made again only when the text changes.
  const std::string& shownText();

  std::string mShownFrom;
  std::string mShownText;
};

}  // namespace lantai
