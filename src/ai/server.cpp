/*
 * Talks to the AI server's /api/tags endpoint, with each call on a client of its own.
 * probe_ai_server only checks for a 2xx answer. fetch_model_list reads the whole body up to
 * kMaxModelListBytes, and model_entries turns its "models" array into names and sizes.
 * is_vision_model matches a lowercased model name against a list of substrings.
 */
#include "ai/server.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "util/unicode.h"

namespace vt {

AiServerStatus probe_ai_server(const std::string& base_url, std::chrono::milliseconds timeout) {
  HttpClient client(timeout);
  // No body reader: the transfer stops at the first body byte.
  const HttpReply reply = client.get(base_url + "/api/tags", {});
  // The header callback's stop counts as a normal end, so complete() holds once a final status
  // arrives.
  return reply.complete() && reply.success_status() ? AiServerStatus::Online : AiServerStatus::Offline;
}

std::vector<ModelEntry> fetch_model_list(const std::string& base_url, std::chrono::milliseconds timeout) {
  HttpClient client(timeout);
  std::string body;
  bool too_long = false;
  const HttpReply reply = client.get(base_url + "/api/tags", [&](long, std::string_view piece) {
    // too_long is set by the piece that would cross the bound, and returning false stops the
    // transfer; a partial body is never parsed.
    too_long = body.size() + piece.size() > kMaxModelListBytes;
    if (!too_long) body.append(piece);
    return !too_long;
  });
  if (too_long || !reply.complete()) return {};
  // An error status with a usable "models" array is used all the same.
  const nlohmann::json v = nlohmann::json::parse(body, nullptr, false);
  if (!v.is_object()) return {};
  const auto models = v.find("models");
  return models != v.end() && models->is_array() ? model_entries(*models) : std::vector<ModelEntry>{};
}

std::vector<ModelEntry> model_entries(const nlohmann::json& models) {
  std::vector<ModelEntry> out;
  for (const nlohmann::json& m : models) {
    if (!m.is_object()) continue;
    const auto name = m.find("name");
    if (name == m.end() || !name->is_string()) continue;
    const auto size = m.find("size");
    // ldexp by -30 divides the byte count by 2^30, so 4294967296 bytes gives 4.0. A missing,
    // negative or fractional size gives 0.
    const float gb = size != m.end() && size->is_number_unsigned()
                         ? std::ldexp(float(size->get<uint64_t>()), -30)
                         : 0.0f;
    out.push_back({name->get<std::string>(), gb});
  }
  return out;
}

// Matches are by substring, so any name containing "qwen" counts. "-vl" counts only at the end or
// before a tag, as in "x-vl:7b", while ":vl" counts anywhere.
bool is_vision_model(std::string_view name) {
  static constexpr std::string_view kWords[] = {
      "gemma3",  "gemma4",    "gemma:4", "llava",  "bakllava", "moondream", "minicpm",   "qwen",
      "internvl", "paligemma", "pixtral", "cogvlm", "phi3v",    "phi-3v",    "llama3.2v", "vision"};
  const std::string lower = unicode_lower(name);
  const std::string_view n = lower;
  for (const std::string_view w : kWords)
    if (n.find(w) != std::string_view::npos) return true;
  return n.ends_with("-vl") || n.find("-vl:") != std::string_view::npos ||
         n.find(":vl") != std::string_view::npos;
}

}  // namespace vt
