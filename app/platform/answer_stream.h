// AnswerStream: the text of one large answer, handed over in pieces while the command that writes
// it is still at work, so the page reads and parses the beginning of the catalog of a big library
// while the rest is being written. The writer never waits for the reader: a page that went away
// must not hold up a command that holds the catalog lock, so pieces wait in memory until read
// (no more than the whole answer would take).
// Thread-safety: one writer and one reader, each on any thread; every member may be called from
// any thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace phorvex {

class AnswerStream {
 public:
  // Answers shorter than this travel whole; longer ones are streamed and fetched by the page.
  static constexpr size_t kStreamedAnswerBytes = 256 * 1024;

  // A stream already holding the whole answer.
  static std::shared_ptr<AnswerStream> whole(std::string text);

  // Writer: the next piece, then once either finish() or fail(). Pieces after the end are dropped.
  void write(std::string piece);
  void finish();
  // The answer broke off: the reader sees `message` instead of an end.
  void fail(std::string message);

  enum class State { kPiece, kEnd, kFailed, kWaiting };
  // Reader, without waiting: kPiece moves the next piece into `out`; kFailed puts the writer's
  // message there; kWaiting when nothing has been written since.
  State take(std::string& out);
  // Reader: calls `ready` once, on the writer's thread or at once on this one, as soon as take()
  // would not answer kWaiting. One waiting call at a time.
  void when_ready(std::function<void()> ready);
  // Reader, waiting: the next piece, nullopt at the end; throws Error with the writer's message.
  std::optional<std::string> next();

 private:
  void notify(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> pieces_;
  bool ended_ = false;
  std::optional<std::string> failure_;
  std::function<void()> ready_;
};

}  // namespace phorvex
