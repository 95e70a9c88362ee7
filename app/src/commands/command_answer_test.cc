/*
 * Drives CallReply::stream with a writer of known pieces and checks what reaches the two delivery
 * callbacks. The parameter sets the piece sizes, the point of a throw and whether streams are
 * taken; the test body builds the expected envelope beside the pieces, runs the writer once, then
 * branches on the outcome. Whole envelopes collect in a vector, while a stream is kept and drained
 * after the writer has ended.
 */
#include "app/src/commands/command_answer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/src/core/error.h"

namespace phorvex {
namespace {

struct StreamCase {
  const char* name;
  std::vector<size_t> pieces;      // sizes of the pieces written, in order
  // An index into pieces; nullopt compares unequal to each index, so the writer then runs to its
  // end.
  std::optional<size_t> throw_at;  // the writer throws before writing this piece
  bool stream_taken;               // the reply takes streams
  enum Outcome { kWhole, kStreamed, kThrowsUnanswered, kStreamBrokenOff } outcome;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class CallReplyStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(CallReplyStreamTest, DeliversTheSameTextWholeOrStreamedAndNeverAShorterAnswer) {
  const StreamCase& c = GetParam();
  std::vector<std::string> pieces;
  std::string expected = "{\"ok\":[";
  for (size_t i = 0; i < c.pieces.size(); ++i) {
    // The letter changes with the index, so lost or swapped pieces show up in the comparison.
    // Sizes {10, 20} give ten a's, then a comma and twenty b's: an envelope of 44 bytes.
    pieces.push_back(std::string(i ? "," : "") + "\"" + std::string(c.pieces[i], 'a' + i % 26) + "\"");
    expected += pieces.back();
  }
  expected += "]}";
  StreamedAnswer answer{[&](const std::function<void(std::string)>& emit) {
    emit("[");
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (c.throw_at == i) throw Error("disk I/O error");
      emit(pieces[i]);
    }
    emit("]");
  }};

  std::vector<std::string> whole;
  std::shared_ptr<AnswerStream> stream;
  CallReply::StreamDelivery take_stream = nullptr;
  if (c.stream_taken) take_stream = [&](std::shared_ptr<AnswerStream> s) { stream = std::move(s); };
  // Declared after the locals its callbacks capture by reference, because dropping the last handle
  // of an unanswered call still delivers a closing error through them.
  CallReply reply([&](std::string envelope) { whole.push_back(std::move(envelope)); }, take_stream);

  bool threw = false;
  try {
    reply.stream(answer);
  } catch (const Error& e) {
    threw = true;
    EXPECT_STREQ(e.what(), "disk I/O error");
  }
  switch (c.outcome) {
    case StreamCase::kWhole:
      EXPECT_FALSE(threw);
      EXPECT_EQ(stream, nullptr);
      ASSERT_EQ(whole.size(), 1u);
      EXPECT_EQ(whole[0], expected);
      break;
    case StreamCase::kStreamed: {
      EXPECT_FALSE(threw);
      EXPECT_TRUE(whole.empty());
      ASSERT_NE(stream, nullptr);
      std::string text;
      while (std::optional<std::string> piece = stream->next()) text += *piece;
      EXPECT_EQ(text, expected);
      break;
    }
    case StreamCase::kThrowsUnanswered:
      // Nothing went out: the dispatcher answers the error with its exact text.
      EXPECT_TRUE(threw);
      EXPECT_TRUE(whole.empty());
      EXPECT_EQ(stream, nullptr);
      EXPECT_FALSE(reply.answered());
      // The throw must leave the reply usable: this later answer is the one delivered.
      reply.err("disk I/O error");
      ASSERT_EQ(whole.size(), 1u);
      EXPECT_EQ(whole[0], R"({"err":"disk I/O error"})");
      break;
    case StreamCase::kStreamBrokenOff: {
      EXPECT_TRUE(threw);
      ASSERT_NE(stream, nullptr);
      reply.err("disk I/O error");  // too late: the stream was the answer
      EXPECT_TRUE(whole.empty());
      // The stream ends as usual; the error's envelope follows the break.
      std::string text;
      while (std::optional<std::string> piece = stream->next()) text += *piece;
      size_t at = text.find('\0');
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(text.substr(at + 1), R"({"err":"disk I/O error"})");
      // rfind at position 0 is a prefix test: the bytes before the break must match the expected
      // envelope from its start.
      EXPECT_EQ(expected.rfind(text.substr(0, at), 0), 0u) << "the part sent is the answer's beginning";
      EXPECT_LT(at, expected.size());
      break;
    }
  }
}

constexpr size_t kLimit = AnswerStream::kStreamedAnswerBytes;

// Sizes follow kLimit so that cases stay on their side of it. The piece of kLimit - 20 makes an
// envelope of kLimit - 9 bytes, with 11 bytes of quotes, brackets and wrapper; two quarters stay
// below the limit before the throw.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallReplyStreamTest,
    ::testing::Values(
        StreamCase{"short_answer_goes_whole", {10, 20}, std::nullopt, true, StreamCase::kWhole},
        StreamCase{"just_below_the_limit_goes_whole", {kLimit - 20}, std::nullopt, true, StreamCase::kWhole},
        StreamCase{"long_answer_streams", {kLimit / 3, kLimit / 2, kLimit, 7}, std::nullopt, true,
                   StreamCase::kStreamed},
        StreamCase{"long_answer_without_stream_goes_whole", {kLimit, kLimit}, std::nullopt, false,
                   StreamCase::kWhole},
        StreamCase{"failure_before_anything_left", {kLimit / 4, kLimit / 4, 5}, 2, true,
                   StreamCase::kThrowsUnanswered},
        StreamCase{"failure_without_stream", {kLimit, kLimit}, 1, false, StreamCase::kThrowsUnanswered},
        StreamCase{"failure_after_the_stream_started", {kLimit, 10, 10}, 2, true,
                   StreamCase::kStreamBrokenOff}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace phorvex
