/*
 * Runs pairs of input and expected GTK text through accelerator_to_gtk. "Hyper+O" fails at its
 * modifier and "CmdOrCtrl+" at its missing key, and both must give an empty string.
 */
#include "app/platform/accelerator.h"

#include <gtest/gtest.h>

namespace phorvex {
namespace {

TEST(Accelerator, PortableFormBecomesGtkSyntax) {
  const std::pair<const char*, const char*> cases[] = {
      {"CmdOrCtrl+O", "<Primary>o"},        {"CmdOrCtrl+R", "<Primary>r"},
      {"CmdOrCtrl+,", "<Primary>comma"},    {"CmdOrCtrl+Z", "<Primary>z"},
      {"CmdOrCtrl+/", "<Primary>slash"},    {"CmdOrCtrl+Shift+Z", "<Primary><Shift>z"},
      {"Alt+F4", "<Alt>F4"},                {"", ""},
      {"Hyper+O", ""},                      {"CmdOrCtrl+", ""},
  };
  for (const auto& [portable, gtk] : cases) EXPECT_EQ(accelerator_to_gtk(portable), gtk) << portable;
}

}  // namespace
}  // namespace phorvex
