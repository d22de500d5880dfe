#pragma once
// A small dynamic host layer in the shape of a Java bridge: host classes by name with static fields and
// methods, host objects with methods and fields, and runOnUiThread, which hands a callable to a real second
// thread that runs them in order. The desktop host (installDesktopHost) registers what the app uses:
//  - class "com.unity3d.player.UnityPlayer", static field "currentActivity": the activity, with methods
//    "getWindow" (-> window: "getAttributes" -> attributes with float field "screenBrightness", negative
//    until set; "setAttributes"(attributes)), "getContentResolver", "runOnUiThread"(runnable);
//  - class "android.provider.Settings$System", static "getInt"(resolver, name): the system brightness from
//    the setting systemBrightness (0..255);
//  - class "com.vellaro.androidplugin.AdmobAdsManager": a stand-in for the advertising plug-in that logs and
//    records every call and field write with its arguments; "loadAndShowRewardedAd" finishes at once with
//    "errCode" 0 unless the test sets a result.
// Fields and methods may be touched from both threads; every access takes the object's lock.
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace lantai {

class JObject;
using JObjectPtr = std::shared_ptr<JObject>;
using JRunnable = std::function<void()>;
using JValue = std::variant<std::monostate, bool, int, float, double, std::string, JObjectPtr, JRunnable>;
using JArgs = std::vector<JValue>;
using JMethod = std::function<JValue(JObject& self, const JArgs& args)>;

class JavaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Both host objects and host classes (a class is the object of its static members).
class JObject {
 public:
  explicit JObject(std::string className) : mClassName(std::move(className)) {}
  const std::string& className() const { return mClassName; }

  // Raise JavaError for an unknown method or field.
  JValue call(const std::string& method, const JArgs& args = {});
  JValue get(const std::string& field) const;
  void set(const std::string& field, JValue value);
  template <typename T>
  T getAs(const std::string& field) const {
    return std::get<T>(get(field));
  }

  void defineMethod(const std::string& name, JMethod method);
  void defineField(const std::string& name, JValue initial);
  bool hasField(const std::string& name) const;

 private:
  std::string mClassName;
  mutable std::recursive_mutex mMutex;
  std::vector<std::pair<std::string, JMethod>> mMethods;
  std::vector<std::pair<std::string, JValue>> mFields;
};

class JavaBridge {
 public:
  // A registered host class; raises JavaError for an unknown name.
  static JObjectPtr findClass(const std::string& name);
  static void registerClass(JObjectPtr cls);
  // Posts to the user-interface thread (started on first use); runs in posting order.
  static void runOnUiThread(JRunnable runnable);
  // Blocks until every posted runnable has run (tests, shutdown).
  static void waitUiThreadIdle();

  // Registers the desktop host classes above (again from scratch; reads systemBrightness from AppConfig).
  static void installDesktopHost();
  // What the advertising stand-in recorded, in call order: "name(arg1, arg2, ...)".
  static std::vector<std::string> pluginCalls();
  static void clearPluginCalls();
  // The result the stand-in's "loadAndShowRewardedAd" reports through "errCode" / "errMessage" (tests).
  static void setRewardedResult(int errCode, const std::string& errMessage);
  // The brightness applied to the window by "setAttributes": 0..1, negative while never set. The window
  // host dims the presented canvas by it.
  static float windowBrightness();
  // Stops the user-interface thread and forgets every class.
  static void shutdown();

  static constexpr const char* kPlayerClass = "com.unity3d.player.UnityPlayer";
  static constexpr const char* kSettingsSystemClass = "android.provider.Settings$System";
  static constexpr const char* kAdsPluginClass = "com.vellaro.androidplugin.AdmobAdsManager";
};

}  // namespace lantai
