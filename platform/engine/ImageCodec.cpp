/*
 * Turns image bytes into textures through stb_image and texture pixels into PNG (stb_image_write)
 * or JPEG (libjpeg) bytes. Textures hold the bottom row first and image files the top row first,
 * so decoding and encoding each flip the rows. The encoders check the pixel count before they read
 * a pixel and report failure as an empty result, which WritePngFile relies on before it hands the
 * bytes to WriteFileAtomically. The single-header stb libraries are compiled into this translation
 * unit.
 */
#include "platform/engine/ImageCodec.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wuseless-cast"
#endif
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <jpeglib.h>

namespace cp::engine {

bool ImageSize(const std::uint8_t* bytes, std::size_t size, int& width, int& height) {
  // stb takes the length as an int, so a larger buffer is refused rather than narrowed by the
  // cast.
  if (!bytes || size == 0 || size > static_cast<std::size_t>(INT_MAX)) return false;
  int channels = 0;
  return stbi_info_from_memory(bytes, static_cast<int>(size), &width, &height, &channels) != 0;
}

std::shared_ptr<Texture2D> DecodeImage(const std::uint8_t* bytes, std::size_t size, DecodeLimits limits,
                                       bool* tooLarge) {
  // Cleared first, so a null result with false here means the bytes were not readable as an image.
  if (tooLarge) *tooLarge = false;
  int w = 0, h = 0, channels = 0;
  if (!ImageSize(bytes, size, w, h)) return nullptr;
  // Only the header has been read so far, so an oversized image costs no pixel memory. With the
  // default limit a side of 4096 passes and 4097 is refused.
  if (w <= 0 || h <= 0 || w > limits.maxSide || h > limits.maxSide) {
    if (tooLarge) *tooLarge = true;
    return nullptr;
  }
  // The final 4 makes stb expand every source format to RGBA, so the loop below can step 4 bytes
  // per pixel; `channels` still receives the file's own count. The deleter frees the pixels on
  // each return path.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &channels, 4), stbi_image_free);
  if (!pixels) return nullptr;
  const auto uw = static_cast<std::size_t>(w);
  std::vector<Color32> out(uw * static_cast<std::size_t>(h));
  // Decoded rows run top to bottom; texture rows bottom to top.
  for (int y = 0; y < h; ++y)
    for (std::size_t x = 0; x < uw; ++x) {
      const stbi_uc* p = pixels.get() + (static_cast<std::size_t>(y) * uw + x) * 4;
      // With h = 3, decoded row 0 lands in texture row 2 and row 2 in row 0.
      out[static_cast<std::size_t>(h - 1 - y) * uw + x] = {p[0], p[1], p[2], p[3]};
    }
  auto texture = std::make_shared<Texture2D>(w, h);
  texture->SetPixels32(std::move(out));
  return texture;
}

namespace {

bool SizeMatches(int width, int height, const std::vector<Color32>& pixels) {
  // The sides are widened before multiplying, since their product could overflow an int. The sign
  // test comes first because a negative side would turn into a huge size.
  return width > 0 && height > 0 && pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// The pixels as bytes, rows top to bottom as image files hold them: RGBA (channels 4) or RGB (3).
std::vector<std::uint8_t> TopDownBytes(int width, int height, const std::vector<Color32>& pixels, int channels) {
  const auto uw = static_cast<std::size_t>(width), n = static_cast<std::size_t>(channels);
  std::vector<std::uint8_t> out(pixels.size() * n);
  for (int y = 0; y < height; ++y)
    for (std::size_t x = 0; x < uw; ++x) {
      // The same flip as in DecodeImage, the other way: output row 0 reads the last texture row.
      // Callers check SizeMatches first, which keeps this index in range.
      const Color32 c = pixels[static_cast<std::size_t>(height - 1 - y) * uw + x];
      std::uint8_t* p = &out[(static_cast<std::size_t>(y) * uw + x) * n];
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
      if (n == 4) p[3] = c.a;
    }
  return out;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<Color32>& pixels) {
  std::vector<std::uint8_t> png;
  if (!SizeMatches(width, height, pixels)) return png;
  const std::vector<std::uint8_t> rows = TopDownBytes(width, height, pixels, 4);
  // The writer may hand over its output in pieces, so each call appends. The lambda captures
  // nothing, as it must convert to a plain function pointer; the vector travels through `context`.
  auto sink = [](void* context, void* data, int n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* d = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), d, d + n);
  };
  // The last argument is the row stride in bytes, 4 per pixel. Clearing on failure keeps partial
  // output from passing for a PNG.
  if (!stbi_write_png_to_func(sink, &png, width, height, 4, rows.data(), width * 4)) png.clear();
  return png;
}

bool WritePngFile(const std::string& path, int width, int height, const std::vector<Color32>& pixels) {
  const std::vector<std::uint8_t> png = EncodePng(width, height, pixels);
  return !png.empty() && WriteFileAtomically(path, png);
}

bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The temporary file sits beside the target, so the rename stays within one folder and readers
  // of `path` see the old file or the new one.
  const std::string temp = path + ".tmp";
  {
    // The inner scope closes the stream, and so flushes it, before the rename.
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (!ec) return true;
  // This reuses `ec`, but the result is already decided: the rename failed.
  std::filesystem::remove(temp, ec);
  return false;
}

namespace {

// The library reports a fatal error through error_exit, which must not return: jump back to the encoder.
struct JpegError {
  // Must stay the first member: error_exit gets a pointer to this base and casts it back to the
  // whole JpegError.
  jpeg_error_mgr base;
  std::jmp_buf back;
};

// Kept apart from EncodeJpeg's locals so nothing with a destructor lives across setjmp.
bool CompressJpeg(jpeg_compress_struct& cinfo, JpegError& err, const std::vector<std::uint8_t>& rgb, int width,
                  int height, int quality, unsigned char*& buffer, unsigned long& size) {
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->back, 1); };
  // setjmp returns 0 when called directly and 1 when error_exit jumps back. It has to be armed
  // before the first library call that can fail. Destroying is valid even if creation failed,
  // because EncodeJpeg passes a zeroed `cinfo`.
  if (setjmp(err.back)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set before this call, and the quality after
  // it, or the defaults would replace it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  // jpeg_write_scanlines advances next_scanline itself, which is what ends this loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(int width, int height, const std::vector<Color32>& pixels, int quality) {
  std::vector<std::uint8_t> jpeg;
  if (!SizeMatches(width, height, pixels)) return jpeg;
  const std::vector<std::uint8_t> rgb = TopDownBytes(width, height, pixels, 3);
  jpeg_compress_struct cinfo{};
  JpegError err{};
  // A null buffer makes jpeg_mem_dest allocate one with malloc, hence std::free rather than
  // delete.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool ok = CompressJpeg(cinfo, err, rgb, width, height, std::clamp(quality, 1, 100), buffer, size);
  if (ok && buffer) jpeg.assign(buffer, buffer + size);
  std::free(buffer);
  return jpeg;
}

}  // namespace cp::engine
