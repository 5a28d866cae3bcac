/*
 * Test inputs are built here byte by byte. JPEGs come from generated RGB or CMYK pixels through
 * TurboJPEG (compress), and some are then edited at the marker level: segments inserted after SOI,
 * padding, frame-header patches, or a grey panorama spliced from one encoded MCU. tiff() writes
 * TIFF headers and directories in either byte order through put16 and put32, and the EXIF,
 * orientation and RAW-like builders all go through it.
 */
#include "support/decode_fixtures.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

namespace fx {

namespace {

// A pitch of 0 means tightly packed rows of w * 3 bytes. The library's output buffer is copied
// into Bytes and then released; failures throw with the library's message.
Bytes compress(const std::vector<uint8_t>& rgb, int w, int h, int quality, int subsamp) {
  tjhandle t = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long len = 0;
  if (tjCompress2(t, rgb.data(), w, 0, h, TJPF_RGB, &buf, &len, subsamp, quality, 0) != 0)
    throw std::runtime_error(tjGetErrorStr2(t));
  Bytes out(buf, buf + len);
  tjFree(buf);
  tjDestroy(t);
  return out;
}

// Big-endian writes the high byte first: 0x1234 gives 12 34, little-endian gives 34 12.
void put16(Bytes& b, uint16_t v, bool be) {
  if (be) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
  } else {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  }
}

// The halves are written in the file's order: little-endian 0x00010002 gives 02 00 01 00.
void put32(Bytes& b, uint32_t v, bool be) {
  if (be) {
    put16(b, uint16_t(v >> 16), true);
    put16(b, uint16_t(v), true);
  } else {
    put16(b, uint16_t(v), false);
    put16(b, uint16_t(v >> 16), false);
  }
}

}  // namespace

Bytes jpeg_solid(int w, int h, Rgb c, int quality) {
  std::vector<uint8_t> px(size_t(w) * h * 3);
  for (size_t i = 0; i < px.size(); i += 3) {
    px[i] = c.r;
    px[i + 1] = c.g;
    px[i + 2] = c.b;
  }
  return compress(px, w, h, quality, TJSAMP_444);
}

Bytes jpeg_quadrants(int w, int h, Rgb tl, Rgb tr, Rgb bl, Rgb br) {
  std::vector<uint8_t> px(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // With an odd height such as 5, h / 2 is 2, so rows 0-1 are top and rows 2-4 bottom.
      const Rgb c = y < h / 2 ? (x < w / 2 ? tl : tr) : (x < w / 2 ? bl : br);
      uint8_t* p = &px[(size_t(y) * w + x) * 3];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  return compress(px, w, h, 95, TJSAMP_444);
}

Bytes jpeg_noisy(int w, int h, uint32_t seed, int quality) { return jpeg_grainy(w, h, seed, quality, 16); }

Bytes jpeg_grainy(int w, int h, uint32_t seed, int quality, int grain) {
  // Smooth scene (gradients) with sensor-like grain.
  std::vector<uint8_t> px(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 3];
      // The gradients stay inside a byte: red spans 20..219, green 40..219, and blue 60..179,
      // because x + y never exceeds w + h - 2.
      p[0] = uint8_t(x * 200 / w + 20);
      p[1] = uint8_t(y * 180 / h + 40);
      p[2] = uint8_t((x + y) * 120 / (w + h) + 60);
    }
  }
  return jpeg_with_grain(px, w, h, seed, quality, grain);
}

Bytes jpeg_with_grain(const std::vector<uint8_t>& scene, int w, int h, uint32_t seed, int quality, int grain) {
  std::vector<uint8_t> px(scene.size());
  std::mt19937 rng(seed);
  // Maps n to -grain/2 .. grain-1-grain/2; for grain 16 that is -8..7.
  const auto g = [grain](uint32_t n) { return int(n % uint32_t(grain)) - grain / 2; };
  for (size_t i = 0; i < px.size(); i += 3) {
    const uint32_t n = rng();
    // One random word serves all three channels, shifted 4 bits further for each; with grain 16, n
    // % 16 uses exactly those 4 bits. Results are clamped to 0..255.
    for (int c = 0; c < 3; ++c) px[i + c] = uint8_t(std::clamp(int(scene[i + c]) + g(n >> (4 * c)), 0, 255));
  }
  return compress(px, w, h, quality, TJSAMP_420);
}

