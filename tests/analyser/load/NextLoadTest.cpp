// Load next: pages of a folder whose messages share their seconds, at either end, until the
// limit no longer cuts: every message once, none lost or doubled.

#include <algorithm>
#include <map>

#include "WorkspaceFixture.h"
#include "analyser/load/NextLoad.h"

namespace {

// Two computers, three messages in every second of each, and one line written twice.
void WriteSharedSeconds(const TempDir& dir, std::multiset<std::string>& all) {
  for (const char* computer : {"WS1", "WS2"}) {
    std::string text = "Log file created: 2020-02-01\r\n";
    for (int i = 0; i < 20; ++i) {
      const TDateTime t = EncodeDate(2020, 2, 1) + (i / 3) / 86400.0;
      const std::string name = std::string(computer) + "-" + std::to_string(i);
      const std::string line = "TS=" + FormatDateTime("yyyy-mm-dd hh:nn:ss", t) +
                               "\tCN=" + computer + "\tOP=APPSTART\tTX=" + name + "\r\n";
      const int times = i == 7 ? 2 : 1;
      for (int k = 0; k < times; ++k) {
        text += line;
        all.insert(name);
      }
    }
    dir.Write("logs/[" + std::string(computer) + "] 2020-02.log", text);
  }
}

}  // namespace

TEST_F(Workspace, LoadNextGoesOnWithoutLosingOrDoublingMessagesThatShareATime) {
  std::multiset<std::string> all;
  WriteSharedSeconds(dir, all);
  SelectLogFolder(dir / "logs");
  for (TSelectEnd end : {TSelectEnd::Earliest, TSelectEnd::Newest}) {
    SCOPED_TRACE(end == TSelectEnd::Newest ? "newest" : "earliest");
    request = TLoadRequest();
    request.MaxCount = 4;
    request.End = end;
    Load();
    std::multiset<std::string> seen;
    TDateTime previousEdge = end == TSelectEnd::Newest ? 1e9 : -1e9;
    for (int page = 0; page < 30; ++page) {
      TDateTime lo = 1e9, hi = -1e9;
      for (const auto& m : ws->Messages()) {
        seen.insert(m->Text.str());
        lo = std::min(lo, m->TimeStamp);
        hi = std::max(hi, m->TimeStamp);
      }
      // Pages follow each other in time; a shared second may span two of them.
      if (end == TSelectEnd::Newest)
        EXPECT_LE(hi, previousEdge);
      else
        EXPECT_GE(lo, previousEdge);
      previousEdge = end == TSelectEnd::Newest ? lo : hi;
      if (!CanLoadNext(ws->LastRequest(), ws->LimitReached(), ws->Messages())) break;
      const TLoadRequest next = NextLoadRequest(ws->LastRequest(), ws->Messages());
      // The new bound is a whole second within the last load's times.
      const TDateTime bound = end == TSelectEnd::Newest ? next.To : next.From;
      EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", bound).size(), 19u);
      if (end == TSelectEnd::Newest)
        EXPECT_GT(bound, lo);
      else
        EXPECT_LE(bound, hi);
      ws->Load(next);
    }
    EXPECT_EQ(seen, all);
    EXPECT_FALSE(ws->LimitReached());
  }
}

TEST_F(Workspace, NothingFollowsAHistoryOrALoadThatTheLimitDidNotCut) {
  std::multiset<std::string> all;
  WriteSharedSeconds(dir, all);
  SelectLogFolder(dir / "logs");
  request.MaxCount = 100;
  Load();
  EXPECT_FALSE(CanLoadNext(ws->LastRequest(), ws->LimitReached(), ws->Messages()));
  request.MaxCount = 0;
  Load();
  EXPECT_TRUE(ws->LimitReached());
  EXPECT_FALSE(CanLoadNext(ws->LastRequest(), ws->LimitReached(), ws->Messages()));
}
