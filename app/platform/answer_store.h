// AnswerStore: large command answers waiting for the page to fetch them. Handing a page one
// string of tens of megabytes through the web view's message reply costs a conversion and a copy
// into the page, after which the page parses it whole; an answer kept here is instead fetched
// from the application scheme as a resource and parsed in slices while it arrives, often while
// the command is still writing it (an AnswerStream). Each answer is taken once, under an id nobody
// can guess; the oldest unclaimed ones are dropped when too many wait (a page that went away never
// asks for its answers).
// Thread-safety: every member may be called from any thread.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "app/platform/answer_stream.h"

namespace phorvex {

class AnswerStore {
 public:
  // Answers at least this long travel as a fetched resource.
  static constexpr size_t kFetchedAnswerBytes = AnswerStream::kStreamedAnswerBytes;
  static constexpr size_t kMaxWaiting = 8;
  // The application-scheme path under which kept answers are fetched.
  static constexpr std::string_view kPathPrefix = "/answers/";

  // Keeps the envelope (whole, or still being written) and answers the small envelope that sends
  // the page to it: {"fetch":"/answers/<id>"}.
  std::string keep(std::shared_ptr<AnswerStream> envelope);
  std::string keep(std::string envelope) { return keep(AnswerStream::whole(std::move(envelope))); }

  // The envelope kept under `path` (kPathPrefix and the id), removed from the store; null for an
  // unknown or already taken id.
  std::shared_ptr<AnswerStream> take(std::string_view path);

 private:
  std::mutex mutex_;
  std::deque<std::pair<std::string, std::shared_ptr<AnswerStream>>> waiting_;  // id, envelope; oldest first
};

}  // namespace phorvex
