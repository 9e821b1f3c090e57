/*
 * Holds the pointer to the running TDS test server, which a global environment sets and the
 * fixture reads, and implements the fixture's helpers. SetUp must run first: it takes the port,
 * registers the SQL Server kind so that factory is set, and installs the application core with a
 * recording log. Each Admin helper call opens a fresh connection as sa through AdminDb.
 * NewDatabase, Store, Open and DbCfg build a database and the settings that reach it as kUser on
 * port.
 */
#include "sqlserver/SqlServerTestSupport.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "core/KrnError.h"
#include "settings/KrnMemStorage.h"
#include "sqlserver/SqlServerDacDb.h"
#include "sqlserver/SqlServerSettings.h"
#include "support/TdsTestServer.h"
#include "support/TempDir.h"

namespace {

// Null until an environment calls SetTdsServer after a successful start, and set back to null in
// its TearDown; TdsPort turns null into port 0.
TTdsTestServer* gServer = nullptr;

// The suite's log schema (schema.sql), read once.
const std::string& Schema() {
  // A function-local static, so the file is read on the first call only; NewDatabase reports a
  // failure when this text is empty.
  static const std::string text = ReadWholeFile(OV_SQLSERVER_SCHEMA);
  return text;
}

// rec is an out parameter because the connection gets only a raw pointer to the settings; callers
// declare rec before the connection, so the connection is destroyed first.
std::unique_ptr<TSqlServerDacDb> AdminDb(TSettingsObjectFactory* factory,
                                         std::unique_ptr<TObjectSettings>& rec,
                                         const std::string& database, int port) {
  rec = factory->CreateSettings();
  // The factory must be the one RegisterSqlServerKind returned in SetUp, whose settings objects
  // are TSqlServerSettings.
  auto* s = dynamic_cast<TSqlServerSettings*>(rec.get());
  s->DataSource = "127.0.0.1";
  s->Port = port;
  s->InitialCatalog = database;
  s->UserName = "sa";
  s->Password = kSaPassword;
  s->UseIntegratedSecurity = false;
  s->QueryTimeout = 20;
  std::unique_ptr<TSqlServerDacDb> db(KrnNew<TSqlServerDacDb>(nullptr));
  db->SetSettings(rec.get(), false);
  db->Connect();
  return db;
}

}  // namespace

TTdsTestServer* TdsServer() {
  return gServer;
}

void SetTdsServer(TTdsTestServer* server) {
  gServer = server;
}

int TdsPort() {
  return gServer ? gServer->Port() : 0;
}

struct TOwnTdsServer::TFolder {
  TempDir dir;
};

// The folder exists before Start runs. Because server_ is declared after folder_, the server is
// destroyed before the folder is removed; an exception from Start leaves the constructor.
TOwnTdsServer::TOwnTdsServer(const TTdsServerOptions& options)
    : folder_(std::make_unique<TFolder>()) {
  server_.Start(OV_TDS_SERVER_SCRIPT, folder_->dir.str(), kSaPassword, options);
}

TOwnTdsServer::~TOwnTdsServer() {
  server_.Stop();
}

void SqlServerDbTest::SetUp() {
  // A fatal assertion here skips the test body and records the test as failed, so every test fails
  // when no environment started the server.
  ASSERT_NE(TdsPort(), 0) << "the TDS test server is not running";
  port = TdsPort();
  list.AddDependency("TKrnLangIntf", lang.get(), false);
  factory = RegisterSqlServerKind(list);
  log = KrnNew<TRecordingLog>();
  core.ApplicationLog = TIntf<IApplicationLog>(log);
  SetApplicationCore(&core);
}

void SqlServerDbTest::TearDown() {
  SetApplicationCore(nullptr);
}

void SqlServerDbTest::Admin(const std::string& database, const std::string& sql) {
  std::unique_ptr<TObjectSettings> rec;
  auto db = AdminDb(factory, rec, database, port);
  auto q = db->NewQuery();
  q->SQL = sql;
  q->Execute();
}

std::string SqlServerDbTest::AdminValue(const std::string& database, const std::string& sql) {
  std::vector<std::string> row = AdminRow(database, sql);
  // Gives a readable "(no row)" instead of indexing an empty vector, so a comparison with an
  // expected value fails visibly.
  return row.empty() ? "(no row)" : row[0];
}

std::vector<std::string> SqlServerDbTest::AdminRow(const std::string& database,
                                                   const std::string& sql) {
  std::unique_ptr<TObjectSettings> rec;
  auto db = AdminDb(factory, rec, database, port);
  auto q = db->NewQuery();
  q->SQL = sql;
  q->Open();
  std::vector<std::string> row;
  // With no rows, Eof is true at once and row stays empty; otherwise each column of the first row
  // is read as a string.
  for (int i = 0; !q->Eof() && i < q->FieldCount(); ++i) row.push_back(q->AsString(i));
  q->Close();
  return row;
}

