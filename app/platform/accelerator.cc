/*
 * Translates an accelerator from left to right: each part before a '+' is looked up as a modifier,
 * and what remains is the key, which key_name translates. For "CmdOrCtrl+Shift+Z" the loop
 * collects "<Primary>" and "<Shift>", then the key "Z" becomes "z". An unknown part anywhere makes
 * the whole result empty.
 */
#include "app/platform/accelerator.h"

#include <utility>

namespace phorvex {

namespace {

std::string key_name(std::string_view key) {
  static const std::pair<const char*, const char*> kNamed[] = {
      {",", "comma"}, {"/", "slash"}, {".", "period"}, {"-", "minus"}, {"=", "equal"},
      {"Backspace", "BackSpace"}, {"Delete", "Delete"}, {"Enter", "Return"}, {"Space", "space"},
  };
  for (const auto& [name, gtk] : kNamed) {
    if (key == name) return gtk;
  }
  if (key.size() == 1) {
    char c = key[0];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return std::string(1, c);
    return "";
  }
  // Function keys such as "F4" pass unchanged; a lone "F" was already handled above as a letter.
  if (key.size() >= 2 && key[0] == 'F' && key.find_first_not_of("0123456789", 1) == std::string_view::npos) {
    return std::string(key);
  }
  return "";
}

}  // namespace

std::string accelerator_to_gtk(std::string_view accelerator) {
  static const std::pair<const char*, const char*> kModifiers[] = {
      {"CmdOrCtrl", "<Primary>"}, {"CommandOrControl", "<Primary>"}, {"Ctrl", "<Control>"},
      {"Control", "<Control>"},   {"Shift", "<Shift>"},               {"Alt", "<Alt>"},
  };
  std::string modifiers;
  while (true) {
    size_t plus = accelerator.find('+', 1);  // a lone "+" key stays a key
    if (plus == std::string_view::npos) break;
    std::string_view part = accelerator.substr(0, plus);
    bool known = false;
    for (const auto& [name, gtk] : kModifiers) {
      if (part == name) {
        modifiers += gtk;
        known = true;
      }
    }
    if (!known) return "";
    accelerator = accelerator.substr(plus + 1);
  }
  std::string key = key_name(accelerator);
  // Modifiers without a usable key, as in "CmdOrCtrl+", must not come back as half an accelerator.
  return key.empty() ? "" : modifiers + key;
}

}  // namespace phorvex
