// The body of an `app:` answer resource: an AnswerStream read by the web view while the command
// may still be writing it. A read that finds nothing new waits without a thread: it completes on
// the main loop once the writer has written more (or ended). An answer that broke off ends the
// body with a read error carrying the writer's message.
// Thread-safety: created and read on the main thread; the writer may be on any thread.
#pragma once

#include <gio/gio.h>

#include <memory>

#include "app/platform/answer_stream.h"

namespace phorvex {

// A new input stream (full reference) reading `answer` from its current position.
GInputStream* answer_input_stream_new(std::shared_ptr<AnswerStream> answer);

}  // namespace phorvex
