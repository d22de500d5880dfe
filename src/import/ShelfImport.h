#pragma once
// The reader's own import (lantai --import, a file dropped on the window): the novel goes into the data
// folder as a downloaded book would (NovelImport) and first into the reading history, so it is on the
// shelf, opens and keeps its place like any other book.
#include <memory>
#include <string>

#include "import/NovelImporter.h"

namespace lantai {

// "title, N chapters, encoding", as the import's outcome is told.
std::string importSummary(const ImportResult& r);
// The request for Runtime::dataPath() with the configured cipher key and book font.
ImportRequest shelfImportRequest(const std::string& path, const std::string& id = "");
// An import onto the shelf, to be stepped (NovelImport::step); the history takes the book in its commit.
std::unique_ptr<NovelImport> startShelfImport(const std::string& path, const std::string& id = "");
// The same at once. Raises (and changes nothing) for a file that is no novel or an id that cannot be a
// book's.
ImportResult importToShelf(const std::string& path, const std::string& id = "");
// Finishes the imports a crash interrupted (finishInterruptedImports), each book put on the shelf. At start,
// before the leftovers of unfinished downloads are removed.
void finishInterruptedShelfImports();

}  // namespace lantai