std::string SqlServerDbTest::NewDatabase(TSettingsLayout layout, const std::string& version,
                                         bool grantAll) {
  // The counter is shared by all tests in the process, and the pid separates processes: with pid
  // 4242, the third call names "ovdb4242_3".
  static int counter = 0;
  std::string name = "ovdb" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  // The database is created from master; everything after runs as one batch inside the new
  // database.
  Admin("master", "CREATE DATABASE " + name);
  std::string sql = Schema();
  if (sql.empty()) ADD_FAILURE() << "cannot read " << OV_SQLSERVER_SCHEMA;
  // Both layouts write a second CurrentVersion row of '9.9' under another scope beside the
  // requested version; slNone adds no Settings table at all.
  if (layout == TSettingsLayout::slScoped) {
    sql +=
        "CREATE TABLE Settings(SettingsID INTEGER PRIMARY KEY, ScopeID int, SettingsGroupID int, "
        "Name nvarchar(100), Value nvarchar(100));\n";
    // An empty version leaves the Settings table without rows.
    if (!version.empty())
      sql +=
          "INSERT INTO Settings(ScopeID, SettingsGroupID, Name, Value) VALUES(1, NULL, "
          "'CurrentVersion', '9.9');\nINSERT INTO Settings(ScopeID, SettingsGroupID, Name, "
          "Value) VALUES(NULL, NULL, 'CurrentVersion', '" +
          version + "');\n";
  } else if (layout == TSettingsLayout::slModule) {
    sql +=
        "CREATE TABLE Settings(ModuleScopeID int, SectionID int, Name nvarchar(100), "
        "Value nvarchar(100));\n";
    if (!version.empty())
      sql +=
          "INSERT INTO Settings VALUES(1, 0, 'CurrentVersion', '9.9');\nINSERT INTO Settings "
          "VALUES(0, 0, 'CurrentVersion', '" +
          version + "');\n";
  }
  sql += std::string("CREATE LOGIN ") + kUser + " WITH PASSWORD = '" + kUserPassword + "';\n";
  // With grantAll false, the login still exists but has no permissions.
  if (grantAll) {
    sql += std::string("GRANT SELECT, UPDATE, INSERT, DELETE TO ") + kUser + ";\n";
    sql += std::string("GRANT EXECUTE TO ") + kUser + ";\n";
  }
  Admin(name, sql);
  return name;
}

TIntf<ISettingsStorage> SqlServerDbTest::Store(const std::string& database, const std::string& user,
                                               const std::string& password) {
  // Mirrors the SqlServerDac section of DbCfg.ini; tests may overwrite or delete keys afterwards,
  // such as Port.
  TIntf<ISettingsStorage> store(KrnNew<TMemStorage>());
  store->WriteString("SqlServerDac", "DataSource", "127.0.0.1");
  store->WriteInteger("SqlServerDac", "Port", port);
  store->WriteString("SqlServerDac", "InitialCatalog", database);
  store->WriteString("SqlServerDac", "UserName", user);
  store->WriteString("SqlServerDac", "Password", password);
  store->WriteBool("SqlServerDac", "UseIntegratedSecurity", false);
  store->WriteInteger("SqlServerDac", "QueryTimeout", 20);
  return store;
}

std::unique_ptr<TOv3MsSqlDacConnection> SqlServerDbTest::OpenFromStore(ISettingsStorage& store,
                                                                       bool activate) {
  // release moves ownership from the factory's pointer into the typed one.
  std::unique_ptr<TOv3MsSqlDacConnection> c(
      CheckedCast<TOv3MsSqlDacConnection>(factory->CreateObjectFromStorage(store).release()));
  if (activate) c->Activate(true);
  return c;
}

std::unique_ptr<TOv3MsSqlDacConnection> SqlServerDbTest::Open(const std::string& database,
                                                              const std::string& user,
                                                              const std::string& password,
                                                              bool activate) {
  // The temporary store lives until the end of this full expression, so the reference passed to
  // OpenFromStore stays valid during the call.
  return OpenFromStore(*Store(database, user, password), activate);
}

std::string SqlServerDbTest::DbCfg(const TempDir& dir, const std::string& database,
                                   const std::string& moreLines, const std::string& user,
                                   const std::string& file) {
  // Lines end in CRLF and moreLines goes at the end of the section, so it must carry its own line
  // ends; the password is always kUserPassword, whatever user is given.
  return dir.Write(file, "[SqlServerDac]\r\nDataSource=127.0.0.1\r\nPort=" + std::to_string(port) +
                             "\r\nInitialCatalog=" + database + "\r\nUserName=" + user +
                             "\r\nPassword=" + kUserPassword + "\r\nUseIntegratedSecurity=0\r\n" +
                             moreLines);
}
