// lantai: the reader. Parses the command line, configures the platform and runs the screens in a window,
// or headless where no display is available.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Screens.h"
#include "base/Files.h"
#include "import/ShelfImport.h"
#include "platform/JavaBridge.h"
#include "platform/Runtime.h"
#include "platform/SettingsStore.h"
#include "platform/hosts/DataFolderLock.h"
#include "platform/hosts/HandOver.h"
#include "platform/hosts/Launcher.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "platform/hosts/sdl/WindowHost.h"

using namespace lantai;

namespace {

// Frames the headless host runs when neither a script nor --frames says otherwise (three seconds).
constexpr int kDefaultHeadlessFrames = 90;

int runHeadless(LaunchOptions options, const std::string& exe, bool implied) {
  // The whole script is checked before anything runs.
  std::vector<HeadlessHost::Command> script;
  if (!options.script.empty()) {
    std::ifstream in(options.script, std::ios::binary);
    if (!in) {
      std::cerr << "lantai: cannot read script " << options.script << "\n";
      return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
      script = HeadlessHost::parseScript(text.str(), options.script);
    } catch (const ScriptError& e) {
      std::cerr << "lantai: " << e.what() << "\n";
      return 1;
    }
  }
  HeadlessHost host(options, exe);
  if (implied && options.screenshot.empty())
    options.screenshot = (std::filesystem::path(Runtime::dataPath()) / "lantai-screenshot.png").string();
  try {
    host.start();
    host.run(script);
    int frames = options.frames.value_or(options.script.empty() ? kDefaultHeadlessFrames : 0);
    for (int i = 0; i < frames && !host.quitRequested(); ++i) host.step();
    if (!options.screenshot.empty()) {
      if (Runtime::frameCount() == 0) host.step();
      host.screenshot(options.screenshot);
      std::cout << "lantai: screenshot written to " << options.screenshot << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "lantai: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

FileDrop::Outcome importHere(const std::string& file, const std::string& id) {
  try {
    const ImportResult r = importToShelf(file, id);
    return {{}, r.id, importSummary(r)};
  } catch (const std::exception& e) {
    return {e.what(), {}, {}};
  }
}

// lantai --import FILE...: each novel onto the shelf of the data folder; the app does not start. While a
// reader has the folder open the files are handed to it (as if dropped on its window), since only the
// process that owns the folder may write its reading state.
int runImport(const LaunchOptions& options, const std::string& exe) {
  std::string data;
  try {
    data = Launcher::dataFolder(options);
  } catch (const std::exception& e) {
    std::cerr << "lantai: " << e.what() << "\n";
    return 1;
  }
  bool owner = false;
  int rc = 0;
  for (const std::string& file : options.importFiles) {
    std::optional<FileDrop::Outcome> outcome;
    bool said = false;
    while (!outcome) {
      if (!owner && DataFolderLock::acquire(data, DataFolderLock::Role::Import)) {
        try {
          Launcher::configure(options, exe);
          finishInterruptedShelfImports();
        } catch (const std::exception& e) {
          std::cerr << "lantai: " << e.what() << "\n";
          return 1;
        }
        owner = true;
      }
      if (owner) {
        outcome = importHere(file, options.importId);
        break;
      }
      const auto holder = DataFolderLock::holder(data);
      if (!said && holder) {
        std::cout << "lantai: " << DataFolderLock::describe(*holder) << " has the data folder open; "
                  << files::shown(file) << " handed to it\n"
                  << std::flush;
        said = true;
      }
      std::error_code ec;
      const std::string absolute = std::filesystem::absolute(file, ec).string();
      outcome = HandOver::send(data, ec ? file : absolute, options.importId);
    }
    if (outcome->error.empty()) {
      std::cout << "lantai: imported " << files::shown(file) << " as book " << outcome->id << " ("
                << outcome->detail << ")\n";
    } else {
      std::cerr << "lantai: not imported: " << outcome->error << "\n";
      rc = 1;
    }
  }
  if (owner) {
    SettingsStore::flush();
    JavaBridge::shutdown();
    DataFolderLock::release();
  }
  return rc;
}

bool envFlag(const char* name) {
  const char* v = std::getenv(name);
  return v && std::string(v) == "1";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  LaunchOptions options;
  try {
    options = Launcher::parseArguments(args);
  } catch (const std::exception& e) {
    std::cerr << "lantai: " << e.what() << "\n" << Launcher::usage();
    return 2;
  }
  if (options.help) {
    std::cout << Launcher::usage();
    return 0;
  }
  const std::string exe = argc > 0 ? argv[0] : "";
  if (!options.importFiles.empty()) return runImport(options, exe);
  registerScreens();

  bool headless = options.headless || envFlag("LANTAI_HEADLESS");
  bool implied = false;
  if (!headless && !WindowHost::displayAvailable()) {
    std::cerr << "lantai: no display available; running the headless host instead\n";
    headless = implied = true;
  }
  // A script is headless input; it has no meaning in a window.
  if (!headless && (!options.script.empty() || !options.screenshot.empty())) headless = true;

  std::string error;
  try {
    if (headless) return runHeadless(options, exe, implied);
    const int rc = WindowHost::run(options, exe, error);
    if (rc != WindowHost::kNoDisplay) return rc;
  } catch (const std::exception& e) {
    std::cerr << "lantai: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "lantai: cannot open a window (" << error << "); running the headless host instead\n";
  try {
    return runHeadless(options, exe, true);
  } catch (const std::exception& e) {
    std::cerr << "lantai: " << e.what() << "\n";
    return 1;
  }
}
