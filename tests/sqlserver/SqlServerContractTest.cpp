// The contract of the database kinds (contract/LogKindContract.h) for an SQL Server database
// on the TDS test server, through the real ODBC client.

#include "contract/LogKindContract.h"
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

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(SqlServerContract, LogKindContract, SqlServerKind);