std::vector<uint8_t> plasma_scene(int w, int h, uint32_t seed) {
  // Value noise summed over octaves: cells of 1024 down to 2 pixels, each
  // octave 5/8 the amplitude of the one above; the colours vary more slowly.
  struct Octave {
    int cell;
    int amplitude;
    int gw;
    std::vector<uint8_t> grid;  // (w / cell + 2) x (h / cell + 2) random values per channel
  };
  std::mt19937 rng(seed);
  std::vector<Octave> octaves[3];
  for (int c = 0; c < 3; ++c) {
    // Amplitudes go 128, 80, 50, 31, 19, 11, 6, 3, 1, 1 as cells halve from 1024. Red gets all 10
    // octaves down to 2 pixels; green and blue stop at 64, which gives 5 octaves.
    for (int cell = 1024, amp = 128; cell >= (c == 0 ? 2 : 64); cell /= 2, amp = std::max(1, amp * 5 / 8)) {
      Octave o{cell, amp, w / cell + 2, {}};
      // The two extra columns and rows keep gx + 1 and gy + 1 inside the grid for the last pixels.
      o.grid.resize(size_t(o.gw) * size_t(h / cell + 2));
      // All random values are drawn serially before any thread starts, so the picture depends only
      // on the seed and not on thread timing.
      for (auto& v : o.grid) v = uint8_t(rng());
      octaves[c].push_back(std::move(o));
    }
  }
  std::vector<uint8_t> px(size_t(w) * h * 3);
  std::vector<std::thread> rows;
  const int threads = 8;
  for (int t = 0; t < threads; ++t) {
    // Thread t does rows t, t+8, t+16 and so on. Each thread writes disjoint rows of px and only
    // reads the octaves, so no locking is needed.
    rows.emplace_back([&, t] {
      for (int y = t; y < h; y += threads) {
        for (int c = 0; c < 3; ++c) {
          std::vector<int> sum(size_t(w), 0);
          int weight = 0;
          for (const Octave& o : octaves[c]) {
            weight += o.amplitude;
            const int gy = y / o.cell, fy = y % o.cell;
            const uint8_t* r0 = &o.grid[size_t(gy) * o.gw];
            const uint8_t* r1 = r0 + o.gw;
            for (int x = 0; x < w; ++x) {
              const int gx = x / o.cell, fx = x % o.cell;
              // Bilinear interpolation in integers: top and bottom are scaled by cell here, and
              // the vertical blend is divided by cell twice below. Each octave thus adds about
              // value * amplitude, and sum / weight returns to 0..255.
              const int top = r0[gx] * (o.cell - fx) + r0[gx + 1] * fx;
              const int bottom = r1[gx] * (o.cell - fx) + r1[gx + 1] * fx;
              sum[size_t(x)] += (top * (o.cell - fy) + bottom * fy) / o.cell * o.amplitude / o.cell;
            }
          }
          // Stretched: a sum of octaves gathers round the middle grey.
          for (int x = 0; x < w; ++x)
            px[(size_t(y) * w + x) * 3 + c] = uint8_t(std::clamp(128 + (sum[size_t(x)] / weight - 128) * 5 / 2, 0, 255));
        }
      }
    });
  }
  for (auto& r : rows) r.join();
  return px;
}

