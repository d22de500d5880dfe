// gzip streams through zlib: whole-buffer compression and streamed inflation with an output limit, so a
// small hostile archive cannot make the reader allocate without bound.
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <string>

#include "base/DataServices.h"

namespace lantai::gzip {
namespace {

constexpr int kGzipOnly = 16 + MAX_WBITS;

std::string zmessage(const z_stream& zs, int rc) {
  if (zs.msg) return zs.msg;
  return "zlib error " + std::to_string(rc);
}

// Inflates members one after the other into `out`. Input comes from `feed`, which refills zs.next_in /
// zs.avail_in and returns false at the end of input.
class Inflater {
 public:
  explicit Inflater(uint64_t maxOutput) : mMax(maxOutput) {
    mZs.zalloc = Z_NULL;
    mZs.zfree = Z_NULL;
    mZs.opaque = Z_NULL;
    if (inflateInit2(&mZs, kGzipOnly) != Z_OK) throw DataError("gzip: cannot initialise zlib");
  }
  ~Inflater() { inflateEnd(&mZs); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  z_stream& stream() { return mZs; }

  // Runs until the input is exhausted (more() returns false).
  template <typename More>
  Bytes run(More&& more, size_t sizeHint) {
    Bytes out;
    size_t used = 0;
    // One byte beyond the limit tells "exactly at the limit" from "over it".
    const uint64_t cap = mMax == std::numeric_limits<uint64_t>::max() ? mMax : mMax + 1;
    out.resize(static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(sizeHint, 4096), cap)));
    bool inMember = false;   // inside a member that has not ended yet
    bool anyMember = false;  // at least one member was seen
    bool needInput = true;   // false while zlib may still hold output for a full buffer
    for (;;) {
      if (needInput && mZs.avail_in == 0 && !more()) break;
      if (!inMember) {
        // A new member must start with the gzip magic; anything else after a finished stream is junk.
        if (anyMember && !startsWithMagic()) throw DataError("gzip: trailing data after the stream");
        inMember = true;
        anyMember = true;
      }
      if (used == out.size()) {
        if (used >= cap) throw DataError(limitMessage());
        out.resize(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(out.size()) * 2, cap)));
      }
      const size_t room = std::min<size_t>(out.size() - used, std::numeric_limits<uInt>::max());
      mZs.next_out = out.data() + used;
      mZs.avail_out = static_cast<uInt>(room);
      const int rc = inflate(&mZs, Z_NO_FLUSH);
      used += room - mZs.avail_out;
      if (used > mMax) throw DataError(limitMessage());
      if (rc == Z_STREAM_END) {
        inMember = false;
        needInput = true;
        if (inflateReset(&mZs) != Z_OK) throw DataError("gzip: cannot reset zlib");
        continue;
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR) throw DataError("gzip: " + zmessage(mZs, rc));
      // A full output buffer may hide more output; otherwise zlib wants input.
      needInput = mZs.avail_out != 0;
      if (rc == Z_BUF_ERROR && needInput && mZs.avail_in != 0) throw DataError("gzip: corrupt stream");
    }
    if (!anyMember) throw DataError("gzip: empty input is not a gzip stream");
    if (inMember) throw DataError("gzip: truncated stream");
    out.resize(used);
    // Give back a large overshoot of the last doubling; a small one is not worth the copy.
    if (out.capacity() > used + used / 4 + 4096) out.shrink_to_fit();
    return out;
  }

 private:
  bool startsWithMagic() const {
    // Only the first byte may be in this buffer; a split magic is checked by zlib itself.
    if (mZs.avail_in >= 2) return mZs.next_in[0] == 0x1f && mZs.next_in[1] == 0x8b;
    return mZs.avail_in == 1 && mZs.next_in[0] == 0x1f;
  }
  std::string limitMessage() const {
    return "gzip: decompressed data exceed the limit of " + std::to_string(mMax) + " bytes";
  }

  z_stream mZs{};
  uint64_t mMax;
};

}  // namespace

struct Deflater::State {
  z_stream zs{};
  Bytes out;
  size_t used = 0;
  bool ended = false;
};

