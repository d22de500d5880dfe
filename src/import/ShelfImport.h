#pragma once
// The reader's own import (lantai --import, a file dropped on the window): the novel goes into the data
// folder as a downloaded book would (importNovel) and first into the reading history, so it is on the
// shelf, opens and keeps its place like any other book.
#include <string>

#include "import/NovelImporter.h"

namespace lantai {

// Imports into Runtime::dataPath() with the configured cipher key and book font. Raises (and changes
// nothing) for a file that is no novel or an id that cannot be a book's.
ImportResult importToShelf(const std::string& path, const std::string& id = "");

}  // namespace lantai
