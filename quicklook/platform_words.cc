#include "quicklook/platform_words.h"

#include <utility>

namespace phorvex::preview {
namespace {

constexpr std::pair<const char*, const char*> kWords[] = {
    {"macOS", "Linux"},
    {"Finder", "File Manager"},
    {"Quick Look", "preview plug-in"},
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
