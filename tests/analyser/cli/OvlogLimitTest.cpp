// ovlog query over a folder of several computers with a maximum count: the number of rows and
// the warning that the limit was reached, against what the folder holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/KrnDateUtils.h"
#include "core/KrnFormat.h"
#include "support/OvlogRunner.h"
#include "support/TempDir.h"

namespace {

constexpr int kComputers = 3, kPerComputer = 50;

// One file per computer; their messages interleave in time.
void WriteFolder(const TempDir& dir) {
  for (int c = 0; c < kComputers; ++c) {
    std::string text = "Log file created: 2020-03-01 00:00:00\r\n";
    for (int i = 0; i < kPerComputer; ++i) {
      const TDateTime t = EncodeDate(2020, 3, 1) + (i * kComputers + c) / 86400.0;
      text += "TS=" + FormatDateTime("yyyy-mm-dd hh:nn:ss", t) + "\tCN=WS0" + std::to_string(c) +
              "\tOP=APPSTART\tTX=m\r\n";
    }
    dir.Write("[WS0" + std::to_string(c) + "] 2020-03.log", text);
  }
}

int Rows(const std::string& tsv) {
  return static_cast<int>(std::count(tsv.begin(), tsv.end(), '\n')) - 1;  // the header
}

}  // namespace

TEST(OvlogLimit, TheWarningComesExactlyWhenMoreMessagesMatched) {
  TempDir dir;
  WriteFolder(dir);
  // What the folder holds, read without a limit.
  Outcome all = Ovlog({"query", "--folder", dir.str(), "--max", "100000000", "--format", "tsv"});
  ASSERT_EQ(all.status, 0) << all.err;
  const int total = Rows(all.out);
  ASSERT_EQ(total, kComputers * kPerComputer);
  EXPECT_EQ(all.err, "");
  // The result set as delivered (--raw) is cut off the same way, and says so too.
  for (const bool raw : {false, true}) {
    for (int max : {0, 1, 100, total - 1, total, total + 1, 10000}) {
      SCOPED_TRACE(std::to_string(max) + (raw ? " raw" : ""));
      std::vector<std::string> args = {
          "query", "--folder", dir.str(), "--max", std::to_string(max), "--format", "tsv"};
      if (raw) args.push_back("--raw");
      Outcome q = Ovlog(args);
      ASSERT_EQ(q.status, 0) << q.err;
      EXPECT_EQ(Rows(q.out), std::min(max, total));
      EXPECT_EQ(q.err, max < total ? Format("warning: Limit of %d reached: later messages were "
                                            "not loaded\n",
                                            {max})
                                   : "");
    }
  }
}

TEST(OvlogLimit, InputThatCannotBeReadIsAUsageErrorNamingIt) {
  TempDir dir;
  WriteFolder(dir);
  struct Case {
    const char* option;
    const char* value;
    const char* named;
  };
  for (const Case& c : {Case{"--from", "yesterday", "--from not understood: yesterday"},
                        Case{"--to", "31/12/2026", "--to not understood: 31/12/2026"},
                        Case{"--max", "abc", "--max needs a whole number"},
                        Case{"--max", "-5", "--max needs a whole number"}}) {
    SCOPED_TRACE(std::string(c.option) + " " + c.value);
    Outcome q = Ovlog({"query", "--folder", dir.str(), c.option, c.value, "--format", "tsv"});
    EXPECT_EQ(q.status, 2);
    EXPECT_EQ(q.out, "");
    EXPECT_NE(q.err.find(c.named), std::string::npos) << q.err;
  }
}
