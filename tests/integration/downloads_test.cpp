// Downloads against nginx on 127.0.0.1 serving a book server tree made by `pwpack server-tree` (the one
// the build makes, copied so a test can change it): the downloadable list, verified and failed book
// downloads, outdated archives, a plain catalogue, a stopped server, list switches during a download and
// several downloads at once.
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "base/DataServices.h"
#include "content/BinaryReader.h"
#include "content/BinaryWriter.h"
#include "import/ShelfImport.h"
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
    std::filesystem::permissions(mDir,
                                 std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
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
  App& startApp(std::vector<std::pair<std::string, std::string>> settings = {}) {
    mApp.reset();
    settings.emplace_back("bookServerUrl", mServer->url());
    mApp = std::make_unique<App>(800, 1280, dataDir(), std::move(settings));
    EXPECT_TRUE(mApp->waitForShelf());
    return *mApp;
  }
  // Every file below the data folder's books/, as paths relative to it.
  std::set<std::string> booksFiles() const {
    std::set<std::string> out;
    const std::string root = dataDir() + "/books";
    if (!files::isDirectory(root)) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
      if (e.is_regular_file()) out.insert(std::filesystem::relative(e.path(), root).string());
    return out;
  }
  // A catalogue as the server sends it, with entries at any path (the packer always starts at one folder).
  void serveCatalogue(const std::vector<std::pair<std::string, std::string>>& entries) {
    BinaryWriter bw;
    bw.writeInt32(0);
    bw.writeInt32(static_cast<int32_t>(entries.size()));
    std::vector<size_t> slots;
    for (const auto& [path, text] : entries) {
      bw.writeString(path);
      slots.push_back(bw.position());
      bw.writeInt64(0);
      bw.writeInt64(0);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
      const size_t at = bw.size();
      bw.seek(slots[i]);
      bw.writeInt64(static_cast<int64_t>(at));
      bw.writeInt64(static_cast<int64_t>(entries[i].second.size()));
      bw.seek(at);
      bw.writeBytes(Bytes(entries[i].second.begin(), entries[i].second.end()));
    }
    const Bytes plain = gzip::compress(bw.data().data(), bw.data().size(), 6);
    files::writeBytes(mRoot + "/books/external/books_intro.pw", StaticData::EncryptDES(plain, mKey));
  }
  // The catalogue's own entries (intro and digest of every served book), as the tree was made.
  std::vector<std::pair<std::string, std::string>> catalogueEntries() const {
    std::vector<std::pair<std::string, std::string>> out;
    const Bytes plain =
        StaticData::DecryptDES(files::readBytes(mRoot + "/books/external/books_intro.pw"), mKey);
    const Bytes stream = FileCompresser::decompressStream(plain);
    BinaryReader br(stream);
    for (const auto& e : FileCompresser::readIndex(br).files)
      out.emplace_back(e.path, std::string(stream.begin() + e.offset, stream.begin() + e.offset + e.length));
    return out;
  }
  std::string dataDir() const { return mDir + "/data"; }
  // Steps frames until done. A transfer takes real time while a frame that draws nothing new takes almost
  // none, so every frame is followed by a short pause; false after 30 s.
  bool stepUntilServed(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      mApp->host().step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  std::string served(const std::string& id) const { return mRoot + "/books/external/" + id + ".pw"; }
  std::string downloaded(const std::string& id) const { return dataDir() + "/books/temp/" + id + ".pw"; }

  // Switches to the downloadable list and waits for the catalogue.
  void showDownloadable() {
    mApp->tapHome();
    ASSERT_EQ(App::shelf()->listMode(), BookListMode::External);
    ASSERT_TRUE(stepUntilServed([] { return !App::shelf()->externalBookDownloading(); }));
  }
  static size_t rowOf(const std::string& id) {
    const auto& rows = App::shelf()->currentBookItems();
    for (size_t k = 0; k < rows.size(); ++k)
      if (rows[k]->id == id) return k;
    ADD_FAILURE() << id << " is not shown";
    return 0;
  }
  static BookInfoItemPtr entry(const std::string& id) {
    return App::shelf()->currentBookItems().at(rowOf(id));
  }
  // Taps the book's cover and waits until its download has ended.
  BookInfoItemPtr download(const std::string& id) {
    BookInfoItemPtr e = entry(id);
    mApp->tapCover(rowOf(id));
    EXPECT_TRUE(e->existMode == BookExistMode::Downloading || e->existMode == BookExistMode::Downloaded);
    EXPECT_TRUE(stepUntilServed([&] { return !e->downloading(); }));
    return e;
  }

  // A server that sends slowly, the downloadable list shown and the book's download begun.
  BookInfoItemPtr startSlowDownload(const std::string& id) {
    serve("limit_rate 32k;");
    startApp();
    showDownloadable();
    BookInfoItemPtr e = entry(id);
    mApp->tapCover(rowOf(id));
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

  // In the catalogue's order.
  EXPECT_EQ(app.shownIds(), (std::vector<std::string>{"mingju", "song100", "tang300"}));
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
  EXPECT_TRUE(Runtime::find<AllPages>()->loadingError().empty());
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

TEST_F(DownloadsTest, ADigestThatDiffersKeepsNothingAndSaysSo) {
  Bytes book = files::readBytes(served("mingju"));
  book.push_back(0);
  files::writeBytes(served("mingju"), book);
  serve();
  App& app = startApp();
  showDownloadable();
  const std::set<std::string> before = booksFiles();
  Log::Capture log;
  BookInfoItemPtr e = download("mingju");
  EXPECT_TRUE(log.contains("external book mingju md5 wrong"));
  EXPECT_EQ(e->existMode, BookExistMode::None);
  EXPECT_TRUE(e->cover.empty());
  EXPECT_EQ(e->coverStr(), BookInfoItem().coverStr());
  EXPECT_EQ(App::shelf()->backgroundText(), "下載失敗，請重試");
  // Neither the archive nor a temporary file stays.
  EXPECT_EQ(booksFiles(), before);

  app.tapHome();
  ASSERT_TRUE(app.waitForShelf());
  showDownloadable();
  EXPECT_EQ(entry("mingju")->existMode, BookExistMode::None);
}

TEST_F(DownloadsTest, AFailedUpdateLeavesTheCopyBeingReadAsItWas) {
  // The book was downloaded and read; the server's copy has since changed (a new digest in the catalogue).
  serve();
  {
    App& app = startApp();
    showDownloadable();
    ASSERT_EQ(download("song100")->existMode, BookExistMode::Downloaded);
    app.tapCover(rowOf("song100"));
    ASSERT_TRUE(app.waitForReader());
    app.host().key(KeyCode::Escape);
    ASSERT_TRUE(app.waitForShelf());
  }
  const Bytes good = files::readBytes(downloaded("song100"));
  auto catalogue = catalogueEntries();
  for (auto& [path, text] : catalogue)
    if (path == "external/song100/md5.txt") text = "0123456789abcdef0123456789abcdef";
  serveCatalogue(catalogue);

  // Every way the new copy fails: cut short on the way, a body that is no book, one over the size limit
  // (the copy on the device, under it, with a padding file that takes the new one over).
  const Bytes served100 = files::readBytes(served("song100"));
  const Bytes plain100 = StaticData::DecryptDES(served100, mKey);
  const size_t size100 = FileCompresser::decompressStream(plain100).size();
  files::writeBytes(mDir + "/plain100.pw", plain100);
  FileCompresser::DecompressAll(mDir + "/plain100.pw", mDir + "/big");
  files::writeText(mDir + "/big/song100/padding.txt", std::string(4096, 'x'));
  FileCompresser::CompressAll(mDir + "/big/song100", mDir + "/big.pw");
  const Bytes bigger = StaticData::EncryptDES(files::readBytes(mDir + "/big.pw"), mKey);
  const std::string limit = std::to_string(size100 + 1024);
  const struct {
    const char* name;
    Bytes body;
    std::vector<std::pair<std::string, std::string>> settings;
  } cases[] = {
      {"truncated",
       Bytes(served100.begin(), served100.begin() + static_cast<long>(served100.size() / 2)),
       {}},
      {"not an archive", Bytes(4096, 0x5a), {}},
      {"over the size limit", bigger, {{"archiveSizeLimit", limit}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    files::writeBytes(served("song100"), c.body);
    // Its digest is what the catalogue lists, so only the archive check can refuse it.
    for (auto& [path, text] : catalogue)
      if (path == "external/song100/md5.txt") text = StaticData::md5Encode(c.body);
    serveCatalogue(catalogue);
    App& app = startApp(c.settings);
    showDownloadable();
    BookInfoItemPtr e = entry("song100");
    ASSERT_EQ(e->existMode, BookExistMode::OutDated);
    Log::Capture log;
    e = download("song100");
    EXPECT_TRUE(log.containsSubstring("external book song100 not stored"));
    EXPECT_EQ(e->existMode, BookExistMode::OutDated);
    EXPECT_EQ(files::readBytes(downloaded("song100")), good);
    for (const auto& f : booksFiles()) EXPECT_EQ(f.find(".tmp-"), std::string::npos) << f;

    // The copy on the device still opens from the reading list.
    app.tapHome();
    ASSERT_TRUE(app.waitForShelf());
    ASSERT_EQ(app.shownIds().front(), "song100");
    app.tapCover(0);
    ASSERT_TRUE(app.waitForReader());
    EXPECT_TRUE(Runtime::find<AllPages>()->loadingError().empty());
  }
}

TEST_F(DownloadsTest, CatalogueEntriesOutsideItsFolderAreNeverWritten) {
  serve();
  App& app = startApp();
  showDownloadable();
  ASSERT_EQ(download("tang300")->existMode, BookExistMode::Downloaded);
  const Bytes tang = files::readBytes(downloaded("tang300"));

  auto catalogue = catalogueEntries();
  catalogue.emplace_back("temp/tang300.pw", "overwritten");
  catalogue.emplace_back("imported/x/intro.txt", "x;y;z;w");
  catalogue.emplace_back("settings.json", "{}");
  serveCatalogue(catalogue);
  Log::Capture log;
  app.tapHome();
  ASSERT_TRUE(app.waitForShelf());
  showDownloadable();
  EXPECT_TRUE(log.contains("catalogue entry temp/tang300.pw refused: it lies outside external/"));
  // The rest of the catalogue is listed; nothing outside books/external changed.
  EXPECT_EQ(app.shownIds().size(), 3u);
  EXPECT_EQ(files::readBytes(downloaded("tang300")), tang);
  EXPECT_FALSE(files::exists(dataDir() + "/books/imported"));
  EXPECT_FALSE(files::exists(dataDir() + "/books/settings.json"));

  // A catalogue that cannot be unpacked at all leaves the last good folder.
  const std::set<std::string> good = booksFiles();
  catalogue.emplace_back("external/../temp/tang300.pw", "overwritten");
  serveCatalogue(catalogue);
  app.tapHome();
  ASSERT_TRUE(app.waitForShelf());
  showDownloadable();
  EXPECT_EQ(App::shelf()->backgroundText(), StaticData::localString("downloadfailedretry"));
  std::set<std::string> after = booksFiles();
  EXPECT_EQ(after, good);
  EXPECT_EQ(files::readBytes(downloaded("tang300")), tang);
}

TEST_F(DownloadsTest, ACatalogueOverItsLimitIsRefused) {
  serve();
  Log::Capture log;
  startApp({{"catalogueSizeLimit", "100"}});
  showDownloadable();
  EXPECT_TRUE(log.containsSubstring("external books not stored"));
  EXPECT_EQ(App::shelf()->backgroundText(), StaticData::localString("downloadfailedretry"));
  EXPECT_FALSE(StaticData::booksExListFile);
  EXPECT_FALSE(files::exists(dataDir() + "/books/external"));
}

TEST_F(DownloadsTest, ABodyLongerThanAnArchiveCanBeIsRefusedOnItsWay) {
  // A server that sends far more than any archive within the limit can hold: the transfer ends near the
  // limit, so it never fills memory and the disk (the served files are sparse, so the tree stays small).
  const std::string catalogue = mRoot + "/books/external/books_intro.pw";
  const struct {
    const char* name;
    std::string servedFile;
    const char* limit;
  } cases[] = {
      {"book", served("mingju"), "archiveSizeLimit"},
      {"catalogue", catalogue, "catalogueSizeLimit"},
  };
  serve();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes original = files::readBytes(c.servedFile);
    std::filesystem::resize_file(c.servedFile, 0);
    std::filesystem::resize_file(c.servedFile, 128u << 20);
    startApp({{c.limit, "1048576"}});
    Log::Capture log;
    if (c.servedFile == catalogue) {
      showDownloadable();
      EXPECT_FALSE(StaticData::booksExListFile);
    } else {
      files::writeBytes(c.servedFile, original);
      showDownloadable();
      std::filesystem::resize_file(c.servedFile, 0);
      std::filesystem::resize_file(c.servedFile, 128u << 20);
      const std::set<std::string> before = booksFiles();
      EXPECT_EQ(download("mingju")->existMode, BookExistMode::None);
      EXPECT_EQ(booksFiles(), before);
    }
    EXPECT_EQ(App::shelf()->backgroundText(), StaticData::localString("downloadfailedretry"));
    EXPECT_TRUE(log.containsSubstring("Response body larger than")) << "the transfer ran to its end";
    files::writeBytes(c.servedFile, original);
  }
}

TEST_F(DownloadsTest, ABookImportedWhileItsIdDownloadsIsKept) {
  BookInfoItemPtr e = startSlowDownload("mingju");
  ASSERT_TRUE(e->downloading());
  // Imported meanwhile under the same id (lantai --import from a terminal, say).
  const std::string novel = mDir + "/mingju.txt";
  std::string text = "《我的書》作者：某甲\n\n";
  for (const char* n : {"一", "二"}) {
    text += std::string("第") + n + "回　回目\n";
    for (int p = 0; p < 20; ++p)
      text += "\u3000\u3000話說此回之中，眾人各自散去，天色已晚，城中百姓聞知此事。\n";
  }
  files::writeText(novel, text);
  ASSERT_EQ(importToShelf(novel, "mingju").id, "mingju");
  const Bytes imported = files::readBytes(downloaded("mingju"));

  Log::Capture log;
  ASSERT_TRUE(stepUntilServed([&] { return !e->downloading(); }));
  EXPECT_TRUE(log.contains("external book mingju not stored: an imported book has this id"));
  EXPECT_EQ(files::readBytes(downloaded("mingju")), imported);
  EXPECT_EQ(files::readText(dataDir() + "/books/imported/mingju/md5.txt"), StaticData::md5Encode(imported));
  for (const auto& f : booksFiles()) EXPECT_EQ(f.find(".tmp-"), std::string::npos) << f;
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
  ASSERT_TRUE(stepUntilServed([] { return StaticData::booksExListFile.has_value(); }));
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
  ASSERT_TRUE(stepUntilServed([&] {
    progress.push_back(entries[0]->dlProgress);
    return std::none_of(entries.begin(), entries.end(), [](const auto& e) { return e->downloading(); });
  }));
  for (const auto& e : entries) EXPECT_EQ(e->existMode, BookExistMode::Downloaded) << e->id;
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  const auto partial =
      std::count_if(progress.begin(), progress.end(), [](float f) { return f > 0 && f < 1; });
  EXPECT_GE(partial, 3) << "the veil grows while the download runs";
}

TEST_F(DownloadsTest, ABookThatArrivesWhileNoCatalogueIsStoredFailsWithAMessage) {
  BookInfoItemPtr e = startSlowDownload("mingju");
  ASSERT_TRUE(e->downloading());
  App& app = *mApp;
  // The next catalogue download fails, so none is stored when the book arrives.
  files::removeFile(mRoot + "/books/external/books_intro.pw");
  Log::Capture log;
  app.tapHome();
  ASSERT_TRUE(app.waitForShelf());
  showDownloadable();
  EXPECT_FALSE(StaticData::booksExListFile);
  ASSERT_TRUE(stepUntilServed([&] { return !e->downloading(); }));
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
    ASSERT_TRUE(stepUntilServed([] { return App::store() && App::store()->privacyPolicy()->visible; }));
    PrivacyPolicy* dialog = App::store()->privacyPolicy();
    EXPECT_EQ(dialog->policyText, "隱私政策：本應用不收集個人資料。");
    // Shown is not agreed: a save meanwhile keeps the stored policy.
    EXPECT_EQ(StaticData::policy, "");
    ASSERT_TRUE(mApp->waitForShelf());
    StaticData::saveConfig();
    EXPECT_EQ(SettingsStore::getString("policy"), "");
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

TEST_F(DownloadsTest, APolicyLongerThanAnyPolicyIsNotShownNorStored) {
  // Agreed to, it would sit in the settings file, which every save writes whole.
  files::writeText(mRoot + "/policy_ads_cn", std::string(PrivacyPolicy::kMaxPolicyBytes + 1, 'x'));
  serve();
  Log::Capture log;
  mApp = std::make_unique<App>(800, 1280, dataDir(),
                               std::vector<std::pair<std::string, std::string>>{
                                   {"bookServerUrl", mServer->url()}, {"policyServerUrl", mServer->url()}});
  ASSERT_TRUE(mApp->waitForShelf());
  ASSERT_TRUE(stepUntilServed([&] { return log.containsSubstring("[PrivacyPolicy.download] error"); }));
  EXPECT_TRUE(log.containsSubstring("Response body larger than"));
  EXPECT_FALSE(App::store()->privacyPolicy()->visible);
  EXPECT_EQ(SettingsStore::getString("policy"), "");
}

}  // namespace
}  // namespace lantai::test
