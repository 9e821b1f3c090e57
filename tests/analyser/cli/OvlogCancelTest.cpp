// ovlog ended by SIGINT and SIGTERM in a child process: no crash, 130 or 143 with the
// "error: " line, output made of whole lines only, and an end within a bound also when the
// work is blocked (a reader that does not read, a server that accepts and stays silent).

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <ostream>

#include "support/ChildProcess.h"
#include "support/OvlogChecks.h"
#include "support/SilentListener.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;

namespace {

// A folder of 600,000 messages: long enough to load that a signal meets the work.
void WriteBigFolder(const TempDir& dir) {
  for (int f = 0; f < 4; ++f) {
    std::ofstream out(dir / ("[WS0" + std::to_string(f) + "] 2020-02.log"), std::ios::binary);
    out << "Log file created: 2020-02-01 08:00:00\r\n";
    for (int i = 0; i < 150000; ++i)
      out << "TS=2020-02-0" << (1 + i / 40000) << " 09:00:00\tCN=WS0" << f
          << "\tUN=smith\tOP=APPSTART\tTX=message " << i << "\r\n";
  }
}

struct Case {
  const char* name;
  int signal;
  std::vector<std::string> args;
  bool readOutput;  // false: the reader stops reading, so ovlog blocks in a write
};

void PrintTo(const Case& k, std::ostream* os) {
  *os << k.name;
}

class OvlogCancel : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() {
    folder = new TempDir;
    WriteBigFolder(*folder);
  }
  static void TearDownTestSuite() { delete folder; }
  static TempDir* folder;
};

TempDir* OvlogCancel::folder = nullptr;

}  // namespace

TEST_P(OvlogCancel, EndsWithTheSignalsStatusAndWholeLines) {
  const Case& k = GetParam();
  std::vector<std::string> argv = {OVLOG_BIN, "query", "--folder", folder->str()};
  argv.insert(argv.end(), k.args.begin(), k.args.end());
  ChildProcess p(argv);
  ASSERT_TRUE(p.WaitUntilBlocked(k.signal, 20s));
  if (k.readOutput) {
    // Rows stream out: the signal comes once the first of them arrived.
    if (std::find(k.args.begin(), k.args.end(), "--raw") != k.args.end()) {
      ASSERT_TRUE(p.ReadOutput(1, 20s)) << p.err;
    } else {
      usleep(100000);  // during the load, which prints nothing before its end
    }
  } else {
    usleep(500000);  // the output pipe fills up and stays full (or the load still runs)
  }
  const auto signalled = ChildProcess::Clock::now();
  p.Signal(k.signal);
  // A stalled reader stays stalled: ovlog, blocked in a write, must end on its own.
  if (!k.readOutput) {
    ASSERT_TRUE(p.WaitForExit(5s)) << "ovlog did not end";
  }
  ASSERT_TRUE(p.Finish(10s)) << "ovlog did not end";
  EXPECT_LT(ChildProcess::Clock::now() - signalled, 5s);
  EXPECT_FALSE(p.signalled) << "ended by signal " << p.status - 128;
  EXPECT_EQ(p.status, 128 + k.signal) << p.err;
  EXPECT_EQ(LastLine(p.err),
            k.signal == SIGINT ? "error: cancelled by SIGINT" : "error: cancelled by SIGTERM");
  EXPECT_TRUE(WholeJsonLines(p.out)) << p.out.substr(p.out.size() > 200 ? p.out.size() - 200 : 0);
  EXPECT_LT(std::count(p.out.begin(), p.out.end(), '\n'), 600000);
}

INSTANTIATE_TEST_SUITE_P(
    Ovlog, OvlogCancel,
    ::testing::Values(
        Case{"raw_sigint", SIGINT, {"--raw", "--format", "json", "--max", "10000000"}, true},
        Case{"raw_sigterm_stalled_reader",
             SIGTERM,
             {"--raw", "--format", "json", "--max", "10000000"},
             false},
        Case{"load_sigterm", SIGTERM, {"--format", "json", "--max", "10000000"}, true},
        Case{"load_sigint_stalled_reader",
             SIGINT,
             {"--format", "json", "--max", "10000000"},
             false}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// A server that accepts the connection and never answers: the client library blocks in its
// connect, and ovlog still ends at once on a signal.
TEST(OvlogCancelBlocked, ASilentSqlServerConnectEndsOnEachSignal) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    SilentListener silent;
    TempDir dir;
    std::string cfg = dir.Write(
        "DbCfg.ini", "[SqlServerDac]\nDataSource=127.0.0.1\nPort=" + std::to_string(silent.Port()) +
                         "\nInitialCatalog=test\nUseIntegratedSecurity=0\nUserName=u\n");
    ChildProcess p({OVLOG_BIN, "query", "--db-config", cfg, "--type", "Ov3DbSqlServer"});
    ASSERT_TRUE(silent.WaitForClient(20s)) << "ovlog did not connect";
    usleep(100000);
    const auto signalled = ChildProcess::Clock::now();
    p.Signal(signal);
    ASSERT_TRUE(p.Finish(10s)) << "ovlog did not end";
    EXPECT_LT(ChildProcess::Clock::now() - signalled, 3s);
    EXPECT_EQ(p.status, 128 + signal) << p.err;
    EXPECT_EQ(LastLine(p.err),
              signal == SIGINT ? "error: cancelled by SIGINT" : "error: cancelled by SIGTERM");
    EXPECT_EQ(p.out, "");
  }
}
