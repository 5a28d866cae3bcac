/*
 * Asks the model to pick the best photo of a burst. burst_shots groups the paths into shots, keeps
 * the first kMaxBurstPhotos shots and sends one path per shot, preferring one that decodes as
 * JPEG. encode_burst_photos encodes those in parallel, and compare_burst sends all images in one
 * chat request. It then reads the answer with read_burst_answer and maps the chosen image back to
 * a path. One JournalLine, kept under the job id, reports first the encoding step and then the
 * request. Each failure returns an Error result carrying the first considered path.
 */
#include "ai/burst_pick.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "ai/ai_image.h"
#include "ai/answers.h"
#include "ai/chat.h"
#include "ai/prompts.h"
#include "imaging/decoder.h"
#include "imaging/file_types.h"
#include "imaging/thumb_cache.h"
#include "util/counts.h"
#include "util/parallel.h"
#include "util/photo_paths.h"

namespace vt {

namespace {

constexpr double kBurstTemperature = 0.1;

std::string encode_photo(const std::string& path, uint32_t side) {
  OrError<ColorImage> image = load_loupe_image(path);
  // If the loupe image cannot be loaded, the thumbnail is used. Empty text means neither could be
  // loaded, and compare_burst drops that photo.
  if (!image) image = load_thumbnail(path);
  return image ? encode_ai_image(*image.value, side) : std::string();
}

AiResult failed(const std::string& path, const std::string& prompt, const std::string& answer,
                const std::string& error, uint64_t job_id) {
  return AiResult{job_id, path, prompt, answer, {AiResultKind::Error{error}}};
}

}  // namespace

BurstShots burst_shots(const std::vector<std::string>& paths) {
  // Shots are numbered in the order they first appear, so the first ten are 0 … 9.
  const std::vector<size_t> shot_of = shot_numbers(paths);
  BurstShots out;
  std::vector<bool> has_jpeg;  // of each shot sent
  for (size_t i = 0; i < paths.size(); ++i) {
    const size_t shot = shot_of[i];
    // Shots past the limit are left out of both `considered` and `sent`.
    if (shot >= kMaxBurstPhotos) continue;
    out.considered.push_back(paths[i]);
    // A shot number equal to the count sent so far marks a new shot.
    if (shot == out.sent.size()) {
      out.sent.push_back(paths[i]);
      has_jpeg.push_back(decodes_as_jpeg(paths[i]));
    } else if (!has_jpeg[shot] && decodes_as_jpeg(paths[i])) {
      out.sent[shot] = paths[i];  // the camera's own rendering, not the RAW's preview
      has_jpeg[shot] = true;
    }
  }
  return out;
}

std::string burst_name(size_t photos) { return "Rafale (" + photo_count(photos) + ")"; }

std::vector<std::string> encode_burst_photos(const std::vector<std::string>& paths, uint32_t side) {
  std::vector<std::string> encoded(paths.size());
  vt::parallel_for(size_t(0), paths.size(), [&](size_t i) { encoded[i] = encode_photo(paths[i], side); });
  return encoded;
}

BurstAnswer read_burst_answer(const nlohmann::json& value, size_t sent) {
  BurstAnswer a;
  const auto it = value.is_object() ? value.find("meilleure") : value.end();
  const uint64_t k = it != value.end() && it->is_number_unsigned() ? it->get<uint64_t>() : 0;
  // "meilleure" counts from 1. A value of 0, a missing value or one that is not an unsigned
  // integer picks index 0, and a value too large is clamped. With 3 images sent, 5 gives index 2
  // and 2 gives index 1.
  a.index = std::min<uint64_t>(k == 0 ? 0 : k - 1, sent == 0 ? 0 : sent - 1);
  a.score = ai_score(value, "note");
  a.reason = ai_text(value, "raison");
  return a;
}

AiResult compare_burst(HttpClient* client, const std::string& chat_url,
                       const std::vector<std::string>& paths, uint32_t image_side,
                       const std::string& model, const Sender<AiLogEntry>& journal, uint64_t job_id) {
  const BurstShots shots = burst_shots(paths);
  const std::vector<std::string>& to_send = shots.sent;
  // The failure results name this photo.
  const std::string first = shots.considered.empty() ? std::string() : shots.considered.front();
  JournalLine line{&journal, job_id, utc_time_of_day(std::chrono::system_clock::now()),
                   burst_name(to_send.size()),
                   "Encodage des " + std::to_string(to_send.size()) + " photos…"};
  line.running({});
  if (!client) {
    line.close(kNoClientText, true);
    return failed(first, {}, kNoClientText, kNoClientText, job_id);
  }

  std::vector<std::string> encoded = encode_burst_photos(to_send, image_side);
  // For example, if the second of four photos fails to encode, sent_from is {0, 2, 3}, so the
  // model's second image maps back to to_send[2].
  std::vector<size_t> sent_from;  // position in `to_send` of each image sent
  std::vector<std::string> images;
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i].empty()) continue;
    sent_from.push_back(i);
    images.push_back(std::move(encoded[i]));
  }
  if (images.empty()) {
    line.close(kNoImageText, true);
    return failed(first, {}, {}, kNoImageText, job_id);
  }

  // From here on the line is the request's; it keeps the job id, so it stays one line.
  line.name = burst_name(images.size());
  line.prompt = PROMPT_BURST(images.size());
  line.running({});
  const ChatOutcome chat =
      run_chat(*client, chat_url, {model, line.prompt, std::move(images), true, kBurstTemperature}, line);
  line.close(chat.shown(), chat.error.has_value());
  if (chat.error) return failed(first, line.prompt, chat.shown(), *chat.error, job_id);

  const std::optional<nlohmann::json> value = answer_json(chat.answer);
  if (!value) return failed(first, line.prompt, chat.answer, parse_failure_text(chat.answer), job_id);
  // The count passed is the number of images actually sent, so pick.index always falls inside
  // sent_from.
  const BurstAnswer pick = read_burst_answer(*value, sent_from.size());
  const std::string& best = to_send[sent_from[pick.index]];
  // For example, "nette (★8)".
  const std::string summary = pick.reason + " (★" + std::to_string(pick.score) + ")";
  return AiResult{job_id, best, line.prompt, chat.answer,
                  {AiResultKind::Burst{best, shots.considered, summary}}};
}

}  // namespace vt
