#pragma once
// The local AI server's address, its probe and its list of installed models.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ai/http_client.h"
#include "ai/types.h"

namespace vt {

// Plain HTTP on the loopback address; request URLs are this followed by an API path.
inline constexpr const char* ai_server_url = "http://127.0.0.1:11434";

// GET "/api/tags" without reading the body: Online for a 2xx status, Offline
// for any other status or when no answer comes.
AiServerStatus probe_ai_server(const std::string& base_url = ai_server_url,
                               std::chrono::milliseconds timeout = kProbeTimeout);

// GET "/api/tags" and the entries of its "models" array, whatever the status;
// empty on any failure (connection, time-out, body over kMaxModelListBytes, JSON).
std::vector<ModelEntry> fetch_model_list(const std::string& base_url = ai_server_url,
                                         std::chrono::milliseconds timeout = kModelListTimeout);

// One entry per element that is an object with a string "name", in order; a
// "size" that is a non-negative integer becomes GiB, anything else 0.
std::vector<ModelEntry> model_entries(const nlohmann::json& models);

// Whether the name looks like a model that accepts images.
bool is_vision_model(std::string_view name);

}  // namespace vt
