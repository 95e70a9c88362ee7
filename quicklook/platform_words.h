// The one table of words that name things of the desktop the preview's texts were first written
// for, and the words this desktop uses for them.
// Pure function; thread-safe.
#pragma once

#include <string>

namespace phorvex::preview {

// `text` with each such word or phrase replaced by its counterpart here.
std::string platform_words(std::string text);

}  // namespace phorvex::preview
