// The Firebird kind under the analyser: ovlog's batches, refusals, signals and lock waits,
// against the private Firebird server (what every kind does under ovlog is in
// contract/OvlogKindContract.h).

#include <filesystem>
#include <sstream>

#include "FirebirdTestSupport.h"
#include "settings/KrnIniFileStorage.h"
#include "support/ChildProcess.h"
#include "support/OvlogChecks.h"
#include "support/OvlogRunner.h"
#include "support/SilentListener.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;

namespace {

// Each test gets its own TempDir; DbCfg writes the settings file (DbCfg.ini) into it and returns
// its path. By default it points at the shared test server with the admin login.
class FirebirdAnalyser : public FirebirdTest {
 protected:
  std::string DbCfg(const std::string& server = FirebirdTestServer::Instance().Server(),
                    const std::string& dbFile = FirebirdTestServer::Instance().DbFile(),
                    const TLogin& login = Login(FirebirdTestServer::AdminUser,
                                                FirebirdTestServer::AdminPassword)) {
    return FirebirdTest::DbCfg(dir, server, dbFile, login);
  }
  // A JSON Lines message whose text is its number.
  static std::string Line(int n, const char* patID = "") {
    // PatID is empty unless given; a value such as "v1" cannot go into the numeric column, so that
    // message is refused. The TimeStamp grows by n/1000 per message, so messages keep the order of
    // their numbers.
    return "{\"FunctionID\":20,\"PatID\":\"" + std::string(patID) + "\",\"Text\":\"m" +
           std::to_string(n) + "\",\"TimeStamp\":" + std::to_string(43864 + n / 1000.0) + "}\n";
  }
  static std::string Lines(int from, int to) {
    std::string text;
    for (int n = from; n <= to; ++n) text += Line(n);
    return text;
  }
  // Counts through the admin connection, i.e. what has been committed.
  int Count() { return SqlValue("select count(*) from \"LOGMESSAGE\"").toInt(); }
  TempDir dir;
};

}  // namespace

TEST_F(FirebirdAnalyser, TheSettingsFileHoldsNoClearPasswordAndADatabaseIsNotFollowed) {
  const std::string cfg = DbCfg();
  // The admin password must not appear in clear text anywhere in the written file.
  EXPECT_EQ(dir.Read("DbCfg.ini").find(FirebirdTestServer::AdminPassword), std::string::npos);
  Outcome follow = Ovlog({"query", "--db-config", cfg, "--type", "Ov3Firebird", "--follow"});
  EXPECT_EQ(follow.status, 1);
  EXPECT_EQ(LastLine(follow.err),
            "Only a log files folder can be followed; the selected database is of another kind");
}

TEST_F(FirebirdAnalyser, WriteCommitsInBatchesAndReportsEveryMessageRefused) {
  Sql("delete from \"LOGMESSAGE\"");
  const std::string cfg = DbCfg();
  // A versioned patient identifier has no place in the numeric column: that message alone is
  // lost, the batch around it is stored.
  Outcome w = Ovlog({"write", "--db-config", cfg, "--type", "Ov3Firebird", "--batch", "2"},
                    Line(1) + Line(2) + Line(3, "v1") + Line(4) + Line(5));
  EXPECT_EQ(w.status, 1);
  EXPECT_EQ(w.err,
            "error: line 3: 1 message not stored: 'v1' is not a valid integer value\n"
            "1 of 5 messages were not stored: 'v1' is not a valid integer value\n");
  EXPECT_EQ(SqlValue("select list(\"LOGMESSAGE\", ',') from (select \"LOGMESSAGE\" from "
                     "\"LOGMESSAGE\" order by \"LOGID\")")
                .toString()
                .toStdString(),
            "m1,m2,m4,m5");
}

