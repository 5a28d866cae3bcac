#pragma once
// The fixed French prompts sent to the model.
#include <cstddef>
#include <string>
#include <string_view>

#include "ai/types.h"

namespace vt {

extern const std::string_view PROMPT_DESCRIBE;
extern const std::string_view PROMPT_RATE;
extern const std::string_view PROMPT_DEVELOP;
extern const std::string_view PROMPT_COMBINED;

// The burst prompt with the number of photos actually sent in its three places.
std::string PROMPT_BURST(size_t photos);

// The prompt of a photo job's kind.
std::string_view photo_prompt(AiJobKind kind);

}  // namespace vt