Bytes jpeg_ycck_quadrants(int w, int h, const std::array<Ink, 4>& inks) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Left or right picks 0 or 1, and the bottom half adds 2, matching the order top-left,
      // top-right, bottom-left, bottom-right.
      const Ink& i = inks[(x < w / 2 ? 0 : 1) + (y < h / 2 ? 0 : 2)];
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(255 - i.c);
      p[1] = uint8_t(255 - i.m);
      p[2] = uint8_t(255 - i.y);
      p[3] = uint8_t(255 - i.k);
    }
  tjhandle t = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long len = 0;
  if (tjCompress2(t, px.data(), w, 0, h, TJPF_CMYK, &buf, &len, TJSAMP_444, 95, 0) != 0)
    throw std::runtime_error(tjGetErrorStr2(t));
  Bytes out(buf, buf + len);
  tjFree(buf);
  tjDestroy(t);
  return out;
}

Bytes jpeg_grey_panorama(uint16_t w, uint16_t h) {
  // One 16 x 16 mid-grey MCU: every coefficient is 0, so its entropy-coded
  // data is the same for every MCU of a larger picture (no DC change).
  const Bytes one = compress(std::vector<uint8_t>(16 * 16 * 3, 128), 16, 16, 75, TJSAMP_420);
  // Walks the marker segments from just after SOI, skipping 2 + length bytes each time, until it
  // reaches SOS.
  size_t sos = 2;
  while (!(one[sos] == 0xFF && one[sos + 1] == 0xDA)) sos += 2 + (size_t(one[sos + 2]) << 8 | one[sos + 3]);
  // The entropy-coded data begins after the SOS marker and its length-counted header.
  const size_t data = sos + 2 + (size_t(one[sos + 2]) << 8 | one[sos + 3]);
  // Everything between the SOS header and the final two EOI bytes is the single MCU's data.
  const Bytes mcu(one.begin() + std::ptrdiff_t(data), one.end() - 2);
  if (mcu.size() != 4) throw std::runtime_error("unexpected MCU coding");
  Bytes out(one.begin(), one.begin() + std::ptrdiff_t(data));
  // Patches the first SOF0 header: after FF C0, two length bytes and one precision byte come the
  // height and then the width, big-endian.
  for (size_t i = 2; i + 8 < out.size(); ++i) {
    if (out[i] == 0xFF && out[i + 1] == 0xC0) {
      out[i + 5] = uint8_t(h >> 8);
      out[i + 6] = uint8_t(h);
      out[i + 7] = uint8_t(w >> 8);
      out[i + 8] = uint8_t(w);
      break;
    }
  }
  // Integer division drops any part of w or h that is not a whole 16-pixel block.
  const size_t mcus = size_t(w / 16) * (h / 16);
  out.reserve(out.size() + mcus * 4 + 2);
  for (size_t i = 0; i < mcus; ++i) out.insert(out.end(), mcu.begin(), mcu.end());
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}

Bytes insert_segment(Bytes jpeg, uint8_t marker, const Bytes& payload) {
  // The length field counts its own two bytes and the payload, but not the marker.
  Bytes seg{0xFF, marker, uint8_t((payload.size() + 2) >> 8), uint8_t((payload.size() + 2) & 0xFF)};
  seg.insert(seg.end(), payload.begin(), payload.end());
  // Each call inserts right after SOI, so the segment added last comes first in the stream.
  jpeg.insert(jpeg.begin() + 2, seg.begin(), seg.end());
  return jpeg;
}

Bytes pad_to(Bytes jpeg, size_t total) {
  if (total < jpeg.size()) throw std::runtime_error("stream already longer than the padding target");
  size_t missing = total - jpeg.size();
  while (missing > 0) {
    // One COM segment carries 4..65537 bytes; avoid leaving a 1..3-byte rest.
    size_t seg = std::min<size_t>(missing, 60000);
    // Never leaves a 1..3-byte rest, which no segment could hold: with 60002 missing, this writes
    // 59996 bytes now and 6 on the next pass. A target only 1..3 bytes above the stream size
    // throws below.
    if (missing - seg > 0 && missing - seg < 4) seg -= 4;
    if (seg < 4) throw std::runtime_error("padding below a segment's size");
    // seg counts the 4 marker and length bytes, so the comment text is seg - 4 bytes.
    jpeg = insert_segment(std::move(jpeg), 0xFE, Bytes(seg - 4, 'p'));
    missing -= seg;
  }
  return jpeg;
}

