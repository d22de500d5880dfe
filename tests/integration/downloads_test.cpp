// Downloads against nginx on 127.0.0.1 serving a book server tree made by `pwpack server-tree` (the one
// the build makes, copied so a test can change it): the downloadable list, verified and failed book
// downloads, outdated archives, a plain catalogue, a stopped server, list switches during a download and
// several downloads at once.
#include <filesystem>

#include "integration/NginxServer.h"
#include "screens/shelf_fixture.h"

namespace lantai::test {
namespace {

using lantai::testing::NginxServer;

class DownloadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!NginxServer::available()) GTEST_SKIP() << "skipped: nginx not found at " << NginxServer::kNginx;
    const std::string tree = std::string(LANTAI_BINARY_DIR) + "/server-tree";
    ASSERT_TRUE(files::isFile(tree + "/books/external/books_intro.pw")) << "the build makes " << tree;
    mDir = files::tempDirectory("lantai-downloads");
    // nginx's workers run unprivileged: they must get through the test's folder to the tree.
    std::filesystem::permissions(mDir, std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
                                 std::filesystem::perm_options::add);
    mRoot = mDir + "/root";
    std::filesystem::copy(tree, mRoot, std::filesystem::copy_options::recursive);
    mKey = shippedKey();
  }
  void TearDown() override {
    mApp.reset();
    mServer.reset();
    if (!mDir.empty()) files::removeAll(mDir);
  }

  void serve(const std::string& directives = "") {
    mServer = std::make_unique<NginxServer>(mRoot, mDir + "/nginx", directives);
  }
  App& startApp() {
    mApp.reset();
    mApp = std::make_unique<App>(800, 1280, dataDir(), std::vector<std::pair<std::string, std::string>>{
                                                           {"bookServerUrl", mServer->url()}});
    EXPECT_TRUE(mApp->waitForShelf());
    return *mApp;
  }
  std::string dataDir() const { return mDir + "/data"; }
  std::string served(const std::string& id) const { return mRoot + "/books/external/" + id + ".pw"; }
  std::string downloaded(const std::string& id) const { return dataDir() + "/books/temp/" + id + ".pw"; }

  // Switches to the downloadable list and waits for the catalogue.
  void showDownloadable() {
    mApp->tapHome();
    ASSERT_EQ(App::shelf()->listMode(), BookListMode::External);
    ASSERT_TRUE(mApp->stepUntil([] { return !App::shelf()->externalBookDownloading(); }, 300));
  }
  static size_t rowOf(const std::string& id) {
    const auto& rows = App::shelf()->currentBookItems();
    for (size_t k = 0; k < rows.size(); ++k)
      if (rows[k]->id == id) return k;
    ADD_FAILURE() << id << " is not shown";
    return 0;
  }
  static BookInfoItemPtr entry(const std::string& id) { return App::shelf()->currentBookItems().at(rowOf(id)); }
  // Taps the book's cover and waits until its download has ended.
  BookInfoItemPtr download(const std::string& id) {
    BookInfoItemPtr e = entry(id);
    mApp->tapCover(rowOf(id));
    EXPECT_TRUE(e->existMode == BookExistMode::Downloading || e->existMode == BookExistMode::Downloaded);
    EXPECT_TRUE(mApp->stepUntil([&] { return !e->downloading(); }, 600));
    return e;
  }

  std::string mDir;
  std::string mRoot;
  std::string mKey;
  std::unique_ptr<NginxServer> mServer;
  std::unique_ptr<App> mApp;
};

