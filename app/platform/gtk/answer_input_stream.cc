/*
 * Wraps an AnswerStream in a GObject so that GIO can read it as an ordinary input stream. Blocking
 * and asynchronous reads share one path: finish the piece held in the Reader, then take further
 * pieces without waiting. They part ways only when nothing has arrived: the blocking read waits in
 * next(), while the asynchronous one parks its GTask in the Reader and is resumed by an idle
 * source on the reading thread's main context. The Reader is created with the object and lives
 * until it is finalized.
 */
#include "app/platform/gtk/answer_input_stream.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace phorvex {
namespace {

struct Reader {
  std::shared_ptr<AnswerStream> answer;
  std::string piece;  // the piece being read
  // Never exceeds piece.size(). Equal to it means the piece is used up, which is also the starting
  // state.
  size_t offset = 0;  // how much of it was read
  // A read waiting for the writer, with its buffer.
  GTask* waiting = nullptr;
  // Belongs to the caller of the read, who must keep it valid until the task completes.
  void* buffer = nullptr;
  size_t count = 0;
};

}  // namespace
}  // namespace phorvex

extern "C" {

typedef struct {
  GInputStream parent;
  // Held by pointer because GObject allocates the instance itself and runs no C++ constructors or
  // destructors on it.
  phorvex::Reader* reader;
} PhorvexAnswerInputStream;

typedef struct {
  GInputStreamClass parent_class;
} PhorvexAnswerInputStreamClass;

G_DEFINE_TYPE(PhorvexAnswerInputStream, phorvex_answer_input_stream, G_TYPE_INPUT_STREAM)

}  // extern "C"

namespace phorvex {
namespace {

PhorvexAnswerInputStream* self_of(gpointer object) { return reinterpret_cast<PhorvexAnswerInputStream*>(object); }

// Copies what is at hand into `buffer`: the number of bytes (0 at the end), -1 with `error` set
// when the answer broke off, or nullopt when nothing new has been written yet.
std::optional<gssize> read_at_hand(Reader& reader, void* buffer, size_t count, GError** error) {
  // Loops because an empty piece would otherwise be returned as 0 bytes, which the caller takes
  // for the end.
  while (reader.offset == reader.piece.size()) {
    std::string next;
    switch (reader.answer->take(next)) {
      case AnswerStream::State::kPiece:
        reader.piece = std::move(next);
        reader.offset = 0;
        break;
      case AnswerStream::State::kEnd:
        return 0;
      case AnswerStream::State::kFailed:
        // In this state `next` carries the writer's message, not data.
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, next.c_str());
        return -1;
      case AnswerStream::State::kWaiting:
        return std::nullopt;
    }
  }
  // With a 10-byte piece, offset 6 and count 8, this gives min(8, 4) = 4: a short read, and the
  // following read moves on to a new piece.
  size_t n = std::min(count, reader.piece.size() - reader.offset);
  std::memcpy(buffer, reader.piece.data() + reader.offset, n);
  reader.offset += n;
  return static_cast<gssize>(n);
}

gssize read_blocking(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
  Reader& reader = *self_of(stream)->reader;
  for (;;) {
    if (std::optional<gssize> got = read_at_hand(reader, buffer, count, error)) return *got;
    try {
      // Reached only when take() had nothing. The new piece is stored and the loop goes round, so
      // copying stays in read_at_hand.
      std::optional<std::string> piece = reader.answer->next();
      if (!piece) return 0;
      reader.piece = std::move(*piece);
      reader.offset = 0;
    } catch (const std::exception& e) {
      // The exception has to become a GError here, as it must not unwind through GIO's C frames.
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, e.what());
      return -1;
    }
  }
}

void complete_or_wait(PhorvexAnswerInputStream* self, GTask* task, void* buffer, size_t count);

gboolean resume_waiting_read(gpointer data) {
  auto* self = self_of(data);
  Reader& reader = *self->reader;
  // Cleared first, because complete_or_wait may park the same task again if there is still nothing
  // to read.
  GTask* task = std::exchange(reader.waiting, nullptr);
  if (task && !g_task_return_error_if_cancelled(task)) {
    complete_or_wait(self, task, reader.buffer, reader.count);
  } else if (task) {
    // The cancellation check has already answered the task, so only its reference is left to drop.
    g_object_unref(task);
  }
  // Balances the reference taken when the read was parked; a read parked again has taken its own.
  g_object_unref(self);
  return G_SOURCE_REMOVE;
}

// Answers the read now when something is at hand; otherwise keeps it until the writer wakes the
// main loop. Takes over the task's reference.
void complete_or_wait(PhorvexAnswerInputStream* self, GTask* task, void* buffer, size_t count) {
  Reader& reader = *self->reader;
  GError* error = nullptr;
  if (std::optional<gssize> got = read_at_hand(reader, buffer, count, &error)) {
    if (*got < 0) {
      // The task takes ownership of `error`.
      g_task_return_error(task, error);
    } else {
      g_task_return_int(task, *got);
    }
    g_object_unref(task);
    return;
  }
  reader.waiting = task;
  reader.buffer = buffer;
  reader.count = count;
  // Keeps the stream alive for the raw pointer in the callback until resume_waiting_read has run.
  g_object_ref(self);
  // Fetched on the reading thread, since the callback may run on the writer's thread, where the
  // default context can be a different one.
  GMainContext* context = g_main_context_ref_thread_default();
  reader.answer->when_ready([self, context] {
    // Always through the loop, never from inside the writer's call or this one.
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, resume_waiting_read, self, nullptr);
    g_source_attach(source, context);
    g_source_unref(source);
    g_main_context_unref(context);
  });
}

void read_async(GInputStream* stream, void* buffer, gsize count, int priority, GCancellable* cancellable,
                GAsyncReadyCallback callback, gpointer data) {
  GTask* task = g_task_new(stream, cancellable, callback, data);
  g_task_set_priority(task, priority);
  // One waiting slot is enough: GInputStream refuses a second operation while one is pending.
  complete_or_wait(self_of(stream), task, buffer, count);
}

gssize read_finish(GInputStream*, GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

gboolean close_stream(GInputStream*, GCancellable*, GError**) { return TRUE; }

}  // namespace
}  // namespace phorvex

extern "C" {

static void phorvex_answer_input_stream_finalize(GObject* object) {
  delete phorvex::self_of(object)->reader;
  G_OBJECT_CLASS(phorvex_answer_input_stream_parent_class)->finalize(object);
}

static void phorvex_answer_input_stream_class_init(PhorvexAnswerInputStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = phorvex_answer_input_stream_finalize;
  GInputStreamClass* input = G_INPUT_STREAM_CLASS(klass);
  input->read_fn = phorvex::read_blocking;
  // Without this override GIO would run read_fn in a worker thread for asynchronous reads.
  input->read_async = phorvex::read_async;
  input->read_finish = phorvex::read_finish;
  input->close_fn = phorvex::close_stream;
}

static void phorvex_answer_input_stream_init(PhorvexAnswerInputStream* self) { self->reader = new phorvex::Reader(); }

}  // extern "C"

namespace phorvex {

GInputStream* answer_input_stream_new(std::shared_ptr<AnswerStream> answer) {
  auto* self = static_cast<PhorvexAnswerInputStream*>(g_object_new(phorvex_answer_input_stream_get_type(), nullptr));
  // g_object_new has already run init, so the Reader exists; the answer must be set before the
  // first read.
  self->reader->answer = std::move(answer);
  return G_INPUT_STREAM(self);
}

}  // namespace phorvex