TEST_F(FirebirdAnalyser, AServerKilledDuringAWriteLeavesNoMessageUnaccounted) {
  // A second server of its own, so killing it leaves the shared server alone; AdminDb is pointed
  // at its database file.
  FirebirdTestServer other("unused", false);
  other.SetUp();
  ASSERT_TRUE(other.Started());
  const std::string cfg = DbCfg(other.Server(), other.DbFile());
  AdminDb = other.DbFile();
  ChildProcess p(
      {OVLOG_BIN, "write", "--db-config", cfg, "--type", "Ov3Firebird", "--batch", "10"});
  // The first 50 lines are five batches of ten. The loop below polls every 20 ms for up to 20 s
  // until all 50 are committed; a failed query gives -1 and the loop keeps going. This makes the
  // split exactly 50 stored and 50 lost.
  p.Write(Lines(1, 50));
  {
    // The admin connection goes to the other server for this while.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("other"));
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(other.Port());
    db.setDatabaseName(QString::fromStdString(other.DbFile()));
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setPassword(QStringLiteral("masterkey"));
    ASSERT_TRUE(db.open());
    int stored = 0;
    for (auto deadline = ChildProcess::Clock::now() + 20s;
         stored < 50 && ChildProcess::Clock::now() < deadline; usleep(20000)) {
      QSqlQuery q(db);
      stored = q.exec(QStringLiteral("select count(*) from \"LOGMESSAGE\"")) && q.next()
                   ? q.value(0).toInt()
                   : -1;
    }
    EXPECT_EQ(stored, 50);
    db.close();
  }
  // Called after the block, once no QSqlDatabase handle to the "other" connection is left.
  QSqlDatabase::removeDatabase(QStringLiteral("other"));
  other.Kill();
  p.Write(Lines(51, 100));
  p.CloseInput();
  ASSERT_TRUE(p.Finish(60s));
  other.TearDown();
  EXPECT_EQ(p.status, 1) << p.err;
  EXPECT_EQ(LastLine(p.err).rfind("50 of 100 messages were not stored: ", 0), 0u) << p.err;
  EXPECT_NE(p.err.find("error: lines 51 to 60: 10 messages not stored: "), std::string::npos)
      << p.err;
  EXPECT_NE(p.err.find("error: lines 91 to 100: 10 messages not stored: "), std::string::npos)
      << p.err;
}

TEST_F(FirebirdAnalyser, ASignalEndsALoadWithWholeLinesAndItsStatus) {
  Sql("delete from \"LOGMESSAGE\"");
  // On the server, in one go; exec without prepare leaves the block's ":i" to the server. The
  // driver commits a block only as part of a transaction of the connection.
  ASSERT_TRUE(Admin().transaction());
  QSqlQuery bulk(Admin());
  ASSERT_TRUE(bulk.exec(QStringLiteral(
      "execute block as declare i integer = 0; begin while (i < 30000) do begin insert into "
      "\"LOGMESSAGE\" (\"TIMEOFMESSAGE\", \"FUNCTIONID\", \"LOGMESSAGE\") values "
      "(dateadd(:i second to cast('2020-01-01' as timestamp)), 20, 'bulk ' || :i); i = i + 1; "
      "end end")))
      << bulk.lastError().text().toStdString();
  bulk.finish();
  ASSERT_TRUE(Admin().commit());
  // 30000 rows make the query still busy writing when the signal arrives.
  ASSERT_EQ(Count(), 30000);
  const std::string cfg = DbCfg();
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    ChildProcess p({OVLOG_BIN, "query", "--db-config", cfg, "--type", "Ov3Firebird", "--raw",
                    "--format", "json", "--max", "1000000"});
    // Waits for the first output line so the signal lands in the middle of the load.
    ASSERT_TRUE(p.ReadOutput(1, 20s)) << p.err;
    p.Signal(signal);
    ASSERT_TRUE(p.Finish(10s)) << "ovlog did not end";
    // ovlog handles the signal and exits by itself with 128 plus the signal number, rather than
    // being ended by it.
    EXPECT_FALSE(p.signalled) << "ended by signal " << p.status - 128;
    EXPECT_EQ(p.status, 128 + signal) << p.err;
    EXPECT_EQ(LastLine(p.err),
              signal == SIGINT ? "error: cancelled by SIGINT" : "error: cancelled by SIGTERM");
    // Output stops on a line boundary, before all 30000 rows.
    EXPECT_TRUE(WholeJsonLines(p.out));
    EXPECT_LT(std::count(p.out.begin(), p.out.end(), '\n'), 30000);
  }
  Sql("delete from \"LOGMESSAGE\"");
}

