// The contract of the database kinds (contract/LogKindContract.h) for a Firebird database on
// the private test server.

#include "FirebirdTestSupport.h"
#include "contract/LogKindContract.h"

namespace {

// The test database emptied, and a connection of the default login.
class FirebirdKind : public FirebirdTest, public TDatabaseServerKind {
 protected:
  void SetUp() override {
    FirebirdTest::SetUp();
    if (HasFatalFailure()) return;
    Sql("delete from \"LOGMESSAGE\"");
    connection = NewConnection({});
    connection->Activate(true);
  }
  void TearDown() override {
    connection.reset();
    FirebirdTest::TearDown();
  }
  IV3DbLogConnection& Log() { return *connection; }
  // Identifiers are numbers in their columns.
  static TDbLogMessage Kept(TDbLogMessage m) { return WithCompactIdentifiers(m); }

  std::unique_ptr<TOv3FirebirdConnection> connection;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(FirebirdContract, LogKindContract, FirebirdKind);
