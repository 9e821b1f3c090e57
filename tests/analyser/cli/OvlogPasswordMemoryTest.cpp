// While ovlog holds a database password it cannot be dumped: seen from outside, a process of
// another user whose /proc files belong to root, the kernel's mark of a process that is not
// dumpable. ovlog runs as nobody, as root's own processes belong to root anyway.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "support/ChildProcess.h"
#include "support/OvlogChecks.h"
#include "support/RunProcess.h"
#include "support/SilentListener.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;

TEST(OvlogPasswordMemory, WaitingOnAServerWithAPasswordItCannotBeDumped) {
  struct Case {
    const char* name;
    const char* password;  // nullptr: none
    bool enciphered;
    bool dumpable;
  } cases[] = {{"clear", "secret", false, false},
               {"enciphered", "secret", true, false},
               {"none", nullptr, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SilentListener silent;
    TempDir dir;
    ASSERT_EQ(chmod(dir.str().c_str(), 0755), 0);
    std::string keys =
        "[SqlServerDac]\nDataSource=127.0.0.1\nPort=" + std::to_string(silent.Port()) +
        "\nInitialCatalog=test\nUseIntegratedSecurity=0\nUserName=u\n";
    if (c.password && !c.enciphered) keys += std::string("Password=") + c.password + "\n";
    const std::string cfg = dir.Write("DbCfg.ini", keys);
    if (c.enciphered) {
      ProcessResult set = RunProcess(
          {OVLOG_BIN, "config", "--db-config", cfg, "--type", "Ov3DbSqlServer", "--password-stdin"},
          std::string(c.password) + "\n");
      ASSERT_EQ(set.status, 0) << set.err;
      ASSERT_EQ(dir.Read("DbCfg.ini").find(c.password), std::string::npos);
    }
    ASSERT_EQ(chmod(cfg.c_str(), 0644), 0);
    ChildProcess p(AsNobody({OVLOG_BIN, "query", "--db-config", cfg, "--type", "Ov3DbSqlServer"}));
    ASSERT_TRUE(silent.WaitForClient(20s)) << "ovlog did not connect";
    struct stat st;
    ASSERT_EQ(stat(("/proc/" + std::to_string(p.Pid()) + "/status").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.dumpable ? 65534u : 0u);
    p.Signal(SIGKILL);
    EXPECT_TRUE(p.Finish(10s));
  }
}
