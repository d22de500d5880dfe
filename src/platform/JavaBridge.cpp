#include "platform/JavaBridge.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <thread>

#include "base/AppConfig.h"
#include "base/Format.h"
#include "base/Log.h"

namespace lantai {

namespace {

// The user-interface thread: one worker that runs posted callables in order.
class UiThread {
 public:
  ~UiThread() { stop(); }

  void post(JRunnable r) {
#ifdef LANTAI_WEB
    // The page is single-threaded: the work runs at once, in posting order all the same.
    run(r);
    return;
#endif
    std::unique_lock lock(mMutex);
    if (!mThread.joinable()) {
      mStopping = false;
      mThread = std::thread([this] { loop(); });
    }
    mQueue.push_back(std::move(r));
    mWake.notify_all();
  }

  void waitIdle() {
    std::unique_lock lock(mMutex);
    if (!mThread.joinable()) return;
    mIdle.wait(lock, [this] { return mQueue.empty() && !mBusy; });
  }

  void stop() {
    {
      std::unique_lock lock(mMutex);
      if (!mThread.joinable()) return;
      mStopping = true;
      mWake.notify_all();
    }
    mThread.join();
    std::unique_lock lock(mMutex);
    mThread = std::thread();
    mQueue.clear();
  }

 private:
  void loop() {
    std::unique_lock lock(mMutex);
    for (;;) {
      mWake.wait(lock, [this] { return mStopping || !mQueue.empty(); });
      if (mQueue.empty()) return;  // stopping with nothing left to run
      JRunnable r = std::move(mQueue.front());
      mQueue.pop_front();
      mBusy = true;
      lock.unlock();
      run(r);
      lock.lock();
      mBusy = false;
      if (mQueue.empty()) mIdle.notify_all();
    }
  }

  static void run(const JRunnable& r) {
    try {
      if (r) r();
    } catch (const std::exception& e) {
      Log::error("runOnUiThread : {0}", e.what());
    } catch (...) {
      Log::error("runOnUiThread : unknown exception");
    }
  }

  std::mutex mMutex;
  std::condition_variable mWake;
  std::condition_variable mIdle;
  std::deque<JRunnable> mQueue;
  std::thread mThread;
  bool mStopping = false;
  bool mBusy = false;
};

struct Registry {
  std::mutex mutex;
  std::map<std::string, JObjectPtr> classes;
  std::vector<std::string> pluginCalls;
  int rewardedCode = 0;
  std::string rewardedMessage;
  JObjectPtr window;  // the desktop window object, for windowBrightness()
};

Registry& reg() {
  static Registry r;
  return r;
}

UiThread& ui() {
  static UiThread t;
  return t;
}

std::string describe(const JValue& v) {
  struct V {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int i) const { return toText(i); }
    std::string operator()(float f) const { return toText(f); }
    std::string operator()(double d) const { return toText(d); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const JObjectPtr& o) const { return o ? o->className() : "null"; }
    std::string operator()(const JRunnable&) const { return "runnable"; }
  };
  return std::visit(V{}, v);
}

std::string describeCall(const std::string& name, const JArgs& args) {
  std::string out = name + "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    out += describe(args[i]);
  }
  return out + ")";
}

void record(const std::string& entry) {
  Log::info("AdmobAdsManager : {0}", entry);
  std::lock_guard lock(reg().mutex);
  reg().pluginCalls.push_back(entry);
}

float asFloat(const JValue& v) {
  if (auto* f = std::get_if<float>(&v)) return *f;
  if (auto* d = std::get_if<double>(&v)) return static_cast<float>(*d);
  if (auto* i = std::get_if<int>(&v)) return static_cast<float>(*i);
  throw JavaError("float expected");
}

JObjectPtr asObject(const JValue& v) {
  if (auto* o = std::get_if<JObjectPtr>(&v)) return *o;
  return nullptr;
}

}  // namespace

