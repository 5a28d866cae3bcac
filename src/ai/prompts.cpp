/*
 * Holds the fixed French prompts: four photo prompts as views over string literals, and the burst
 * prompt built for a given photo count. Each JSON prompt shows the model the exact keys and value
 * ranges of the answer. photo_prompt maps a photo job kind to its prompt.
 */
#include "ai/prompts.h"

namespace vt {

const std::string_view PROMPT_DESCRIBE =
    "Décris cette photo en 2 à 3 phrases concises en français. Identifie le sujet principal, "
    "l'ambiance, et les éléments visuels marquants. Réponds directement et immédiatement, sans "
    "raisonnement préalable, uniquement avec la description.";

// The zeros and the empty string in the template only show the shape; the 1–5 range is given in
// the text, one line per key.
const std::string_view PROMPT_RATE =
    "Note cette photo de 1 à 5 étoiles selon deux critères en français.\n"
    "Réponds UNIQUEMENT avec ce JSON (valeurs entières 1-5), sans raisonnement préalable :\n"
    "{\"artistique\": 0, \"technique\": 0, \"global\": 0, \"commentaire\": \"\"}\n"
    "- artistique : composition, originalité, impact émotionnel\n"
    "- technique  : netteté, exposition, bruit, balance des blancs\n"
    "- global     : note d'ensemble\n"
    "- commentaire: phrase courte en français justifiant la note";

// Exposure2012 is shown as 0.0 and the other keys as 0, so only Exposure2012 is presented as a
// decimal; the ranges are stated in the first lines.
const std::string_view PROMPT_DEVELOP =
    "Analyse cette photo et propose des corrections de développement photographique.\n"
    "Réponds UNIQUEMENT avec ce JSON (Exposure2012 entre -1.0 et +1.0, les autres entre -100 et "
    "+100), sans raisonnement préalable :\n"
    "{\"Exposure2012\":0.0,\"Contrast2012\":0,\"Highlights2012\":0,\"Shadows2012\":0,"
    "\"Whites2012\":0,\"Blacks2012\":0,\"Clarity2012\":0,\"Texture2012\":0,\"Dehaze\":0,"
    "\"Vibrance\":0,\"Saturation\":0,\"Temperature\":0,\"Tint\":0}\n"
    "Propose des valeurs qui améliorent naturellement la photo.";

// Joins the description, rating and development keys of the three other prompts into one answer,
// with the same ranges.
const std::string_view PROMPT_COMBINED =
    "Analyse cette photo et réponds UNIQUEMENT avec ce JSON (en français pour les textes), sans "
    "raisonnement préalable :\n"
    "{\n"
    "\"description\": \"2 à 3 phrases décrivant le sujet, l'ambiance et les éléments visuels\",\n"
    "\"artistique\": 0,\n"
    "\"technique\": 0,\n"
    "\"global\": 0,\n"
    "\"commentaire\": \"phrase courte justifiant la note\",\n"
    "\"Exposure2012\": 0.0,\n"
    "\"Contrast2012\": 0,\n"
    "\"Highlights2012\": 0,\n"
    "\"Shadows2012\": 0,\n"
    "\"Whites2012\": 0,\n"
    "\"Blacks2012\": 0,\n"
    "\"Clarity2012\": 0,\n"
    "\"Texture2012\": 0,\n"
    "\"Dehaze\": 0,\n"
    "\"Vibrance\": 0,\n"
    "\"Saturation\": 0,\n"
    "\"Temperature\": 0,\n"
    "\"Tint\": 0\n"
    "}\n"
    "Règles : notes artistique/technique/global de 1 à 5 ; Exposure2012 entre -1.0 et +1.0 ; "
    "autres corrections entre -100 et +100.";

// The count appears three times. Example: 4 gives "Voici 4 photos", "numérotées de 1 à 4" and
// "entier entre 1 et 4", so the number in the answer is 1-based.
std::string PROMPT_BURST(size_t photos) {
  const std::string n = std::to_string(photos);
  return "Voici " + n + " photos d'une même rafale, numérotées de 1 à " + n +
         ".\n"
         "Compare-les sur les critères suivants : netteté, exposition, composition, expressions "
         "(si portrait), instants décisifs.\n"
         "Réponds UNIQUEMENT avec ce JSON, sans raisonnement préalable :\n"
         "{\"meilleure\": 0, \"note\": 0, \"raison\": \"\"}\n"
         "- meilleure : numéro de la meilleure photo (entier entre 1 et " +
         n +
         ")\n"
         "- note      : ta note globale de 1 à 5 pour cette photo\n"
         "- raison    : explication courte en français";
}

// Describe breaks out to the shared return, which a value outside the listed kinds also reaches.
std::string_view photo_prompt(AiJobKind kind) {
  switch (kind) {
    case AiJobKind::Rate: return PROMPT_RATE;
    case AiJobKind::Develop: return PROMPT_DEVELOP;
    case AiJobKind::Combined: return PROMPT_COMBINED;
    case AiJobKind::Describe: break;
  }
  return PROMPT_DESCRIBE;
}

}  // namespace vt
