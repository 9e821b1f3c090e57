// The contract of the database kinds (contract/LogKindContract.h) for a Firebird database on
// the private test server.

#include "FirebirdTestSupport.h"
#include "contract/DatabaseLoginContract.h"
#include "contract/LogKindContract.h"
#include "contract/OvlogKindContract.h"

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

// ovlog on the emptied test database, through a DbCfg.ini; the login that may only read it.
class FirebirdOvlogKind : public FirebirdTest {
 protected:
  void SetUp() override {
    FirebirdTest::SetUp();
    if (HasFatalFailure()) return;
    Sql("delete from \"LOGMESSAGE\"");
  }
  std::vector<std::string> Source() { return {"--db-config", DbCfg(dir), "--type", "Ov3Firebird"}; }
  // Identifiers are numbers; the Patient column shows the patient link.
  static TOvlogKind OvlogKind() { return {true, "4712"}; }
  std::vector<std::string> ViewerSource() {
    const auto& server = FirebirdTestServer::Instance();
    return {"--db-config",
            DbCfg(dir, server.Server(), server.DbFile(),
                  Login(FirebirdTestServer::ViewerUser, server.OrvantaPassword()), "Viewer.ini"),
            "--type", "Ov3Firebird"};
  }
  static std::string InsertRoutine() { return "P_INSERTLOGMESSAGE"; }
  int StoredCount() { return SqlValue("select count(*) from \"LOGMESSAGE\"").toInt(); }

  TempDir dir;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(FirebirdContract, LogKindContract, FirebirdKind);
INSTANTIATE_TYPED_TEST_SUITE_P(FirebirdContract, OvlogKindContract, FirebirdOvlogKind);
INSTANTIATE_TYPED_TEST_SUITE_P(FirebirdContract, DatabaseLoginContract, FirebirdOvlogKind);
