/*
 * Runs a Perl script inside the calling process, with a new interpreter for each run. LOADED_PERL
 * tries the candidate libraries once, highest version first, and keeps the entry points of the
 * first complete one. run_exiftool prepares the arguments and capture files, then takes
 * PERL_RUN_LOCK, redirects descriptors 0 to 2, runs the interpreter and undoes the redirection
 * before the lock is released. The captures are read after that, since they belong to the one run.
 */
#include "quicklook/core/perl.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <random>

#include "app/platform/paths.h"
#include "app/platform/regular_file.h"
#include "app/src/core/utf8.h"

#ifndef PHORVEX_SYSTEM_LIBRARY_DIR
// Used when the build names no folder; it has to be a string literal, because kFixedLibrary joins
// it to the file name at compile time.
#define PHORVEX_SYSTEM_LIBRARY_DIR "/usr/lib/x86_64-linux-gnu"
#endif

namespace fs = std::filesystem;

namespace phorvex::quicklook {

std::mutex PERL_RUN_LOCK;
LoadedPerlCell LOADED_PERL;

namespace {

// The final dot keeps a plain "libperl.so" out.
constexpr std::string_view kLibraryPrefix = "libperl.so.";
constexpr const char* kFixedLibrary = PHORVEX_SYSTEM_LIBRARY_DIR "/libperl.so.5.36";

// One dotted piece: an unsigned 32-bit decimal number, a leading "+" allowed.
std::optional<uint32_t> parse_piece(std::string_view piece) {
  // Removed by hand because from_chars doesn't accept a plus sign.
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // The error code catches numbers above 4294967295, and the end pointer catches leftovers such as
  // the "t" in "36t".
  if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

// "5.36.0" as {5, 36, 0}; none unless every piece parses.
std::optional<std::vector<uint32_t>> parse_version(std::string_view text) {
  std::vector<uint32_t> version;
  while (true) {
    size_t dot = text.find('.');
    // Without a dot the position is npos, and substr then takes all that is left.
    std::optional<uint32_t> piece = parse_piece(text.substr(0, dot));
    if (!piece) return std::nullopt;
    version.push_back(*piece);
    if (dot == std::string_view::npos) return version;
    text.remove_prefix(dot + 1);
  }
}

template <typename F>
bool resolve(void* library, const char* name, F& slot) {
  void* address = ::dlsym(library, name);
  if (!address) return false;
  slot = reinterpret_cast<F>(address);
  return true;
}

std::optional<Perl> load_candidate(const std::string& path) {
  // RTLD_GLOBAL lets the native parts of Perl modules, loaded later, find Perl's symbols in this
  // library. RTLD_NOW makes a library with unresolved symbols fail here and not in the middle of a
  // run.
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!library) return std::nullopt;
  void (*sys_init3)(int*, char***, char***) = nullptr;
  Perl perl{};
  bool complete = resolve(library, "Perl_sys_init3", sys_init3) &&
                  resolve(library, "perl_alloc", perl.perl_alloc) &&
                  resolve(library, "perl_construct", perl.perl_construct) &&
                  resolve(library, "perl_parse", perl.perl_parse) &&
                  resolve(library, "perl_run", perl.perl_run) &&
                  resolve(library, "perl_destruct", perl.perl_destruct) &&
                  resolve(library, "perl_free", perl.perl_free) &&
                  resolve(library, "Perl_set_context", perl.Perl_set_context) &&
                  resolve(library, "Perl_newXS", perl.Perl_newXS) &&
                  resolve(library, "boot_DynaLoader", perl.boot_DynaLoader);
  if (!complete) {
    ::dlclose(library);
    return std::nullopt;
  }
  int argc = 0;
  char** argv = nullptr;
  char** env = nullptr;
  // Called after every entry point is found, so a rejected library is closed without having been
  // initialised.
  sys_init3(&argc, &argv, &env);
  return perl;
}

ProcessStartError errno_error(const std::string& what) {
  // Read first, before building the message can change errno.
  int code = errno;
  return ProcessStartError(what + ": " + std::strerror(code), code);
}

// `fd` moved above the standard descriptors: a host started with 0, 1 or 2 closed hands those
// numbers to the next file opened, and the run points them elsewhere.
int off_standard_descriptors(int fd) {
  // A failed open passes through as -1 with its errno intact.
  if (fd < 0 || fd > 2) return fd;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  // close may overwrite errno, and the caller needs the reason why the move failed.
  int code = errno;
  ::close(fd);
  errno = code;
  return moved;
}

// A fresh capture file in the private folder, readable and writable by this user only and
// already without a name, so nothing is left behind and no other file can be reached through
// a planted link. Falls back to a unique name, unlinked at once, where unnamed files aren't
// supported.
int create_capture_file(const char* suffix) {
  fs::path dir;
  try {
    dir = paths::private_temp_dir();
  } catch (const std::exception& e) {
    throw ProcessStartError(e.what(), EACCES);
  }
  // With O_TMPFILE, O_EXCL means that the file can't be given a name later.
  int fd = off_standard_descriptors(::open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600));
  if (fd >= 0) return fd;
  // These three codes are how a kernel or file system without O_TMPFILE answers; other errors end
  // the attempt.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    throw errno_error("could not create a capture file in " + dir.string());
  }
  static std::atomic<uint64_t> counter{0};
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    // The process id, a counter and a random number make a clash unlikely, and O_EXCL turns one
    // into EEXIST, which leads to another name, up to 16 times.
    fs::path name = dir / ("qvn-ql-" + std::to_string(::getpid()) + "-" +
                           std::to_string(counter.fetch_add(1)) + "-" + std::to_string(random()) + suffix);
    fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_RDWR, 0600);
    if (fd >= 0) {
      ::unlink(name.c_str());
      fd = off_standard_descriptors(fd);
      if (fd >= 0) return fd;
      break;
    }
    if (errno != EEXIST) break;
  }
  throw errno_error("could not create a capture file in " + dir.string());
}

