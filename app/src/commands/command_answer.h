// CommandAnswer and CallReply: what a command body gives back (a small JSON value, a large
// answer already written as text, or work that answers the call itself when it ends), the
// envelope texts the page receives, and the one-shot reply handle that guarantees every call is
// answered exactly once.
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

#include "app/src/core/json_text.h"

namespace phorvex {

class CallReply;

// An answer that comes later: `start` hands the reply to the work that answers it, and returns
// without waiting for that work.
struct LaterAnswer {
  std::function<void(const CallReply& reply)> start;
};

using CommandAnswer = std::variant<nlohmann::ordered_json, JsonText, LaterAnswer>;

// {"ok":VALUE}; the rvalue form reuses a JsonText's buffer. Not for a LaterAnswer.
std::string ok_envelope(const CommandAnswer& answer);
std::string ok_envelope(CommandAnswer&& answer);
// {"err":"MESSAGE"}
std::string err_envelope(std::string_view message);

inline constexpr const char* kDroppedCallMessage = "The application stopped before answering";

class CallReply {
 public:
  explicit CallReply(std::function<void(std::string envelope_json)> deliver);

  void ok(const CommandAnswer& answer) const { send(ok_envelope(answer)); }
  void ok(CommandAnswer&& answer) const { send(ok_envelope(std::move(answer))); }
  void err(std::string_view message) const { send(err_envelope(message)); }
  // Delivers the envelope unless the call was already answered.
  void send(std::string envelope_json) const;
  bool answered() const;

 private:
  struct Slot {
    explicit Slot(std::function<void(std::string)> d) : deliver(std::move(d)) {}
    ~Slot();
    std::function<void(std::string)> deliver;
    std::atomic<bool> answered{false};
  };
  std::shared_ptr<Slot> slot_;
};

}  // namespace phorvex
