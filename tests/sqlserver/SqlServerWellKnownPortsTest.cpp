// The addresses a clinic's server has: the default port 1433, and a named instance on a port
// of its own that the SQL Server Browser (UDP 1434) gives. This program binds both on
// loopback and fails when either is taken; CTest holds a lock on them while it runs. A port
// taken by another program fails every test: a fatal failure in the global set-up would have
// gtest mark them skipped, which CTest reports as passed.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SqlServerTestSupport.h"
#include "contract/OvlogRoundTrip.h"
#include "sqlserver/SqlServerProbes.h"
#include "support/TempDir.h"

namespace {

TOwnTdsServer* gInstance = nullptr;
// Why the servers did not start; empty when they did.
std::string gUnavailable;

// One server on 127.0.0.1:1433, and a named instance "SQLEXPRESS" on a free port whose
// Browser answers on UDP 1434.
class TWellKnownPortsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    try {
      TTdsServerOptions onDefaultPort;
      onDefaultPort.Port = 1433;
      defaultPort_ = std::make_unique<TOwnTdsServer>(onDefaultPort);
      TTdsServerOptions named;
      named.BrowserPort = SqlServerBrowserPort;
      named.Instance = "SQLEXPRESS";
      instance_ = std::make_unique<TOwnTdsServer>(named);
    } catch (const std::exception& e) {
      gUnavailable =
          std::string("127.0.0.1:1433 and UDP 1434 must be free for this test: ") + e.what();
      ADD_FAILURE() << gUnavailable;
      return;
    }
    SetTdsServer(&defaultPort_->Server());
    gInstance = instance_.get();
  }
  void TearDown() override {
    SetTdsServer(nullptr);
    gInstance = nullptr;
    instance_.reset();
    defaultPort_.reset();
  }

 private:
  std::unique_ptr<TOwnTdsServer> defaultPort_, instance_;
};

[[maybe_unused]] auto* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new TWellKnownPortsEnvironment);

class SqlServerWellKnownPorts : public SqlServerDbTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gUnavailable.empty()) << gUnavailable;
    SqlServerDbTest::SetUp();
    ASSERT_NE(gInstance, nullptr);
  }
  TempDir dir;
};

}  // namespace

TEST_F(SqlServerWellKnownPorts, OvlogReachesTheDefaultPortWithoutAPortKey) {
  ASSERT_EQ(TdsPort(), 1433);
  const std::string cfg = dir.Write(
      "DbCfg.ini", "[SqlServerDac]\r\nDataSource=127.0.0.1\r\nInitialCatalog=" + NewDatabase() +
                       "\r\nUserName=" + kUser + "\r\nPassword=" + kUserPassword + "\r\n");
  CheckOvlogRoundTrip({"--db-config", cfg, "--type", "Ov3DbSqlServer"}, dir / "out");
}

TEST_F(SqlServerWellKnownPorts, NamedInstanceThroughTheBrowserAndAPortThatWins) {
  port = gInstance->Port();
  ASSERT_NE(port, 1433);
  const std::string db = NewDatabase();
  auto reach = [&](const std::string& dataSource, int portKey) {
    TIntf<ISettingsStorage> store = Store(db);
    store->WriteString("SqlServerDac", "DataSource", dataSource);
    if (portKey)
      store->WriteInteger("SqlServerDac", "Port", portKey);
    else
      store->DeleteKey("SqlServerDac", "Port");
    store->WriteInteger("SqlServerDac", "LoginTimeout", 2);
    return ErrorOf([&] { OpenFromStore(*store); });
  };
  EXPECT_EQ(reach("127.0.0.1\\SQLEXPRESS", 0), "(no error)");
  EXPECT_EQ(reach("127.0.0.1\\sqlexpress", 1433), "(no error)");
  // The Browser does not know this instance: a port that is set is used without asking it.
  EXPECT_EQ(reach("127.0.0.1\\ELSEWHERE", port), "(no error)");
  const std::string unknown = reach("127.0.0.1\\ELSEWHERE", 0);
  EXPECT_EQ(unknown.rfind("Error connecting to SQL server DB: The instance ELSEWHERE on "
                          "127.0.0.1 was not found: the SQL Server Browser on 127.0.0.1 (UDP "
                          "port 1434) did not answer within 2 s.",
                          0),
            0u)
      << unknown;
}
