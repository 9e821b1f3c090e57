/*
 * Exercises the Firebird connection component against the private test server: logins and their
 * failures, connect timeouts, settings applied at the next connect, loading of the client library,
 * nested transaction levels, lost log writes, the rights each operation needs, and the stored
 * database version check. Each test builds its connection through the FirebirdTest fixture and
 * checks server state through the fixture's own SQL helpers, which run on a separate attachment.
 * Counts read from MON$ATTACHMENTS or LOGMESSAGE therefore show only committed work. Several tests
 * compare the fixture's collected log lines exactly, so the driver's logging order is part of what
 * they check.
 */
#include <gtest/gtest.h>

#include "FirebirdTestSupport.h"
#include "core/KrnDateUtils.h"
#include "firebird/FirebirdDbComponent.h"
#include "support/SilentListener.h"

namespace {

class FirebirdConnection : public FirebirdTest {
 protected:
  // Attachments of the user other than the administrator's own.
  int AttachmentsOf(const char* user) {
    // CURRENT_CONNECTION is the helper's own attachment, so excluding it leaves only the
    // connections the test opened; the server holds user names in upper case, which is why callers
    // pass the upper-case form of a login typed in mixed case.
    return SqlValue(
               "select count(*) from MON$ATTACHMENTS where MON$USER = ? and "
               "MON$ATTACHMENT_ID <> CURRENT_CONNECTION",
               {QString::fromLatin1(user)})
        .toInt();
  }
  // Runs on the helper's attachment, so rows inside a still-open level of the tested connection
  // are not counted yet.
  int LogMessageCount() { return SqlValue("select count(*) from \"LOGMESSAGE\"").toInt(); }
  // A fixed message: FunctionID 20 and a timestamp formed as the sum of a date and a time of day,
  // so every message built here is equal.
  static TDbLogMessage Message(const char* text) {
    TDbLogMessage m;
    m.FunctionID = 20;
    m.Text = text;
    m.TimeStamp = EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 10);
    return m;
  }
};

}  // namespace

TEST_F(FirebirdConnection, ExplicitLoginConnectsAndChecksTheVersion) {
  auto c = NewConnection(Login(FirebirdTestServer::AdminUser, FirebirdTestServer::AdminPassword));
  c->Activate(true);
  EXPECT_TRUE(c->IsConnected());
  EXPECT_FALSE(c->InTransaction());
  // The version check runs on connect and logs the stored version as the only line, and it leaves
  // no level open.
  EXPECT_EQ(log->lines, std::vector<std::string>{"DbVersion: 1.1"});
  c->Activate(false);
  EXPECT_FALSE(c->IsConnected());
  c->Activate(true);
  EXPECT_TRUE(c->IsConnected());
}

// An empty login falls back to a fixed user and the settings' DefaultPassword, while the settings'
// own Password stays empty, so the default is not written back into the settings.
TEST_F(FirebirdConnection, EmptyUserAndPasswordLogInAsOrvantaWithTheDefaultPassword) {
  auto c = NewConnection({});
  EXPECT_EQ(c->Connection().Username, "Orvanta");
  EXPECT_EQ(c->Connection().Password, c->FbSettings()->DefaultPassword);
  EXPECT_EQ(c->FbSettings()->Password, "");
  c->Activate(true);
  EXPECT_TRUE(c->IsConnected());
  EXPECT_EQ(AttachmentsOf("ORVANTA"), 1);
  // A user without password gets the default password too.
  auto d = NewConnection(Login("orvanta", ""));
  d->Activate(true);
  EXPECT_EQ(AttachmentsOf("ORVANTA"), 2);
  // Destroying each connection detaches it, so the count drops to zero without an explicit
  // deactivation.
  d.reset();
  c.reset();
  EXPECT_EQ(AttachmentsOf("ORVANTA"), 0);
}

