#include "platform/Image.h"

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace lantai {

namespace {

bool sizeAllowed(long long w, long long h) {
  return w > 0 && h > 0 && w <= Image::kMaxSide && h <= Image::kMaxSide && w * h <= Image::kMaxPixels;
}

uint8_t toByte(float v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 1) return 255;
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

bool isPng(const Bytes& d) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return d.size() >= 8 && std::memcmp(d.data(), sig, 8) == 0;
}

bool isJpeg(const Bytes& d) {
  return d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF;
}

// Decodes into out (w * h * 4 bytes); false on any libpng error.
bool decodePng(const Bytes& data, int& w, int& h, std::vector<uint8_t>& out) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  // The simplified API reports every libpng error (longjmp inside) as a zero result.
  if (!png_image_begin_read_from_memory(&img, data.data(), data.size())) {
    png_image_free(&img);
    return false;
  }
  if (!sizeAllowed(img.width, img.height)) {
    png_image_free(&img);
    return false;
  }
  img.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(static_cast<size_t>(img.width) * img.height * 4);
  if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&img);
    return false;
  }
  w = static_cast<int>(img.width);
  h = static_cast<int>(img.height);
  out = std::move(pixels);
  png_image_free(&img);
  return true;
}

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  bool truncated = false;
};

void jpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

void jpegMessage(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  // A cut-off file decodes as grey rows with only a warning; we treat it as undecodable.
  if (level < 0 && err->mgr.msg_code == JWRN_JPEG_EOF) err->truncated = true;
}

// Progressive files may hold any number of scans; a few hundred is far beyond real encoders, and more
// only burns time re-decoding the same coefficients.
constexpr int kMaxJpegScans = 500;

void jpegProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->is_decompressor && d->input_scan_number > kMaxJpegScans) jpegErrorExit(cinfo);
}

// The largest of libjpeg's steps n/8 that keeps the picture at least fitW x fitH (no step when either is
// not positive).
unsigned jpegScaleNum(unsigned width, unsigned height, int fitW, int fitH) {
  if (fitW <= 0 || fitH <= 0) return 8;
  unsigned num = 8;
  while (num > 1 && width * (num - 1) >= 8u * static_cast<unsigned>(fitW) &&
         height * (num - 1) >= 8u * static_cast<unsigned>(fitH))
    --num;
  return num;
}

bool decodeJpeg(const Bytes& data, int& w, int& h, std::vector<uint8_t>& out, int fitW = 0, int fitH = 0) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  jpeg_progress_mgr progress;
  progress.progress_monitor = jpegProgress;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegErrorExit;
  err.mgr.emit_message = jpegMessage;
  // Everything that must be released after a longjmp lives outside the jump's scope.
  std::vector<uint8_t> pixels;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  if (!sizeAllowed(cinfo.image_width, cinfo.image_height)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  // A picture drawn much smaller than it is decoded at a fraction of its size: less time and memory.
  cinfo.scale_num = jpegScaleNum(cinfo.image_width, cinfo.image_height, fitW, fitH);
  cinfo.scale_denom = 8;
  jpeg_start_decompress(&cinfo);
  const int width = static_cast<int>(cinfo.output_width);
  const int height = static_cast<int>(cinfo.output_height);
  if (!sizeAllowed(width, height) || cinfo.output_components != 4) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  pixels.resize(static_cast<size_t>(width) * height * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rowPtr = pixels.data() + static_cast<size_t>(cinfo.output_scanline) * width * 4;
    jpeg_read_scanlines(&cinfo, &rowPtr, 1);
  }
  if (cmyk) {
    // Adobe writes inverted CMYK; both variants are read as the common inverted form.
    const bool inverted = cinfo.saw_Adobe_marker;
    for (size_t i = 0; i < pixels.size(); i += 4) {
      int c = pixels[i], m = pixels[i + 1], y = pixels[i + 2], k = pixels[i + 3];
      if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      pixels[i] = static_cast<uint8_t>(c * k / 255);
      pixels[i + 1] = static_cast<uint8_t>(m * k / 255);
      pixels[i + 2] = static_cast<uint8_t>(y * k / 255);
      pixels[i + 3] = 255;
    }
  }
  jpeg_finish_decompress(&cinfo);
  const bool truncated = err.truncated;
  jpeg_destroy_decompress(&cinfo);
  if (truncated) return false;
  w = width;
  h = height;
  out = std::move(pixels);
  return true;
}

bool decodeAny(const Bytes& data, int& w, int& h, std::vector<uint8_t>& out, int fitW = 0, int fitH = 0) {
  if (isPng(data)) return decodePng(data, w, h, out);
  if (isJpeg(data)) return decodeJpeg(data, w, h, out, fitW, fitH);
  return false;
}

