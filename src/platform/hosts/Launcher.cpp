/*
 * Turns a command line into options and the options into a running set of platform services, and
 * takes those down again. parseArguments() only fills in a LaunchOptions; configure() acts on it,
 * resolving the folders first, then taking the data folder's lock, then opening the files inside
 * it. The configuration is loaded before the language, development flag and font, which are read
 * from it. shutdown() gives the lock back as its last step, so a process holds the folder for the
 * whole time it may write there.
 */
#include "platform/hosts/Launcher.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "base/AppConfig.h"
#include "base/Files.h"
#include "base/Log.h"
#include "platform/FontMetrics.h"
#include "platform/JavaBridge.h"
#include "platform/ResourceStore.h"
#include "platform/Runtime.h"
#include "platform/SettingsStore.h"
#include "platform/hosts/DataFolderLock.h"
#include "platform/hosts/HandOver.h"

namespace lantai {

namespace fs = std::filesystem;

namespace {

// Accepts the text only when std::stoi consumed the whole of it: "12px" stops after 2 of 4
// characters and is refused. A failed conversion counts as nothing consumed, which would match the
// length of an empty text, so that is tested separately.
int parseInt(const std::string& flag, const std::string& text, int min, int max) {
  size_t used = 0;
  int v = 0;
  try {
    v = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || text.empty() || v < min || v > max)
    throw std::invalid_argument(flag + ": expected a number from " + std::to_string(min) + " to " +
                                std::to_string(max) + ", got '" + text + "'");
  return v;
}

std::string envOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

std::string Launcher::usage() {
  return "usage: lantai [--headless] [--size WxH] [--data-dir DIR] [--config FILE] [--set KEY=VALUE]...\n"
         "              [--language NAME] [--resources DIR] [--script FILE] [--frames N] [--screenshot "
         "FILE]\n"
         "              [--open ID] [--import FILE... [--id ID]]\n"
         "  --headless         run without a window (fixed 1/30 s frames); implied when no display is "
         "available\n"
         "  --size WxH         screen size in pixels (default 720x1280)\n"
         "  --data-dir DIR     data folder (default $XDG_DATA_HOME/lantai or ~/.local/share/lantai)\n"
         "  --config FILE      user configuration file (default <data>/config.json when present)\n"
         "  --set KEY=VALUE    override one configuration key (repeatable)\n"
         "  --language NAME    device language: ChineseSimplified, ChineseTraditional, English or a locale\n"
         "  --resources DIR    packaged resources folder\n"
         "  --script FILE      headless: input script (frames N, wait S, sleep S, tap X Y, drag X1 Y1 X2 Y2 "
         "S,\n"
         "                     key back|left|right|pageup|pagedown, shot FILE, drop FILE, resize W H)\n"
         "  --frames N         frames to run (headless: after the script), then quit\n"
         "  --screenshot FILE  headless: write the last frame as PNG\n"
         "  --open ID          open the packaged or imported book ID once the shelf is up\n"
         "  --import FILE...   add novels (text files) to the bookshelf and quit; --id ID names a single "
         "one;\n"
         "                     a reader that has the data folder open is handed the files\n";
}

LaunchOptions Launcher::parseArguments(const std::vector<std::string>& args) {
  LaunchOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Steps i onto the value, so the loop does not see it as an argument of its own. The next
    // argument is taken whatever it looks like, even with leading dashes; only --import stops at
    // one that starts with "--".
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + ": missing value");
      return args[++i];
    };
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--size") {
      const std::string& v = value();
      // Splits at the first x: "720x1280" gives 720 and 1280, while "720x1280x2" leaves "1280x2"
      // for the height, which parseInt() refuses.
      auto x = v.find('x');
      if (x == std::string::npos) throw std::invalid_argument("--size: expected WxH, got '" + v + "'");
      o.width = parseInt("--size", v.substr(0, x), 16, 16384);
      o.height = parseInt("--size", v.substr(x + 1), 16, 16384);
    } else if (a == "--data-dir") {
      o.dataDir = value();
    } else if (a == "--config") {
      o.configFile = value();
    } else if (a == "--set") {
      const std::string& v = value();
      auto kv = AppConfig::parseAssignment(v);
      if (!kv) throw std::invalid_argument("--set: expected KEY=VALUE, got '" + v + "'");
      o.overrides.push_back(*kv);
    } else if (a == "--language") {
      o.language = value();
    } else if (a == "--resources") {
      o.resourcesDir = value();
    } else if (a == "--script") {
      o.script = value();
    } else if (a == "--frames") {
      o.frames = parseInt("--frames", value(), 0, 100000000);
    } else if (a == "--screenshot") {
      o.screenshot = value();
    } else if (a == "--open") {
      // The app reads it as the configuration key "open".
      o.overrides.emplace_back("open", value());
    } else if (a == "--import") {
      while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.importFiles.push_back(args[++i]);
      if (o.importFiles.empty()) throw std::invalid_argument("--import: missing file");
    } else if (a == "--id") {
      o.importId = value();
    } else {
      throw std::invalid_argument("unknown argument '" + a + "'");
    }
  }
  // Checked after the loop because --id may stand before or after its --import.
  if (!o.importId.empty() && o.importFiles.size() != 1)
    throw std::invalid_argument("--id: give it with exactly one --import file");
  return o;
}

std::string Launcher::defaultDataDir() {
  std::string xdg = envOr("XDG_DATA_HOME");
  if (!xdg.empty()) return (fs::path(xdg) / "lantai").string();
  std::string home = envOr("HOME");
  // Without HOME the folder lies below the current directory; dataFolder() makes the path absolute
  // later.
  if (home.empty()) home = ".";
  return (fs::path(home) / ".local" / "share" / "lantai").string();
}