TEST_F(FirebirdConnection, TheSessionCarriesTheProgramsNameForTheDatabaseAdministrator) {
  auto c = NewConnection({});
  c->Activate(true);
  // MON$REMOTE_PROCESS shows the program name the connection sends on attaching.
  EXPECT_EQ(SqlValue("select MON$REMOTE_PROCESS from MON$ATTACHMENTS where MON$USER = 'ORVANTA'")
                .toString()
                .toStdString(),
            "Orvanta Log Analyser");
}

// Each case breaks one part of the login; the error only has to contain the server's message or
// the bad path, and the connection stays closed.
TEST_F(FirebirdConnection, LoginFailuresPassTheServersMessageOn) {
  struct Case {
    const char* name;
    TLogin login;
    const char* expected;
  };
  TLogin wrongPassword = Login("SYSDBA", "wrong");
  TLogin wrongPath = Login("SYSDBA", "masterkey");
  wrongPath.DbFilename = "/nonexistent/ov/test.fdb";
  TLogin closedPort = Login("SYSDBA", "masterkey");
  // Port 1 on loopback is expected to refuse, so this fails at the network level before any login.
  closedPort.Server = "127.0.0.1/1";
  for (const Case& k :
       {Case{"password", wrongPassword, "Your user name and password are not defined"},
        Case{"path", wrongPath, "/nonexistent/ov/test.fdb"},
        Case{"port", closedPort,
             "Cannot connect to the Firebird server 127.0.0.1, port 1: Unable to complete "
             "network request"}}) {
    SCOPED_TRACE(k.name);
    auto c = NewConnection(k.login);
    std::string error = ErrorOf([&] { c->Activate(true); });
    EXPECT_NE(error.find(k.expected), std::string::npos) << error;
    EXPECT_FALSE(c->IsConnected());
  }
}

TEST_F(FirebirdConnection, AServerThatAcceptsAndStaysSilentFailsAfterTheConnectTimeout) {
  // The listener accepts connections but never answers, so only the connect timeout can end the
  // attempt.
  SilentListener silent;
  TLogin login = Login("SYSDBA", "masterkey");
  login.Server = "127.0.0.1/" + std::to_string(silent.Port());
  login.ConnectTimeout = 1;
  auto c = NewConnection(login);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ErrorOf([&] { c->Activate(true); }), "The Firebird server 127.0.0.1, port " +
                                                     std::to_string(silent.Port()) +
                                                     ", did not answer within 1 s");
  // The upper bound of 5 s leaves slack over the 1 s timeout; Accepted proves the failure followed
  // an accepted connection rather than a refusal.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_GE(silent.Accepted(), 1);
  EXPECT_FALSE(c->IsConnected());
}

TEST_F(FirebirdConnection, ChangedSettingsTakeEffectAtTheNextConnect) {
  auto c = OpenAdmin();
  auto* s = c->FbSettings();
  s->Password = "wrong";
  // SettingsChanged rebuilds Connection() from the settings at once, but the open session keeps
  // running on its old login.
  c->SettingsChanged();
  EXPECT_EQ(c->Connection().Password, "wrong");
  EXPECT_TRUE(c->IsConnected());
  c->SetActive(true);  // already open: nothing happens
  EXPECT_TRUE(c->IsConnected());
  c->SetActive(false);
  // The wrong password only takes effect when the connection opens again.
  std::string error = ErrorOf([&] { c->SetActive(true); });
  EXPECT_NE(error.find("Your user name and password are not defined"), std::string::npos) << error;
}

TEST_F(FirebirdConnection, ClientLibraryIsLoadedOrItsLoadErrorPassesOn) {
  TLogin missing = Login("SYSDBA", "masterkey");
  // A path that does not exist makes the load fail, and the error names that path.
  missing.ClientDllFn = "/nonexistent/ov/libfbclient.so.2";
  auto c = NewConnection(missing);
  std::string error = ErrorOf([&] { c->Activate(true); });
  EXPECT_NE(error.find("/nonexistent/ov/libfbclient.so.2"), std::string::npos) << error;
  EXPECT_FALSE(c->IsConnected());

  // A Windows library name from a copied configuration means the system's library.
  TLogin windows = Login("SYSDBA", "masterkey");
  windows.ClientDllFn = "FBCLIENT.DLL";
  auto w = NewConnection(windows);
  // The Windows name is kept as given in the connection's settings, yet connecting still succeeds.
  EXPECT_EQ(w->Connection().ClientLibrary, "FBCLIENT.DLL");
  w->Activate(true);
  EXPECT_TRUE(w->IsConnected());
}

