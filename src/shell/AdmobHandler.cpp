/*
 * Forwards ad requests to a Java plugin class through JavaBridge. awake() registers the instance
 * and InitAds() must follow it, since it fetches the activity and the plugin class; before that
 * the show, hide and load methods return at once. Later plugin calls are posted to Android's UI
 * thread. A rewarded ad's outcome comes back through the plugin's errCode field, which a frame
 * task polls.
 */
#include "shell/AdmobHandler.h"

#include <variant>

#include "base/AppConfig.h"
#include "base/Log.h"

namespace lantai {

AdmobHandler::AdmobHandler()
    : rewardAdsID(AppConfig::get("rewardAdsID")),
      appOpenAdsID(AppConfig::get("appOpenAdsID")),
      interstitialAdsID(AppConfig::get("interstitialAdsID")),
      bannerAdsID(AppConfig::get("bannerAdsID")) {}

AdmobHandler::~AdmobHandler() {
  // A newer handler may have taken over Instance in awake(); destroying an older one must not
  // clear that.
  if (Instance == this) Instance = nullptr;
}

void AdmobHandler::awake() {
  Instance = this;
  mReady = false;
  Runtime::keepAcrossScreens(this);
}

void AdmobHandler::InitAds(bool test) {
  Log::info("admob : start initial");
  hostActivity =
      std::get<JObjectPtr>(JavaBridge::findClass(JavaBridge::kPlayerClass)->get("currentActivity"));
  admobManager = JavaBridge::findClass(JavaBridge::kAdsPluginClass);
  admobManager->set("rewardAdsID", rewardAdsID);
  admobManager->set("bannerAdsID", bannerAdsID);
  admobManager->set("appOpenAdsID", appOpenAdsID);
  admobManager->set("interstitialAdsID", interstitialAdsID);
  admobManager->call("initAdmobAds", {hostActivity, Runtime::screenWidth(), Runtime::screenHeight(), test});
  // Set last, because postPluginCall() relies on both handles above.
  mReady = true;
}

// The runnable may run after this function has returned, so it captures copies of the handle, the
// name and the arguments.
void AdmobHandler::postPluginCall(const std::string& method, JArgs args) {
  JObjectPtr manager = admobManager;
  JRunnable run = [manager, method, args] { manager->call(method, args); };
  hostActivity->call("runOnUiThread", {run});
}

void AdmobHandler::ShowBannerAd() {
  if (!mReady) return;
  Log::info("admob : ShowBannerAd started!");
  postPluginCall("loadAndShowBannerAd", {Runtime::screenHeight()});
}

void AdmobHandler::HideBannerAd() {
  if (!mReady) return;
  Log::info("admob : HideBannerAd started!");
  postPluginCall("hideBannerAd");
}

void AdmobHandler::ShowWinBannerAd() {
  if (!mReady) return;
  Log::info("admob : ShowWinBannerAd started!");
  postPluginCall("loadAndShowWinBannerAd", {Runtime::screenWidth()});
}

void AdmobHandler::HideWinBannerAd() {
  if (!mReady) return;
  Log::info("admob : HideWinBannerAd started!");
  postPluginCall("hideWinBannerAd");
}

void AdmobHandler::ShowInterstitialAd() {
  if (!mReady) return;
  Log::info("admob : ShowInterstitialAd started!");
  postPluginCall("loadAndShowInterstitialAd");
}

void AdmobHandler::LoadInterstitialAd() {
  if (!mReady) return;
  Log::info("admob : LoadInterstitialAd started!");
}

void AdmobHandler::LoadRewardedAd() {
  if (!mReady) return;
  Log::info("admob : LoadRewardedAd started!");
  postPluginCall("loadRewardedAd");
}

// Before InitAds() this returns without calling done.
void AdmobHandler::ShowRewardedAd(Controller* host, RewardedDone done) {
  if (!mReady) return;
  Log::info("admob : ShowRewardedAd started!");
  host->startTask(rewardedTask(std::move(done)), "rewarded ad");
}

FrameTask AdmobHandler::rewardedTask(RewardedDone done) {
  // The task belongs to its host, so it touches only the static handles.
  JObjectPtr manager = admobManager;
  int code = std::get<int>(manager->get("errCode"));
  std::string message = std::get<std::string>(manager->get("errMessage"));
  if (code != 0) {
    if (done) done(message);
    co_return;
  }
  // -1 marks the ad as pending and must be set before the call is posted. With the 0 left in
  // place, the loop below would end at once and report success.
  manager->set("errCode", -1);
  message.clear();
  postPluginCall("loadAndShowRewardedAd");
  Log::info("ShowRewardedAd errCode={0}", -1);
  code = std::get<int>(manager->get("errCode"));
  while (code == -1) {
    // Yields between polls, so frames go on while the ad is up.
    co_await seconds(0.1f);
    code = std::get<int>(manager->get("errCode"));
  }
  std::optional<std::string> result;
  // An empty result means success; otherwise it carries the plugin's message.
  if (code != 0) result = std::get<std::string>(manager->get("errMessage"));
  // Back to 0 before done runs, so that another rewarded ad started from there passes the check at
  // the top.
  manager->set("errCode", 0);
  if (done) done(result);
}

}  // namespace lantai
