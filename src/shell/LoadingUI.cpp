#include "shell/LoadingUI.h"

#include "base/Format.h"
#include "base/Log.h"
#include "import/ShelfImport.h"
#include "library/BookList.h"
#include "platform/ScreenSwitch.h"
#include "shell/AdmobHandler.h"
#include "state/StaticData.h"
#include "ui/UIStyles.h"

namespace lantai {

void LoadingUI::start() {
  startTask(startUp(), "LoadingUI.start");
}

FrameTask LoadingUI::startUp() {
  StaticData::loadConfig();
  // The options in effect (the colour scheme) are those of the book read last, where they were saved.
  if (StaticData::isSafeBookId(StaticData::lastBook)) StaticData::bookName = StaticData::lastBook;
  StaticData::loadBookConfig();
  // Before the leftovers go: an import a crash cut short names its staged files in its journal.
  finishInterruptedShelfImports();
  BookList::removeUnfinishedDownloads();
  UIStyles::Load();
  Log::write(Log::Level::Info, Runtime::dataPath());
  Log::info("Screen Size : {0}x{1}", Runtime::screenWidth(), Runtime::screenHeight());
  Log::info("Screen Size : {0}", Runtime::safeArea());
  Log::info("Google Ads Initialize Started...");
  if (AdmobHandler::Instance) AdmobHandler::Instance->InitAds(StaticData::isDebug());
  std::shared_ptr<ScreenSwitch> op = ScreenSwitch::load("BookStore");
  co_await op;
}

}  // namespace lantai