// Only the outermost Commit or Rollback ends the server transaction; inner ones change
// TransactionDepth alone. Second round: the inner Commit of "dropped" is undone by the outer
// Rollback, so only "kept" remains.
TEST_F(FirebirdConnection, NestedLevelsMakeOneServerTransactionThatTheOutermostEnds) {
  Sql("delete from \"LOGMESSAGE\"");
  auto c = NewConnection({});
  c->Activate(true);
  auto logs = c->GetInterface<IV3DbLogConnection>();

  c->StartTransaction("outer");
  c->StartTransaction("inner");
  EXPECT_EQ(c->TransactionDepth, 2);
  // InsertMessage opens a level of its own, which nests into the open ones and ends without
  // committing.
  logs->InsertMessage(Message("kept"));  // its own level nests: depth 3, back to 2
  EXPECT_EQ(c->TransactionDepth, 2);
  EXPECT_EQ(LogMessageCount(), 0);
  c->Rollback();  // inner: only the depth changes
  EXPECT_EQ(c->TransactionDepth, 1);
  EXPECT_TRUE(c->InTransaction());
  EXPECT_EQ(LogMessageCount(), 0);
  c->Commit();
  EXPECT_FALSE(c->InTransaction());
  EXPECT_EQ(LogMessageCount(), 1);

  c->StartTransaction();
  c->StartTransaction();
  logs->InsertMessage(Message("dropped"));
  c->Commit();
  EXPECT_EQ(LogMessageCount(), 1);
  c->Rollback();
  EXPECT_EQ(c->TransactionDepth, 0);
  EXPECT_EQ(LogMessageCount(), 1);
  EXPECT_EQ(SqlValue("select \"LOGMESSAGE\" from \"LOGMESSAGE\"").toString().toStdString(), "kept");

  // Without a level, each insert commits on its own.
  logs->InsertMessage(Message("alone"));
  EXPECT_EQ(LogMessageCount(), 2);
  // Commit and Rollback at depth 0 leave it there.
  c->Commit();
  c->Rollback();
  EXPECT_EQ(c->TransactionDepth, 0);
  logs = nullptr;
}

// Deactivating with a level open rolls its work back and resets the depth to zero.
TEST_F(FirebirdConnection, ClosingRollsAnOpenLevelBack) {
  Sql("delete from \"LOGMESSAGE\"");
  auto c = NewConnection({});
  c->Activate(true);
  c->StartTransaction();
  c->GetInterface<IV3DbLogConnection>()->InsertMessage(Message("open"));
  c->Activate(false);
  EXPECT_EQ(c->TransactionDepth, 0);
  EXPECT_EQ(LogMessageCount(), 0);
}

