#pragma once
// The best photo of a burst: up to ten photos encoded and sent in one chat
// request, the model's pick read back and mapped over the photos that encoded.
// Twins (a RAW and its JPEG) are one shot: sent once, kept or rejected together.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ai/http_client.h"
#include "ai/types.h"
#include "util/channel.h"

namespace vt {

inline constexpr size_t kMaxBurstPhotos = 10;

// What a pick works on: the burst's first kMaxBurstPhotos shots (a RAW and its
// JPEG are one shot), one photo of each to send, the shot's JPEG when it has
// one, and every photo of those shots, which the pick keeps or rejects.
struct BurstShots {
  std::vector<std::string> sent;        // one per shot, in the burst's order
  std::vector<std::string> considered;  // every photo of those shots, in the burst's order
};
BurstShots burst_shots(const std::vector<std::string>& paths);

// "Rafale ({} photos)".
std::string burst_name(size_t photos);

// The Base64 image of each photo in order (full decode, else the cached
// thumbnail; empty when neither loads), decoded in parallel.
std::vector<std::string> encode_burst_photos(const std::vector<std::string>& paths, uint32_t side);

struct BurstAnswer {
  size_t index = 0;  // into the photos sent, 0 … sent - 1
  uint8_t score = 0;
  std::string reason;
};

// "meilleure" (1-based; 0, missing or not a non-negative integer pick the first,
// too large the last), "note" by the score rule, "raison" by the text rule.
BurstAnswer read_burst_answer(const nlohmann::json& value, size_t sent);

// Runs a burst job on the worker's client (null: no client could be made).
AiResult compare_burst(HttpClient* client, const std::string& chat_url,
                       const std::vector<std::string>& paths, uint32_t image_side,
                       const std::string& model, const Sender<AiLogEntry>& journal, uint64_t job_id);

}  // namespace vt
