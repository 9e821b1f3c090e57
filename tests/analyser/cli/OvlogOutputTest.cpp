/*
 * Checks that ovlog's table writer caps and escapes cells, and that AppendTerminalText and the
 * TTerminalSafeBuf stream filter escape control characters the same way. It also checks that the
 * built ovlog binary passes no raw escape or bell byte to a terminal, in any output format or in
 * an error message. SplitLines and Characters read the written text back, counting characters
 * rather than bytes. OnATerminal runs the binary under a pseudo-terminal, so the program sees a
 * terminal on its standard output and error.
 */
#include "analyser/cli/OvlogOutput.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

#include "core/KrnDateUtils.h"
#include "support/TempDir.h"

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops each newline, so a trailing newline adds no empty last element.
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

size_t Characters(const std::string& s) {
  size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// Runs ovlog with a terminal as its standard output and error; returns what the terminal got.
std::string OnATerminal(const std::vector<std::string>& args) {
  int master = -1;
  // The child gets a new terminal as its standard input, output and error; the parent reads what
  // it writes through master.
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return "forkpty failed";
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>(OVLOG_BIN)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(OVLOG_BIN, argv.data());
    // Only reached when execv fails; _exit leaves the parent's exit handlers and buffers alone in
    // the forked copy.
    _exit(127);
  }
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  char buf[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    // A one-second timeout or a poll error just re-checks the deadline, so the loop lasts at most
    // 30 s.
    if (poll(&p, 1, 1000) <= 0) continue;
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once ovlog has ended
    got.append(buf, static_cast<size_t>(n));
  }
  // Ends a child still running at the deadline; waitpid then reaps it either way.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
  return got;
}

}  // namespace

TEST(OvlogOutput, TableCellsAreBoundedAndEscaped) {
  std::ostringstream out;
  {
    TRowWriter writer(out, TOutputFormat::Table, TLogRowsColumns::Of({lcText, lcComputerName}),
                      false);
    TDbLogMessage m;
    m.ComputerName = "WS\x1B[2J\x07";
    // A cell of 1 MiB of 'x' plus an escape sequence, far wider than kMaxTableCellWidth.
    m.Text = std::string(1 << 20, 'x') + "\x1B]0;title\x07";
    for (int i = 0; i < 200; ++i) writer.Write(m);
    m.Text =
        "short \xC2\x9B"
        "31m";  // a C1 control (CSI) in UTF-8
    writer.Write(m);
    writer.Finish();
  }
  std::vector<std::string> lines = SplitLines(out.str());
  // A header line plus 200 rows plus the short row.
  ASSERT_EQ(lines.size(), 202u);
  // A cut cell keeps kMaxTableCellWidth - 1 'x' and then three bytes that Characters counts as
  // one, so it is exactly kMaxTableCellWidth wide.
  const std::string cut = std::string(kMaxTableCellWidth - 1, 'x') + "\xE2\x80\xA6";
  EXPECT_EQ(lines[1], cut + "  WS\\x1B[2J\\x07");
  EXPECT_EQ(lines[201],
            "short \\u009B31m" + std::string(kMaxTableCellWidth - 15, ' ') + "  WS\\x1B[2J\\x07");
  // The widest line is a full text cell, the two-space separator and the 13-character escaped
  // computer name.
  for (const auto& l : lines) EXPECT_LE(Characters(l), kMaxTableCellWidth + 2 + 13);
}

TEST(OvlogOutput, TerminalTextShowsControlsEscaped) {
  struct Case {
    std::string in, shown;
  } cases[] = {
      {"plain text, tab\tand\r\nlines", "plain text, tab\tand\r\nlines"},
      {"bell\x07 esc\x1B del\x7F nul" + std::string(1, '\0'),
       "bell\\x07 esc\\x1B del\\x7F nul\\x00"},
      {"M\xC3\xBCller \xE6\x97\xA5", "M\xC3\xBCller \xE6\x97\xA5"},
      {"csi \xC2\x9B nel \xC2\x85", "csi \\u009B nel \\u0085"},
      {"bad \xFF\xC3", "bad \\xFF\\xC3"},
  };
  for (const auto& c : cases) {
    std::string shown;
    AppendTerminalText(shown, c.in);
    EXPECT_EQ(shown, c.shown);
    // Through the stream filter, also when a character is cut between two writes.
    std::ostringstream target;
    {
      TTerminalSafeBuf safe(target.rdbuf());
      std::ostream out(&safe);
      // Writes one byte at a time, so a multi-byte character reaches the filter in pieces and must
      // be held until it is complete.
      for (char ch : c.in) out.put(ch);
    }
    // The block has ended and safe is gone, so everything it held back has reached target.
    EXPECT_EQ(target.str(), c.shown);
  }
}

TEST(OvlogOutput, EveryTerminalOutputOfOvlogIsEscaped) {
  TempDir dir;
  dir.Write("[WS07] 2020-02.log",
            "Log file created: 2020-02-01 08:00:00\r\n"
            "TS=2020-02-01 09:00:00\tCN=WS07\tOP=APPSTART\tTX=evil\x1B[2J\x07 text\r\n");
  // Every output format reaches the terminal through the same escaping.
  for (const char* format : {"table", "tsv", "csv", "json"}) {
    std::string got = OnATerminal({"query", "--folder", dir.str(), "--format", format});
    EXPECT_EQ(got.find('\x1B'), std::string::npos) << format << ": " << got;
    EXPECT_EQ(got.find('\x07'), std::string::npos) << format << ": " << got;
    // The readable text around the stripped bytes is still shown.
    EXPECT_NE(got.find("evil"), std::string::npos) << format << ": " << got;
  }
  // Error messages too: a folder named with an escape sequence.
  std::string got = OnATerminal({"query", "--folder", dir.str() + "/\x1B[31mmissing"});
  EXPECT_EQ(got.find('\x1B'), std::string::npos) << got;
  // The escape byte in the folder name appears as the literal text \x1B.
  EXPECT_NE(got.find("\\x1B[31mmissing"), std::string::npos) << got;
}
