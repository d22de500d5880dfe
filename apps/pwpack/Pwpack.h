#pragma once
// The pwpack commands: book archives from the command line, the packaged books and the book server tree.
#include <iosfwd>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Files.h"

namespace lantai::pwpack {

// A command line pwpack cannot act on. A Syntax error (an unknown command or option, a missing argument or
// value) is answered with the usage text and exit status 2; a Value it refuses (a key, id, chapter list
// or cover it cannot use) with the reason alone and exit status 1, as any other failure.
class UsageError : public std::runtime_error {
 public:
  enum class Kind { Syntax, Value };
  explicit UsageError(const std::string& what, Kind kind = Kind::Syntax)
      : std::runtime_error(what), kind(kind) {}
  Kind kind;
};

// Runs one command line (without the program name). Output bytes go to out, messages to err. Returns the
// exit status: 0 on success, 1 when the command failed, 2 for a usage error.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

struct BookOptions {
  std::string novelPath;
  std::string outDir;
  std::string id;
  std::string title;        // defaults from the novel's first line, then the file name
  std::string author;       // defaults from the novel's front matter, then "佚名"
  std::string category;     // defaults to "古典小說"
  std::string description;  // defaults from the front matter
  std::string coverPath;    // a PNG or JPEG; drawn from the title when empty
  std::string fontName = "Noto Serif CJK TC";
  std::string key;  // the cipher key string, for enciphered chapters
  bool encipherAll = false;
  std::set<int> encipherChapters;  // chapter numbers from 1, when not all
};

struct BookResult {
  std::string folder;    // OUTDIR/ID
  std::string encoding;  // what the novel was read as
  size_t chapters = 0;
  size_t enciphered = 0;
  size_t adverts = 0;  // lines of a site's adverts taken out of the text
};

// Writes the book folder OUTDIR/ID (chapters.txt, book/page_N.txt, intro.txt, cover.jpg) in a temporary
// folder first and moves it into place, replacing an older one.
BookResult makeBook(const BookOptions& options);

// "1,3,5-9" -> {1,3,5,6,7,8,9}. Raises a Value UsageError on anything else.
std::set<int> parseChapterList(const std::string& listText);

// Rejects ids that are not a single plain path segment (a Value UsageError).
void checkBookId(const std::string& id);
// Rejects key strings the cipher cannot use, fewer than 12 characters or not ASCII (a Value UsageError).
void checkKey(const std::string& key);

// OUT/books/external/<id>.pw for every book under booksDir (a book folder <id>/ or a plain archive
// <id>.pw), enciphered as a whole, and OUT/books/external/books_intro.pw: the enciphered catalogue of
// external/<id>/intro.txt and external/<id>/md5.txt. Returns "<id> <digest>" per book.
std::vector<std::string> makeServerTree(const std::string& booksDir, const std::string& outDir,
                                        const std::string& key);

// `typeset`: a text laid out as the reading screen would at a screen size and font size, the switches
// taken from the configuration defaults where not given.
struct TypesetOptions {
  std::string textPath;
  int width = 0, height = 0;
  int fontSize = 0;
  std::optional<bool> vertical;  // columns
  std::optional<bool> rules;     // the typesetting rules
  bool simplified = false;       // shown in Simplified characters
};
// From the command line's texts (null: not given). Raises a Value UsageError for a value it cannot use.
TypesetOptions typesetOptions(const std::string& textPath, const std::string& screen,
                              const std::string& fontSize, const std::string* vertical,
                              const std::string* rules, bool simplified);
void requireTypesetInputs(const TypesetOptions& options);
// Prints {"page":P,"line":L,"text":"…","advance":A,"limit":W,"paragraphEnd":B} for every line of every page,
// advance and limit in pixels along the line.
int typeset(const TypesetOptions& options, std::ostream& out);

}  // namespace lantai::pwpack
