#pragma once
// Turning the model's answers into typed results. Lenient: a missing key or a
// value of the wrong type gives 0 or the empty text; only an answer that is not
// JSON at all is an error.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "ai/types.h"

namespace vt {

// The answer from its first "{" through its last "}"; none when either is
// missing or the last "}" comes before the first "{".
std::optional<std::string_view> extract_json_object(std::string_view answer);

// The JSON value of an answer (its object slice, or the whole answer when it
// has none); none when that text is not valid JSON.
std::optional<nlohmann::json> answer_json(std::string_view answer);

// "Parse JSON échoué: " followed by the whole raw answer.
std::string parse_failure_text(std::string_view answer);

// Score rule: a non-negative JSON integer under `key` gives its lowest 8 bits;
// anything else (missing, negative, 4.0, 4e0, a text, not an object) gives 0.
uint8_t ai_score(const nlohmann::json& value, const char* key);

// Text rule: the JSON string under `key` unchanged, else the empty text.
std::string ai_text(const nlohmann::json& value, const char* key);

// The corrections: every member that is a JSON number (as a 32-bit float,
// values beyond its range as infinities); members of other types are left out.
AiCorrections parse_ai_corrections(const nlohmann::json& value);

// The correction under `key`; 0 when the answer has no number there.
float ai_correction(const AiCorrections& c, std::string_view key);

// A finished photo answer as the result of its kind, or an Error on a JSON kind
// whose answer does not parse.
AiResultKind parse_ai_answer(AiJobKind kind, std::string_view answer);

}  // namespace vt
