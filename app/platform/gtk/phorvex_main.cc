// Program entry of the desktop application.
#include <exception>
#include <iostream>

#include "app/platform/fake_shell.h"
#include "app/src/lib/setup_app.h"

int main() {
  phorvex::FakeShell shell;
  phorvex::AppState state;
  try {
    phorvex::setup_app(shell, state);
  } catch (const std::exception& e) {
    std::cerr << "Failed to setup app: error encountered during setup hook: " << e.what() << std::endl;
    std::abort();
  }
  std::cout << "Phorvex catalog ready" << std::endl;
  return 0;
}
