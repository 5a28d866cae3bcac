#include "imaging/jpeg_codec.h"

#include <turbojpeg.h>

#include <string>

#include "imaging/tiff_reader.h"

namespace vt {

namespace {

struct Handle {
  bool compress;
  tjhandle h = nullptr;
  explicit Handle(bool c) : compress(c), h(c ? tjInitCompress() : tjInitDecompress()) {}
  ~Handle() {
    if (h) tjDestroy(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // A failure inside libjpeg can leave the handle mid-stream (the next header
  // read then reports "two SOI markers"): start again from a fresh one.
  void renew() {
    if (h) tjDestroy(h);
    h = compress ? tjInitCompress() : tjInitDecompress();
  }
};

Handle& decompressor() {
  thread_local Handle d(false);
  return d;
}

Handle& compressor() {
  thread_local Handle c(true);
  return c;
}

// The handle's error text, then a fresh handle for the next call.
std::string fail_and_renew(Handle& handle) {
  std::string text = tjGetErrorStr2(handle.h);
  handle.renew();
  return text;
}

// Progressive, or a first scan without every component: libjpeg then keeps
// the coefficients of the whole image, whatever the output scale.
bool needs_whole_image_buffer(const uint8_t* data, size_t size) {
  bool whole = false;
  size_t components = 0;
  for_each_jpeg_segment({data, size}, [&](uint8_t m, std::span<const uint8_t> p) {
    if (is_frame_header(m) && p.size() >= 6) {
      components = p[5];
      if ((m & 0x03) == 0x02) whole = true;  // C2, C6, CA, CE: progressive
    }
    if (m == 0xDA && !p.empty() && p[0] < components) whole = true;
    return !whole;
  });
  return whole;
}

std::string too_large(int w, int h) {
  return "Image trop grande : " + std::to_string(w) + " × " + std::to_string(h) +
         " pixels, au-delà de la limite de 512 Mio en mémoire";
}

}  // namespace

OrError<JpegDecode> decode_jpeg(const uint8_t* data, size_t size, uint32_t min_long, JpegStrictness strict) {
  using R = OrError<JpegDecode>;
  Handle& handle = decompressor();
  tjhandle h = handle.h;
  if (!h) {
    handle.renew();
    return R::fail("cannot create a JPEG decoder");
  }
  if (size > 0xFFFFFFFFu) return R::fail("JPEG data too large");
  int w = 0, ht = 0, subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(h, data, (unsigned long)size, &w, &ht, &subsamp, &colorspace) != 0)
    return R::fail(fail_and_renew(handle));
  if (w <= 0 || ht <= 0) return R::fail("JPEG image has no pixels");
  int sw = w, sh = ht;
  if (min_long > 0) {
    int n = 0;
    const tjscalingfactor* f = tjGetScalingFactors(&n);
    for (int i = 0; i < n; ++i) {
      if (f[i].num > f[i].denom) continue;  // never enlarge
      const int cw = TJSCALED(w, f[i]), ch = TJSCALED(ht, f[i]);
      if (uint32_t(std::max(cw, ch)) >= min_long && uint64_t(cw) * ch < uint64_t(sw) * sh) {
        sw = cw;
        sh = ch;
      }
    }
  }
  // The budget holds for what is decoded, so a panorama far beyond it at full
  // size still gives its DCT-scaled thumbnail and preview; a stream decoded
  // through a whole-image buffer is held to it at full size.
  const bool whole = needs_whole_image_buffer(data, size);
  const uint64_t held = whole ? uint64_t(w) * uint64_t(ht) : uint64_t(sw) * uint64_t(sh);
  if (held * 4 > kMaxDecodeBytes) return R::fail(too_large(w, ht));
  const bool grey = colorspace == TJCS_GRAY;
  const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  const int pf = grey ? TJPF_GRAY : cmyk ? TJPF_CMYK : TJPF_RGB;
  JpegDecode out;
  out.full_width = uint32_t(w);
  out.full_height = uint32_t(ht);
  out.image.width = uint32_t(sw);
  out.image.height = uint32_t(sh);
  out.image.channels = grey ? 1 : cmyk ? 4 : 3;
  out.image.pixels.resize(size_t(sw) * sh * out.image.channels);
  if (tjDecompress2(h, data, (unsigned long)size, out.image.pixels.data(), sw, 0, sh, pf, TJFLAG_LIMITSCANS) != 0) {
    const bool warning = tjGetErrorCode(h) == TJERR_WARNING;
    if (!warning || strict == JpegStrictness::RejectWarnings) return R::fail(fail_and_renew(handle));
  }
  if (cmyk) cmyk_to_rgb(out.image);
  return R::ok(std::move(out));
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
