#include "sidecars/unwritten_settings.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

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

float number_of(const nlohmann::json& v) {
  return v.is_number() ? static_cast<float>(v.get<double>()) : std::nanf("");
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
    UnwrittenSettings s;
    if (const auto d = entry.find("develop"); d != entry.end() && d->is_object()) {
      AdjustParams a;
      for (const DevelopSetting& setting : kDevelopSettings)
        if (const auto v = d->find(setting.name); v != d->end()) a.*setting.field = number_of(*v);
      s.develop = a;
    }
    if (const auto c = entry.find("crop"); c != entry.end() && c->is_array() && c->size() == 4)
      s.crop = CropRect{number_of((*c)[0]), number_of((*c)[1]), number_of((*c)[2]), number_of((*c)[3])};
    if (s.develop || s.crop) out.emplace(name, std::move(s));
  }
  return out;
}

}  // namespace vt