// Halves the picture (each pixel the mean of a 2 x 2 block, alpha-weighted) while it stays at least twice
// fitW x fitH: drawn smaller with bilinear filtering, it then looks as the full picture would.
void halveWhileLarger(int& w, int& h, std::vector<uint8_t>& px, int fitW, int fitH) {
  if (fitW <= 0 || fitH <= 0) return;
  while (w >= 4 * fitW && h >= 4 * fitH) {
    const int nw = w / 2, nh = h / 2;
    std::vector<uint8_t> out(static_cast<size_t>(nw) * nh * 4);
    for (int y = 0; y < nh; ++y)
      for (int x = 0; x < nw; ++x) {
        const uint8_t* p[4] = {&px[(static_cast<size_t>(2 * y) * w + 2 * x) * 4],
                               &px[(static_cast<size_t>(2 * y) * w + 2 * x + 1) * 4],
                               &px[(static_cast<size_t>(2 * y + 1) * w + 2 * x) * 4],
                               &px[(static_cast<size_t>(2 * y + 1) * w + 2 * x + 1) * 4]};
        const unsigned a = p[0][3] + p[1][3] + p[2][3] + p[3][3];
        uint8_t* o = &out[(static_cast<size_t>(y) * nw + x) * 4];
        for (int c = 0; c < 3; ++c) {
          const unsigned sum = p[0][c] * p[0][3] + p[1][c] * p[1][3] + p[2][c] * p[2][3] + p[3][c] * p[3][3];
          o[c] = a ? static_cast<uint8_t>((sum + a / 2) / a) : 0;
        }
        o[3] = static_cast<uint8_t>((a + 2) / 4);
      }
    w = nw;
    h = nh;
    px = std::move(out);
  }
}

}  // namespace

Image Image::create(int width, int height) {
  Image img;
  if (!sizeAllowed(width, height)) return img;
  img.mData = std::make_shared<Data>();
  img.mData->width = width;
  img.mData->height = height;
  img.mData->rgba.assign(static_cast<size_t>(width) * height * 4, 0);
  img.touch();
  return img;
}

const Image& Image::white() {
  static const Image img = [] {
    Image w = create(1, 1);
    std::fill(w.mData->rgba.begin(), w.mData->rgba.end(), uint8_t{255});
    return w;
  }();
  return img;
}

Image Image::decode(const Bytes& data) {
  Image img;
  img.loadImage(data);
  return img;
}

Image Image::decode(const Bytes& data, int fitWidth, int fitHeight) {
  int w = 0, h = 0;
  std::vector<uint8_t> pixels;
  if (!decodeAny(data, w, h, pixels, fitWidth, fitHeight)) return {};
  halveWhileLarger(w, h, pixels, fitWidth, fitHeight);
  Image img;
  img.mData = std::make_shared<Data>();
  img.mData->width = w;
  img.mData->height = h;
  img.mData->rgba = std::move(pixels);
  img.touch();
  return img;
}

size_t Image::byteSize() const {
  if (!mData) return 0;
  // The pixels and the premultiplied copy the canvas makes of a picture it draws.
  return static_cast<size_t>(mData->width) * static_cast<size_t>(mData->height) * 8;
}

bool Image::loadImage(const Bytes& data) {
  int w = 0, h = 0;
  std::vector<uint8_t> pixels;
  if (!decodeAny(data, w, h, pixels)) return false;
  // In place, so every handle to this image sees the new picture.
  if (!mData) mData = std::make_shared<Data>();
  mData->width = w;
  mData->height = h;
  mData->rgba = std::move(pixels);
  touch();
  return true;
}

int Image::width() const {
  return mData ? mData->width : 0;
}
int Image::height() const {
  return mData ? mData->height : 0;
}

uint8_t* Image::pixels() {
  if (!mData) return nullptr;
  touch();
  return mData->rgba.data();
}

const uint8_t* Image::pixels() const {
  return mData ? mData->rgba.data() : nullptr;
}

Color Image::pixel(int x, int y) const {
  if (!mData || x < 0 || y < 0 || x >= mData->width || y >= mData->height) return Color::clear();
  const uint8_t* p = mData->rgba.data() + (static_cast<size_t>(y) * mData->width + x) * 4;
  return Color::rgba8(p[0], p[1], p[2], p[3]);
}

void Image::setPixel(int x, int y, Color c) {
  if (!mData || x < 0 || y < 0 || x >= mData->width || y >= mData->height) return;
  uint8_t* p = mData->rgba.data() + (static_cast<size_t>(y) * mData->width + x) * 4;
  p[0] = toByte(c.r);
  p[1] = toByte(c.g);
  p[2] = toByte(c.b);
  p[3] = toByte(c.a);
  touch();
}

Bytes Image::encodePng() const {
  if (!mData) return {};
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(mData->width);
  img.height = static_cast<png_uint_32>(mData->height);
  img.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(img, size, 0, mData->rgba.data(), 0, nullptr)) return {};
  Bytes out(size);
  if (!png_image_write_to_memory(&img, out.data(), &size, 0, mData->rgba.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

void Image::savePng(const std::string& path) const {
  Bytes png = encodePng();
  if (png.empty()) throw std::runtime_error("Cannot encode an empty image: " + path);
  files::writeBytes(path, png);
}

Bytes Image::encodeJpeg(int quality) const {
  if (!mData) return {};
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegErrorExit;
  err.mgr.emit_message = jpegMessage;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return {};
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(mData->width);
  cinfo.image_height = static_cast<JDIMENSION>(mData->height);
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(mData->rgba.data()) +
                   static_cast<size_t>(cinfo.next_scanline) * mData->width * 4;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

uint64_t Image::version() const {
  return mData ? mData->version : 0;
}

void Image::touch() {
  // Versions come from one counter, so no two pictures (nor two states of one) share a version, even when
  // a new picture is made where a freed one was.
  static std::atomic<uint64_t> next{0};
  if (mData) mData->version = ++next;
}

}  // namespace lantai
