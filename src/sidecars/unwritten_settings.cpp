#include "sidecars/unwritten_settings.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "sidecars/read_checks.h"
#include "sidecars/records_ahead.h"

namespace vt {

namespace {

// The shortest text that reads back as the same float; JSON has no NaN.
void append_number(std::string& out, float v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// A finite float, or absent: a text, null, an array or an object where a
// number belongs, or a number past a float's range, is no value.
std::optional<float> number_of(const nlohmann::json& v) {
  if (!v.is_number()) return std::nullopt;
  const double d = v.get<double>();
  if (!(std::fabs(d) <= std::numeric_limits<float>::max())) return std::nullopt;  // NaN too
  return static_cast<float>(d);
}

// The settings an entry keeps, checked as the XMP reader checks them; absent
// when none is left that is not 0.
std::optional<AdjustParams> develop_of(const nlohmann::json& entry) {
  const auto d = entry.find("develop");
  if (d == entry.end() || !d->is_object()) return std::nullopt;
  AdjustParams a;
  for (const DevelopSetting& setting : kDevelopSettings)
    if (const auto v = d->find(setting.name); v != d->end())
      if (const std::optional<float> n = number_of(*v)) a.*setting.field = checked_develop_value(setting, *n);
  if (develop_is_neutral(a)) return std::nullopt;
  return a;
}

std::optional<CropRect> crop_of(const nlohmann::json& entry) {
  const auto c = entry.find("crop");
  if (c == entry.end() || !c->is_array() || c->size() != 4) return std::nullopt;
  float edges[4];
  for (size_t i = 0; i < 4; ++i) {
    const std::optional<float> n = number_of((*c)[i]);
    if (!n) return std::nullopt;
    edges[i] = *n;
  }
  return checked_crop(edges[0], edges[1], edges[2], edges[3]);
}

}  // namespace

std::string unwritten_text(const UnwrittenMap& settings) {
  if (settings.empty()) return {};
  std::string out = "{";
  bool first = true;
  for (const auto& [name, s] : settings) {
    out += first ? "\n    " : ",\n    ";
    first = false;
    out += nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += ": {";
    if (s.develop) {
      out += "\"develop\": {";
      bool first_value = true;
      for (const DevelopSetting& d : kDevelopSettings) {
        const float v = (*s.develop).*d.field;
        if (v == 0.0f) continue;
        out += first_value ? "\"" : ", \"";
        first_value = false;
        out += d.name;
        out += "\": ";
        append_number(out, v);
      }
      out += "}";
    }
    if (s.crop) {
      out += s.develop ? ", \"crop\": [" : "\"crop\": [";
      const float edges[] = {s.crop->left, s.crop->top, s.crop->right, s.crop->bottom};
      for (size_t i = 0; i < 4; ++i) {
        if (i) out += ", ";
        append_number(out, edges[i]);
      }
      out += "]";
    }
    out += "}";
  }
  out += "\n  }";
  return out;
}

UnwrittenMap parse_unwritten(std::string_view sidecar_bytes) {
  UnwrittenMap out;
  const std::string_view text = sidecar_member_text(sidecar_bytes, kUnwrittenKey);
  if (text.empty()) return out;
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_object()) return out;
  for (const auto& [name, entry] : doc.items()) {
    if (!entry.is_object()) continue;
    UnwrittenSettings s{develop_of(entry), crop_of(entry)};
    if (s.develop || s.crop) out.emplace(name, std::move(s));
  }
  return out;
}

}  // namespace vt
