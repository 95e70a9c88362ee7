#include "quicklook/platform_words.h"

#include <utility>

namespace phorvex::preview {
namespace {

// Longer phrases first, so a sentence that means something else here is replaced whole before its
// words are. Here no key press hands a file to the preview: the file manager's Open With does, and
// switching the preview off leaves no other preview to fall back to.
constexpr std::pair<const char*, const char*> kWords[] = {
    {"Phorvex preview. To use the standard macOS preview instead, turn it off",
     "Phorvex Preview (Open With \u203a Phorvex Preview). To stop it showing photos, turn it off"},
    {"macOS", "Linux"},
    {"Finder", "File Manager"},
    {"Quick Look", "Phorvex Preview"},
};

}  // namespace

std::string platform_words(std::string text) {
  for (const auto& [from, to] : kWords) {
    std::string word(from);
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
      text.replace(at, word.size(), to);
      at += std::string(to).size();
    }
  }
  return text;
}

}  // namespace phorvex::preview
