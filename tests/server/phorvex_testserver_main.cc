// phorvex-testserver: the application's core, dispatcher and embedded page behind a loopback
// HTTP server with a recording shell, for browser tests and benchmarks.
// Usage: phorvex-testserver [--home DIR]
// Prints one line "http://127.0.0.1:PORT/?token=TOKEN" when ready; SIGTERM, SIGINT or SIGHUP ends
// it: running commands stop at their next item and answer, then the process leaves as the
// application does, removing its temporary folder. It ends with the process that started it: the
// end of that process sends it SIGTERM, so a test killed outright leaves no server behind.
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/context/embedded_page_assets.h"
#include "app/platform/fake_shell.h"
#include "app/platform/paths.h"
#include "app/platform/quit_request.h"
#include "app/src/startup/setup_app.h"
#include "tests/server/test_server.h"

namespace {

void use_home(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string absolute = std::filesystem::absolute(dir).string();
  setenv("HOME", absolute.c_str(), 1);
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                           "XDG_RUNTIME_DIR", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
    unsetenv(name);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Termination signals are taken by one waiting thread, never by a handler.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // The starter's end sends SIGTERM, taken like any other. A starter that ended before the
  // request took hold has handed this process on to another parent: nobody waits for it then.
  const pid_t starter = ::getppid();
  if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != starter) {
    std::cerr << "phorvex-testserver: the process that started it has ended" << std::endl;
    return 1;
  }

  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc) {
      use_home(argv[++i]);
    } else {
      std::cerr << "usage: phorvex-testserver [--home DIR]" << std::endl;
      return 2;
    }
  }

  phorvex::FakeShell shell;
  phorvex::AppState state;
  try {
    phorvex::setup_app(shell, state);
  } catch (const std::exception& e) {
    std::cerr << "Failed to setup app: " << e.what() << std::endl;
    return 1;
  }

  phorvex::TaskRuntime& runtime = phorvex::TaskRuntime::global();
  int code = 0;
  {
    phorvex::TestServer server(shell, state, runtime, phorvex::embedded_page_assets());
    try {
      std::cout << server.bind() << std::endl;
    } catch (const std::exception& e) {
      std::cerr << e.what() << std::endl;
      return 1;
    }
    std::atomic<bool> served{false};
    std::thread waiter([&] {
      int signal = 0;
      sigwait(&signals, &signal);
      // A command at work stops at its next item, so the server ends soon after. A signal that
      // comes right after the address was printed may find the server not listening yet, where
      // stopping does nothing: it is stopped again until serving has ended.
      phorvex::request_quit();
      while (!served) {
        server.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    server.serve();
    served = true;
    pthread_kill(waiter.native_handle(), SIGTERM);  // wakes the waiter if serving ended first
    waiter.join();
  }
  runtime.shutdown();
  // Out the way the application goes: reads that a stopped import left running are not waited
  // for, and no static object is torn down under them.
  phorvex::paths::remove_private_temp_dirs();
  std::fflush(nullptr);
  std::_Exit(code);
}
