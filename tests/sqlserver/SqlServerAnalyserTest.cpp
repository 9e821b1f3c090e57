// The SQL Server kind under the analyser: ovlog's failures and time limits, against the TDS
// test server (what every kind does under ovlog is in contract/OvlogKindContract.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>

#include "SqlServerTestSupport.h"
#include "core/KrnDateUtils.h"
#include "support/OvlogChecks.h"
#include "support/OvlogRunner.h"
#include "support/TempDir.h"

namespace {

class SqlServerAnalyser : public SqlServerDbTest {
 protected:
  std::string DbCfg(const std::string& database, const std::string& moreLines = {}) {
    return SqlServerDbTest::DbCfg(dir, database, moreLines);
  }
  TempDir dir;
};

}  // namespace

TEST_F(SqlServerAnalyser, FailuresReachTheCommandLineWithTheServersMessage) {
  const std::string db = NewDatabase(TSettingsLayout::slScoped, "5.0");
  Outcome q = Ovlog({"query", "--db-config", DbCfg(db), "--type", "Ov3DbSqlServer"});
  EXPECT_EQ(q.status, 1);
  EXPECT_NE(q.err.find("Please upgrade the database (5.0 ==>6.0)"), std::string::npos) << q.err;
}

TEST_F(SqlServerAnalyser, ServersThatStopAnsweringEndOvlogWithinTheTimeLimits) {
  using TClock = std::chrono::steady_clock;
  auto query = [&](const std::string& cfg, const std::string& expected) {
    const auto start = TClock::now();
    Outcome q = Ovlog({"query", "--db-config", cfg, "--type", "Ov3DbSqlServer"});
    const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
    EXPECT_EQ(q.status, 1);
    EXPECT_NE(q.err.find(expected), std::string::npos) << q.err;
    return seconds;
  };
  // A server that accepts the connection and never answers: the login gives up.
  TTdsServerOptions options;
  options.Silent = true;
  TOwnTdsServer silent(options);
  const std::string silentCfg =
      dir.Write("silent.ini",
                "[SqlServerDac]\r\nDataSource=127.0.0.1\r\nPort=" + std::to_string(silent.Port()) +
                    "\r\nInitialCatalog=x\r\nUserName=u\r\nLoginTimeout=2\r\n");
  EXPECT_LT(query(silentCfg, "Error connecting to SQL server DB: The server 127.0.0.1," +
                                 std::to_string(silent.Port()) + " did not answer within 2 s"),
            8.0);

  // A server that stops in the middle of the rows: the statement gives up (the driver waits
  // as long again for the cancel to be confirmed).
  const std::string db = NewDatabase();
  auto c = Open(db);
  TDbLogMessage m;
  m.FunctionID = 20;
  m.Text = "m";
  for (int day = 1; day <= 5; ++day) {
    m.TimeStamp = EncodeDate(2024, 1, day);
    c->GetInterface<IV3DbLogConnection>()->InsertMessage(m);
  }
  c.reset();
  Admin("master", "OV_STALL_NEXT_RESULT 2");
  EXPECT_LT(
      query(DbCfg(db, "QueryTimeout=2\r\n"),
            "The server 127.0.0.1," + std::to_string(TdsPort()) + " did not answer within 2 s"),
      2 * 2 + 4.0);
}
