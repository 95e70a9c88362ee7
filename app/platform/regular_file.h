// The file seam for photos and other files the user controls: opening and reading a file never
// blocks. Anything that is not a regular file where one is expected (a FIFO, a device, a socket,
// a folder put in a photo's place) is refused with a clear message, instead of waiting for a
// writer that never comes. A file is replaced whole, through a temporary file renamed over it.
// FileDescriptor holds one open descriptor and closes it once.
// Thread-safety: the functions may be called from any thread; a FileDescriptor has one owner.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace phorvex {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor held, if any, without looking at close's answer, and holds `fd`.
  void reset(int fd = -1);
  // Closes now; throws Error in the message table's words (user_messages) when close reports a
  // delayed failure.
  void close();

 private:
  int fd_ = -1;
};

// Whether the last path component may be a symbolic link. Photo paths may be (an imported link
// to a photo is kept as the link); files of our own never are.
enum class Links { kFollow, kRefuse };

// The message for a path that is there but is not a regular file (or is one of /proc's): what it
// is, in the message table's words (not_a_file_message).
std::string not_a_regular_file_message(std::string_view path);

// Opens a regular file for reading without blocking (O_NONBLOCK, so a FIFO or a device answers
// at once). Throws Error: the message table's words for why it can't be opened, the message
// above when it is not a regular file.
FileDescriptor open_regular_file(const std::string& path, Links links);

// What is left to read of an open file; throws Error in the message table's words when a read
// fails.
std::string read_to_end(const FileDescriptor& fd);

// The whole content of a regular file, with the errors of open_regular_file and of reading.
std::string read_regular_file(const std::string& path, Links links);

// For a path handed to another program (ExifTool) that would open it itself: throws the message
// above when something is there that is not a regular file (links followed). A missing path
// passes, so the program reports it in its own words.
void refuse_special_file(const std::string& path);

// For a path about to be read by another program: throws Error "the file is gone" when nothing
// is there any more (a link whose target is gone, a folder on the way that went, included) and
// "the file is a symbolic link loop" when the links at the path lead round in a circle, so the
// cause is named instead of the program's silence or its "File not found". Other failures pass.
void refuse_gone_file(const std::string& path);

// Writes all of `bytes`, through interrupted and short writes; answers 0 or the error.
int write_all(int fd, std::string_view bytes);

// The process's file-creation mask, read without changing it (umask() would race other threads).
mode_t file_creation_mask();

// What replace_file_atomically makes.
struct Replacement {
  // The new file's mode, exactly (not narrowed by the file-creation mask).
  mode_t mode = 0600;
  // The new file's group, when set; a group the user may not give is passed over silently.
  std::optional<gid_t> group;
  // Whether the content reaches the disk before the rename, so that after a crash the target
  // holds the old content or the new one whole. Caches that can be made again skip the wait.
  bool sync = true;
};

// Replaces `path` with a file holding `bytes`: a new file of a unique name beside it (created
// exclusively, never through a link), written, synced, closed and renamed over `path`. A link at
// `path` is itself replaced, never followed. Answers 0, or the error of the step that failed;
// then `path` is as it was and no temporary file is left.
[[nodiscard]] int replace_file_atomically(const std::string& path, std::string_view bytes,
                                          const Replacement& how = {});

}  // namespace phorvex
