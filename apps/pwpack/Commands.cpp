// pwpack command line: argument parsing and the archive, cipher and digest commands.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <stdexcept>

#include "base/DataServices.h"
#include "base/Format.h"
#include "base/Log.h"
#include "content/ArchiveError.h"
#include "content/FileCompresser.h"
#include "import/BookSurvey.h"
#include "import/NovelImporter.h"
#include "pwpack/Pwpack.h"
#include "state/StaticData.h"

namespace fs = std::filesystem;

namespace lantai::pwpack {
namespace {

// Printed for help and after command line errors. The options accepted are those in the lists that
// run() passes to parse(), so a new option has to be added in both places.
const char* const kUsage =
    "usage:\n"
    "  pwpack pack DIR OUT.pw\n"
    "  pwpack unpack IN.pw DIR [--key KEY]\n"
    "  pwpack list IN.pw [--key KEY]\n"
    "  pwpack cat IN.pw ENTRY [--key KEY]\n"
    "  pwpack encrypt IN OUT --key KEY\n"
    "  pwpack decrypt IN OUT --key KEY\n"
    "  pwpack md5 FILE\n"
    "  pwpack book NOVEL.txt OUTDIR --id ID [--title T] [--author A] [--category C] [--description D]\n"
    "              [--cover IMG] [--font NAME] [--encipher-chapters[=LIST]] [--key KEY]\n"
    "  pwpack server-tree BOOKSDIR OUT --key KEY\n"
    "  pwpack survey DIR\n"
    "  pwpack typeset TEXT.txt --screen WxH --font-size PX [--vertical 0|1] [--rules 0|1] [--simplified]\n";

// get() returns an empty string both for an option not given and for one given empty; has() tells
// the two apart. A bare flag is stored with an empty value.
struct Parsed {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
  bool has(const std::string& k) const { return options.count(k) > 0; }
  std::string get(const std::string& k) const {
    auto it = options.find(k);
    return it == options.end() ? std::string() : it->second;
  }
};

// Sorts the arguments from index from on into positionals and options. An option named in valued
// must have a value, either inline or as the next argument; one in flags may stand bare or carry
// an inline value. Anything else starting with -- is refused, so each command accepts just its own
// options.
Parsed parse(const std::vector<std::string>& args, size_t from, const std::vector<std::string>& valued,
             const std::vector<std::string>& flags) {
  Parsed p;
  for (size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "--" and arguments with a single dash count as positional, so "-x" can be a file
    // name.
    if (a.rfind("--", 0) != 0 || a == "--") {
      p.positional.push_back(a);
      continue;
    }
    std::string name = a.substr(2), value;
    // Split at the first equals sign: "--key=a=b" gives the name key and the value "a=b".
    const size_t eq = name.find('=');
    const bool inlineValue = eq != std::string::npos;
    if (inlineValue) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (std::find(valued.begin(), valued.end(), name) != valued.end()) {
      if (!inlineValue) {
        if (i + 1 >= args.size()) throw UsageError("--" + name + " needs a value");
        // The next argument is taken whatever it looks like, even if it starts with --, and the
        // loop then skips it.
        value = args[++i];
      }
    } else if (std::find(flags.begin(), flags.end(), name) == flags.end()) {
      // A flag never takes the next argument: "--encipher-chapters=1-3" stores "1-3", but in
      // "--encipher-chapters 1-3" the list becomes an extra positional, which expectPositional()
      // then refuses.
      throw UsageError("unknown option --" + name);
    }
    if (p.options.count(name)) throw UsageError("--" + name + " given twice");
    p.options[name] = value;
  }
  return p;
}

void expectPositional(const Parsed& p, size_t n, const std::string& command) {
  if (p.positional.size() != n)
    throw UsageError(command + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s"));
}

void requireFile(const std::string& path) {
  if (!files::isFile(path)) throw FileError("no such file: " + path);
}

// The plain archive bytes of a file, deciphered first when a key is given (a plain archive passes
// through the decipher step unchanged).
Bytes archiveBytes(const std::string& path, const std::string& key) {
  requireFile(path);
  const Bytes raw = files::readBytes(path);
  if (key.empty()) return raw;
  checkKey(key);
  // DecryptDES hands back its input when it fails, so plain equals raw for an archive that was
  // never enciphered.
  const Bytes plain = StaticData::DecryptDES(raw, key);
  // A plain archive can pass the padding check by chance; keep it when only the raw bytes are gzip.
  const auto gz = [](const Bytes& b) {
    // The gzip magic number followed by the deflate method; the size test comes first to keep the
    // indexing in range.
    return b.size() >= 3 && b[0] == 0x1f && b[1] == 0x8b && b[2] == 0x08;
  };
  if (plain != raw && gz(raw) && !gz(plain)) return raw;
  return plain;
}

// The hint is added only when no key was given, as the caller then may not know that the archive
// is enciphered.
std::string withKeyHint(const std::string& what, const std::string& key) {
  return key.empty() ? what + " (an enciphered archive needs --key)" : what;
}

int cmdPack(const Parsed& p, std::ostream& out) {
  expectPositional(p, 2, "pack");
  const std::string& in = p.positional[0];
  // Tested before the type check below, so a missing path and a path of the wrong type get
  // different messages.
  if (!files::exists(in)) throw FileError("no such file or folder: " + in);
  // A FIFO or device named here would block or never end.
  if (!files::isDirectory(in) && !files::isFile(in)) throw FileError("not a regular file or folder: " + in);
  FileCompresser::CompressAll(in, p.positional[1]);
  out << "packed " << in << " into " << p.positional[1] << "\n";
  return 0;
}

int cmdUnpack(const Parsed& p, std::ostream& out) {
  expectPositional(p, 2, "unpack");
  const std::string key = p.get("key");
  const Bytes data = archiveBytes(p.positional[0], key);
  Bytes stream;
  try {
    // Only decompression is inside the try: an enciphered archive read without a key fails here,
    // and the key hint fits that case. Errors while writing the folder go to run() as they are.
    stream = FileCompresser::decompressStream(data);
  } catch (const DataError& e) {
    throw DataError(withKeyHint(p.positional[0] + ": " + e.what(), key));
  }
  BinaryReader br(stream);
  FileCompresser::DecompressOneFolder(br, p.positional[1]);
  out << "unpacked " << p.positional[0] << " into " << p.positional[1] << "\n";
  return 0;
}

int cmdList(const Parsed& p, std::ostream& out) {
  expectPositional(p, 1, "list");
  const std::string key = p.get("key");
  Bytes stream;
  try {
    stream = FileCompresser::decompressStream(archiveBytes(p.positional[0], key));
  } catch (const DataError& e) {
    throw DataError(withKeyHint(p.positional[0] + ": " + e.what(), key));
  }
  BinaryReader br(stream);
  const ArchiveIndex index = FileCompresser::readIndex(br);
  // Folders come first, each with a trailing slash, then files as path, tab and length.
  for (const auto& f : index.folders) out << f << "/\n";
  for (const auto& e : index.files) out << e.path << "\t" << e.length << "\n";
  return 0;
}

int cmdCat(const Parsed& p, std::ostream& out) {
  expectPositional(p, 2, "cat");
  const std::string key = p.get("key");
  // An empty optional means there is no such entry, which differs from an entry of zero bytes; the
  // latter prints nothing and succeeds.
  std::optional<Bytes> entry;
  try {
    entry = FileCompresser::Decompress(archiveBytes(p.positional[0], key), p.positional[1]);
  } catch (const DataError& e) {
    throw DataError(withKeyHint(p.positional[0] + ": " + e.what(), key));
  }
  if (!entry) throw std::runtime_error("no entry " + p.positional[1] + " in " + p.positional[0]);
  // Written as raw bytes with no newline added, so the output matches the entry exactly.
  out.write(reinterpret_cast<const char*>(entry->data()), static_cast<std::streamsize>(entry->size()));
  return 0;
}

int cmdCipher(const Parsed& p, bool encrypt) {
  const char* name = encrypt ? "encrypt" : "decrypt";
  expectPositional(p, 2, name);
  // A missing and an empty key are both usage errors with exit code 2; a key that is present but
  // too short is a value error from checkKey() with exit code 1.
  if (!p.has("key") || p.get("key").empty()) throw UsageError(std::string(name) + " needs --key KEY");
  const std::string key = p.get("key");
  checkKey(key);
  requireFile(p.positional[0]);
  const Bytes in = files::readBytes(p.positional[0]);
  const Bytes result = encrypt ? StaticData::EncryptDES(in, key) : StaticData::DecryptDES(in, key);
  // The byte forms hand their input back on failure; a real result always changes the length.
  if (result.size() == in.size())
    throw std::runtime_error(std::string("cannot ") + name + " " + p.positional[0] +
                             (encrypt ? "" : ": not enciphered with this key"));
  // Reached only with a real result, so a failed run does not write the output file.
  files::writeBytes(p.positional[1], result);
  return 0;
}

int cmdMd5(const Parsed& p, std::ostream& out) {
  expectPositional(p, 1, "md5");
  requireFile(p.positional[0]);
  out << StaticData::md5File(p.positional[0]) << "\n";
  return 0;
}

int cmdBook(const Parsed& p, std::ostream& out) {
  expectPositional(p, 2, "book");
  BookOptions o;
  o.novelPath = p.positional[0];
  o.outDir = p.positional[1];
  if (!p.has("id")) throw UsageError("book needs --id ID");
  o.id = p.get("id");
  o.title = p.get("title");
  o.author = p.get("author");
  o.category = p.get("category");
  o.description = p.get("description");
  o.coverPath = p.get("cover");
  // Assigned only when given, so that the default in BookOptions is otherwise kept.
  if (p.has("font")) o.fontName = p.get("font");
  o.key = p.get("key");
  if (p.has("encipher-chapters")) {
    const std::string list = p.get("encipher-chapters");
    // The bare flag, an empty value and "all" each mean every chapter; anything else is read as a
    // list such as 1,3-5.
    if (list.empty() || list == "all")
      o.encipherAll = true;
    else
      o.encipherChapters = parseChapterList(list);
  }
  const BookResult r = makeBook(o);
  out << format("book {0}: {1} chapters ({2} enciphered) from {3} text into {4}", o.id, r.chapters,
                r.enciphered, r.encoding, r.folder);
  if (r.adverts > 0) out << format("; {0} lines of a site's adverts taken out", r.adverts);
  out << "\n";
  return 0;
}

int cmdServerTree(const Parsed& p, std::ostream& out) {
  expectPositional(p, 2, "server-tree");
  if (!p.has("key") || p.get("key").empty()) throw UsageError("server-tree needs --key KEY");
  // The lines are printed once the whole tree is written, so a failure prints no partial report.
  for (const auto& line : makeServerTree(p.positional[0], p.positional[1], p.get("key"))) out << line << "\n";
  return 0;
}

// Every .txt file of DIR split as `book` would, and checked for the invariants of a readable book.
int cmdSurvey(const Parsed& p, std::ostream& out) {
  expectPositional(p, 1, "survey");
  const std::string& dir = p.positional[0];
  if (!files::isDirectory(dir)) throw FileError("no such folder: " + dir);
  std::vector<std::string> names;
  // The suffix match is case-sensitive, and the length test leaves out a file named just ".txt".
  for (const auto& f : files::listFiles(dir))
    if (f.size() > 4 && f.compare(f.size() - 4, 4, ".txt") == 0 && f.front() != '.') names.push_back(f);
  std::sort(names.begin(), names.end());
  size_t healthy = 0;
  for (const auto& name : names) {
    std::vector<std::string> problems;
    try {
      const NovelFile novel = readNovelFile(files::join(dir, name));
      problems = surveyBook(novel.book, novel.text, fs::path(name).stem().string());
    } catch (const std::exception& e) {
      // A novel that cannot be read counts as a problem of that book, and the survey goes on to
      // the next one.
      problems.push_back(e.what());
    }
    if (problems.empty()) {
      ++healthy;
      continue;
    }
    out << name << ":";
    for (size_t i = 0; i < problems.size(); ++i) out << (i ? ";" : "") << " " << problems[i];
    out << "\n";
  }
  out << format("{0} of {1} books healthy", healthy, names.size()) << "\n";
  // The exit code is 1 as soon as one book has a problem, so scripts can test it; a folder without
  // novels reports 0 of 0 and returns 0.
  return healthy == names.size() ? 0 : 1;
}

int cmdTypeset(const Parsed& p, std::ostream& out) {
  expectPositional(p, 1, "typeset");
  if (!p.has("screen")) throw UsageError("typeset needs --screen WxH");
  if (!p.has("font-size")) throw UsageError("typeset needs --font-size PX");
  // Named variables, because their addresses are passed below: a null pointer says the option was
  // not given, which an empty string could not.
  const std::string vertical = p.get("vertical"), rules = p.get("rules");
  return typeset(typesetOptions(p.positional[0], p.get("screen"), p.get("font-size"),
                                p.has("vertical") ? &vertical : nullptr, p.has("rules") ? &rules : nullptr,
                                p.has("simplified")),
                 out);
}

}  // namespace

// Packs, enciphers and digests each book, then writes the archives and an enciphered catalogue of
// intros and digests under books/external in outDir. Returns one line per book, its id and digest,
// in id order.
std::vector<std::string> makeServerTree(const std::string& booksDir, const std::string& outDir,
                                        const std::string& key) {
  checkKey(key);
  if (!files::isDirectory(booksDir)) throw FileError("no such folder: " + booksDir);

  // Books in name order: folders <id>/ holding intro.txt, and plain archives <id>.pw.
  struct Source {
    std::string id;
    std::string path;
    bool folder;
  };
  std::vector<Source> sources;
  for (const auto& d : files::listDirectories(booksDir)) {
    const std::string path = files::join(booksDir, d);
    // A folder without intro.txt is skipped without an error, as are hidden ones.
    if (d.front() != '.' && files::isFile(files::join(path, "intro.txt"))) sources.push_back({d, path, true});
  }
  for (const auto& f : files::listFiles(booksDir)) {
    // The id is the file name without its suffix: abc.pw gives abc.
    if (f.size() > 3 && f.compare(f.size() - 3, 3, ".pw") == 0 && f.front() != '.')
      sources.push_back({f.substr(0, f.size() - 3), files::join(booksDir, f), false});
  }
  // Sorting puts equal ids side by side, so the loop below need only compare neighbours to find a
  // folder abc and an archive abc.pw that claim the same id.
  std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.id < b.id; });
  for (size_t i = 1; i < sources.size(); ++i)
    if (sources[i].id == sources[i - 1].id)
      throw std::runtime_error("book " + sources[i].id + " is given twice");
  if (sources.empty())
    throw std::runtime_error("no books in " + booksDir + " (book folders or .pw archives)");

