/*
 * Checks TLineOutput, a stream buffer over a file descriptor. Built with false, it gathers output
 * and lets only whole lines out until Flush writes the rest. Built with true, it writes each piece
 * at once. Sink is the file each test reads back.
 */
#include "analyser/cli/LineOutput.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "support/TempDir.h"

namespace {

// A file for the output under test, and what arrived in it since the last look.
class Sink {
 public:
  // dir_ is declared before fd_, so the folder already exists when the file is opened inside it.
  Sink() : fd_(open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {}
  ~Sink() { close(fd_); }
  int Fd() const { return fd_; }
  // Returns only the bytes after those already returned, so each check sees the output of one
  // step.
  std::string Read() {
    const std::string all = dir_.Read("out");
    std::string fresh = all.substr(seen_);
    seen_ = all.size();
    return fresh;
  }

 private:
  TempDir dir_;
  int fd_;
  size_t seen_ = 0;
};

}  // namespace

TEST(LineOutput, OnlyWholeLinesLeaveBeforeTheEnd) {
  Sink sink;
  TLineOutput buffer(sink.Fd(), false);
  std::ostream out(&buffer);
  out << "first\nsecond, half" << std::flush;
  EXPECT_EQ(sink.Read(), "first\n");
  out << " done\nthird";
  // The end of a program cut short: the whole lines, then nothing.
  buffer.FlushCompleteLines(std::chrono::milliseconds(10));
  // The half line is now whole; "third" has no line end and stays behind.
  EXPECT_EQ(sink.Read(), "second, half done\n");
  out << "\nfourth\n" << std::flush;
  buffer.Flush();
  EXPECT_EQ(sink.Read(), "");
}

TEST(LineOutput, TheEndWritesTheLastPieceAndStandardErrorWritesAtOnce) {
  Sink sink;
  {
    TLineOutput buffer(sink.Fd(), false);
    std::ostream out(&buffer);
    out << "a\nb";
    EXPECT_EQ(sink.Read(), "");  // gathered
    buffer.Flush();
    EXPECT_EQ(sink.Read(), "a\nb");
  }
  TLineOutput err(sink.Fd(), true);
  std::ostream e(&err);
  e << "warning: x\n";
  EXPECT_EQ(sink.Read(), "warning: x\n");
  e << "\rLoaded 100 items" << std::flush;
  EXPECT_EQ(sink.Read(), "\rLoaded 100 items");
}

TEST(LineOutput, GatheredLinesLeaveWholeOnceTheGatheringIsFull) {
  Sink sink;
  TLineOutput buffer(sink.Fd(), false);
  std::ostream out(&buffer);
  const std::string line(99, 'x');
  for (int i = 0; i < 2000; ++i) out << line << '\n';  // over the gathering size
  const std::string got = sink.Read();
  ASSERT_FALSE(got.empty());
  // 2000 lines of 100 bytes are 200,000 bytes. A length that is a multiple of 100 and ends in a
  // newline means no line was cut.
  EXPECT_EQ(got.size() % 100, 0u);
  EXPECT_EQ(got.back(), '\n');
}
