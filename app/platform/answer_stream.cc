/*
 * A queue of text pieces between a writer and a reader, guarded by one mutex. write, finish and
 * fail change the state and then wake the reader through notify, which serves both a blocked next
 * and a callback left by when_ready. Once `ended_` is set, later writer calls have no effect.
 */
#include "app/platform/answer_stream.h"

#include <memory>
#include <utility>

#include "app/src/core/error.h"

namespace phorvex {

std::shared_ptr<AnswerStream> AnswerStream::whole(std::string text) {
  auto stream = std::make_shared<AnswerStream>();
  stream->write(std::move(text));
  stream->finish();
  return stream;
}

// Takes the caller's lock and releases it before running the callback, so the callback may call
// take or when_ready without deadlock. Moving it out of `ready_` first makes it fire once.
void AnswerStream::notify(std::unique_lock<std::mutex>& lock) {
  std::function<void()> ready = std::move(ready_);
  ready_ = nullptr;
  lock.unlock();
  changed_.notify_all();
  if (ready) ready();
}

void AnswerStream::write(std::string piece) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (ended_ || piece.empty()) return;
  pieces_.push_back(std::move(piece));
  notify(lock);
}

void AnswerStream::finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (ended_) return;
  ended_ = true;
  notify(lock);
}

void AnswerStream::fail(std::string message) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (ended_) return;
  ended_ = true;
  failure_ = std::move(message);
  notify(lock);
}

AnswerStream::State AnswerStream::take(std::string& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Pieces come before the failure or the end, so the reader still gets what was written earlier.
  if (!pieces_.empty()) {
    out = std::move(pieces_.front());
    pieces_.pop_front();
    return State::kPiece;
  }
  if (failure_) {
    out = *failure_;
    return State::kFailed;
  }
  return ended_ ? State::kEnd : State::kWaiting;
}

void AnswerStream::when_ready(std::function<void()> ready) {
  {
    // Checking and storing under one lock keeps a write from slipping in between, which would
    // leave the callback waiting for a later event.
    std::lock_guard<std::mutex> lock(mutex_);
    if (pieces_.empty() && !ended_) {
      ready_ = std::move(ready);
      return;
    }
  }
  ready();
}

std::optional<std::string> AnswerStream::next() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !pieces_.empty() || ended_; });
  if (!pieces_.empty()) {
    std::string piece = std::move(pieces_.front());
    pieces_.pop_front();
    return piece;
  }
  if (failure_) throw Error(*failure_);
  return std::nullopt;
}

}  // namespace phorvex