  const std::string work = files::tempDirectory("pwpack-tree");
  // Removes the work folder on each way out of the function, including exceptions. Errors are
  // swallowed because an exception leaving a destructor would end the program.
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      try {
        files::removeAll(dir);
      } catch (...) {
      }
    }
  } cleanup{work};

  const std::string catalogue = files::join(work, "external");
  files::createDirectories(catalogue);

  // Every book is made before anything is written to the tree, so a book that fails leaves the served
  // files and their catalogue as they were, never books whose digests the catalogue does not list.
  std::vector<std::pair<std::string, Bytes>> served;
  std::vector<std::string> report;
  for (const auto& s : sources) {
    checkBookId(s.id);
    // The reader takes a book id as a file name, a URL part and a settings key: the catalogue would list
    // a book the reader refuses, or one whose record overwrites the reader's own state.
    if (!StaticData::isSafeBookId(s.id))
      throw std::runtime_error(
          s.path + ": book id \"" + s.id +
          "\" refused: only letters, digits, _ and - and no key of the reader's settings");
    try {
      Bytes plain;
      if (s.folder) {
        const std::string packed = files::join(work, s.id + ".pw");
        FileCompresser::CompressAll(s.path, packed);
        plain = files::readBytes(packed);
      } else {
        plain = files::readBytes(s.path);
      }
      // The intro is looked up under the book's own id, so an archive renamed from abc.pw to
      // xyz.pw is refused: it still holds abc/intro.txt.
      const auto intro = FileCompresser::Decompress(plain, s.id + "/intro.txt");
      if (!intro) throw std::runtime_error("it holds no " + s.id + "/intro.txt");
      Bytes book = StaticData::EncryptDES(plain, key);
      // EncryptDES hands its input back on failure, while a real result has a different length.
      if (book.size() == plain.size()) throw std::runtime_error("cannot encipher it");
      // Taken over the enciphered bytes, that is, the file as served, and before they are moved
      // into served below.
      const std::string digest = StaticData::md5Encode(book);
      const std::string entry = files::join(catalogue, s.id);
      files::createDirectories(entry);
      files::writeBytes(files::join(entry, "intro.txt"), *intro);
      files::writeText(files::join(entry, "md5.txt"), digest);
      served.emplace_back(s.id + ".pw", std::move(book));
      report.push_back(s.id + " " + digest);
    } catch (const std::exception& e) {
      // Puts the source path in front, so the message says which book stopped the run.
      throw std::runtime_error(s.path + ": " + e.what());
    }
  }
  const std::string packedCatalogue = files::join(work, "books_intro.pw");
  FileCompresser::CompressAll(catalogue, packedCatalogue);
  const Bytes plainCatalogue = files::readBytes(packedCatalogue);
  // Added after the loop, which makes it the last file written.
  served.emplace_back("books_intro.pw", StaticData::EncryptDES(plainCatalogue, key));

  const std::string external = files::join(outDir, "books/external");
  files::createDirectories(external);
  // The catalogue last: a client that reads it finds every book it lists.
  for (const auto& [name, bytes] : served) files::writeBytes(files::join(external, name), bytes);
  return report;
}