// ---- JObject ----

JValue JObject::call(const std::string& method, const JArgs& args) {
  JMethod m;
  {
    std::lock_guard lock(mMutex);
    for (auto& [name, fn] : mMethods)
      if (name == method) m = fn;
  }
  if (!m) throw JavaError("No method " + method + " on " + mClassName);
  // Called without the lock: a method may post to the other thread, which may touch this object.
  return m(*this, args);
}

JValue JObject::get(const std::string& field) const {
  std::lock_guard lock(mMutex);
  for (const auto& [name, value] : mFields)
    if (name == field) return value;
  throw JavaError("No field " + field + " on " + mClassName);
}

void JObject::set(const std::string& field, JValue value) {
  bool plugin = false;
  {
    std::lock_guard lock(mMutex);
    auto it = std::find_if(mFields.begin(), mFields.end(), [&](const auto& p) { return p.first == field; });
    if (it == mFields.end()) throw JavaError("No field " + field + " on " + mClassName);
    it->second = value;
    plugin = mClassName == JavaBridge::kAdsPluginClass;
  }
  if (plugin) record(field + " = " + describe(value));
}

void JObject::defineMethod(const std::string& name, JMethod method) {
  std::lock_guard lock(mMutex);
  for (auto& [n, fn] : mMethods) {
    if (n == name) {
      fn = std::move(method);
      return;
    }
  }
  mMethods.emplace_back(name, std::move(method));
}

void JObject::defineField(const std::string& name, JValue initial) {
  std::lock_guard lock(mMutex);
  for (auto& [n, v] : mFields) {
    if (n == name) {
      v = std::move(initial);
      return;
    }
  }
  mFields.emplace_back(name, std::move(initial));
}

bool JObject::hasField(const std::string& name) const {
  std::lock_guard lock(mMutex);
  for (const auto& entry : mFields)
    if (entry.first == name) return true;
  return false;
}

// ---- JavaBridge ----

JObjectPtr JavaBridge::findClass(const std::string& name) {
  std::lock_guard lock(reg().mutex);
  auto it = reg().classes.find(name);
  if (it == reg().classes.end()) throw JavaError("ClassNotFoundException: " + name);
  return it->second;
}

void JavaBridge::registerClass(JObjectPtr cls) {
  std::lock_guard lock(reg().mutex);
  reg().classes[cls->className()] = std::move(cls);
}

void JavaBridge::runOnUiThread(JRunnable runnable) {
  ui().post(std::move(runnable));
}

void JavaBridge::waitUiThreadIdle() {
  ui().waitIdle();
}

