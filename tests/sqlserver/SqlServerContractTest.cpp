// The contract of the database kinds (contract/LogKindContract.h) for an SQL Server database
// on the TDS test server, through the real ODBC client.

#include "contract/DatabaseLoginContract.h"
#include "contract/LogKindContract.h"
#include "contract/OvlogKindContract.h"
#include "sqlserver/SqlServerTestSupport.h"

namespace {

// A new database of the suite's schema, and a connection of the test login.
class SqlServerKind : public SqlServerDbTest, public TDatabaseServerKind {
 protected:
  void SetUp() override {
    SqlServerDbTest::SetUp();
    if (HasFatalFailure()) return;
    connection = Open(NewDatabase());
  }
  void TearDown() override {
    connection.reset();
    SqlServerDbTest::TearDown();
  }
  IV3DbLogConnection& Log() { return *connection; }
  // The suite's tables hold identifiers compact, and no patient link or image version.
  static TDbLogMessage Kept(TDbLogMessage m) {
    m = WithCompactIdentifiers(m);
    m.PatLink.clear();
    m.ImgVNum = 0;
    return m;
  }

  std::unique_ptr<TOv3MsSqlDacConnection> connection;
};

// ovlog on a new database, through a DbCfg.ini; a login that may only read it.
class SqlServerOvlogKind : public SqlServerDbTest {
 protected:
  void SetUp() override {
    SqlServerDbTest::SetUp();
    if (HasFatalFailure()) return;
    db = NewDatabase();
  }
  std::vector<std::string> Source() {
    return {"--db-config", DbCfg(dir, db), "--type", "Ov3DbSqlServer"};
  }
  static TOvlogKind OvlogKind() { return {}; }
  std::vector<std::string> ViewerSource() {
    Admin(db, std::string("CREATE LOGIN viewer WITH PASSWORD = '") + kUserPassword +
                  "'; GRANT SELECT ON SelectLogMessages TO viewer; GRANT SELECT ON Settings TO "
                  "viewer");
    return {"--db-config", DbCfg(dir, db, "", "viewer", "Viewer.ini"), "--type", "Ov3DbSqlServer"};
  }
  static std::string InsertRoutine() { return "InsertLogMessage"; }
  int StoredCount() { return std::stoi(AdminValue(db, "select count(*) from LogMessages")); }

  std::string db;
  TempDir dir;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(SqlServerContract, LogKindContract, SqlServerKind);
INSTANTIATE_TYPED_TEST_SUITE_P(SqlServerContract, OvlogKindContract, SqlServerOvlogKind);
INSTANTIATE_TYPED_TEST_SUITE_P(SqlServerContract, DatabaseLoginContract, SqlServerOvlogKind);
