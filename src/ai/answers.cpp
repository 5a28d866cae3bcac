/*
 * Turns model answers into typed results without letting nlohmann::json throw. answer_json cuts
 * out the outer object and parses it with exceptions off. member, ai_score, ai_text and
 * parse_ai_corrections then read fields leniently, and parse_ai_answer chooses the result shape
 * from the job kind.
 */
#include "ai/answers.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "util/plain_text.h"

namespace vt {

namespace {

using json = nlohmann::json;

const json* member(const json& value, const char* key) {
  // Arrays and scalars are treated like an object without the key, so every reader falls back to
  // its default.
  if (!value.is_object()) return nullptr;
  const auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

// A JSON number as a 32-bit float; beyond the float range it becomes an
// infinity rather than an undefined conversion.
float to_float(double v) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // For example, 1e39 becomes +infinity.
  if (v > kMax) return std::numeric_limits<float>::infinity();
  if (v < -kMax) return -std::numeric_limits<float>::infinity();
  return float(v);
}

std::string trimmed(std::string_view text) { return std::string(trim_white_space(text)); }

}  // namespace

std::optional<std::string_view> extract_json_object(std::string_view answer) {
  const size_t start = answer.find('{');
  const size_t end = answer.rfind('}');
  // For "voici {\"a\":1} fin" the slice is {"a":1}. "}{" gives none.
  if (start == std::string_view::npos || end == std::string_view::npos || end < start)
    return std::nullopt;
  return answer.substr(start, end - start + 1);
}

std::optional<json> answer_json(std::string_view answer) {
  // Without braces the whole answer is parsed, so "42" is valid JSON, and its scores then read as
  // 0.
  const std::string_view source = extract_json_object(answer).value_or(answer);
  // With exceptions off, a parse error yields a discarded value instead of throwing.
  json value = json::parse(source, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::string parse_failure_text(std::string_view answer) {
  return "Parse JSON échoué: " + std::string(answer);
}

uint8_t ai_score(const json& value, const char* key) {
  const json* v = member(value, key);
  // Only literals without sign, point or exponent parse as unsigned integers.
  if (!v || !v->is_number_unsigned()) return 0;
  // For example, 300 gives 44.
  return uint8_t(v->get<uint64_t>() & 0xFF);
}

std::string ai_text(const json& value, const char* key) {
  const json* v = member(value, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

AiCorrections parse_ai_corrections(const json& value) {
  AiCorrections c;
  if (!value.is_object()) return c;
  for (const auto& m : value.items())
    if (m.value().is_number()) c.numbers.emplace(m.key(), to_float(m.value().get<double>()));
  return c;
}

float ai_correction(const AiCorrections& c, std::string_view key) {
  const auto it = c.numbers.find(key);
  return it == c.numbers.end() ? 0.0f : it->second;
}

AiResultKind parse_ai_answer(AiJobKind kind, std::string_view answer) {
  // Describe answers are never parsed as JSON, so this kind never yields a parse error.
  if (kind == AiJobKind::Describe) return {AiResultKind::Description{trimmed(answer)}};
  const std::optional<json> value = answer_json(answer);
  if (!value) return {AiResultKind::Error{parse_failure_text(answer)}};
  const json& v = *value;
  switch (kind) {
    case AiJobKind::Rate:
      return {AiResultKind::Rating{ai_text(v, "commentaire"), ai_score(v, "artistique"),
                                   ai_score(v, "technique"), ai_score(v, "global")}};
    case AiJobKind::Develop: return {AiResultKind::Develop{parse_ai_corrections(v)}};
    // The Combined shape covers every kind not matched above.
    default:
      return {AiResultKind::Combined{trimmed(ai_text(v, "description")), ai_text(v, "commentaire"),
                                     ai_score(v, "artistique"), ai_score(v, "technique"),
                                     ai_score(v, "global"), parse_ai_corrections(v)}};
  }
}

}  // namespace vt