TEST_F(DownloadsTest, TheDownloadableListShowsTheCatalogue) {
  serve();
  App& app = startApp();
  Log::Capture log;
  showDownloadable();
  EXPECT_TRUE(log.contains("external books done!"));
  EXPECT_TRUE(log.contains("3 new books found"));
  EXPECT_TRUE(log.contains("admob : HideWinBannerAd started!"));
  BookList* shelf = App::shelf();
  EXPECT_TRUE(shelf->backgroundText().empty());
  ASSERT_TRUE(StaticData::booksExListFile);
  EXPECT_EQ(*StaticData::booksExListFile, dataDir() + "/books/temp/ex_books_intros.pw");
  EXPECT_TRUE(files::isFile(dataDir() + "/books/external/mingju/md5.txt"));

  std::set<std::string> ids;
  for (const auto& e : shelf->currentBookItems()) {
    ids.insert(e->id);
    EXPECT_EQ(e->existMode, BookExistMode::None);
    EXPECT_TRUE(e->cover.empty());
    EXPECT_FALSE(e->title.empty());
    EXPECT_EQ(e->coverStr().find('\n') != std::string::npos, true);
  }
  EXPECT_EQ(ids, (std::set<std::string>{"mingju", "tang300", "song100"}));
  app.host().step();

  // Back to the reading list: the packaged books again.
  app.tapHome();
  ASSERT_TRUE(app.waitForShelf());
  EXPECT_EQ(app.shownIds(), (std::vector<std::string>{"tang300", "song100"}));
}

TEST_F(DownloadsTest, AVerifiedDownloadOpensInTheReaderAndJoinsTheReadingList) {
  serve();
  App& app = startApp();
  showDownloadable();
  Log::Capture log;
  BookInfoItemPtr e = download("mingju");
  EXPECT_EQ(e->existMode, BookExistMode::Downloaded);
  EXPECT_TRUE(log.contains("external book mingju downloaded"));
  EXPECT_FALSE(e->cover.empty());
  EXPECT_EQ(e->pwPath, downloaded("mingju"));
  EXPECT_EQ(files::readBytes(downloaded("mingju")), files::readBytes(served("mingju")));
  EXPECT_EQ(app.shownIds().size(), 3u) << "the entry stays where it is";

  app.tapCover(rowOf("mingju"));
  EXPECT_EQ(StaticData::bookName, "mingju");
  EXPECT_EQ(StaticData::bookItem->existMode, BookExistMode::Downloaded);
  EXPECT_GT(StaticData::chapterCount, 0);
  ASSERT_TRUE(app.waitForReader());
  EXPECT_TRUE(Runtime::find<AllPages>()->mLoadingError.empty());
  app.host().key(KeyCode::Escape);
  ASSERT_TRUE(app.waitForShelf());
  EXPECT_EQ(App::shelf()->listMode(), BookListMode::Internal);
  EXPECT_EQ(app.shownIds(), (std::vector<std::string>{"mingju", "tang300", "song100"}));

  // Read and current: no longer on the downloadable list.
  showDownloadable();
  const std::vector<std::string> shown = app.shownIds();
  std::set<std::string> ids(shown.begin(), shown.end());
  EXPECT_EQ(ids, (std::set<std::string>{"tang300", "song100"}));
}

TEST_F(DownloadsTest, ADigestThatDiffersLeavesThePlaceholderAndTheFileOutdated) {
  Bytes book = files::readBytes(served("mingju"));
  book.push_back(0);
  files::writeBytes(served("mingju"), book);
  serve();
  App& app = startApp();
  showDownloadable();
  Log::Capture log;
  BookInfoItemPtr e = download("mingju");
  EXPECT_TRUE(log.contains("external book mingju md5 wrong"));
  EXPECT_EQ(e->existMode, BookExistMode::None);
  EXPECT_TRUE(e->cover.empty());
  EXPECT_EQ(e->coverStr(), BookInfoItem().coverStr());
  EXPECT_TRUE(files::isFile(downloaded("mingju")));

  // The file left there makes the book outdated when the list is built again.
  app.tapHome();
  ASSERT_TRUE(app.waitForShelf());
  showDownloadable();
  EXPECT_EQ(entry("mingju")->existMode, BookExistMode::OutDated);
}