void JavaBridge::installDesktopHost() {
  {
    std::lock_guard lock(reg().mutex);
    reg().classes.clear();
    reg().pluginCalls.clear();
    reg().rewardedCode = 0;
    reg().rewardedMessage.clear();
  }

  // The window and its layout attributes. getAttributes hands out the attributes object itself (as the
  // host does); setAttributes applies its brightness to the window.
  auto attributes = std::make_shared<JObject>("android.view.WindowManager$LayoutParams");
  attributes->defineField("screenBrightness", -1.0f);
  auto window = std::make_shared<JObject>("android.view.Window");
  window->defineField("appliedBrightness", -1.0f);
  window->defineMethod("getAttributes",
                       [attributes](JObject&, const JArgs&) -> JValue { return attributes; });
  window->defineMethod("setAttributes", [](JObject& self, const JArgs& args) -> JValue {
    JObjectPtr attrs = args.empty() ? nullptr : asObject(args[0]);
    if (!attrs) throw JavaError("setAttributes: attributes expected");
    self.set("appliedBrightness", asFloat(attrs->get("screenBrightness")));
    return {};
  });

  auto resolver = std::make_shared<JObject>("android.content.ContentResolver");
  auto activity = std::make_shared<JObject>("com.unity3d.player.UnityPlayerActivity");
  activity->defineMethod("getWindow", [window](JObject&, const JArgs&) -> JValue { return window; });
  activity->defineMethod("getContentResolver",
                         [resolver](JObject&, const JArgs&) -> JValue { return resolver; });
  activity->defineMethod("runOnUiThread", [](JObject&, const JArgs& args) -> JValue {
    const JRunnable* r = args.empty() ? nullptr : std::get_if<JRunnable>(&args[0]);
    if (!r) throw JavaError("runOnUiThread: runnable expected");
    JavaBridge::runOnUiThread(*r);
    return {};
  });

  auto player = std::make_shared<JObject>(kPlayerClass);
  player->defineField("currentActivity", activity);

  int systemBrightness = 128;
  try {
    systemBrightness = std::stoi(AppConfig::get("systemBrightness", "128"));
  } catch (const std::exception&) {
    Log::error("systemBrightness is not a number: {0}", AppConfig::get("systemBrightness"));
  }
  systemBrightness = std::clamp(systemBrightness, 0, 255);
  auto settings = std::make_shared<JObject>(kSettingsSystemClass);
  settings->defineMethod("getInt", [systemBrightness](JObject&, const JArgs& args) -> JValue {
    const std::string* name = args.size() >= 2 ? std::get_if<std::string>(&args[1]) : nullptr;
    if (!name || *name != "screen_brightness")
      throw JavaError("Settings$SettingNotFoundException: " + (name ? *name : std::string("(none)")));
    return systemBrightness;
  });

  auto plugin = std::make_shared<JObject>(kAdsPluginClass);
  for (const char* f : {"rewardAdsID", "bannerAdsID", "appOpenAdsID", "interstitialAdsID"})
    plugin->defineField(f, std::string());
  plugin->defineField("errCode", 0);
  plugin->defineField("errMessage", std::string());
  for (const char* m : {"initAdmobAds", "loadAndShowBannerAd", "hideBannerAd", "loadAndShowWinBannerAd",
                        "hideWinBannerAd", "loadAndShowInterstitialAd", "loadRewardedAd"}) {
    std::string name = m;
    plugin->defineMethod(name, [name](JObject&, const JArgs& args) -> JValue {
      record(describeCall(name, args));
      return {};
    });
  }
  plugin->defineMethod("loadAndShowRewardedAd", [](JObject& self, const JArgs& args) -> JValue {
    record(describeCall("loadAndShowRewardedAd", args));
    int code;
    std::string message;
    {
      std::lock_guard lock(reg().mutex);
      code = reg().rewardedCode;
      message = reg().rewardedMessage;
    }
    // No advertisement to watch here: the rewarded advertisement ends at once with the set result. The
    // stand-in's own writes are not app calls, so they are not recorded.
    self.defineField("errMessage", message);
    self.defineField("errCode", code);
    return {};
  });

  registerClass(player);
  registerClass(settings);
  registerClass(plugin);
  std::lock_guard lock(reg().mutex);
  reg().window = window;
}

std::vector<std::string> JavaBridge::pluginCalls() {
  std::lock_guard lock(reg().mutex);
  return reg().pluginCalls;
}

void JavaBridge::clearPluginCalls() {
  std::lock_guard lock(reg().mutex);
  reg().pluginCalls.clear();
}

void JavaBridge::setRewardedResult(int errCode, const std::string& errMessage) {
  std::lock_guard lock(reg().mutex);
  reg().rewardedCode = errCode;
  reg().rewardedMessage = errMessage;
}

float JavaBridge::windowBrightness() {
  JObjectPtr window;
  {
    std::lock_guard lock(reg().mutex);
    window = reg().window;
  }
  if (!window) return -1;
  return asFloat(window->get("appliedBrightness"));
}

void JavaBridge::shutdown() {
  ui().stop();
  std::lock_guard lock(reg().mutex);
  reg().classes.clear();
  reg().window = nullptr;
}

}  // namespace lantai
