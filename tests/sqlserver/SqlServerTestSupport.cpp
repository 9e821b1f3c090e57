#include "sqlserver/SqlServerTestSupport.h"

#include <unistd.h>

#include "core/KrnError.h"
#include "settings/KrnMemStorage.h"
#include "sqlserver/SqlServerDacDb.h"
#include "sqlserver/SqlServerSettings.h"
#include "support/TdsTestServer.h"
#include "support/TempDir.h"

namespace {

TTdsTestServer* gServer = nullptr;

// As a suite's database may declare it: texts NOT NULL, some in the server's code page
// (varchar), some Unicode (nvarchar).
const char* const kSchema = R"(
CREATE TABLE LogMessages(LogID INTEGER PRIMARY KEY, FunctionID int, ClinicID int,
  PatientID varchar(30) NOT NULL, ImageID varchar(20) NOT NULL,
  ComputerName varchar(100) NOT NULL, UserName varchar(100) NOT NULL,
  ClientName varchar(100) NOT NULL, LinkUser varchar(100) NOT NULL,
  LocationName nvarchar(100) NOT NULL, Version varchar(30) NOT NULL,
  Message nvarchar(4000) NOT NULL, Parameters nvarchar(4000) NOT NULL, LogSource int, ProcID int,
  ErrorText nvarchar(4000) NOT NULL, TimeOfMessage datetime2, LogResult bit);
CREATE VIEW SelectLogMessages AS SELECT * FROM LogMessages;
CREATE PROCEDURE InsertLogMessage @FunctionID int, @ClinicID int, @PatientID nvarchar(30),
  @ImageID nvarchar(20), @LogSource int, @Version nvarchar(30), @LocationName nvarchar(100),
  @ComputerName nvarchar(100), @UserName nvarchar(100), @ClientName nvarchar(100),
  @LinkUser nvarchar(100), @ProcID int, @Message nvarchar(4000), @Parameters nvarchar(4000),
  @LogResult bit, @ErrorText nvarchar(4000), @TimeOfMessage datetime2
AS INSERT INTO LogMessages(FunctionID, ClinicID, PatientID, ImageID, LogSource, Version,
  LocationName, ComputerName, UserName, ClientName, LinkUser, ProcID, Message, Parameters,
  LogResult, ErrorText, TimeOfMessage)
  VALUES(@FunctionID, @ClinicID, @PatientID, @ImageID, @LogSource, @Version, @LocationName,
  @ComputerName, @UserName, @ClientName, @LinkUser, @ProcID, @Message, @Parameters, @LogResult,
  @ErrorText, @TimeOfMessage);
CREATE TABLE Patients(PatientID nvarchar(30) PRIMARY KEY, Name nvarchar(100));
CREATE TABLE ImageInfo(ImageID nvarchar(20) PRIMARY KEY, PatientID nvarchar(30));
)";

std::unique_ptr<TSqlServerDacDb> AdminDb(TSettingsObjectFactory* factory,
                                         std::unique_ptr<TObjectSettings>& rec,
                                         const std::string& database, int port) {
  rec = factory->CreateSettings();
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

TOwnTdsServer::TOwnTdsServer(const TTdsServerOptions& options)
    : folder_(std::make_unique<TFolder>()) {
  server_.Start(OV_TDS_SERVER_SCRIPT, folder_->dir.str(), kSaPassword, options);
}

TOwnTdsServer::~TOwnTdsServer() {
  server_.Stop();
}

void SqlServerDbTest::SetUp() {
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
  for (int i = 0; !q->Eof() && i < q->FieldCount(); ++i) row.push_back(q->AsString(i));
  q->Close();
  return row;
}

std::string SqlServerDbTest::NewDatabase(TSettingsLayout layout, const std::string& version,
                                         bool grantAll) {
  static int counter = 0;
  std::string name = "ovdb" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  Admin("master", "CREATE DATABASE " + name);
  std::string sql = kSchema;
  if (layout == TSettingsLayout::slScoped) {
    sql +=
        "CREATE TABLE Settings(SettingsID INTEGER PRIMARY KEY, ScopeID int, SettingsGroupID int, "
        "Name nvarchar(100), Value nvarchar(100));\n";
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
  if (grantAll) {
    sql += std::string("GRANT SELECT, UPDATE, INSERT, DELETE TO ") + kUser + ";\n";
    sql += std::string("GRANT EXECUTE TO ") + kUser + ";\n";
  }
  Admin(name, sql);
  return name;
}

TIntf<ISettingsStorage> SqlServerDbTest::Store(const std::string& database, const std::string& user,
                                               const std::string& password) {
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
  std::unique_ptr<TOv3MsSqlDacConnection> c(
      CheckedCast<TOv3MsSqlDacConnection>(factory->CreateObjectFromStorage(store).release()));
  if (activate) c->Activate(true);
  return c;
}

std::unique_ptr<TOv3MsSqlDacConnection> SqlServerDbTest::Open(const std::string& database,
                                                              const std::string& user,
                                                              const std::string& password,
                                                              bool activate) {
  return OpenFromStore(*Store(database, user, password), activate);
}