Bytes with_exif_thumbnail(Bytes jpeg, const Bytes& thumb) {
  // IFD0 holds Orientation 1, and IFD1 points at `at` with the thumbnail's length. Offsets count
  // from the TIFF header, which starts right after "Exif\0\0".
  const auto exif = [&](uint32_t at) {
    return tiff({false, {short_entry(0x0112, 1)},
                 std::vector<Entry>{long_entry(0x0201, at), long_entry(0x0202, uint32_t(thumb.size()))}});
  };
  // The structure's size does not depend on the offset it holds, so a first build with 0 measures
  // it and the second writes the real offset.
  const Bytes t = exif(uint32_t(exif(0).size()));  // the thumbnail right after the structure
  Bytes payload{'E', 'x', 'i', 'f', 0, 0};
  payload.insert(payload.end(), t.begin(), t.end());
  payload.insert(payload.end(), thumb.begin(), thumb.end());
  // 65533 is the largest payload, because the 16-bit length also counts its own 2 bytes.
  if (payload.size() > 65533) throw std::runtime_error("thumbnail too long for one APP1 segment");
  return insert_segment(std::move(jpeg), 0xE1, payload);
}

Bytes as_lossless(Bytes jpeg) {
  for (size_t i = 2; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      // Only the first FF C0 found is changed, turning the SOF0 header into SOF3.
      jpeg[i + 1] = 0xC3;
      return jpeg;
    }
  }
  throw std::runtime_error("no baseline frame header");
}

