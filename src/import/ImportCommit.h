#pragma once
// The last step of an import into the data folder: the enciphered archive books/temp/<id>.pw and the
// catalogue entry books/imported/<id>/ replace what was there under the id as one change. Both are
// written beside their places first; then a journal (books/imported/<id>.commit) names them, and only
// then are they renamed into place. A crash before the journal leaves the old book (its staged files
// are leftovers that the start removes); a crash after it is finished by the next start
// (finishInterruptedImports), so the data folder always holds the old book or the new one whole, and the
// id never stays half-taken.
#include <functional>
#include <string>
#include <vector>

#include "base/Files.h"

namespace lantai {

struct ImportEntry {
  std::string introText;
  std::string md5Text;  // of the enciphered archive
  Bytes cover;
};

// Puts the book under id into booksDir (the data folder's books/). afterPlaced runs once both are in
// place and before the journal is removed (the reading history takes the book there, so a crash never
// leaves it on disk but off the shelf). Raises FileError; before the journal is written a failure
// leaves booksDir as it was, after it the next start finishes the change.
void commitImport(const std::string& booksDir, const std::string& id, const Bytes& archive,
                  const ImportEntry& entry, const std::function<void()>& afterPlaced = nullptr);

// Finishes every commit that a crash left with its journal, calling finished(id) for each before its
// journal goes, and puts back the entries that an older reader left moved aside (<id>.old-PID). Run at
// start, while no other process imports into the folder, before leftovers are removed. Returns the ids.
std::vector<std::string> finishInterruptedImports(
    const std::string& booksDir, const std::function<void(const std::string& id)>& finished = nullptr);

}  // namespace lantai
