// Reaching a server as real installations need it: encryption in every combination of server
// and client, certificate checks, the SQL Server Browser, time limits, and failures told in
// words a user can act on.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <thread>

#include "core/KrnError.h"
#include "sqlserver/SqlServerDacDb.h"
#include "sqlserver/SqlServerProbes.h"
#include "sqlserver/SqlServerSettings.h"
#include "sqlserver/SqlServerTestSupport.h"

namespace {

using TClock = std::chrono::steady_clock;
using TEdit = std::function<void(TSqlServerSettings&)>;

double SecondsSince(TClock::time_point start) {
  return std::chrono::duration<double>(TClock::now() - start).count();
}

// A port of the given kind that nothing listens on (free when asked).
int FreePort(int type) {
  int fd = socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

class SqlServerNetwork : public SqlServerDbTest {
 protected:
  // Connects as "sa" to master with the settings edited and asks whether the connection is
  // encrypted: "TRUE" or "FALSE", else the error.
  std::string Connect(int serverPort, const TEdit& edit = {}) {
    std::unique_ptr<TObjectSettings> owned = factory->CreateSettings();
    auto& s = dynamic_cast<TSqlServerSettings&>(*owned);
    s.DataSource = "127.0.0.1";
    s.Port = serverPort;
    s.InitialCatalog = "master";
    s.UserName = "sa";
    s.Password = kSaPassword;
    s.UseIntegratedSecurity = false;
    s.LoginTimeout = 5;
    s.QueryTimeout = 5;
    if (edit) edit(s);
    std::unique_ptr<TSqlServerDacDb> db(KrnNew<TSqlServerDacDb>(nullptr));
    db->SetSettings(&s, false);
    try {
      db->Connect();
      auto q = db->NewQuery();
      q->SQL = "select encrypt_option from sys.dm_exec_connections where session_id = @@SPID";
      q->Open();
      return q->Eof() ? "(no row)" : q->AsString(0);
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  static void Contains(const std::string& text, const std::string& part) {
    EXPECT_NE(text.find(part), std::string::npos) << text;
  }
};

}  // namespace

TEST_F(SqlServerNetwork, EncryptionOfEveryServerModeWithEveryClientSetting) {
  struct Case {
    const char* client;
    const char* outcome;  // the encryption of the connection, or a part of the error
  };
  struct Mode {
    const char* server;
    std::vector<Case> cases;
  } modes[] = {
      {"none",
       {{"off", "FALSE"},
        {"request", "FALSE"},
        {"require", "does not offer encryption, and Encryption is require"}}},
      // A stock server: the login travels encrypted, the rest does not unless asked for.
      {"supported", {{"off", "FALSE"}, {"request", "FALSE"}, {"require", "TRUE"}}},
      {"required",
       {{"off", "requires encryption, and Encryption is off"},
        {"request", "TRUE"},
        {"require", "TRUE"}}},
  };
  for (const Mode& m : modes) {
    TTdsServerOptions options;
    options.Encryption = m.server;
    TOwnTdsServer server(options);
    for (const Case& c : m.cases) {
      SCOPED_TRACE(std::string(m.server) + " / " + c.client);
      Contains(Connect(server.Port(), [&](TSqlServerSettings& s) { s.Encryption = c.client; }),
               c.outcome);
    }
  }
  EXPECT_EQ(Connect(TdsPort(), [](TSqlServerSettings& s) { s.Encryption = "Request"; }), "TRUE");
  Contains(Connect(TdsPort(), [](TSqlServerSettings& s) { s.Encryption = "yes"; }),
           "Error connecting to SQL server DB: The Encryption setting \"yes\" is not one of off, "
           "request, require");
}

TEST_F(SqlServerNetwork, CertificateIsCheckedWhenTheServerIsNotTrusted) {
  TTdsTestServer& server = *TdsServer();
  auto checked = [&](const std::string& host, const std::string& caFile) {
    return [=](TSqlServerSettings& s) {
      s.DataSource = host;
      s.TrustServerCertificate = false;
      s.CAFile = caFile;
    };
  };
  // The certificate names both forms of the address.
  EXPECT_EQ(Connect(server.Port(), checked("127.0.0.1", server.CaFile())), "TRUE");
  EXPECT_EQ(Connect(server.Port(), checked("localhost", server.CaFile())), "TRUE");
  const std::string refused = Connect(server.Port(), checked("127.0.0.1", server.OtherCaFile()));
  Contains(refused, "Error connecting to SQL server DB: The certificate of the server 127.0.0.1,");
  Contains(refused, "is not signed by the certificate authority in " + server.OtherCaFile());
  Contains(refused, "TrustServerCertificate=1");
  // Without a CA file the system's authorities decide, and they do not know the test CA.
  Contains(Connect(server.Port(), checked("127.0.0.1", "")),
           "is not signed by a certificate authority this computer trusts");
  // Trusted, the same certificate is taken unchecked.
  EXPECT_EQ(Connect(server.Port(), [&](TSqlServerSettings& s) { s.CAFile = server.OtherCaFile(); }),
            "TRUE");
  // A CA file that is not there is named as missing, not as a certificate it did not sign.
  Contains(Connect(server.Port(), checked("127.0.0.1", "/nonexistent/clinic-ca.pem")),
           "Error connecting to SQL server DB: The CA file /nonexistent/clinic-ca.pem (CAFile) "
           "does not exist");
  // Without encryption there is no certificate to check: said, not silently ignored.
  log->lines.clear();
  Connect(server.Port(), [&](TSqlServerSettings& s) {
    s.Encryption = "off";
    s.TrustServerCertificate = false;
  });
  EXPECT_EQ(log->lines,
            std::vector<std::string>{
                "Encryption is off, so no certificate of the server is checked: "
                "TrustServerCertificate=0 has no effect. Set Encryption to request or require to "
                "have the certificate checked"});
}

TEST_F(SqlServerNetwork, FailuresNameTheirCause) {
  const int nobody = FreePort(SOCK_STREAM);
  Contains(Connect(nobody), "No SQL Server answers at 127.0.0.1," + std::to_string(nobody) +
                                ": check the server name and the port");
  Contains(Connect(TdsPort(), [](TSqlServerSettings& s) { s.Password = "wrong"; }),
           "The server refused the login: Login failed for user 'sa'.");
  Contains(Connect(TdsPort(), [](TSqlServerSettings& s) { s.Port = 0; }),
           "The port 0 is not a TCP port (1 to 65535)");
  Contains(Connect(TdsPort(), [](TSqlServerSettings& s) { s.LoginTimeout = 0; }),
           "LoginTimeout is 0 s: a login needs at least 1 s");
  Contains(Connect(TdsPort(), [](TSqlServerSettings& s) { s.QueryTimeout = -1; }),
           "QueryTimeout is -1 s");
  // Windows authentication on Linux without a Kerberos ticket: named, with what to do.
  const std::string integrated =
      Connect(TdsPort(), [](TSqlServerSettings& s) { s.UseIntegratedSecurity = true; });
  Contains(integrated,
           "Windows authentication to 127.0.0.1," + std::to_string(TdsPort()) + " failed");
  Contains(integrated, "kinit");
  Contains(integrated, "use an SQL Server login");
}

TEST_F(SqlServerNetwork, SilentServerIsGivenUpAfterTheLoginTimeout) {
  TTdsServerOptions options;
  options.Silent = true;
  TOwnTdsServer silent(options);
  const auto start = TClock::now();
  const std::string error =
      Connect(silent.Port(), [](TSqlServerSettings& s) { s.LoginTimeout = 2; });
  const double seconds = SecondsSince(start);
  EXPECT_EQ(error, "Error connecting to SQL server DB: The server 127.0.0.1," +
                       std::to_string(silent.Port()) + " did not answer within 2 s");
  EXPECT_GE(seconds, 1.5);
  EXPECT_LT(seconds, 8.0);
}

TEST_F(SqlServerNetwork, ResultThatStallsIsGivenUpAfterTheQueryTimeout) {
  const std::string db = NewDatabase();
  for (int i = 0; i < 5; ++i)
    Admin(db, "INSERT INTO Patients VALUES('P" + std::to_string(i) + "', 'x')");
  TIntf<ISettingsStorage> store = Store(db);
  store->WriteInteger("SqlServerDac", "QueryTimeout", 2);
  auto c = OpenFromStore(*store);
  Admin("master", "OV_STALL_NEXT_RESULT 2");
  auto q = c->NewQuery();
  q->SQL = "select PatientID from Patients order by PatientID";
  const auto start = TClock::now();
  std::string error;
  std::vector<std::string> rows;
  try {
    for (q->Open(); !q->Eof(); q->Next()) rows.push_back(q->AsString(0));
  } catch (const EKrnError& e) {
    error = e.what();
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"P0", "P1"}));
  EXPECT_EQ(error,
            "The server 127.0.0.1," + std::to_string(TdsPort()) + " did not answer within 2 s");
  // The driver waits as long again for the server to confirm the cancel, then drops it.
  EXPECT_LT(SecondsSince(start), 2 * 2 + 4.0);
  const auto release = TClock::now();
  q.reset();
  c.reset();
  EXPECT_LT(SecondsSince(release), 4.0);
}

TEST_F(SqlServerNetwork, ABlockedConnectDoesNotHoldUpTheProcessExit) {
  TTdsServerOptions options;
  options.Silent = true;
  TOwnTdsServer silent(options);
  const std::string silentPort = std::to_string(silent.Port());
  const auto start = TClock::now();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl(OV_EXIT_PROBE, OV_EXIT_PROBE, silentPort.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0 && SecondsSince(start) < 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (SecondsSince(start) >= 10) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
  EXPECT_LT(SecondsSince(start), 3.0);
}

TEST(SqlServerBrowser, NamedInstancePortFromTheBrowser) {
  ASSERT_NE(TdsServer(), nullptr);
  TTdsServerOptions options;
  options.BrowserPort = FreePort(SOCK_DGRAM);
  options.Instance = "IMAGING";
  TOwnTdsServer server(options);
  EXPECT_EQ(LookUpInstancePort("127.0.0.1", "imaging", 5, options.BrowserPort), server.Port());
  // Every address of a name is asked (localhost may be ::1 first; the Browser is on 127.0.0.1).
  EXPECT_EQ(LookUpInstancePort("localhost", "IMAGING", 5, options.BrowserPort), server.Port());
  // An unknown instance gets no answer; the wait is the one given.
  const auto start = TClock::now();
  const std::string error =
      ErrorOf([&] { LookUpInstancePort("127.0.0.1", "OTHER", 2, options.BrowserPort); });
  EXPECT_EQ(error,
            "The instance OTHER on 127.0.0.1 was not found: the SQL Server Browser on 127.0.0.1 "
            "(UDP port " +
                std::to_string(options.BrowserPort) +
                ") did not answer within 2 s. Start the SQL Server Browser service on the server, "
                "check the instance name, or write the server without the instance and set its "
                "port");
  EXPECT_LT(SecondsSince(start), 5.0);
}
