// The book files read as text: the chapter list (through the loader, from an archive on disk), the
// introduction fields and the chapter text rule (marker removal, Base64 and the cipher).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/DataServices.h"
#include "base/Log.h"
#include "content/BinaryWriter.h"
#include "content/BookIntro.h"
#include "content/BookLoader.h"
#include "state/StaticData.h"

namespace {

struct Workspace {
  std::string root;
  std::string archive;
  Workspace() {
    lantai::Log::setEcho(false);
    lantai::StaticData::storeString = "LantaiFuzzKey2026";
    root = lantai::files::tempDirectory("fuzz-bookfiles");
    archive = root + "/b.pw";
  }
};

Workspace& ws() {
  static Workspace w;
  return w;
}

lantai::Bytes archiveWith(const std::string& path, const std::string& text) {
  lantai::BinaryWriter bw;
  bw.writeInt32(0);
  bw.writeInt32(1);
  bw.writeString(path);
  bw.writeInt64(static_cast<int64_t>(bw.position() + 16));
  bw.writeInt64(static_cast<int64_t>(text.size()));
  bw.writeBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return lantai::gzip::compress(bw.data().data(), bw.size(), 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Workspace& w = ws();
  const std::string text(reinterpret_cast<const char*>(data), size);

  // Introduction: at most four fields, none empty, none holding the separator.
  const auto fields = lantai::BookIntro::fields(text);
  for (const auto& f : fields)
    if (f.empty() || f.find(';') != std::string::npos) std::abort();
  const lantai::BookIntro intro = lantai::BookIntro::parse(text);
  if (!fields.empty() && intro.title != fields[0]) std::abort();
  if (lantai::BookIntro::parse(intro.toText()).title != intro.title &&
      intro.title.find(';') == std::string::npos)
    std::abort();

  // Chapter list: pieces are non-empty and hold no line ends; the count is one less than the pieces.
  lantai::files::writeBytes(w.archive, archiveWith("b/chapters.txt", text));
  auto item = std::make_shared<lantai::BookEntry>();
  item->id = "b";
  item->existMode = lantai::BookExistMode::Downloaded;
  item->pwPath = w.archive;
  lantai::StaticData::bookItem = item;
  lantai::StaticData::loadBookChapterIndexs();
  if (lantai::StaticData::chapterCount != static_cast<int32_t>(lantai::StaticData::chapters.size()) - 1)
    std::abort();
  for (const auto& c : lantai::StaticData::chapters)
    if (c.empty() || c.find_first_of("\r\n") != std::string::npos) std::abort();

  // Chapter text rule: a text without the marker comes back unchanged; one with it deciphers or raises.
  try {
    const std::string out = lantai::BookLoader::decipherChapterText(text);
    if (text.rfind(lantai::StaticData::encryptMark, 0) != 0 && out != text) std::abort();
  } catch (const lantai::DataError&) {
    if (text.rfind(lantai::StaticData::encryptMark, 0) != 0) std::abort();
  }
  return 0;
}