TEST_F(DownloadsTest, AnOutdatedArchiveOnDiskIsDownloadedAgain) {
  files::createDirectories(dataDir() + "/books/temp");
  files::writeText(downloaded("song100"), "an older edition");
  StaticData::lanTable.clear();
  serve();
  App& app = startApp();
  showDownloadable();
  BookInfoItemPtr e = entry("song100");
  EXPECT_EQ(e->existMode, BookExistMode::OutDated);
  EXPECT_TRUE(e->cover.empty());
  EXPECT_EQ(e->coverStr().substr(0, 3), StaticData::localString("clicktoupdate").substr(0, 3));
  app.host().step();

  e = download("song100");
  EXPECT_EQ(e->existMode, BookExistMode::Downloaded);
  EXPECT_FALSE(e->cover.empty());
  EXPECT_EQ(files::readBytes(downloaded("song100")), files::readBytes(served("song100")));
}

TEST_F(DownloadsTest, APlainCatalogueIsStoredAsItCameAndListsItsBooks) {
  const std::string catalogue = mRoot + "/books/external/books_intro.pw";
  const Bytes plain = StaticData::DecryptDES(files::readBytes(catalogue), mKey);
  ASSERT_NE(plain, files::readBytes(catalogue));
  files::writeBytes(catalogue, plain);
  serve();
  startApp();
  showDownloadable();
  EXPECT_EQ(App::shelf()->currentBookItems().size(), 3u);
  EXPECT_EQ(files::readBytes(*StaticData::booksExListFile), plain);
  BookInfoItemPtr e = download("tang300");
  EXPECT_EQ(e->existMode, BookExistMode::Downloaded);
}

TEST_F(DownloadsTest, AStoppedServerGivesTheRetryStatusAndKeepsTheRowsAndFolders) {
  serve();
  App& app = startApp();
  showDownloadable();
  ASSERT_EQ(app.shownIds().size(), 3u);
  mServer->stop();

  // "home" twice retries the catalogue.
  Log::Capture log;
  app.tapHome();
  ASSERT_TRUE(app.waitForShelf());
  const std::vector<std::string> reading = app.shownIds();
  showDownloadable();
  EXPECT_TRUE(log.contains("can't get external books"));
  EXPECT_EQ(App::shelf()->backgroundText(), StaticData::localString("downloadfailedretry"));
  EXPECT_EQ(App::shelf()->listMode(), BookListMode::External);
  EXPECT_EQ(app.shownIds(), reading) << "the rows shown before the switch stay";
  EXPECT_FALSE(StaticData::booksExListFile);
  EXPECT_TRUE(files::isDirectory(dataDir() + "/books/external/mingju"));
  EXPECT_TRUE(files::isFile(dataDir() + "/books/temp/ex_books_intros.pw"));
}

TEST_F(DownloadsTest, NoBookServerAddressFailsLikeAnUnreachableServer) {
  mApp = std::make_unique<App>(800, 1280, dataDir());
  ASSERT_TRUE(mApp->waitForShelf());
  Log::Capture log;
  showDownloadable();
  EXPECT_TRUE(log.contains("can't get external books"));
  EXPECT_EQ(App::shelf()->backgroundText(), StaticData::localString("downloadfailedretry"));
}

TEST_F(DownloadsTest, SwitchingBackWhileTheCatalogueDownloadsChangesOnlyTheBusyFlag) {
  serve();
  App& app = startApp();
  const Rect home = App::shelf()->bottomBar()->homeRect();
  const Vec2 p = home.center();
  // Both taps in one frame: the catalogue request is still on its way when the reading list is back.
  app.host().press(p.x, p.y);
  app.host().release(p.x, p.y);
  app.host().press(p.x, p.y);
  app.host().release(p.x, p.y);
  app.host().step();
  EXPECT_EQ(App::shelf()->listMode(), BookListMode::Internal);
  EXPECT_FALSE(StaticData::booksExListFile) << "the catalogue is not there yet";
  ASSERT_TRUE(app.stepUntil([] { return StaticData::booksExListFile.has_value(); }, 300));
  // The catalogue's completion clears the shared busy flag; the reading list ends on its own time.
  app.host().stepSeconds(1);
  EXPECT_EQ(App::shelf()->listMode(), BookListMode::Internal);
  EXPECT_EQ(app.shownIds(), (std::vector<std::string>{"tang300", "song100"}));
  EXPECT_TRUE(App::shelf()->backgroundText().empty());
}

