#include "app/src/commands/command_answer.h"

#include "app/src/core/json_writer.h"
#include "app/src/core/sqlite_db.h"
#include "app/src/core/utf8.h"

namespace phorvex {

std::string ok_envelope(CommandAnswer&& answer) {
  if (auto* text = std::get_if<JsonText>(&answer)) {
    // Large answers are wrapped in place rather than copied.
    std::string out = std::move(text->text);
    out.reserve(out.size() + 8);
    out.insert(0, "{\"ok\":");
    out.push_back('}');
    return out;
  }
  return ok_envelope(static_cast<const CommandAnswer&>(answer));
}

std::string ok_envelope(const CommandAnswer& answer) {
  std::string out = "{\"ok\":";
  if (const auto* text = std::get_if<JsonText>(&answer)) {
    out += text->text;
  } else if (const auto* streamed = std::get_if<StreamedAnswer>(&answer)) {
    streamed->write([&out](std::string piece) { out += piece; });
  } else if (std::holds_alternative<LaterAnswer>(answer)) {
    return err_envelope("a later answer has no value of its own");
  } else {
    // Texts from outside (file names, tool output) may hold invalid UTF-8: replace, never fail.
    out += std::get<nlohmann::ordered_json>(answer).dump(-1, ' ', false,
                                                         nlohmann::ordered_json::error_handler_t::replace);
  }
  out += '}';
  return out;
}

std::string_view user_error_text(std::string_view message) {
  // A row that a command looked up by id and that is gone: the page's list was older than the
  // catalog.
  if (message == kNoRowsMessage) return kNotInCatalogMessage;
  return message;
}

std::string err_envelope(std::string_view message) {
  std::string out = "{\"err\":";
  if (is_valid_utf8(message)) {
    append_json_string(out, message);
  } else {
    append_json_string(out, lossy_utf8(message));
  }
  out += '}';
  return out;
}

std::string broken_answer_end(std::string_view message) {
  std::string out(1, kAnswerBreak);
  out += err_envelope(message);
  return out;
}

CallReply::CallReply(std::function<void(std::string)> deliver, StreamDelivery deliver_stream)
    : slot_(std::make_shared<Slot>(std::move(deliver), std::move(deliver_stream))) {}

namespace {

void break_off(AnswerStream& stream, std::string_view message) {
  stream.write(broken_answer_end(message));
  stream.finish();
}

}  // namespace

void CallReply::stream(const StreamedAnswer& answer) const {
  if (!slot_->deliver_stream) {
    send(ok_envelope(CommandAnswer(answer)));
    return;
  }
  std::string head = "{\"ok\":";
  std::shared_ptr<AnswerStream> stream;
  try {
    answer.write([&](std::string piece) {
      if (stream) {
        stream->write(std::move(piece));
        return;
      }
      head += piece;
      if (head.size() < AnswerStream::kStreamedAnswerBytes) return;
      stream = std::make_shared<AnswerStream>();
      stream->write(std::move(head));
      if (!slot_->answered.exchange(true)) slot_->deliver_stream(stream);
    });
  } catch (const std::exception& e) {
    // The page has part of the answer already: the error follows it behind the break, so the page
    // sees the failure and never a shorter answer.
    if (stream) break_off(*stream, e.what());
    throw;
  } catch (...) {
    if (stream) break_off(*stream, "unknown exception");
    throw;
  }
  if (!stream) {
    head.push_back('}');
    send(std::move(head));
    return;
  }
  stream->write("}");
  stream->finish();
}

void CallReply::send(std::string envelope_json) const {
  if (slot_->answered.exchange(true)) return;
  if (slot_->deliver) slot_->deliver(std::move(envelope_json));
}

bool CallReply::answered() const { return slot_->answered.load(); }

CallReply::Slot::~Slot() {
  if (!answered.exchange(true) && deliver) deliver(err_envelope(kDroppedCallMessage));
}

}  // namespace phorvex
