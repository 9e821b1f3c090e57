#pragma once
// ovlog query --newest against any source: writes five messages (two of them at one time, at the
// cut of a maximum count of 3) through ovlog write, then reads the newest and the earliest
// three, as loaded and as delivered (--raw).

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/KrnDateUtils.h"
#include "support/OvlogRunner.h"

// source: the options that name the source, for write and for query alike.
inline void CheckOvlogNewest(const std::vector<std::string>& source) {
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.begin() + 1, source.begin(), source.end());
    return args;
  };
  std::ostringstream lines;
  lines.precision(17);
  const TDateTime day = EncodeDate(2024, 3, 1);
  const std::pair<const char*, int> messages[] = {
      {"a", 1}, {"t1", 2}, {"t2", 2}, {"b", 3}, {"c", 4}};
  for (const auto& [text, minute] : messages)
    lines << "{\"FunctionID\":20,\"ComputerName\":\"WS1\",\"Text\":\"" << text
          << "\",\"TimeStamp\":" << day + EncodeTime(10, minute, 0, 0) << "}\n";
  Outcome w = Ovlog(with({"write"}), lines.str());
  ASSERT_EQ(w.status, 0) << w.err;

  const std::vector<std::string> texts = {"--format", "tsv", "--columns", "lcText", "--max", "3"};
  struct Case {
    std::vector<std::string> more;
    const char* out;
    const char* warning;
  };
  const Case cases[] = {
      {{"--newest"},
       "Text\nt2\nb\nc\n",
       "warning: Limit of 3 reached: earlier messages were not loaded\n"},
      {{"--newest", "--raw"},
       "Text\nt2\nb\nc\n",
       "warning: Limit of 3 reached: earlier messages were not loaded\n"},
      {{}, "Text\na\nt1\nt2\n", "warning: Limit of 3 reached: later messages were not loaded\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = with({"query"});
    args.insert(args.end(), texts.begin(), texts.end());
    args.insert(args.end(), c.more.begin(), c.more.end());
    Outcome q = Ovlog(args);
    SCOPED_TRACE(c.more.empty() ? "earliest" : c.more.back());
    EXPECT_EQ(q.status, 0) << q.err;
    EXPECT_EQ(q.out, c.out);
    EXPECT_EQ(q.err, c.warning);
  }
}
