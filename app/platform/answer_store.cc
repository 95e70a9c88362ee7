/*
 * Keeps answer streams in a deque under random ids, newest at the back. keep adds an entry and
 * trims the front beyond kMaxWaiting; take finds an entry by its path and removes it. Both touch
 * the deque only under the mutex.
 */
#include "app/platform/answer_store.h"

#include <random>

namespace phorvex {

namespace {

// 128 random bits as 32 hexadecimal digits.
std::string random_id() {
  static thread_local std::random_device device;
  static const char* hex = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 4; ++i) {
    uint32_t word = device();
    for (int j = 0; j < 8; ++j) {
      id.push_back(hex[word & 0xF]);
      word >>= 4;
    }
  }
  return id;
}

}  // namespace

std::string AnswerStore::keep(std::shared_ptr<AnswerStream> envelope) {
  std::string id = random_id();
  // The pointer text is built first because the id is moved into the deque below.
  std::string pointer = "{\"fetch\":\"" + std::string(kPathPrefix) + id + "\"}";
  std::lock_guard<std::mutex> lock(mutex_);
  waiting_.emplace_back(std::move(id), std::move(envelope));
  while (waiting_.size() > kMaxWaiting) waiting_.pop_front();
  return pointer;
}

std::shared_ptr<AnswerStream> AnswerStore::take(std::string_view path) {
  if (path.substr(0, kPathPrefix.size()) != kPathPrefix) return nullptr;
  std::string_view id = path.substr(kPathPrefix.size());
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    if (it->first == id) {
      // The stream is moved out before erase destroys its entry.
      std::shared_ptr<AnswerStream> envelope = std::move(it->second);
      waiting_.erase(it);
      return envelope;
    }
  }
  return nullptr;
}

}  // namespace phorvex
