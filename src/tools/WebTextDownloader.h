#pragma once
// The content tool: downloads novel pages from the source sites, cuts and cleans them into chapter
// files and chapter lists, post-processes files on disk, and builds the character table file. Every
// download and file walk is a frame task of this controller; the executable runs frames until the chosen
// task ends.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Runtime.h"
#include "tools/WebTextSettings.h"

namespace lantai {

class HttpGet;
struct SiteBook;

class WebTextDownloader : public Controller {
 public:
  using CharTable = std::unordered_map<char16_t, char16_t>;

  // One entry point a developer can start (the executable's TASK argument).
  struct TaskInfo {
    std::string name;
    std::string arguments;  // usage of its arguments, empty when it takes none
    std::string description;
    std::function<FrameTask(WebTextDownloader&, const std::vector<std::string>&)> make;
  };
  static const std::vector<TaskInfo>& taskList();
  static const TaskInfo* findTask(const std::string& name);

  inline static WebTextSettings settings;

  // The task that start() runs; an empty name runs what the component does when it starts
  // (Configer::load, then fixdownloadedpages).
  std::string task;
  std::vector<std::string> taskArguments;

  void start() override;
  // True once the chosen task has ended, normally or by an error.
  bool finished();
  // 0 when the task ran to its end without a failure that ends it; 1 otherwise.
  int exitCode() const { return mCompleted && !mFailed ? 0 : 1; }

  // Text functions (TextFunctions.cpp).
  static std::string removeHtmlQuote(const std::string& str);
  static std::string removePiZhu(const std::string& str);
  static std::string removeZhuShi(const std::string& str);
  static std::string replaceWhiteSpace(const std::string& str);
  // The reverse of replaceWhiteSpace.
  static std::string restoreWhiteSpace(const std::string& str);
  static std::string chapterContent(const std::string& str, size_t index0);
  // The same, also giving where its start marker was found (npos when it was not).
  static std::string chapterContent(const std::string& str, size_t index0, size_t& start);

  // Source site tasks (SiteTasks.cpp).
  FrameTask downloadBook_jhy();
  FrameTask downloadBookOnePage_jhy(int index);
  FrameTask downloadBook_rlws();
  FrameTask downloadBookOnePage_rlws(int index);
  FrameTask downloadBook_lzzy();
  FrameTask downloadBookOnePage_lzzy(int index, std::vector<std::string>& titles);
  FrameTask downloadBook_sgyy();
  FrameTask downloadBookOnePage_sgyy(int index, std::vector<std::string>& titles);
  FrameTask downloadFsyyImpl();
  FrameTask downloadFsyyOnePage(int index);
  FrameTask downloadJpmchImpl();
  FrameTask downloadJpmchOnePage(int index);
  FrameTask downloadImpl();
  FrameTask downloadOnePage(int index);
  FrameTask downloadxyjindexes();
  FrameTask downloadxyjpages();

  // Repair and post-processing of files on disk (PostProcessing.cpp).
  FrameTask fixdownloadedpages();
  FrameTask buildFsyyContents();
  FrameTask buildFsyyTitles();
  FrameTask buildJpmchTitles();
  FrameTask buildJpmContents();
  FrameTask buildTitles_rlws();

  // Downloads driven by Configer (ConfiguredDownloads.cpp).
  FrameTask downloadonepage(bool byName);
  FrameTask downloadpages();
  static void compressBook();

  // Character tables (CharacterTables.cpp).
  static void buildAllCNCharacters();
  static void buildCNCharacters();
  static void buildCNSCNTTable();
  static std::string chineseTraditionalString(const std::string& str, const CharTable& cnCharTable);
  // The packaged character table read the other way round: Simplified to Traditional.
  static CharTable loadReversedCharTable();

  // A file of the packaged resources folder; "common/chars" finds "common/chars.txt" as the app does.
  static std::string packagedFile(const std::string& path);
  // A path under the resources root.
  static std::string resourcesFile(const std::string& path);

 private:
  FrameTask runTask(std::string name, std::vector<std::string> arguments);
  FrameTask startUp();
  // The page task and the book task of a source site book (SiteTasks.cpp).
  FrameTask downloadSitePage(const SiteBook& book, int index, std::vector<std::string>& titles);
  FrameTask downloadSiteBook(const SiteBook& book);
  // A single page task started on its own: its failure to write the page ends the run as failed.
  FrameTask pageOnly(FrameTask page);
  // Starts a GET of a public source page (plain http is allowed for these sites); a body over the
  // pageSizeLimit setting ends the transfer as an error.
  static std::shared_ptr<HttpGet> startGet(const std::string& url);
  static float pageDelay();
  static float fileDelay();

  int mMainTask = 0;
  bool mCompleted = false;
  bool mFailed = false;              // a failure that ends the task (the exit status says so)
  bool mPageWritten = false;         // the last page task wrote its file
  std::vector<std::string> mTitles;  // title list of an lzzy or sgyy page task run on its own
};

}  // namespace lantai
