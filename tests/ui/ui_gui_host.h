/*
 * Starts a headless host in its own temporary directory, on a screen whose controller calls
 * whatever function setGui stored last. The host is built before the scale factors are computed
 * and the styles loaded, and the screen is registered before it is started. Registry, scheme and
 * factors are static, so one such host should live at a time.
 */
#pragma once
// A one-controller screen on the headless host whose GUI pass is a function the test supplies, for the
// widgets of the interface foundation.
#include <functional>
#include <memory>
#include <string>

#include "base/Files.h"
#include "platform/Runtime.h"
#include "platform/ScreenSwitch.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "state/StaticData.h"
#include "ui/Rector.h"
#include "ui/UIStyles.h"

namespace lantai::test {

class GuiProbe : public Controller {
 public:
  std::function<void()> gui;
  void onGUI() override {
    if (gui) gui();
  }
};

class GuiHost {
 public:
  GuiHost(int width, int height)
      : mDir(files::tempDirectory("lantai-ui")), mHost(std::make_unique<HeadlessHost>(width, height, mDir)) {
    StaticData::scheme = 0;
    Rector::calcScale();
    UIStyles::Load();
    ScreenRegistry::clear();
    ScreenRegistry::add("probe", [this] {
      std::vector<std::unique_ptr<Controller>> v;
      auto probe = std::make_unique<GuiProbe>();
      mProbe = probe.get();
      v.push_back(std::move(probe));
      return v;
    });
    mHost->start("probe");
  }
  ~GuiHost() {
    // The host goes first, while its directory still exists.
    mHost.reset();
    ScreenRegistry::clear();
    files::removeAll(mDir);
  }

  HeadlessHost& host() { return *mHost; }
  void setGui(std::function<void()> gui) { mProbe->gui = std::move(gui); }

 private:
  std::string mDir;
  std::unique_ptr<HeadlessHost> mHost;
  // Not owned: the host's screen holds the controller. It is set when the screen is built.
  GuiProbe* mProbe = nullptr;
};

}  // namespace lantai::test
