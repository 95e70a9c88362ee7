// Menu accelerators: the portable "CmdOrCtrl+O" form of the menu bar turned into GTK's
// accelerator syntax ("<Primary>o"). Thread-safety: pure function.
#pragma once

#include <string>
#include <string_view>

namespace phorvex {

// "" for an empty or unknown accelerator.
std::string accelerator_to_gtk(std::string_view accelerator);

}  // namespace phorvex