// The connection is never activated; the insert tries to start its own transaction on a closed
// port and fails there.
TEST_F(FirebirdConnection, InsertWhoseTransactionCannotStartOnlyWritesTheLogLine) {
  TLogin closedPort = Login("SYSDBA", "masterkey");
  closedPort.Server = "127.0.0.1/1";
  auto c = NewConnection(closedPort);
  auto logs = c->GetInterface<IV3DbLogConnection>();
  // The failure does not throw: it is reported as one log line made of the prefix and the server's
  // message.
  EXPECT_NO_THROW(logs->InsertMessage(Message("lost")));
  ASSERT_EQ(log->lines.size(), 1u);
  const std::string prefix = "Error starting transaction for logging: ";
  EXPECT_EQ(log->lines[0].rfind(prefix, 0), 0u) << log->lines[0];
  EXPECT_NE(log->lines[0].find("Unable to complete network request"), std::string::npos);
  EXPECT_EQ(c->TransactionDepth, 0);
  // Callers that must know learn of it from the connection.
  EXPECT_EQ(c->NotStoredCount, 1);
  EXPECT_EQ(c->FirstNotStoredReason, log->lines[0]);
  logs->InsertMessage(Message("lost too"));
  EXPECT_EQ(c->NotStoredCount, 2);
  // NotStoredCount counts each lost message, while FirstNotStoredReason keeps the first reason and
  // is not overwritten by later ones.
  EXPECT_EQ(c->FirstNotStoredReason, log->lines[0]);
  logs = nullptr;
}

// The viewer login may only read; writes and deletes must fail with SMissingPermissions followed
// by the right that is missing, and LogRights must summarise the same rights.
TEST_F(FirebirdConnection, EachOperationAsksForTheRightsItUses) {
  const std::string orvanta = FirebirdTestServer::Instance().OrvantaPassword();
  struct Case {
    TLogin login;
    bool write;
    const char* rights;  // what a connection test says
  } cases[] = {
      {Login(FirebirdTestServer::AdminUser, FirebirdTestServer::AdminPassword), true,
       "The login may read, write and delete log messages."},
      {Login("Orvanta", orvanta), true, "The login may read, write and delete log messages."},
      // A viewer: the log's view and the version table, nothing else.
      {Login(FirebirdTestServer::ViewerUser, orvanta), false,
       "The login may read log messages; to write them it needs EXECUTE ON P_INSERTLOGMESSAGE "
       "and to delete them it needs DELETE ON LOGMESSAGE."},
  };
  // Removes leftovers of an earlier run, so the count before each insert is exact.
  Sql("delete from \"LOGMESSAGE\" where \"LOGMESSAGE\" = 'rights'");
  // Stored by the administrator, so each login, the viewer included, has at least one row to read.
  OpenAdmin()->GetInterface<IV3DbLogConnection>()->InsertMessage(Message("kept"));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.login.User);
    auto c = NewConnection(k.login);
    c->Activate(true);
    auto logs = c->GetInterface<IV3DbLogConnection>();
    TIntf<IV3DbDataSet> read = logs->SelectMessages(nullptr, 10);
    EXPECT_FALSE(read->Eof());
    read = nullptr;
    const int before = LogMessageCount();
    EXPECT_EQ(ErrorOf([&] { logs->InsertMessage(Message("rights")); }),
              k.write ? "(no error)"
                      : std::string(SMissingPermissions) + "EXECUTE ON P_INSERTLOGMESSAGE");
    EXPECT_EQ(LogMessageCount(), before + (k.write ? 1 : 0));
    // A range that holds nothing: only the right is at stake.
    EXPECT_EQ(ErrorOf([&] { logs->DeleteMessages(EncodeDate(2100, 1, 1), 0); }),
              k.write ? "(no error)" : std::string(SMissingPermissions) + "DELETE ON LOGMESSAGE");
    EXPECT_EQ(LogRightsText(c->LogRights()), k.rights);
    // A refused operation still ends the level it opened.
    EXPECT_EQ(c->TransactionDepth, 0);
    logs = nullptr;
  }
  // Removes this test's rows so other tests see the table as it was.
  Sql("delete from \"LOGMESSAGE\" where \"LOGMESSAGE\" in ('rights', 'kept')");
}

