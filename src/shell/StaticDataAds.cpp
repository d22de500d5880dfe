// The advertising forwards of StaticData: the screens ask for advertisements here, the bridge does the work.
#include "shell/AdmobHandler.h"
#include "state/StaticData.h"

namespace lantai {

void StaticData::showBannerAds() {
  if (AdmobHandler::Instance) AdmobHandler::Instance->ShowBannerAd();
}

void StaticData::hideBannerAds() {
  if (AdmobHandler::Instance) AdmobHandler::Instance->HideBannerAd();
}

void StaticData::showFullscreenAds() {
  if (AdmobHandler::Instance) AdmobHandler::Instance->ShowInterstitialAd();
}

}  // namespace lantai
