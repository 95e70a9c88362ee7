// CommandAnswer and CallReply: what a command body gives back (a small JSON value, a large
// answer already written as text, a large answer written piece by piece while it is sent, or
// work that answers the call itself when it ends), the envelope texts the page receives, and the
// one-shot reply handle that guarantees every call is answered exactly once.
// Thread-safety: CallReply may be copied and answered from any thread; only the first answer is
// delivered. A call whose last handle is dropped unanswered gets a closing error answer.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "app/platform/answer_stream.h"
#include "app/src/core/json_text.h"

namespace phorvex {

class CallReply;

// An answer that comes later: `start` hands the reply to the work that answers it, and returns
// without waiting for that work.
struct LaterAnswer {
  std::function<void(const CallReply& reply)> start;
};

// An answer whose JSON text is written in pieces, in order, to `emit` while the call is being
// answered; the pieces together are the same text a JsonText would hold. `write` runs once, on the
// thread answering the call, before the command's call returns (so it may use what the command
// was given); it throws like a command body.
struct StreamedAnswer {
  std::function<void(const std::function<void(std::string piece)>& emit)> write;
};

using CommandAnswer = std::variant<nlohmann::ordered_json, JsonText, LaterAnswer, StreamedAnswer>;

// {"ok":VALUE}; the rvalue form reuses a JsonText's buffer. Not for a LaterAnswer; a
// StreamedAnswer is written whole.
std::string ok_envelope(const CommandAnswer& answer);
std::string ok_envelope(CommandAnswer&& answer);
// {"err":"MESSAGE"}
std::string err_envelope(std::string_view message);

inline constexpr const char* kNotInCatalogMessage =
    "It is no longer in the catalog: it was removed meanwhile";

// An error as the page shows it: the database's bare missing-row text becomes a sentence; every
// other message is already the user's.
std::string_view user_error_text(std::string_view message);

inline constexpr const char* kDroppedCallMessage = "The application stopped before answering";

// A streamed answer that breaks off after its beginning went out ends with this byte followed by
// the error's envelope, and then ends as usual. The byte never occurs in JSON text, so on either
// road (HTTP or the app: scheme) the page tells a broken answer from a whole one and takes the
// envelope after it as the call's answer, as if the error had been answered whole.
inline constexpr char kAnswerBreak = '\0';
// kAnswerBreak followed by {"err":"MESSAGE"}
std::string broken_answer_end(std::string_view message);

class CallReply {
 public:
  using StreamDelivery = std::function<void(std::shared_ptr<AnswerStream> envelope)>;

  // `deliver_stream`, when given, takes envelopes of AnswerStream::kStreamedAnswerBytes and more
  // as a stream while they are written; without it every envelope is delivered whole.
  explicit CallReply(std::function<void(std::string envelope_json)> deliver,
                     StreamDelivery deliver_stream = nullptr);

  void ok(const CommandAnswer& answer) const { send(ok_envelope(answer)); }
  void ok(CommandAnswer&& answer) const { send(ok_envelope(std::move(answer))); }
  void err(std::string_view message) const { send(err_envelope(user_error_text(message))); }
  // Writes the answer and delivers {"ok":TEXT}: whole when it is short or no stream is taken,
  // otherwise as a stream that starts once the first kStreamedAnswerBytes are written. A throw
  // before that propagates with nothing delivered (the caller answers the error); a throw after
  // it ends the stream with broken_answer_end(the error's message), then propagates.
  void stream(const StreamedAnswer& answer) const;
  // Delivers the envelope unless the call was already answered.
  void send(std::string envelope_json) const;
  bool answered() const;

 private:
  struct Slot {
    Slot(std::function<void(std::string)> d, StreamDelivery s)
        : deliver(std::move(d)), deliver_stream(std::move(s)) {}
    ~Slot();
    std::function<void(std::string)> deliver;
    StreamDelivery deliver_stream;
    std::atomic<bool> answered{false};
  };
  std::shared_ptr<Slot> slot_;
};

}  // namespace phorvex