namespace {

// Tests that change the stored CurrentVersion setting; TearDown puts back version 1.1 after each
// one, and only when the server started, since otherwise the SQL could not run.
class FirebirdVersion : public FirebirdConnection {
 protected:
  void TearDown() override {
    if (FirebirdTestServer::Instance().Started()) RestoreVersion();
    FirebirdConnection::TearDown();
  }
  // Delete and insert rather than update, because a test may have removed the row altogether.
  void RestoreVersion() {
    Sql("delete from \"SETTING\" where \"SETTINGSNAME\"='CurrentVersion'");
    Sql("insert into \"SETTING\" (\"SETTINGSNAME\", \"SETTINGSVALUE\") values "
        "('CurrentVersion', '1.1')");
  }
  // Only updates, so the row has to exist already.
  void SetStoredVersion(const char* version) {
    Sql("update \"SETTING\" set \"SETTINGSVALUE\"=? where \"SETTINGSNAME\"='CurrentVersion'",
        {QString::fromLatin1(version)});
  }
};

}  // namespace

// A stored minor version older than 1.1 adds an upgrade hint before the version line; a newer
// minor such as 1.4 is simply logged.
TEST_F(FirebirdVersion, AcceptsTheSameMajorVersionAndLogsAnOlderMinor) {
  struct Case {
    const char* stored;
    std::vector<std::string> lines;
  };
  for (const Case& k :
       {Case{"1.1", {"DbVersion: 1.1"}}, Case{"1.4", {"DbVersion: 1.4"}},
        Case{"1.0", {"Please upgrade the database (1.0 ==>1.1)", "DbVersion: 1.0"}}}) {
    SCOPED_TRACE(k.stored);
    SetStoredVersion(k.stored);
    log->lines.clear();
    auto c = NewConnection({});
    c->Activate(true);
    EXPECT_TRUE(c->IsConnected());
    EXPECT_FALSE(c->InTransaction());
    EXPECT_EQ(log->lines, k.lines);
  }
}

// A major version other than 1, a malformed value and a missing row each fail the connect, and the
// connection ends up closed with no level left.
TEST_F(FirebirdVersion, RefusesOtherVersionsAndClosesTheConnection) {
  struct Case {
    const char* stored;  // null: no "CurrentVersion" row
    const char* error;
  };
  for (const Case& k :
       {Case{"2.0", "The database version 2.0 is to new for this version of Orvanta"},
        Case{"0.9", "Please upgrade the database (0.9 ==>1.1)"},
        Case{"1", "Unknown Db version format: 1"}, Case{"1.x", "Invalid Db version: 1.x"},
        Case{nullptr, "Please update the database"}}) {
    SCOPED_TRACE(k.stored ? k.stored : "(no row)");
    if (k.stored)
      SetStoredVersion(k.stored);
    else
      Sql("delete from \"SETTING\" where \"SETTINGSNAME\"='CurrentVersion'");
    auto c = NewConnection({});
    EXPECT_EQ(ErrorOf([&] { c->Activate(true); }), k.error);
    EXPECT_FALSE(c->IsConnected());
    EXPECT_EQ(c->TransactionDepth, 0);
    // The check on its own, on an open connection, ends its levels too.
    c->SetActive(true);
    std::string version;
    EXPECT_EQ(ErrorOf([&] { c->CheckDbVersion(version); }), k.error);
    EXPECT_EQ(c->TransactionDepth, 0);
    // The version read is returned even when the check refuses it, and an empty string means there
    // is no row.
    EXPECT_EQ(version, k.stored ? k.stored : "");
  }
}

// GetDbVersion opens its own level inside the caller's: depth is back to 1 afterwards.
TEST_F(FirebirdVersion, GetDbVersionReadsTheSettingInALevelOfItsOwn) {
  SetStoredVersion("1.7");
  auto c = OpenAdmin();
  c->StartTransaction();
  std::string version = "x";
  // The initial "x" proves the output is overwritten.
  c->GetDbVersion(version);
  EXPECT_EQ(version, "1.7");
  EXPECT_EQ(c->TransactionDepth, 1);
  c->Commit();
  // A version of another scope or group does not count.
  Sql("update \"SETTING\" set \"SCOPEID\"=1 where \"SETTINGSNAME\"='CurrentVersion'");
  c->GetDbVersion(version);
  EXPECT_EQ(version, "");
}