Bytes false_match(uint16_t w, uint16_t h, size_t len, uint32_t seed) {
  Bytes b{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, uint8_t(h >> 8), uint8_t(h), uint8_t(w >> 8), uint8_t(w),
          0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
  std::mt19937 rng(seed);
  // rng() % 255 gives 0..254, so no noise byte is 0xFF and no marker appears before the closing
  // EOI.
  for (size_t i = 0; i < len; ++i) b.push_back(uint8_t(rng() % 255));
  b.push_back(0xFF);
  b.push_back(0xD9);
  return b;
}

Entry short_entry(uint16_t tag, uint16_t v, bool be) {
  Bytes b;
  put16(b, v, be);
  // Type 3 is SHORT; its 2 value bytes are padded to 4 by tiff().
  return {tag, 3, 1, b};
}

Entry long_entry(uint16_t tag, uint32_t v, bool be) {
  Bytes b;
  put32(b, v, be);
  return {tag, 4, 1, b};
}

Entry byte_entry(uint16_t tag, uint8_t v) { return {tag, 1, 1, Bytes{v}}; }

Bytes tiff(const TiffSpec& s) {
  const bool be = s.big_endian;
  // 2 bytes of entry count, 12 per entry and 4 for the next-directory offset: one entry takes 18
  // bytes.
  const auto dir_size = [](const std::vector<Entry>& e) { return 2 + e.size() * 12 + 4; };
  const uint32_t ifd0 = 8;
  const uint32_t ifd1 = s.ifd1 ? uint32_t(ifd0 + dir_size(s.ifd0)) : 0;
  // The data area follows both directories: a one-entry IFD0 and a two-entry IFD1 put it at 8 + 18
  // + 30 = 56.
  uint32_t data = uint32_t(ifd0 + dir_size(s.ifd0) + (s.ifd1 ? dir_size(*s.ifd1) : 0));
  Bytes out, area;
  out.push_back(be ? 'M' : 'I');
  out.push_back(be ? 'M' : 'I');
  put16(out, 42, be);
  put32(out, ifd0, be);
  const auto write_dir = [&](const std::vector<Entry>& entries, uint32_t next) {
    put16(out, uint16_t(entries.size()), be);
    for (const Entry& e : entries) {
      put16(out, e.tag, be);
      put16(out, e.type, be);
      put32(out, e.count, be);
      // Values of up to 4 bytes sit inline, padded with zeros. Longer ones get an offset into the
      // data area and are appended there in entry order.
      if (e.value.size() <= 4) {
        Bytes v = e.value;
        v.resize(4, 0);
        out.insert(out.end(), v.begin(), v.end());
      } else {
        put32(out, data + uint32_t(area.size()), be);
        area.insert(area.end(), e.value.begin(), e.value.end());
      }
    }
    // IFD0's next offset points at IFD1, or is 0 when there is no IFD1; IFD1 always ends the
    // chain.
    put32(out, next, be);
  };
  write_dir(s.ifd0, ifd1);
  if (s.ifd1) write_dir(*s.ifd1, 0);
  out.insert(out.end(), area.begin(), area.end());
  return out;
}

Bytes exif_orientation_payload(uint32_t value, bool be, uint16_t type) {
  // Any type other than 3 or 4 gets the value's low byte followed by three zeros, under that type
  // number.
  Entry e = type == 3 ? short_entry(0x0112, uint16_t(value), be)
            : type == 4 ? long_entry(0x0112, value, be)
                        : Entry{0x0112, type, 1, Bytes{uint8_t(value), 0, 0, 0}};
  Bytes payload{'E', 'x', 'i', 'f', 0, 0};
  const Bytes t = tiff({be, {e}, std::nullopt});
  payload.insert(payload.end(), t.begin(), t.end());
  return payload;
}

Bytes with_orientation(Bytes jpeg, uint32_t value, bool be, uint16_t type) {
  return insert_segment(std::move(jpeg), 0xE1, exif_orientation_payload(value, be, type));
}

Bytes raw_file(const RawSpec& s) {
  TiffSpec t;
  t.ifd0.push_back(long_entry(0x0100, 6000));  // ImageWidth, as a camera writes it
  if (s.orientation) t.ifd0.push_back(short_entry(0x0112, *s.orientation));
  if (s.thumb) t.ifd1 = std::vector<Entry>{long_entry(0x0201, s.thumb->first), long_entry(0x0202, s.thumb->second)};
  Bytes out = tiff(t);
  // Blobs are copied to absolute offsets and may overwrite the TIFF structure. The file grows with
  // zeros to fit, and a later blob wins where two overlap.
  for (const auto& [at, blob] : s.blobs) {
    if (at + blob.size() > out.size()) out.resize(at + blob.size(), 0);
    std::copy(blob.begin(), blob.end(), out.begin() + std::ptrdiff_t(at));
  }
  // `size` is only a lower bound; blobs can make the file longer.
  if (out.size() < s.size) out.resize(s.size, 0);
  return out;
}

Bytes raf_like(const Bytes& jpeg, size_t raw_data_len) {
  const std::string magic = "FUJIFILMCCD-RAW 0201FF129502";
  Bytes out(magic.begin(), magic.end());
  // The magic is zero-padded to 84; the JPEG's offset (160) and length follow big-endian, and
  // zeros fill the header up to 160.
  out.resize(84, 0);
  put32(out, 160, true);
  put32(out, uint32_t(jpeg.size()), true);
  out.resize(160, 0);
  out.insert(out.end(), jpeg.begin(), jpeg.end());
  // A fixed seed, so the raw data is the same on every call.
  std::mt19937 rng(5);
  for (size_t i = 0; i < raw_data_len; ++i) out.push_back(uint8_t(rng()));
  return out;
}

void write_file(const std::string& path, const Bytes& b) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  // Checked after the write, so a file that cannot be opened also throws here.
  if (!f) throw std::runtime_error("cannot write " + path);
}

Bytes read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // A file that cannot be opened gives empty bytes rather than an error.
  return Bytes(std::istreambuf_iterator<char>(f), {});
}


}  // namespace fx
