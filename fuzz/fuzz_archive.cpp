// The archive reader on hostile input: entry lookup and unpacking into a temporary folder. The first input
// byte chooses whether the rest is a gzip file as it would arrive (odd) or the decompressed stream, which
// is then compressed here so that the fuzzer can work on the tables directly (even).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/AppConfig.h"
#include "base/DataServices.h"
#include "base/Log.h"
#include "content/FileCompresser.h"

namespace {

namespace fs = std::filesystem;

struct Workspace {
  std::string root;
  std::string out;
  std::string sentinel;
  std::string archive;
  Workspace() {
    lantai::Log::setEcho(false);
    // Keep a single input from allocating more than the fuzzer allows.
    lantai::AppConfig::set("archiveSizeLimit", "4194304");
    root = lantai::files::tempDirectory("fuzz-archive");
    out = root + "/out";
    sentinel = root + "/sentinel";
    archive = root + "/input.pw";
    lantai::files::createDirectories(sentinel);
  }
};

Workspace& ws() {
  static Workspace w;
  return w;
}

// Nothing may appear beside the output folder.
void checkNothingEscaped() {
  const Workspace& w = ws();
  if (!fs::is_empty(w.sentinel)) std::abort();
  for (const auto& e : fs::directory_iterator(w.root)) {
    const std::string p = e.path().string();
    if (p != w.out && p != w.sentinel && p != w.archive) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Workspace& w = ws();
  const lantai::Bytes rest(data + 1, data + size);
  const lantai::Bytes archive = (data[0] & 1) ? rest : lantai::gzip::compress(rest.data(), rest.size(), 1);

  try {
    lantai::FileCompresser::Decompress(archive, "x/a");
  } catch (const std::runtime_error&) {
  }
  try {
    const lantai::Bytes stream = lantai::FileCompresser::decompressStream(archive);
    lantai::BinaryReader br(stream);
    const lantai::ArchiveIndex index = lantai::FileCompresser::readIndex(br);
    // Every listed entry can be looked up and lies inside the stream.
    for (const auto& e : index.files) {
      lantai::BinaryReader again(stream);
      const auto found = lantai::FileCompresser::DecompressOneFile(again, e.path);
      if (!found || static_cast<uint64_t>(e.offset) + static_cast<uint64_t>(e.length) > stream.size())
        std::abort();
    }
  } catch (const std::runtime_error&) {
  }

  lantai::files::removeAll(w.out);
  lantai::files::writeBytes(w.archive, archive);
  try {
    lantai::FileCompresser::DecompressAll(w.archive, w.out);
  } catch (const std::runtime_error&) {
  }
  checkNothingEscaped();
  return 0;
}
