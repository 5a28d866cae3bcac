/*
 * Encodes photos as JPEG through libjpeg. export_photo decodes at a reduced scale, export_size
 * picks the output size, and encode_export_jpeg converts the image to three channels and
 * compresses it into memory. Library errors longjmp back into compress, which keeps the message
 * and destroys the compressor.
 */
#include "transfer/export_jpeg.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jpeglib.h>

#include "imaging/decoder.h"
#include "imaging/resample.h"

namespace vt {

namespace {

// jpeg_error_mgr must come first, so that the library's err pointer can be cast back to the whole
// struct in on_error.
struct EncodeError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
};

void on_error(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<EncodeError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->text);
  // A libjpeg error_exit must not return, so it jumps back to the setjmp in compress.
  longjmp(err->jump, 1);
}

void no_message(j_common_ptr) {}

// Clamps to 1 so that an extreme aspect ratio never gives a zero side: 10000×10 with a limit of
// 100 gives r 0.01 and a height of 0.1, which becomes 1.
uint32_t scaled_side(uint32_t side, double r) {
  const double v = std::round(double(side) * r);  // halves away from zero
  return v < 1.0 ? 1u : uint32_t(v);
}

}  // namespace

ExportSize export_size(uint32_t width, uint32_t height, uint32_t long_edge) {
  if (long_edge == 0 || long_edge >= std::max(width, height)) return ExportSize{width, height};
  // For example, 6000×4000 with a limit of 2000 gives r = 1/3 and 2000×1333, since 1333.33 rounds
  // down.
  const double r = std::min(double(long_edge) / double(width), double(long_edge) / double(height));
  ExportSize s{scaled_side(width, r), scaled_side(height, r)};
  // The long side is exactly the limit, whatever the rounding gave.
  (width >= height ? s.width : s.height) = long_edge;
  return s;
}

namespace {

// Everything the compressor touches, behind one pointer that stays the same
// across the error jump.
struct Compression {
  const PixelImage* rgb = nullptr;
  int quality = kDefaultJpegQuality;
  jpeg_compress_struct cinfo{};
  EncodeError err{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

bool compress(Compression* c) {
  c->cinfo.err = jpeg_std_error(&c->err.mgr);
  c->err.mgr.error_exit = on_error;
  c->err.mgr.output_message = no_message;
  // This branch is reached only through on_error's longjmp; the output buffer it may have
  // allocated is freed by the caller.
  if (setjmp(c->err.jump)) {
    jpeg_destroy_compress(&c->cinfo);
    return false;
  }
  jpeg_create_compress(&c->cinfo);
  jpeg_mem_dest(&c->cinfo, &c->buffer, &c->size);
  c->cinfo.image_width = c->rgb->width;
  c->cinfo.image_height = c->rgb->height;
  c->cinfo.input_components = 3;
  c->cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c->cinfo);  // JFIF marker, the standard Huffman tables
  jpeg_set_quality(&c->cinfo, c->quality, TRUE);
  // Sampling factors of 1 on all three components mean no chroma subsampling (4:4:4).
  for (int i = 0; i < 3; ++i) {
    c->cinfo.comp_info[i].h_samp_factor = 1;
    c->cinfo.comp_info[i].v_samp_factor = 1;
  }
  c->cinfo.optimize_coding = FALSE;
  c->cinfo.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&c->cinfo, TRUE);
  const size_t stride = size_t(c->rgb->width) * 3;
  while (c->cinfo.next_scanline < c->cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(c->rgb->pixels.data() + c->cinfo.next_scanline * stride);
    jpeg_write_scanlines(&c->cinfo, &row, 1);
  }
  jpeg_finish_compress(&c->cinfo);
  jpeg_destroy_compress(&c->cinfo);
  return true;
}

}  // namespace

OrError<std::vector<uint8_t>> encode_export_jpeg(const PixelImage& image, int quality) {
  using Result = OrError<std::vector<uint8_t>>;
  // JPEG headers store each dimension in 16 bits, hence the 65535 limit.
  if (image.width == 0 || image.height == 0 || image.width > 65535 || image.height > 65535)
    return Result::fail("taille d’image non encodable (" + std::to_string(image.width) + " × " +
                        std::to_string(image.height) + ")");
  // Only an image without three channels is converted; otherwise converted stays empty and unused.
  const PixelImage converted = image.channels == 3 ? PixelImage() : to_rgb(image);
  auto c = std::make_unique<Compression>();
  c->rgb = image.channels == 3 ? &image : &converted;
  c->quality = std::clamp(quality, 1, 100);
  const bool ok = compress(c.get());
  Result out = ok ? Result::ok(std::vector<uint8_t>(c->buffer, c->buffer + c->size)) : Result::fail(c->err.text);
  // The memory destination allocates with malloc, so the buffer is freed on success and on failure
  // alike, after its bytes are copied.
  std::free(c->buffer);
  return out;
}

OrError<std::vector<uint8_t>> export_photo(const std::string& path, uint32_t long_edge, int quality) {
  // Decoded at the smallest DCT scale that still covers the exported size,
  // which is computed from the full upright size all the same.
  OrError<ScaledDecode> decoded = load_image_scaled(path, true, long_edge);
  if (!decoded) return OrError<std::vector<uint8_t>>::fail(decoded.error);
  ScaledDecode& d = *decoded.value;
  const ExportSize s = export_size(d.full_width, d.full_height, long_edge);
  // The image is resized only when the reduced decode did not land exactly on the target size.
  if (s.width != d.image.width || s.height != d.image.height)
    d.image = resize_image(d.image, s.width, s.height, ResizeFilter::Lanczos3);
  return encode_export_jpeg(d.image, quality);
}

}  // namespace vt
