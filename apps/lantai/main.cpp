// lantai: the reader. Parses the command line, configures the platform and runs the screens in a window,
// or headless where no display is available.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Screens.h"
#include "import/ShelfImport.h"
#include "platform/JavaBridge.h"
#include "platform/Runtime.h"
#include "platform/SettingsStore.h"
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

// lantai --import FILE...: each novel onto the shelf of the data folder; the app does not start.
int runImport(const LaunchOptions& options, const std::string& exe) {
  try {
    Launcher::configure(options, exe);
  } catch (const std::exception& e) {
    std::cerr << "lantai: " << e.what() << "\n";
    return 1;
  }
  int rc = 0;
  for (const std::string& file : options.importFiles) {
    try {
      const ImportResult r = importToShelf(file, options.importId);
      std::cout << "lantai: imported " << file << " as book " << r.id << " (" << r.title << ", " << r.chapters
                << " chapters, " << r.encoding << ")\n";
    } catch (const std::exception& e) {
      std::cerr << "lantai: not imported: " << e.what() << "\n";
      rc = 1;
    }
  }
  SettingsStore::flush();
  JavaBridge::shutdown();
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
