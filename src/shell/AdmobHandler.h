#pragma once
// The bridge to the maker's advertising plug-in on the host: hands it the ad unit ids, calls its static
// methods (all but the initialisation on the host's user-interface thread) and polls its result fields for
// the rewarded advertisement. Lives on the loading screen and survives every later screen switch.
#include <functional>
#include <optional>
#include <string>

#include "platform/FrameTask.h"
#include "platform/JavaBridge.h"
#include "platform/Runtime.h"

namespace lantai {

class AdmobHandler : public Controller {
 public:
  // Ad unit ids, from the app configuration.
  std::string rewardAdsID;
  std::string appOpenAdsID;
  std::string interstitialAdsID;
  std::string bannerAdsID;

  inline static AdmobHandler* Instance = nullptr;
  inline static bool mReady = false;
  inline static JObjectPtr hostActivity;
  inline static JObjectPtr admobManager;

  // Receives no message on success, the plug-in's message on failure.
  using RewardedDone = std::function<void(const std::optional<std::string>&)>;

  AdmobHandler();
  ~AdmobHandler() override;

  void awake() override;

  void InitAds(bool test);
  void ShowBannerAd();
  void HideBannerAd();
  void ShowWinBannerAd();
  void HideWinBannerAd();
  void ShowInterstitialAd();
  void LoadInterstitialAd();
  void LoadRewardedAd();
  void ShowRewardedAd(Controller* host, RewardedDone done);

 private:
  // Runs the plug-in's static method later on the host's user-interface thread.
  static void postPluginCall(const std::string& method, JArgs args = {});
  static FrameTask rewardedTask(RewardedDone done);
};

}  // namespace lantai
