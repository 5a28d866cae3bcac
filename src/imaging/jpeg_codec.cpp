#include "imaging/jpeg_codec.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

// jpeglib.h leans on these being declared before it.
#include <jpeglib.h>
#include <jerror.h>
#include <turbojpeg.h>

#include "imaging/pixel_buffer.h"

namespace vt {

namespace {

struct Handle {
  tjhandle h = tjInitCompress();
  ~Handle() {
    if (h) tjDestroy(h);
  }
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // A failure inside libjpeg can leave the handle mid-stream: start again
  // from a fresh one.
  void renew() {
    if (h) tjDestroy(h);
    h = tjInitCompress();
  }
};

Handle& compressor() {
  thread_local Handle c;
  return c;
}

// The handle's error text, then a fresh handle for the next call.
std::string fail_and_renew(Handle& handle) {
  std::string text = tjGetErrorStr2(handle.h);
  handle.renew();
  return text;
}

// A progressive stream may hold any number of scans; past this many it is a
// file made to keep a decoder busy, not a photo.
constexpr int kMaxScans = 500;
constexpr size_t kFileChunk = size_t(64) << 10;

// libjpeg hands back `err` as cinfo->err: the manager must come first. Every
// member is trivial, so a jump out of libjpeg skips no destructor.
struct Trap {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  bool stop_on_warning = false;
  const char* read_error = nullptr;  // a failed read of the file, as the reason
  char text[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void give_up(j_common_ptr c) {
  Trap* t = reinterpret_cast<Trap*>(c->err);
  if (t->read_error)
    std::snprintf(t->text, sizeof t->text, "%s", t->read_error);
  else
    (*c->err->format_message)(c, t->text);
  std::longjmp(t->jump, 1);
}

// Warnings (level < 0) stop a strict decode; trace messages are dropped.
void on_message(j_common_ptr c, int level) {
  Trap* t = reinterpret_cast<Trap*>(c->err);
  if (level < 0 && t->stop_on_warning) give_up(c);
}

void count_scans(j_common_ptr c) {
  const auto* d = reinterpret_cast<j_decompress_ptr>(c);
  if (d->input_scan_number > kMaxScans) {
    Trap* t = reinterpret_cast<Trap*>(c->err);
    std::snprintf(t->text, sizeof t->text, "Progressive JPEG image has more than %d scans", kMaxScans);
    std::longjmp(t->jump, 1);
  }
}

// An open file from its start, one chunk at a time; the end of the file (or
// of the limit) is a truncated stream, as libjpeg's own readers treat it.
struct FileSource {
  jpeg_source_mgr pub;
  int fd = -1;
  uint64_t at = 0, limit = 0;
  std::vector<uint8_t> chunk = std::vector<uint8_t>(kFileChunk);
  char error[96] = {};
};

const JOCTET kFakeEnd[2] = {0xFF, JPEG_EOI};

boolean fill_from_file(j_decompress_ptr c) {
  auto* s = reinterpret_cast<FileSource*>(c->src);
  ssize_t got = 0;
  if (s->at < s->limit) {
    const size_t want = size_t(std::min<uint64_t>(s->chunk.size(), s->limit - s->at));
    do got = ::pread(s->fd, s->chunk.data(), want, off_t(s->at));
    while (got < 0 && errno == EINTR);
    if (got < 0) {
      std::snprintf(s->error, sizeof s->error, "%s", std::strerror(errno));
      reinterpret_cast<Trap*>(c->err)->read_error = s->error;
      give_up(reinterpret_cast<j_common_ptr>(c));
    }
  }
  if (got == 0) {
    WARNMS(c, JWRN_JPEG_EOF);
    s->pub.next_input_byte = kFakeEnd;
    s->pub.bytes_in_buffer = 2;
    return TRUE;
  }
  s->at += uint64_t(got);
  s->pub.next_input_byte = s->chunk.data();
  s->pub.bytes_in_buffer = size_t(got);
  return TRUE;
}

// A long segment (an embedded preview, a maker note) is stepped over, not read.
void skip_in_file(j_decompress_ptr c, long n) {
  auto* s = reinterpret_cast<FileSource*>(c->src);
  if (n <= 0) return;
  if (size_t(n) <= s->pub.bytes_in_buffer) {
    s->pub.next_input_byte += n;
    s->pub.bytes_in_buffer -= size_t(n);
    return;
  }
  s->at += uint64_t(n) - s->pub.bytes_in_buffer;
  s->pub.bytes_in_buffer = 0;
}

void no_op(j_decompress_ptr) {}

void attach(j_decompress_ptr c, FileSource& s) {
  s.pub.init_source = no_op;
  s.pub.fill_input_buffer = fill_from_file;
  s.pub.skip_input_data = skip_in_file;
  s.pub.resync_to_restart = jpeg_resync_to_restart;
  s.pub.term_source = no_op;
  s.pub.next_input_byte = nullptr;
  s.pub.bytes_in_buffer = 0;
  c->src = &s.pub;
}

// What one decode touches on both sides of a jump out of libjpeg: it lives
// in the caller's frame, never in the function that set the jump.
struct Decode {
  jpeg_decompress_struct c{};
  Trap trap;
  jpeg_progress_mgr progress{};
  // The bytes in memory, or the file they are read from.
  const uint8_t* data = nullptr;
  size_t size = 0;
  FileSource* file = nullptr;
  JpegDecode out;
  std::vector<JSAMPROW> rows;
  explicit Decode(JpegStrictness strict) {
    c.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = give_up;
    trap.mgr.emit_message = on_message;
    trap.stop_on_warning = strict == JpegStrictness::RejectWarnings;
    progress.progress_monitor = count_scans;
  }
  // Safe on a decoder never created.
  ~Decode() { jpeg_destroy_decompress(&c); }
  Decode(const Decode&) = delete;
  Decode& operator=(const Decode&) = delete;
};

enum class Outcome { Done, Failed, NoPixels, TooLarge };

// The orientation of the first APP1 "Exif" block the header kept.
std::optional<Orientation> saved_orientation(const jpeg_decompress_struct& c) {
  for (jpeg_saved_marker_ptr m = c.marker_list; m; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 || std::memcmp(m->data, "Exif\0\0", 6) != 0) continue;
    return tiff_orientation({m->data + 6, m->data_length - 6});
  }
  return std::nullopt;
}

// Header, scale, budget and every row. No object with a destructor may live
// in this frame: a failure inside libjpeg jumps straight back here.
Outcome run(Decode& d, uint32_t min_long) {
  jpeg_decompress_struct& c = d.c;
  if (setjmp(d.trap.jump)) return Outcome::Failed;
  // Creating the decoder and its memory source allocate: a failure there
  // jumps back here too.
  jpeg_create_decompress(&c);
  c.progress = &d.progress;
  if (d.file)
    attach(&c, *d.file);
  else
    jpeg_mem_src(&c, d.data, (unsigned long)d.size);
  jpeg_save_markers(&c, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&c, TRUE);
  // Kept markers go with the image's memory when the decode finishes.
  d.out.own_orientation = saved_orientation(c);
  if (c.image_width == 0 || c.image_height == 0) return Outcome::NoPixels;
  const bool grey = c.jpeg_color_space == JCS_GRAYSCALE;
  const bool cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
  c.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  // The smallest eighth whose long side still reaches min_long; full size
  // when none does.
  c.scale_num = 8;
  c.scale_denom = 8;
  if (min_long > 0) {
    for (unsigned m = 1; m < 8; ++m) {
      const uint64_t w = (uint64_t(c.image_width) * m + 7) / 8, h = (uint64_t(c.image_height) * m + 7) / 8;
      if (std::max(w, h) >= min_long) {
        c.scale_num = m;
        break;
      }
    }
  }
  jpeg_calc_output_dimensions(&c);
  // The budget holds for what is decoded, so a panorama far beyond it at full
  // size still gives its DCT-scaled thumbnail and preview; a stream libjpeg
  // decodes through a whole-image buffer (progressive, or a first scan
  // without every component) is held to it at full size.
  const uint64_t held = jpeg_has_multiple_scans(&c) ? uint64_t(c.image_width) * c.image_height
                                                    : uint64_t(c.output_width) * c.output_height;
  if (held * 4 > kMaxDecodeBytes) return Outcome::TooLarge;
  jpeg_start_decompress(&c);
  PixelImage& img = d.out.image;
  img.width = c.output_width;
  img.height = c.output_height;
  img.channels = uint32_t(c.output_components);
  const size_t stride = size_t(img.width) * img.channels;
  size_pixels(img.pixels, stride * img.height);
  d.rows.resize(std::max(1, c.rec_outbuf_height));
  while (c.output_scanline < c.output_height) {
    const JDIMENSION left = c.output_height - c.output_scanline;
    const JDIMENSION n = std::min<JDIMENSION>(JDIMENSION(d.rows.size()), left);
    for (JDIMENSION i = 0; i < n; ++i) d.rows[i] = img.pixels.data() + (c.output_scanline + i) * stride;
    jpeg_read_scanlines(&c, d.rows.data(), n);
  }
  jpeg_finish_decompress(&c);
  return Outcome::Done;
}

std::string too_large(uint32_t w, uint32_t h) {
  return "Image trop grande : " + std::to_string(w) + " × " + std::to_string(h) +
         " pixels, au-delà de la limite de 512 Mio en mémoire";
}

OrError<JpegDecode> finish(Decode& d, uint32_t min_long) {
  using R = OrError<JpegDecode>;
  switch (run(d, min_long)) {
    case Outcome::Failed: return R::fail(d.trap.text);
    case Outcome::NoPixels: return R::fail("JPEG image has no pixels");
    case Outcome::TooLarge: return R::fail(too_large(d.c.image_width, d.c.image_height));
    case Outcome::Done: break;
  }
  d.out.full_width = d.c.image_width;
  d.out.full_height = d.c.image_height;
  if (d.out.image.channels == 4) cmyk_to_rgb(d.out.image);
  return R::ok(std::move(d.out));
}

}  // namespace

OrError<JpegDecode> decode_jpeg(const uint8_t* data, size_t size, uint32_t min_long, JpegStrictness strict) {
  if (size > 0xFFFFFFFFu) return OrError<JpegDecode>::fail("JPEG data too large");
  Decode d(strict);
  d.data = data;
  d.size = size;
  return finish(d, min_long);
}

OrError<JpegDecode> decode_jpeg_file(int fd, uint64_t limit, uint32_t min_long, JpegStrictness strict) {
  Decode d(strict);
  FileSource src;
  src.fd = fd;
  src.limit = limit;
  d.file = &src;
  return finish(d, min_long);
}

OrError<std::vector<uint8_t>> encode_jpeg_rgb(const PixelImage& rgb, int quality, bool chroma_444) {
  using R = OrError<std::vector<uint8_t>>;
  if (rgb.channels != 3 || rgb.width == 0 || rgb.height == 0) return R::fail("nothing to encode");
  Handle& handle = compressor();
  tjhandle h = handle.h;
  if (!h) {
    handle.renew();
    return R::fail("cannot create a JPEG encoder");
  }
  unsigned char* buf = nullptr;
  unsigned long len = 0;
  if (tjCompress2(h, rgb.pixels.data(), int(rgb.width), 0, int(rgb.height), TJPF_RGB, &buf, &len,
                  chroma_444 ? TJSAMP_444 : TJSAMP_420, quality, 0) != 0) {
    tjFree(buf);
    return R::fail(fail_and_renew(handle));
  }
  std::vector<uint8_t> out(buf, buf + len);
  tjFree(buf);
  return R::ok(std::move(out));
}

}  // namespace vt
