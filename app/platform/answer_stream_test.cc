/*
 * Exercises both ways of reading an AnswerStream: the blocking next, with writers on other
 * threads, and the pair take and when_ready on a single thread, where the moment of each wake-up
 * can be counted. The failure and whole-answer cases check how a stream ends.
 */
#include "app/platform/answer_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/src/core/error.h"

namespace phorvex {
namespace {

std::string read_all(AnswerStream& stream) {
  std::string text;
  while (std::optional<std::string> piece = stream.next()) text += *piece;
  return text;
}

TEST(AnswerStreamTest, TheReaderGetsEveryPieceInOrderWhileTheWriterIsStillAtWork) {
  AnswerStream stream;
  std::string expected;
  for (int i = 0; i < 2000; ++i) expected += std::to_string(i) + ",";
  // Writer and reader overlap in an unpredictable way; the result must be the same whichever is
  // ahead.
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) stream.write(std::to_string(i) + ",");
    stream.finish();
  });
  EXPECT_EQ(read_all(stream), expected);
  writer.join();
}

TEST(AnswerStreamTest, TakeAnswersWithoutWaitingAndWhenReadyFiresOnceOnTheNextWrite) {
  AnswerStream stream;
  std::string out;
  EXPECT_EQ(stream.take(out), AnswerStream::State::kWaiting);
  int woken = 0;
  stream.when_ready([&] { ++woken; });
  EXPECT_EQ(woken, 0);
  stream.write("");  // nothing to read: no wake-up
  EXPECT_EQ(woken, 0);
  stream.write("a");
  stream.write("b");
  // The write of "a" used up the callback, so "b" woke nobody and the count stays at 1.
  EXPECT_EQ(woken, 1);
  EXPECT_EQ(stream.take(out), AnswerStream::State::kPiece);
  EXPECT_EQ(out, "a");
  stream.when_ready([&] { ++woken; });  // something is at hand: at once
  EXPECT_EQ(woken, 2);
  EXPECT_EQ(stream.take(out), AnswerStream::State::kPiece);
  EXPECT_EQ(out, "b");
  // Both pieces are gone by now, so this callback is stored until finish fires it.
  stream.when_ready([&] { ++woken; });
  stream.finish();
  EXPECT_EQ(woken, 3);
  EXPECT_EQ(stream.take(out), AnswerStream::State::kEnd);
  stream.write("late");  // after the end: dropped
  EXPECT_EQ(stream.take(out), AnswerStream::State::kEnd);
}

TEST(AnswerStreamTest, AnAnswerThatBrokeOffEndsWithTheWritersMessageAfterWhatWasWritten) {
  AnswerStream stream;
  stream.write("{\"ok\":[1,");
  stream.fail("disk I/O error");
  stream.finish();  // the failure stays
  std::string out;
  EXPECT_EQ(stream.take(out), AnswerStream::State::kPiece);
  // The piece written before the failure had to be taken first.
  EXPECT_EQ(stream.take(out), AnswerStream::State::kFailed);
  EXPECT_EQ(out, "disk I/O error");

  AnswerStream waiting;
  std::thread writer([&] { waiting.fail("database is locked"); });
  try {
    // Whether fail runs before or during this call, next must throw: it waits only while the
    // stream is empty and not ended.
    waiting.next();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "database is locked");
  }
  writer.join();
}

TEST(AnswerStreamTest, AWholeAnswerIsOnePieceAndItsEnd) {
  std::shared_ptr<AnswerStream> stream = AnswerStream::whole("{\"ok\":1}");
  EXPECT_EQ(read_all(*stream), "{\"ok\":1}");
}

}  // namespace
}  // namespace phorvex
