/*
 * Tests the SQL Server connection against the TDS test server: logins and their refusals, settings
 * checks before connecting, nested transactions, the permission and version checks inside
 * Activate, schema questions, the connection test's counts and abandoned statements. Each test
 * makes a fresh database with NewDatabase and opens it with Open; Open with false as its last
 * argument returns an unconnected connection, whose settings record can be edited through Rec
 * before Activate(true). Admin and AdminValue query the server directly and see only what the
 * tested connection has committed. The fixture's log collects the connection's log lines, and
 * tests clear it before any sequence whose lines they compare.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/KrnDateUtils.h"
#include "settings/KrnMemStorage.h"
#include "sqlserver/Ov3MsSqlDacConnection.h"
#include "sqlserver/Ov3MsSqlUtils.h"
#include "sqlserver/SqlServerSettings.h"
#include "sqlserver/SqlServerTestSupport.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace {

using SqlServerConnect = SqlServerDbTest;
using SqlServerTransactions = SqlServerDbTest;
using SqlServerChecks = SqlServerDbTest;

// Downcasts the connection's settings to the SQL Server record so tests can edit DataSource, Port
// or InitialCatalog directly; a dynamic_cast on a reference throws std::bad_cast if the settings
// are of another type.
TSqlServerSettings& Rec(TOv3MsSqlDacConnection& c) {
  return dynamic_cast<TSqlServerSettings&>(*c.Settings());
}

// The number of log lines exactly equal to line; used to assert that a transaction step was
// started once or never.
size_t CountOf(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace

TEST_F(SqlServerConnect, LoginByUserAndPasswordAndItsRefusal) {
  std::string db = NewDatabase();
  auto c = Open(db);
  EXPECT_TRUE(c->IsConnected());
  EXPECT_FALSE(c->UsesPatientLink());
  EXPECT_TRUE(c->GetInterface<IV3DbLogConnection>());

  // A wrong password must fail with the connect prefix and the server's login message, and the
  // error must not contain any part of the password itself.
  auto wrong = Open(db, kUser, "Se;cr}et", false);
  std::string error = ErrorOf([&] { wrong->Activate(true); });
  EXPECT_EQ(error.rfind("Error connecting to SQL server DB: ", 0), 0u) << error;
  EXPECT_NE(error.find("Login failed for user 'orvanta'."), std::string::npos) << error;
  EXPECT_EQ(error.find("Se;cr"), std::string::npos) << error;
  EXPECT_FALSE(wrong->IsConnected());

  auto nobody = Open(db, "nobody", kUserPassword, false);
  EXPECT_NE(ErrorOf([&] { nobody->Activate(true); }).find("Login failed for user 'nobody'."),
            std::string::npos);
  // An unknown database reports the server's own message rather than a login failure.
  auto noDb = Open("missingdb", kUser, kUserPassword, false);
  EXPECT_NE(ErrorOf([&] { noDb->Activate(true); }).find("Cannot open database"), std::string::npos);
}

TEST_F(SqlServerConnect, ADriverThatUnixOdbcDoesNotKnowIsNamedAsNotInstalled) {
  TempDir dir;
  const std::string cfg = dir.Write(
      "DbCfg.ini", "[SqlServerDac]\nDataSource=127.0.0.1\nPort=" + std::to_string(port) +
                       "\nInitialCatalog=" + NewDatabase() + "\nUseIntegratedSecurity=0\n");
  // A process of its own: unixODBC reads where its drivers are registered once per process.
  // An empty folder of registrations is a system without the tdsodbc package.
  const ProcessResult r =
      RunProcess({OVLOG_BIN, "query", "--db-config", cfg, "--type", "Ov3DbSqlServer"}, {},
                 {"ODBCSYSINI=" + dir.str()});
  // Status 1 is ovlog's failure exit; rfind with position 0 is a starts-with test, so the message
  // must begin with the prefix and the not-installed explanation.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("Error connecting to SQL server DB: The FreeTDS ODBC driver is not "
                        "installed or not registered with unixODBC (Debian package tdsodbc): ",
                        0),
            0u)
      << r.err;
}

TEST_F(SqlServerConnect, TheSessionCarriesTheProgramsNameForTheDatabaseAdministrator) {
  auto c = Open(NewDatabase());
  // The query runs while c is held open, so the test login's session exists and its program_name
  // is the one the connection sent.
  EXPECT_EQ(AdminValue("master", std::string("select program_name from sys.dm_exec_sessions "
                                             "where login_name = '") +
                                     kUser + "'"),
            "Orvanta Log Analyser");
}

TEST_F(SqlServerConnect, SettingsAreCheckedBeforeConnecting) {
  auto c = Open("", kUser, kUserPassword, false);
  // The checks run in order: with an empty database name the database error comes first, and only
  // after DataSource is cleared does the host error appear.
  EXPECT_EQ(ErrorOf([&] { c->Activate(true); }), "Database SQL server not defined");
  Rec(*c).DataSource.clear();
  EXPECT_EQ(ErrorOf([&] { c->Activate(true); }), "Hostname SQL server not defined");
  // After ReleaseSettings, Connect on the Db itself refuses, and none of these attempts leaves a
  // connection open.
  c->Db->ReleaseSettings();
  EXPECT_EQ(ErrorOf([&] { c->Db->Connect(); }), "SqlServerDacDb.Connect: Settings not loaded");
  EXPECT_FALSE(c->IsConnected());
}

TEST_F(SqlServerConnect, ServerAddressFormsReachTheServer) {
  std::string db = NewDatabase();
  // An instance name with an explicit port: the port decides, as on a real server.
  auto c = Open(db, kUser, kUserPassword, false);
  // The host\instance form with the fixture's explicit port still reaches the test server, so the
  // instance part does not redirect the connection.
  Rec(*c).DataSource = "127.0.0.1\\IMAGING";
  c->Activate(true);
  EXPECT_TRUE(c->IsConnected());
  // Connect on an open connection changes nothing, even after the record was edited.
  Rec(*c).InitialCatalog = "elsewhere";
  c->Db->Connect();
  EXPECT_TRUE(c->IsConnected());
  c->Activate(false);
  EXPECT_FALSE(c->IsConnected());
  auto other = Open(db, kUser, kUserPassword, false);
  // Nothing listens on port 1, so the connect fails; only the generic prefix is compared, not the
  // driver's message.
  Rec(*other).Port = 1;
  std::string error = ErrorOf([&] { other->Activate(true); });
  EXPECT_EQ(error.rfind("Error connecting to SQL server DB: ", 0), 0u) << error;
}

TEST_F(SqlServerTransactions, NestedLevelsMakeOneServerTransaction) {
  std::string db = NewDatabase();
  auto c = Open(db);
  // Cleared so that the comparison below holds only the lines of this sequence.
  log->lines.clear();
  TDbLogMessage m;
  m.TimeStamp = EncodeDate(2024, 5, 1);
  m.Text = "nested";
  c->StartTransaction("Outer");
  c->StartTransaction("Inner");
  EXPECT_EQ(c->TransactionDepth, 2);
  EXPECT_TRUE(c->InTransaction());
  c->GetInterface<IV3DbLogConnection>()->InsertMessage(m);
  c->Commit();
  // The inner commit only lowers the depth: nobody else sees the row yet.
  EXPECT_EQ(AdminValue(db, "select count(*) from LogMessages"), "0");
  c->Commit();
  EXPECT_EQ(AdminValue(db, "select count(*) from LogMessages"), "1");
  EXPECT_FALSE(c->InTransaction());
  // Only the outer level starts a server transaction and only the outermost Commit commits; the
  // inner start merely logs that a transaction is already running.
  EXPECT_EQ(log->lines, (std::vector<std::string>{"Starting transaction Outer",
                                                  "Transaction already started", "Comitting"}));

  // An inner rollback leaves the decision to the outermost level.
  c->StartTransaction();
  c->StartTransaction();
  c->GetInterface<IV3DbLogConnection>()->InsertMessage(m);
  // The inner Rollback at depth 2 only lowers the depth; the outer Commit then commits the insert,
  // so the count goes from 1 to 2.
  c->Rollback();
  c->Commit();
  EXPECT_EQ(AdminValue(db, "select count(*) from LogMessages"), "2");
  c->StartTransaction();
  c->StartTransaction();
  c->GetInterface<IV3DbLogConnection>()->InsertMessage(m);
  c->Commit();
  // The reverse order: the inner Commit lowers the depth and the outer Rollback discards the row,
  // so the count stays at 2.
  c->Rollback();
  EXPECT_EQ(AdminValue(db, "select count(*) from LogMessages"), "2");
  // At depth 0 the calls still reach the connection and leave the depth at 0.
  c->Commit();
  c->Rollback();
  EXPECT_EQ(c->TransactionDepth, 0);
  EXPECT_TRUE(c->IsConnected());
}

TEST_F(SqlServerChecks, EachOperationAsksForTheRightsItUses) {
  // Connect errors put the missing rights after SMissingPermissions behind the connect prefix;
  // write and delete errors name the single right each operation uses.
  const std::string connectError =
      std::string("Error connecting to SQL server DB: ") + SMissingPermissions;
  const std::string writeError = std::string(SMissingPermissions) + "EXECUTE ON InsertLogMessage";
  const std::string deleteError = std::string(SMissingPermissions) + "DELETE ON LogMessages";
  struct Case {
    const char* grants;
    // A comma without a space joins the rights that connect lacks, as in the last case; write and
    // erase say whether InsertMessage and DeleteMessages must succeed.
    const char* connect;  // empty: connects
    bool write, erase;
    const char* rights;  // what the connection test says
  } cases[] = {
      {"GRANT SELECT, INSERT, UPDATE, DELETE TO orvanta; GRANT EXECUTE TO orvanta", "", true, true,
       "The login may read, write and delete log messages."},
      // A viewer: the log's view and the version table, nothing else.
      {"GRANT SELECT ON SelectLogMessages TO orvanta; GRANT SELECT ON dbo.Settings TO orvanta", "",
       false, false,
       "The login may read log messages; to write them it needs EXECUTE ON InsertLogMessage "
       "and to delete them it needs DELETE ON LogMessages."},
      {"GRANT SELECT ON SelectLogMessages TO orvanta; GRANT SELECT ON Settings TO orvanta; "
       "GRANT EXECUTE ON InsertLogMessage TO orvanta",
       "", true, false,
       "The login may read and write log messages; to delete them it needs DELETE ON "
       "LogMessages."},
      {"GRANT SELECT, DELETE TO orvanta; DENY EXECUTE ON dbo.InsertLogMessage TO orvanta", "",
       false, true,
       "The login may read and delete log messages; to write them it needs EXECUTE ON "
       "InsertLogMessage."},
      {"GRANT SELECT ON SelectLogMessages TO orvanta", "SELECT ON Settings", false, false, ""},
      {"GRANT EXECUTE TO orvanta", "SELECT ON SelectLogMessages,SELECT ON Settings", false, false,
       ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.grants);
    // Each case gets a fresh database and its own GRANT and DENY statements.
    const std::string db = NewDatabase(TSettingsLayout::slScoped, "6.0", false);
    Admin(db, k.grants);
    // One row dated May 1, which every case that connects must be able to read; this is why the
    // select below expects a row.
    Admin(db,
          "INSERT INTO LogMessages(FunctionID, PatientID, ImageID, ComputerName, UserName, "
          "ClientName, LinkUser, LocationName, Version, Message, Parameters, ErrorText, "
          "TimeOfMessage) VALUES(23, '', '', 'WS07', 'smith', '', '', '', '', 'kept', '', '', "
          "'2024-05-01 10:00:00')");
    auto c = Open(db, kUser, kUserPassword, false);
    const std::string error = ErrorOf([&] { c->Activate(true); });
    // With a non-empty connect, Activate must refuse and list exactly the rights the connect check
    // lacks, and the later steps are skipped.
    if (*k.connect) {
      EXPECT_EQ(error, connectError + k.connect);
      EXPECT_FALSE(c->IsConnected());
      continue;
    }
    // ErrorOf returns this text when nothing is thrown.
    ASSERT_EQ(error, "(no error)");
    TIntf<IV3DbLogConnection> logs = c->GetInterface<IV3DbLogConnection>();
    TIntf<IV3DbDataSet> read = logs->SelectMessages(nullptr, 10);
    EXPECT_FALSE(read->Eof());
    // Released before the writes, since a live dataset keeps a transaction level open on the
    // connection.
    read = nullptr;
    TDbLogMessage m;
    m.TimeStamp = EncodeDate(2024, 5, 2);
    m.Text = "written";
    EXPECT_EQ(ErrorOf([&] { logs->InsertMessage(m); }), k.write ? "(no error)" : writeError);
    // An end of 0 leaves the range open upward.
    EXPECT_EQ(ErrorOf([&] { logs->DeleteMessages(EncodeDate(2024, 5, 1), 0); }),
              k.erase ? "(no error)" : deleteError);
    // The delete takes every row from May 1 on, the written one too.
    EXPECT_EQ(AdminValue(db, "select count(*) from LogMessages"), k.erase   ? "0"
                                                                  : k.write ? "2"
                                                                            : "1");
    // The sentence names what the login may do and each right it lacks; for example, the viewer
    // lacks both EXECUTE ON InsertLogMessage and DELETE ON LogMessages.
    EXPECT_EQ(LogRightsText(c->LogRights()), k.rights);
  }
}

TEST_F(SqlServerChecks, PermissionCheckRunsBeforeTheVersionCheck) {
  // Version 5.0 would fail the version check, yet the permission failure must be the one reported.
  std::string db = NewDatabase(TSettingsLayout::slScoped, "5.0", false);
  Admin(db, "GRANT SELECT ON SelectLogMessages TO orvanta");
  auto c = Open(db, kUser, kUserPassword, false);
  log->lines.clear();
  EXPECT_EQ(ErrorOf([&] { c->Activate(true); }),
            std::string("Error connecting to SQL server DB: ") + SMissingPermissions +
                "SELECT ON Settings");
  // The permissions step started once and the version step never, so the permissions are checked
  // first and their failure stops Activate.
  EXPECT_EQ(CountOf(log->lines, "Starting transaction CheckDbVersion"), 0u);
  EXPECT_EQ(CountOf(log->lines, "Starting transaction GetPermissions"), 1u);
}

TEST_F(SqlServerChecks, EveryVersionOutcome) {
  struct Case {
    TSettingsLayout layout;
    const char* stored;
    const char* error;  // empty: accepted
  } cases[] = {
      {TSettingsLayout::slScoped, "6.0", ""},
      {TSettingsLayout::slModule, "6.0", ""},
      {TSettingsLayout::slScoped, "6.2", ""},
      {TSettingsLayout::slModule, "6..0", ""},
      {TSettingsLayout::slScoped, "7.0",
       "The database version 7.0 is to new for this version of Orvanta"},
      {TSettingsLayout::slModule, "5.0", "Please upgrade the database (5.0 ==>6.0)"},
      {TSettingsLayout::slScoped, "", "Please update the database"},
      {TSettingsLayout::slModule, "", "Please update the database"},
      {TSettingsLayout::slNone, "", "Please update the database"},
      {TSettingsLayout::slScoped, "6", "Unknown Db version format: 6"},
      {TSettingsLayout::slScoped, "6.0.1", "Unknown Db version format: 6.0.1"},
      {TSettingsLayout::slModule, "6.x", "Invalid Db version: 6.x"},
  };
  // A higher major version is rejected, a lower one asks for an upgrade, an empty value asks for
  // an update, a wrong count of dots is an unknown format and a non-numeric part is invalid.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.stored);
    std::string db = NewDatabase(k.layout, k.stored);
    auto c = Open(db, kUser, kUserPassword, false);
    log->lines.clear();
    std::string error = ErrorOf([&] { c->Activate(true); });
    if (*k.error) {
      EXPECT_EQ(error, k.error);
      EXPECT_FALSE(c->IsConnected());
    } else {
      EXPECT_EQ(error, "(no error)");
      EXPECT_TRUE(c->IsConnected());
      // On success the version read is logged once, exactly as stored, for example "DbVersion:
      // 6.2".
      EXPECT_EQ(CountOf(log->lines, std::string("DbVersion: ") + k.stored), 1u);
    }
    // Whether Activate succeeds or fails, it leaves no transaction level open.
    EXPECT_EQ(c->TransactionDepth, 0);
  }
}

TEST_F(SqlServerChecks, SchemaQuestionsTakeNamesAsValues) {
  std::string db = NewDatabase(TSettingsLayout::slModule, "6.1");
  auto c = Open(db);
  TOv3MsSqlUtils utils(*c->Db);
  EXPECT_TRUE(utils.TableExists("Settings"));
  EXPECT_TRUE(utils.ColumnExists("Settings", "ModuleScopeID"));
  // The module layout has ModuleScopeID but not ScopeID.
  EXPECT_FALSE(utils.ColumnExists("Settings", "ScopeID"));
  EXPECT_FALSE(utils.TableExists("Nothing"));
  // A quote in a name is a value like any other, not a break in the statement.
  EXPECT_FALSE(utils.TableExists("x' OR '1'='1"));
  EXPECT_FALSE(utils.ColumnExists("Settings", "x' OR '1'='1"));
  std::string version;
  c->GetDbVersion(version);
  EXPECT_EQ(version, "6.1");
  std::vector<std::string> held;
  // An empty first argument asks for the rights held on the database; they are sorted so that the
  // comparison does not depend on the order returned.
  c->GetPermissions("", "Database", held);
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held, (std::vector<std::string>{"DELETE", "EXECUTE", "INSERT", "SELECT", "UPDATE"}));
  // A name with a quote is sent as a value, matches no object, and leaves held empty: the five
  // entries from before are replaced, not appended to.
  c->GetPermissions("it's", "Database", held);
  EXPECT_TRUE(held.empty());
}

TEST_F(SqlServerChecks, ConnectionTestCountsAndDataFolder) {
  std::string db = NewDatabase();
  auto c = Open(db);
  // On a new database both counts are zero.
  TSqlServerTestResult empty = TestConnection(*c);
  EXPECT_EQ(empty.Patients, 0);
  EXPECT_EQ(empty.Images, 0);
  Admin(db,
        "INSERT INTO Patients VALUES('P1', 'A'); INSERT INTO Patients VALUES('P2', 'B'); "
        "INSERT INTO ImageInfo VALUES('I1', 'P1')");
  TSqlServerTestResult r = TestConnection(*c);
  EXPECT_EQ(r.Patients, 2);
  EXPECT_EQ(r.Images, 1);
  // The data file (type 0) of the connection's database; DataFolder must be everything before its
  // last '/', so a/b/db.mdf gives a/b.
  std::string file =
      AdminValue(db,
                 "select physical_name from sys.master_files f join sys.databases d on "
                 "f.database_id=d.database_id where d.name=DB_NAME() and f.type=0");
  // AdminValue gives "(no row)" when the query finds nothing.
  ASSERT_NE(file, "(no row)");
  EXPECT_EQ(r.DataFolder, file.substr(0, file.find_last_of('/')));
  EXPECT_FALSE(r.DataFolder.empty());
}

TEST_F(SqlServerConnect, AbandonedStatementIsCancelled) {
  std::string db = NewDatabase();
  Admin(db,
        "INSERT INTO Patients VALUES('P1', 'A'); INSERT INTO Patients VALUES('P2', 'B'); "
        "INSERT INTO Patients VALUES('P3', 'C')");
  auto c = Open(db);
  {
    // Dropped after one row: the driver cancels the rest, and the server must confirm it.
    auto q = c->NewQuery();
    q->SQL = "select PatientID from Patients order by PatientID";
    q->Open();
    EXPECT_EQ(q->AsString(0), "P1");
  }
  // The connection must still run statements after the abandoned query, and its count sees all
  // three rows, so the cancel finished.
  EXPECT_EQ(TestConnection(*c).Patients, 3);
}

TEST_F(SqlServerConnect, StartTransactionReopensAClosedConnectionAsItWas) {
  std::string db = NewDatabase();
  TIntf<ISettingsStorage> store = Store(db);
  // Certificate checking is on, with the test server's CA file, so the reopen below must carry
  // these settings as well.
  store->WriteBool("SqlServerDac", "TrustServerCertificate", false);
  store->WriteString("SqlServerDac", "CAFile", TdsServer()->CaFile());
  auto c = OpenFromStore(*store);
  c->Db->Disconnect();
  EXPECT_FALSE(c->IsConnected());
  // Settings edited meanwhile take effect only with the next Connect.
  Rec(*c).DataSource = "nowhere.invalid";
  // StartTransaction on a closed connection reconnects with the settings of the last Connect, so
  // the edited host nowhere.invalid is not used and the connection opens.
  c->Db->StartTransaction();
  EXPECT_TRUE(c->IsConnected());
  c->Db->Rollback();
  // The counts come from the reopened session, on the new and still empty database.
  TSqlServerTestResult r = TestConnection(*c);
  EXPECT_EQ(r.Patients, 0);
}