std::string Launcher::defaultResourcesDir(const std::string& exePath) {
  std::error_code ec;
#ifdef LANTAI_RESOURCES_DEFAULT
  if (fs::is_directory(LANTAI_RESOURCES_DEFAULT, ec)) return LANTAI_RESOURCES_DEFAULT;
#endif
  // Without a given path the running program is found through /proc. An executable at
  // /opt/lantai/build/bin/lantai leads to /opt/lantai/resources: its folder, two levels up, then
  // resources.
  fs::path exe = exePath.empty() ? fs::read_symlink("/proc/self/exe", ec) : fs::path(exePath);
  return (exe.parent_path() / ".." / ".." / "resources").lexically_normal().string();
}

std::string Launcher::languageFromLocale(const std::string& locale) {
  if (locale.rfind("zh_CN", 0) == 0) return "ChineseSimplified";
  if (locale.rfind("zh_TW", 0) == 0 || locale.rfind("zh_HK", 0) == 0) return "ChineseTraditional";
  return "English";
}

std::string Launcher::resolveLanguage(const std::string& value) {
  // Tells a locale from a language name by its form: "zh_TW.UTF-8" is mapped to ChineseTraditional
  // and "C" to English, while "English" has none of these marks and is returned as it is.
  if (value.find('_') != std::string::npos || value.rfind("zh", 0) == 0 || value == "C" || value == "POSIX")
    return languageFromLocale(value);
  return value;
}

std::string Launcher::dataFolder(const LaunchOptions& o) {
  std::string data = o.dataDir.empty() ? defaultDataDir() : o.dataDir;
  std::error_code ec;
  fs::create_directories(data, ec);
  // The result of creating the folder is not looked at; what counts is that a folder is there
  // afterwards, whether new or old.
  if (!fs::is_directory(data, ec)) throw std::runtime_error("Cannot create the data folder " + data);
  data = fs::absolute(data, ec).lexically_normal().string();
  // Normalizing keeps a trailing slash, so it is cut here: "/srv/books/" and "/srv/books" become
  // the same string for the lock and the paths built from it. The root "/" stays whole.
  if (!data.empty() && data.size() > 1 && data.back() == '/') data.pop_back();
  return data;
}

void Launcher::configure(const LaunchOptions& o, const std::string& exePath) {
  Runtime::reset();
  std::string resources = o.resourcesDir.empty() ? defaultResourcesDir(exePath) : o.resourcesDir;
  const std::string data = dataFolder(o);
  std::error_code ec;
  // Before anything in the folder is opened: one process owns it (an importer that took it already stays).
  if (!DataFolderLock::holds(data) && !DataFolderLock::acquire(data, DataFolderLock::Role::Reader)) {
    // Asked only after the lock was refused, and it may name nobody; the message then falls back
    // to a general wording.
    const auto holder = DataFolderLock::holder(data);
    throw DataFolderBusyError("the data folder " + files::shown(data) + " is in use by " +
                              (holder ? DataFolderLock::describe(*holder) : std::string("another lantai")) +
                              "; close it first, or give this one another --data-dir");
  }
#ifndef __EMSCRIPTEN__
  // Follows the lock, since taking requests is the owner's right. A process that holds the folder
  // in another role leaves them where they are.
  if (DataFolderLock::role() == DataFolderLock::Role::Reader) HandOver::open(data);
#endif
  if (o.openLogFile) Log::openFile((fs::path(data) / "lantai.log").string());

  // A configuration file named by the user has to exist, whereas the default config.json is passed
  // on without this check.
  if (!o.configFile.empty() && !fs::is_regular_file(o.configFile, ec))
    throw std::runtime_error("Configuration file not found: " + o.configFile);
  std::string userConfig = o.configFile.empty() ? (fs::path(data) / "config.json").string() : o.configFile;
  AppConfig::load((fs::path(resources) / "config" / "lantai.json").string(), userConfig, o.overrides);

  Runtime::setScreenSize(o.width, o.height);
  Runtime::setSafeArea(Rect{0, 0, static_cast<float>(o.width), static_cast<float>(o.height)});
  Runtime::setDataPath(data);
  std::string language = o.language;
  if (language.empty()) language = AppConfig::get("language");
  Runtime::setDeviceLanguage(language.empty() ? languageFromLocale(envOr("LANG"))
                                              : resolveLanguage(language));
  // Four spellings are understood; with any other value, or none, the flag is left as the runtime
  // has it.
  std::string dev = AppConfig::get("developmentBuild");
  if (dev == "true" || dev == "1")
    Runtime::setDevelopmentBuild(true);
  else if (dev == "false" || dev == "0")
    Runtime::setDevelopmentBuild(false);

  SettingsStore::open((fs::path(data) / "settings.json").string());
  ResourceStore::setRoot(resources);
  if (!fs::is_directory(resources, ec)) Log::error("Resources folder not found: {0}", resources);

  // A font that cannot be loaded is logged and start-up goes on without setting a default font.
  std::string font = AppConfig::get("font");
  if (!font.empty()) {
    try {
      Font::setDefaultFont(Font::load(font));
    } catch (const std::exception& e) {
      Log::error("{0}", e.what());
    }
  }
  JavaBridge::installDesktopHost();
}

void Launcher::shutdown() {
  // The hook goes first, so nothing is presented through the host while the runtime ends.
  Runtime::setPresentHook(nullptr);
  Runtime::shutdown();
  JavaBridge::shutdown();
  // Last: the settings are written by now.
  HandOver::close();
  // Comes after HandOver::close(), so that no poll can claim a request in a folder this process no
  // longer owns.
  DataFolderLock::release();
}

}  // namespace lantai