// The whole capture; one that can't be read back counts as empty.
std::string read_capture(const FileDescriptor& fd) {
  // The run wrote through a duplicate that shares this descriptor's offset, so reading has to
  // start by going back to the beginning.
  if (::lseek(fd.get(), 0, SEEK_SET) != 0) return std::string();
  try {
    return read_to_end(fd);
  } catch (const std::exception&) {
    return std::string();
  }
}

// Descriptors 0, 1 and 2 pointed elsewhere for the length of a run, and put back afterwards as
// far as they were changed; one that was closed before the run is closed again after it.
class RedirectedStdio {
 public:
  RedirectedStdio(int in, int out, int err) {
    int targets[3] = {in, out, err};
    for (int i = 0; i < 3; ++i) {
      // All three are saved before the first is redirected. Copies are numbered from 3 up, so none
      // takes the place of a standard descriptor that is closed.
      kept_[i] = ::fcntl(i, F_DUPFD_CLOEXEC, 3);
      if (kept_[i] >= 0) continue;
      // EBADF means the descriptor was closed; after any other error nothing has been redirected
      // yet, and complete() answers false.
      if (errno != EBADF) return;
      was_closed_[i] = true;
    }
    for (int i = 0; i < 3; ++i) {
      while (::dup2(targets[i], i) < 0) {
        if (errno != EINTR) return;
      }
      // Counts how far the redirection got: if descriptor 1 fails, the value stays 1 and the
      // destructor restores descriptor 0 alone.
      redirected_ = i + 1;
    }
  }
  ~RedirectedStdio() {
    for (int i = 0; i < 3; ++i) {
      if (i < redirected_) {
        if (was_closed_[i]) {
          ::close(i);
        } else if (kept_[i] >= 0) {
          while (::dup2(kept_[i], i) < 0 && errno == EINTR) {
          }
        }
      }
      if (kept_[i] >= 0) ::close(kept_[i]);
    }
  }
  bool complete() const { return redirected_ == 3; }

 private:
  int kept_[3] = {-1, -1, -1};
  bool was_closed_[3] = {false, false, false};
  int redirected_ = 0;
};

// Every signal's disposition, saved before the interpreter exists and put back after it is gone:
// the script installs handlers that would otherwise point into a freed interpreter.
class SavedSignalDispositions {
 public:
  SavedSignalDispositions() {
    // A null new action only reads the current one. Signals that can't be read are marked unsaved
    // and left alone.
    for (int sig = 1; sig < NSIG; ++sig) saved_[sig] = ::sigaction(sig, nullptr, &actions_[sig]) == 0;
  }
  ~SavedSignalDispositions() {
    for (int sig = 1; sig < NSIG; ++sig) {
      if (saved_[sig] && sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &actions_[sig], nullptr);
    }
  }

 private:
  struct sigaction actions_[NSIG] = {};
  bool saved_[NSIG] = {};
};

