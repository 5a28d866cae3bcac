// Finding embedded JPEG streams and choosing one.
#include <gtest/gtest.h>

#include <cstring>

#include "support/decode_fixtures.h"
#include "imaging/jpeg_codec.h"
#include "imaging/orientation.h"
#include "imaging/raw_preview.h"
#include "imaging/tiff_reader.h"

namespace vt {
namespace {

using fx::Bytes;

Bytes seg(uint8_t marker, size_t payload_len, uint8_t fill = 0) {
  Bytes b{0xFF, marker, uint8_t((payload_len + 2) >> 8), uint8_t((payload_len + 2) & 0xFF)};
  b.insert(b.end(), payload_len, fill);
  return b;
}

Bytes sof(uint8_t marker, uint16_t h, uint16_t w) {
  return {0xFF, marker, 0x00, 0x11, 0x08, uint8_t(h >> 8), uint8_t(h), uint8_t(w >> 8), uint8_t(w),
          0x03, 0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
}

const Bytes kSos{0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00};

// SOI, the given segments, zero "entropy data" and EOI: exactly `total` bytes.
Bytes stream(size_t total, std::vector<Bytes> segments) {
  Bytes b{0xFF, 0xD8};
  for (const Bytes& s : segments) b.insert(b.end(), s.begin(), s.end());
  if (b.size() + 2 > total) throw std::runtime_error("segments longer than the stream");
  b.resize(total - 2, 0);
  b.push_back(0xFF);
  b.push_back(0xD9);
  return b;
}

Bytes cat(std::vector<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(ScanEmbeddedJpegs, JudgesEachStream) {
  const Bytes junk(37, 0x55);
  // A preview carrying its own EXIF-style thumbnail inside APP1: the first FF D9
  // is the thumbnail's, yet the stream is the preview and the thumbnail (itself
  // long enough to count) is not reported inside it.
  const Bytes inner = stream(9000, {sof(0xC0, 120, 160), kSos});
  Bytes app1{0xFF, 0xE1, uint8_t((inner.size() + 2) >> 8), uint8_t((inner.size() + 2) & 0xFF)};
  app1.insert(app1.end(), inner.begin(), inner.end());
  // A table between the frame header and the scan whose bytes read FF D9.
  const Bytes dht{0xFF, 0xC4, 0x00, 0x06, 0xFF, 0xD9, 0xFF, 0xD9};
  struct Case {
    const char* what;
    Bytes s;
    std::optional<uint32_t> long_side;
  };
  const Case cases[] = {
      {"frame header then scan", stream(9000, {seg(0xE0, 14), sof(0xC0, 4000, 6000), kSos}), 6000},
      {"height is the long side", stream(9000, {sof(0xC2, 5000, 3000), kSos}), 5000},
      {"exactly 8192 bytes", stream(8192, {sof(0xC0, 100, 200), kSos}), 200},
      {"8191 bytes", stream(8191, {sof(0xC0, 100, 200), kSos}), std::nullopt},
      {"scan before any frame header", stream(9000, {kSos, sof(0xC0, 100, 200)}), std::nullopt},
      {"huffman table walked over", stream(9000, {seg(0xC4, 30), sof(0xC1, 10, 1500), kSos}), 1500},
      {"C8 and CC are not frame headers", stream(9000, {seg(0xC8, 20, 0x7F), seg(0xCC, 20, 0x7F), sof(0xC3, 7, 9)}), 9},
      {"short frame header is walked over", stream(9000, {seg(0xC0, 3, 0x7F), sof(0xCF, 2, 3000)}), 3000},
      {"fill bytes and RST markers", stream(9000, {Bytes{0xFF, 0xFF, 0xFF, 0xD0, 0xFF, 0x01}, sof(0xC9, 640, 480)}), 640},
      {"length below 2", stream(9000, {Bytes{0xFF, 0xE0, 0x00, 0x01}, sof(0xC0, 1, 1)}), std::nullopt},
      {"segment past the end marker", stream(9000, {Bytes{0xFF, 0xE0, 0x30, 0x00}, sof(0xC0, 1, 1)}), std::nullopt},
      {"thumbnail inside APP1", stream(30000, {app1, sof(0xC0, 4000, 6000), kSos}), 6000},
      {"thumbnail inside APP1, scan first", stream(30000, {app1, kSos, sof(0xC0, 4000, 6000)}), std::nullopt},
      {"table after the frame header", stream(9000, {sof(0xC0, 300, 400), dht, kSos}), 400},
      // Past the first FF D9 only with a well-formed header up to the scan, as a false match seldom has.
      {"thumbnail inside APP1, no scan", stream(30000, {app1, sof(0xC0, 4000, 6000)}), std::nullopt},
      {"table after the frame header, no scan", stream(9000, {sof(0xC0, 300, 400), dht}), std::nullopt},
  };
  for (const Case& c : cases) {
    const Bytes buf = cat({junk, c.s, junk});
    const auto got = scan_embedded_jpegs(buf, 1000);
    if (!c.long_side) {
      EXPECT_TRUE(got.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0], (JpegCandidate{1000 + 37, 1000 + 37 + c.s.size(), *c.long_side})) << c.what;
  }
}

TEST(ScanEmbeddedJpegs, FileOrderAndNoReentry) {
  const Bytes a = stream(8192, {sof(0xC0, 10, 1616)});
  const Bytes b = stream(10000, {sof(0xC0, 1024, 20)});
  // A rejected stream (scan first) whose first end marker is that of a valid
  // stream inside it: scanning resumes after it, so the inner one is not found.
  const Bytes inner = stream(9000, {sof(0xC0, 10, 777)});
  Bytes outer{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x04, 0, 0};
  outer.insert(outer.end(), inner.begin(), inner.end());
  const Bytes buf = cat({Bytes(5, 1), a, Bytes(3, 2), outer, b, Bytes{0xFF, 0xD8, 0xFF, 0xC0}});
  const auto got = scan_embedded_jpegs(buf, 0);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (JpegCandidate{5, 5 + 8192, 1616}));
  const uint64_t b_at = 5 + 8192 + 3 + outer.size();
  EXPECT_EQ(got[1], (JpegCandidate{b_at, b_at + 10000, 1024}));
}

TEST(ScanEmbeddedJpegs, RepeatedStartMarkersScanInLinearTime) {
  // A quadratic scanner would need hours on these 8 MiB.
  Bytes starts;
  while (starts.size() < (size_t(8) << 20)) starts.insert(starts.end(), {0xFF, 0xD8, 0xFF});
  EXPECT_TRUE(scan_embedded_jpegs(starts, 0).empty());
  Bytes ended = starts;
  ended.insert(ended.end(), {0xFF, 0xD9});
  EXPECT_TRUE(scan_embedded_jpegs(ended, 0).empty());
  Bytes tail = starts;  // a real stream after them is still found
  const Bytes s = stream(9000, {sof(0xC0, 3, 2000)});
  tail.insert(tail.end(), {0xFF, 0xD9});
  tail.insert(tail.end(), s.begin(), s.end());
  const auto got = scan_embedded_jpegs(tail, 0);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].long_side, 2000u);
}

TEST(RankCandidates, QuickAndFullModes) {
  // The first index is the chosen stream; the others are the fallbacks, by the same preference.
  using Order = std::vector<size_t>;
  struct Case {
    std::vector<uint32_t> sides;
    Order quick, full;
  };
  const Case cases[] = {
      {{1616, 1024, 6000}, {1, 0, 2}, {2, 0, 1}},
      {{6000, 6000}, {0, 1}, {1, 0}},                   // full: the later of equals
      {{1024, 500, 1024}, {0, 2, 1}, {2, 0, 1}},        // quick: the earlier of equals
      {{640}, {0}, {0}},                                // nothing reaches 768: the largest
      {{500, 700, 700, 20}, {1, 2, 0, 3}, {2, 1, 0, 3}},  // the largest, first (quick) or last (full) of equals
      {{767, 768}, {1, 0}, {1, 0}},
      {{900, 300, 5000, 768, 600}, {3, 0, 2, 4, 1}, {2, 0, 3, 4, 1}},  // quick: those >= 768 rising, then falling
      {{}, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<JpegCandidate> cands;
    for (uint32_t s : c.sides) cands.push_back({cands.size() * 10, cands.size() * 10 + 5, s});
    EXPECT_EQ(rank_candidates(cands, false), c.quick) << ::testing::PrintToString(c.sides);
    EXPECT_EQ(rank_candidates(cands, true), c.full) << ::testing::PrintToString(c.sides);
  }
}

TEST(ExifThumbnail, PointerRules) {
  struct Case {
    const char* what;
    fx::Entry off, len;
    size_t buf;
    bool soi;  // FF D8 written at the offset
    bool usable;
  };
  const Case cases[] = {
      {"1024 bytes", fx::long_entry(0x0201, 512), fx::long_entry(0x0202, 1024), 1536, true, true},
      {"1023 bytes", fx::long_entry(0x0201, 512), fx::long_entry(0x0202, 1023), 4096, true, false},
      {"SHORT offset and length", fx::short_entry(0x0201, 512), fx::short_entry(0x0202, 2000), 4096, true, true},
      {"BYTE offset", fx::byte_entry(0x0201, 200), fx::short_entry(0x0202, 2000), 4096, true, true},
      {"BYTE length refused", fx::long_entry(0x0201, 512), fx::Entry{0x0202, 1, 1, Bytes{255}}, 4096, true, false},
      {"ends past the bytes read", fx::long_entry(0x0201, 512), fx::long_entry(0x0202, 1025), 1536, true, false},
      {"huge offset", fx::long_entry(0x0201, 0xFFFFFFF0u), fx::long_entry(0x0202, 0x100000u), 4096, true, false},
      {"no FF D8 there", fx::long_entry(0x0201, 520), fx::long_entry(0x0202, 1024), 4096, false, false},
  };
  for (const Case& c : cases) {
    Bytes b = fx::tiff({false, {fx::short_entry(0x0112, 1)}, std::vector<fx::Entry>{c.off, c.len}});
    b.resize(c.buf, 0);
    const uint32_t at = c.off.value[0] | uint32_t(c.off.type == 1 ? 0 : c.off.value[1]) << 8;
    if (c.soi && at + 1 < b.size()) {
      b[at] = 0xFF;
      b[at + 1] = 0xD8;
    }
    const auto t = TiffData::parse_tiff(b);
    ASSERT_TRUE(t) << c.what;
    SpanBytes src(b);
    EXPECT_EQ(exif_thumbnail_range(*t, src, b.size()).has_value(), c.usable) << c.what;
  }
}

}  // namespace
}  // namespace vt