TEST_F(DownloadsTest, SeveralBookDownloadsRunAtOnceWithGrowingProgress) {
  serve("limit_rate 48k;");
  App& app = startApp();
  showDownloadable();
  std::vector<BookInfoItemPtr> entries;
  for (const char* id : {"mingju", "tang300", "song100"}) {
    entries.push_back(entry(id));
    app.tapCover(rowOf(id));
  }
  for (const auto& e : entries) EXPECT_TRUE(e->downloading()) << e->id;

  std::vector<float> progress;
  ASSERT_TRUE(app.stepUntil(
      [&] {
        progress.push_back(entries[0]->dlProgress);
        return std::none_of(entries.begin(), entries.end(), [](const auto& e) { return e->downloading(); });
      },
      900));
  for (const auto& e : entries) EXPECT_EQ(e->existMode, BookExistMode::Downloaded) << e->id;
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  const auto partial = std::count_if(progress.begin(), progress.end(), [](float f) { return f > 0 && f < 1; });
  EXPECT_GE(partial, 3) << "the veil grows while the download runs";
}

TEST_F(DownloadsTest, ABookThatArrivesWhileNoCatalogueIsStoredFailsWithAMessage) {
  serve("limit_rate 32k;");
  App& app = startApp();
  showDownloadable();
  BookInfoItemPtr e = entry("mingju");
  app.tapCover(rowOf("mingju"));
  ASSERT_TRUE(e->downloading());
  // The next catalogue download fails, so none is stored when the book arrives.
  files::removeFile(mRoot + "/books/external/books_intro.pw");
  Log::Capture log;
  app.tapHome();
  ASSERT_TRUE(app.waitForShelf());
  showDownloadable();
  EXPECT_FALSE(StaticData::booksExListFile);
  ASSERT_TRUE(app.stepUntil([&] { return !e->downloading(); }, 900));
  EXPECT_EQ(e->existMode, BookExistMode::None);
  EXPECT_TRUE(log.contains("external book mingju not verified: no catalogue"));
}

TEST_F(DownloadsTest, APolicyFromTheServerIsShownOnceAndStoredWhenAgreed) {
  files::writeText(mRoot + "/policy_ads_cn", "隱私政策：本應用不收集個人資料。");
  serve();
  const std::vector<std::pair<std::string, std::string>> config = {{"bookServerUrl", mServer->url()},
                                                                   {"policyServerUrl", mServer->url()}};
  {
    mApp = std::make_unique<App>(800, 1280, dataDir(), config);
    ASSERT_TRUE(mApp->stepUntil([] { return App::store() && App::store()->privacyPolicy()->visible; }, 300));
    PrivacyPolicy* dialog = App::store()->privacyPolicy();
    EXPECT_EQ(dialog->policyText, "隱私政策：本應用不收集個人資料。");
    EXPECT_EQ(StaticData::policy, dialog->policyText);
    ASSERT_TRUE(mApp->waitForShelf());
    mApp->host().tap(dialog->mButtonOKRect.center().x, dialog->mButtonOKRect.center().y);
    EXPECT_FALSE(dialog->visible);
    EXPECT_EQ(SettingsStore::getString("policy"), "隱私政策：本應用不收集個人資料。");
    mApp.reset();
  }
  mApp = std::make_unique<App>(800, 1280, dataDir(), config);
  ASSERT_TRUE(mApp->waitForShelf());
  mApp->host().step(30);
  EXPECT_EQ(StaticData::policy, "隱私政策：本應用不收集個人資料。");
  EXPECT_FALSE(App::store()->privacyPolicy()->visible);
}

}  // namespace
}  // namespace lantai::test