Deflater::Deflater(int level) : mState(std::make_unique<State>()) {
  if (deflateInit2(&mState->zs, level, Z_DEFLATED, kGzipOnly, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw DataError("gzip: cannot initialise zlib");
}

Deflater::~Deflater() {
  deflateEnd(&mState->zs);
}

void Deflater::feed(const uint8_t* data, size_t size, bool last) {
  State& s = *mState;
  if (s.ended) throw DataError("gzip: input after the end of the stream");
  z_stream& zs = s.zs;
  if (s.out.empty()) s.out.resize(deflateBound(&zs, static_cast<uLong>(size)) + 64);
  size_t fed = 0;
  for (;;) {
    if (zs.avail_in == 0 && fed < size) {
      const size_t piece = std::min<size_t>(size - fed, std::numeric_limits<uInt>::max());
      zs.next_in = const_cast<Bytef*>(data + fed);
      zs.avail_in = static_cast<uInt>(piece);
      fed += piece;
    }
    const bool allIn = fed == size && zs.avail_in == 0;
    if (s.used == s.out.size()) s.out.resize(s.out.size() * 2);
    const size_t room = std::min<size_t>(s.out.size() - s.used, std::numeric_limits<uInt>::max());
    zs.next_out = s.out.data() + s.used;
    zs.avail_out = static_cast<uInt>(room);
    const int rc = deflate(&zs, last && allIn ? Z_FINISH : Z_NO_FLUSH);
    s.used += room - zs.avail_out;
    if (rc == Z_STREAM_ERROR) throw DataError("gzip: compression failed");
    if (rc == Z_STREAM_END) {
      s.ended = true;
      return;
    }
    // Without Z_FINISH zlib is done with this piece once it took all input and left output room.
    if (!last && allIn && zs.avail_out != 0) return;
  }
}

Bytes Deflater::finish() {
  if (!mState->ended) feed(nullptr, 0, true);
  mState->out.resize(mState->used);
  return std::move(mState->out);
}

Bytes compress(const uint8_t* data, size_t size, int level) {
  Deflater d(level);
  d.feed(data, size, true);
  return d.finish();
}

Bytes decompress(const uint8_t* data, size_t size, uint64_t maxOutput) {
  Inflater inf(maxOutput);
  z_stream& zs = inf.stream();
  size_t fed = 0;
  auto more = [&]() {
    if (fed >= size) return false;
    const size_t piece = std::min<size_t>(size - fed, std::numeric_limits<uInt>::max());
    zs.next_in = const_cast<Bytef*>(data + fed);
    zs.avail_in = static_cast<uInt>(piece);
    fed += piece;
    return true;
  };
  // The trailer's ISIZE gives the (last member's) size: one buffer of it, no regrowth and no slack, where
  // it is plausible (deflate expands at most about 1032 to one). Otherwise book texts compress about four
  // to one; start there.
  size_t initial = size * 4;
  if (size >= 18) {
    const uint64_t isize =
        static_cast<uint64_t>(data[size - 4]) | static_cast<uint64_t>(data[size - 3]) << 8 |
        static_cast<uint64_t>(data[size - 2]) << 16 | static_cast<uint64_t>(data[size - 1]) << 24;
    if (isize <= maxOutput && isize <= static_cast<uint64_t>(size) * 1032)
      initial = static_cast<size_t>(isize) + 64;
  }
  return inf.run(more, initial);
}

Bytes decompressStream(const std::function<size_t(uint8_t*, size_t)>& read, size_t chunk,
                       uint64_t maxOutput) {
  if (chunk == 0) chunk = 2048;
  Inflater inf(maxOutput);
  z_stream& zs = inf.stream();
  Bytes buffer(chunk);
  auto more = [&]() {
    const size_t n = read(buffer.data(), buffer.size());
    if (n == 0) return false;
    zs.next_in = buffer.data();
    zs.avail_in = static_cast<uInt>(std::min(n, buffer.size()));
    return true;
  };
  return inf.run(more, chunk * 16);
}

}  // namespace lantai::gzip
