/*
 * Turns fontconfig's sorted answer into one candidate list per weight, then serves lookups by
 * scanning the list for the asked weight until a character set matches. The first lookup builds
 * both lists, whichever weight it asks for. Fonts installed later go unseen until the process
 * restarts.
 */
#include "app/src/contact_sheet/fallback_fonts.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <vector>

namespace phorvex {

namespace {

struct Candidate {
  FontFile file;
  FcCharSet* characters;  // owned for the life of the process
};

// The usable fonts in fontconfig's order of preference for DejaVu Sans at `weight`.
std::vector<Candidate> candidates(int weight) {
  std::vector<Candidate> found;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
  FcPatternAddInteger(pattern, FC_WEIGHT, weight);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // Untrimmed, so fonts whose characters earlier ones already cover stay in; the checks below may
  // drop those earlier ones.
  FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  if (!fonts) return found;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    FcChar8* file = nullptr;
    FcChar8* format = nullptr;
    FcCharSet* characters = nullptr;
    FcBool colour = FcFalse;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch) {
      continue;
    }
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
        std::strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0) {
      continue;
    }
    // A font that doesn't state this property counts as not coloured.
    if (FcPatternGetBool(font, FC_COLOR, 0, &colour) == FcResultMatch && colour) continue;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    // The file name and character set belong to the font set destroyed below, so the path is
    // copied and the characters get their own reference.
    found.push_back({{reinterpret_cast<const char*>(file), index}, FcCharSetCopy(characters)});
  }
  FcFontSetDestroy(fonts);
  return found;
}

}  // namespace

std::optional<FontFile> fallback_font_for(char32_t c, bool bold) {
  static const std::vector<Candidate> regular = candidates(FC_WEIGHT_REGULAR);
  static const std::vector<Candidate> heavy = candidates(FC_WEIGHT_BOLD);
  for (const Candidate& candidate : bold ? heavy : regular) {
    if (FcCharSetHasChar(candidate.characters, c)) return candidate.file;
  }
  return std::nullopt;
}

}  // namespace phorvex