TEST_F(FirebirdAnalyser, ASignalEndsAConnectToASilentServerAtOnce) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    // The listener takes the connection but never answers, so ovlog is left waiting in the connect
    // when the signal comes.
    SilentListener silent;
    const std::string cfg = DbCfg("127.0.0.1/" + std::to_string(silent.Port()));
    ChildProcess p({OVLOG_BIN, "query", "--db-config", cfg, "--type", "Ov3Firebird"});
    ASSERT_TRUE(silent.WaitForClient(20s)) << "ovlog did not connect";
    const auto signalled = ChildProcess::Clock::now();
    p.Signal(signal);
    ASSERT_TRUE(p.Finish(10s)) << "ovlog did not end";
    EXPECT_LT(ChildProcess::Clock::now() - signalled, 3s);
    EXPECT_FALSE(p.signalled) << "ended by signal " << p.status - 128;
    EXPECT_EQ(p.status, 128 + signal) << p.err;
    EXPECT_EQ(LastLine(p.err),
              signal == SIGINT ? "error: cancelled by SIGINT" : "error: cancelled by SIGTERM");
  }
}

TEST_F(FirebirdAnalyser, WhatArrivesBeforeAPauseInTheInputIsStoredBeforeTheInputEnds) {
  Sql("delete from \"LOGMESSAGE\"");
  // No --batch option is given here.
  ChildProcess p({OVLOG_BIN, "write", "--db-config", DbCfg(), "--type", "Ov3Firebird"});
  p.Write(Lines(1, 3));
  // Polls every 50 ms for up to 15 s while the input is still open, so the first three messages
  // must be committed before end of input.
  int stored = 0;
  for (auto deadline = ChildProcess::Clock::now() + 15s;
       stored < 3 && ChildProcess::Clock::now() < deadline; usleep(50000))
    stored = Count();
  EXPECT_EQ(stored, 3) << "not visible while the input is open";
  // The session of the command line, named for the database administrator.
  EXPECT_EQ(SqlValue("select MON$REMOTE_PROCESS from MON$ATTACHMENTS where MON$REMOTE_PID = ?",
                     {QVariant(static_cast<int>(p.Pid()))})
                .toString()
                .toStdString(),
            "Orvanta Log Analyser (ovlog)");
  // The rest of the input goes through the same session and ends normally with status 0.
  p.Write(Lines(4, 5));
  p.CloseInput();
  ASSERT_TRUE(p.Finish(30s));
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(Count(), 5);
}

TEST_F(FirebirdAnalyser, TheCountBeforeABadLineLeavesOutTheMessagesRefused) {
  Sql("delete from \"LOGMESSAGE\"");
  Outcome w = Ovlog({"write", "--db-config", DbCfg(), "--type", "Ov3Firebird"},
                    Line(1) + Line(2, "v1") + Line(3) + "{\"FunctionID\": twenty}\n" + Line(5));
  EXPECT_EQ(w.status, 1);
  EXPECT_EQ(w.err.rfind("error: line 2: 1 message not stored: 'v1' is not a valid integer "
                        "value\n",
                        0),
            0u)
      << w.err;
  const std::string last = LastLine(w.err);
  EXPECT_EQ(last.rfind("line 4: ", 0), 0u) << w.err;
  EXPECT_NE(last.find("; 2 messages were stored before it"), std::string::npos) << w.err;
  EXPECT_EQ(Count(), 2);
}

TEST_F(FirebirdAnalyser, AWriteHeldUpByALockEndsWithTheSummaryAsItsLastLine) {
  Sql("delete from \"LOGMESSAGE\"");
  const std::string cfg = DbCfg();
  {
    // A lock wait of 1 s goes into the settings file; the store goes out of scope before ovlog
    // reads the file.
    TIntf<ISettingsStorage> store(KrnNew<TIniFileStorage>(cfg, false, false));
    store->WriteInteger("FirebirdDb", "LockTimeout", 1);
  }
  // The other process keeps a transaction holding a lock on the log table until it is reset.
  std::unique_ptr<ChildProcess> other = HoldLogTable();
  Outcome w = Ovlog({"write", "--db-config", cfg, "--type", "Ov3Firebird"}, Lines(1, 2));
  EXPECT_EQ(w.status, 1);
  const std::string lock =
      "Lock conflict: another transaction holds a lock that this write needs, and it was not "
      "released within the lock wait of 1 s (LockTimeout): ";
  EXPECT_NE(w.err.find("error: lines 1 to 2: 2 messages not stored: " + lock), std::string::npos)
      << w.err;
  EXPECT_EQ(LastLine(w.err).rfind("2 of 2 messages were not stored: " + lock, 0), 0u) << w.err;
  // The lock is released first, so the count shows that nothing from the write was stored.
  other.reset();
  EXPECT_EQ(Count(), 0);
}
