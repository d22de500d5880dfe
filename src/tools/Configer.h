#pragma once
// Settings of the configured downloads, kept in a small key=value text file and settable from the
// command line.
#include <cstdint>
#include <string>
#include <vector>

namespace lantai {

class Configer {
 public:
  inline static std::string fileName = "../cfg.txt";
  inline static int32_t startPageIndex = 1;
  inline static int32_t endPageIndex = 50;
  inline static int32_t startSavePageIndex = 1;
  inline static int32_t pageIndexPad = 2;
  inline static int32_t downloadType = 0;
  inline static std::string bookName = "gbshz";
  inline static std::string rootUrl;
  inline static std::string pageUrl;
  inline static std::string pageName;
  inline static std::string pageSaveName;

  // The process command line, program path first (the executable's main stores it).
  inline static std::vector<std::string> commandLine;

  // Reads the settings file when it exists, then always writes it back (a missing file is created with
  // the defaults; comments are not kept).
  static void load();
  static void save();
  static void readLine(const std::string& line);
  // The value of "key=value", or empty unless the line has exactly two non-empty pieces around "=".
  static std::string lineStrValue(const std::string& line);
  // Takes the settings file name from a "config=NAME" argument.
  static void loadCmdArguments();
  // Applies the setting lines given on the command line.
  static void loadCmdArgumentsSuffix();
  static void loadCmdString(const std::string& str);

  // Restores the defaults (tests).
  static void reset();
};

}  // namespace lantai
