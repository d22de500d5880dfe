#pragma once
// Start-up and end shared by the hosts: the command line, the configuration layers, the data folder with
// its log and settings files, the packaged resources, the device language and the desktop host bridge.
// Every host runs the same course: configure, enter the first screen, run frames, shutdown.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lantai {

struct LaunchOptions {
  bool headless = false;
  bool help = false;
  int width = 720;
  int height = 1280;
  std::string dataDir;       // empty: the default data folder
  std::string configFile;    // empty: <data>/config.json when it exists
  std::string resourcesDir;  // empty: the build's resources tree, else <exe dir>/../../resources
  std::string language;      // empty: the configuration, else $LANG
  std::vector<std::pair<std::string, std::string>> overrides;  // --set KEY=VALUE, in order
  std::string script;
  std::optional<int> frames;
  std::string screenshot;
  std::vector<std::string> importFiles;  // --import FILE...: novels to add to the shelf, then quit
  std::string importId;                  // --id ID: the id of the (single) imported novel
  bool openLogFile = true;
};

class Launcher {
 public:
  // Parses the arguments after the program name; raises std::invalid_argument with the reason.
  static LaunchOptions parseArguments(const std::vector<std::string>& args);
  static std::string usage();

  // $XDG_DATA_HOME/lantai, else ~/.local/share/lantai.
  static std::string defaultDataDir();
  // The compiled-in resources tree when it exists, else <exe dir>/../../resources.
  static std::string defaultResourcesDir(const std::string& exePath = "");
  // "zh_CN.UTF-8" -> "ChineseSimplified"; "zh_TW", "zh_HK" -> "ChineseTraditional"; others "English".
  static std::string languageFromLocale(const std::string& locale);
  // A language name as it is, or a locale mapped as above.
  static std::string resolveLanguage(const std::string& value);

  // The data folder the options name (created), as an absolute path.
  static std::string dataFolder(const LaunchOptions& options);

  // Applies the options to a runtime reset afresh and to the platform services: creates the data folder
  // and takes its lock (DataFolderLock; files other processes hand over are then taken as drops), opens
  // the log file and the settings file, loads the configuration, sets the screen size, language,
  // development flag and resources root, sets the book font as the default font and installs the desktop
  // host bridge. Raises DataFolderBusyError when another process owns the data folder, and
  // std::runtime_error for a configuration that cannot be loaded.
  static void configure(const LaunchOptions& options, const std::string& exePath = "");
  // Ends a run: the present hook is dropped, the quit hooks run, every controller is destroyed (the
  // settings store is flushed), the host bridge's thread stops and the data folder is let go.
  static void shutdown();
};

}  // namespace lantai