// The interpreter's exit code for one parse and run of `argv`.
int run_interpreter(const Perl& perl, std::vector<char*>& argv) {
  // Declared first, so its destructor runs on return, after perl_free.
  SavedSignalDispositions signals;
  PerlInterpreter* interpreter = perl.perl_alloc();
  perl.Perl_set_context(interpreter);
  perl.perl_construct(interpreter);
  // The closing null pointer isn't counted: "perl", a script, "-ver" and the null give 3.
  int argc = static_cast<int>(argv.size() - 1);
  // A parse that doesn't return 0 skips the run, but the interpreter is still destroyed, and the
  // code comes from perl_destruct either way.
  if (perl.perl_parse(interpreter, xs_init, argc, argv.data(), nullptr) == 0) {
    perl.perl_run(interpreter);
  }
  int code = perl.perl_destruct(interpreter);
  perl.perl_free(interpreter);
  // Keeps this thread's Perl context from pointing at the freed interpreter.
  perl.Perl_set_context(nullptr);
  return code;
}

}  // namespace

fs::path system_library_dir() { return PHORVEX_SYSTEM_LIBRARY_DIR; }

std::vector<std::string> candidate_libraries(const fs::path& dir) {
  struct Candidate {
    std::vector<uint32_t> version;
    std::string path;
  };
  std::vector<Candidate> found;
  std::error_code ec;
  // A folder that can't be opened ends the loop at once, which leaves the fixed library as the
  // only candidate.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = lossy_utf8(it->path().filename().string());
    if (!name.starts_with(kLibraryPrefix)) continue;
    std::optional<std::vector<uint32_t>> version = parse_version(std::string_view(name).substr(kLibraryPrefix.size()));
    if (version) found.push_back({std::move(*version), it->path().string()});
  }
  // Versions compare number by number, so 5.36 comes before 5.9, which a comparison as text would
  // reverse.
  std::stable_sort(found.begin(), found.end(),
                   [](const Candidate& a, const Candidate& b) { return a.version > b.version; });
  std::vector<std::string> paths;
  for (Candidate& c : found) paths.push_back(std::move(c.path));
  paths.push_back(kFixedLibrary);
  return paths;
}

std::vector<std::string> candidate_libraries() { return candidate_libraries(system_library_dir()); }

std::optional<Perl> load() {
  for (const std::string& path : candidate_libraries()) {
    if (std::optional<Perl> perl = load_candidate(path)) return perl;
  }
  return std::nullopt;
}

const std::optional<Perl>& LoadedPerlCell::get() {
  std::call_once(once_, [this] { perl_ = load(); });
  return perl_;
}

void xs_init(PerlInterpreter* interpreter) {
  // perl_parse calls this during a run, when the cell is already filled, so nothing is loaded
  // here.
  const std::optional<Perl>& perl = LOADED_PERL.get();
  if (!perl) return;
  perl->Perl_newXS(interpreter, "DynaLoader::boot_DynaLoader", perl->boot_DynaLoader, "phorvex_quicklook");
}

ProcessOutput run_exiftool(const std::vector<std::string>& script_and_args) {
  const std::optional<Perl>& perl = LOADED_PERL.get();
  if (!perl) throw ProcessStartError("system Perl library not found", ENOENT);
  std::vector<std::string> storage{"perl"};
  for (const std::string& arg : script_and_args) {
    // The interpreter takes C strings, so a NUL would silently cut the argument short.
    if (arg.find('\0') != std::string::npos) {
      throw ProcessStartError("an argument holds a NUL character", EINVAL);
    }
    storage.push_back(arg);
  }
  std::vector<char*> argv;
  // Pointers are taken once `storage` is complete, because a growing vector moves its strings.
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  FileDescriptor out(create_capture_file(".out"));
  FileDescriptor err(create_capture_file(".err"));
  FileDescriptor nothing(off_standard_descriptors(::open("/dev/null", O_RDONLY | O_CLOEXEC)));
  if (!nothing.valid()) throw errno_error("could not open /dev/null");
  std::optional<int> code;
  {
    std::lock_guard<std::mutex> lock(PERL_RUN_LOCK);
    // Sends the host's buffered output to its real destination before descriptor 1 leads to the
    // capture.
    std::fflush(nullptr);
    RedirectedStdio stdio(nothing.get(), out.get(), err.get());
    if (stdio.complete()) code = run_interpreter(*perl, argv);
    // `stdio` is still in force here, so text buffered during the run reaches the captures. At the
    // closing brace it is undone first, then the lock is released.
    std::fflush(nullptr);
  }
  if (!code) throw ProcessStartError("couldn't capture ExifTool's output", EBADF);
  // Keeps the low eight bits, as a process exit would: 256 becomes 0 and -1 becomes 255.
  int status = (*code & 255) << 8;
  ProcessOutput result;
  result.exit_code = WEXITSTATUS(status);
  result.stdout_bytes = read_capture(out);
  result.stderr_bytes = read_capture(err);
  return result;
}

}  // namespace phorvex::quicklook