// Runs one command and turns its outcome into an exit code: 0 for success, 2 for a malformed
// command line, 1 for other failures. Results go to out and errors to err.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Help that was asked for goes to out with code 0; a call without arguments gets the same text
  // on err with code 2. Help is recognised only as the first argument: "pack --help" is an unknown
  // option.
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    (args.empty() ? err : out) << kUsage;
    return args.empty() ? 2 : 0;
  }
  const std::string& cmd = args[0];
  try {
    if (cmd == "pack") return cmdPack(parse(args, 1, {}, {}), out);
    if (cmd == "unpack") return cmdUnpack(parse(args, 1, {"key"}, {}), out);
    if (cmd == "list") return cmdList(parse(args, 1, {"key"}, {}), out);
    if (cmd == "cat") return cmdCat(parse(args, 1, {"key"}, {}), out);
    if (cmd == "encrypt") return cmdCipher(parse(args, 1, {"key"}, {}), true);
    if (cmd == "decrypt") return cmdCipher(parse(args, 1, {"key"}, {}), false);
    if (cmd == "md5") return cmdMd5(parse(args, 1, {}, {}), out);
    if (cmd == "book")
      return cmdBook(
          parse(args, 1, {"id", "title", "author", "category", "description", "cover", "font", "key"},
                {"encipher-chapters"}),
          out);
    if (cmd == "server-tree") return cmdServerTree(parse(args, 1, {"key"}, {}), out);
    if (cmd == "survey") return cmdSurvey(parse(args, 1, {}, {}), out);
    if (cmd == "typeset")
      return cmdTypeset(parse(args, 1, {"screen", "font-size", "vertical", "rules"}, {"simplified"}), out);
    // Thrown inside the try so that it is reported with the usage text like other usage errors.
    throw UsageError("unknown command " + cmd);
  } catch (const UsageError& e) {
    // The command line was well formed but a value in it was refused, so the usage text would not
    // help and is left out.
    if (e.kind == UsageError::Kind::Value) {
      err << "pwpack " << cmd << ": " << e.what() << "\n";
      return 1;
    }
    err << "pwpack: " << e.what() << "\n" << kUsage;
    return 2;
  } catch (const std::exception& e) {
    err << "pwpack " << cmd << ": " << e.what() << "\n";
    return 1;
  }
}

}  // namespace lantai::pwpack
