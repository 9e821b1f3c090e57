// The workspace where only Linux can set the scene: processes killed or limited, a user
// without rights, the suite named by the environment, a SQL Server that does not answer.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "WorkspaceFixture.h"
#include "core/KrnError.h"
#include "kinds/DatabaseKinds.h"
#include "settings/KrnIniFileStorage.h"
#include "settings/KrnMemStorage.h"
#include "support/RunInChild.h"
#include "support/SilentListener.h"

namespace fs = std::filesystem;

namespace {

// With the real kinds, for the SQL Server kind's connect.
class WorkspaceWithKindsOnAThread : public WorkspaceOnAThread {
 protected:
  TFolderKind RegisterKinds() override { return RegisterDatabaseKinds(registry); }
};

}  // namespace

TEST_F(WorkspaceWithKindsOnAThread, AConnectToASilentServerIsAbandonedAtOnce) {
  SilentListener silent;
  TIntf<ISettingsStorage> store = KrnNewIntf<ISettingsStorage, TMemStorage>();
  for (auto [key, value] : {std::pair{"DataSource", "127.0.0.1"},
                            {"InitialCatalog", "x"},
                            {"UserName", "u"},
                            {"LoginTimeout", "3"}})
    store->WriteString("SqlServerDac", key, value);
  store->WriteString("SqlServerDac", "Port", std::to_string(silent.Port()));
  ws->DbCfgStore = [store] { return store; };
  ws->Selector().LoadFromStorage("Ov3DbSqlServer", *store);
  const std::string waiting = "Connecting to 127.0.0.1," + std::to_string(silent.Port()) + "...";
  using TClock = std::chrono::steady_clock;
  TClock::time_point cancelled;
  window.onEvents = [&] {
    // Once the server has the connection and the window says what it waits for.
    if (silent.Accepted() > 0 && window.status.back() == waiting && !ws->CancelRequested()) {
      cancelled = TClock::now();
      ws->RequestCancel();
    }
  };
  Load();
  const double answered = std::chrono::duration<double>(TClock::now() - cancelled).count();
  EXPECT_LT(answered, 0.5);
  EXPECT_EQ(window.status.back(), SConnectCancelled);
  EXPECT_EQ(ws->Connection(), nullptr);
  EXPECT_FALSE(window.cancelEnabled);
  EXPECT_TRUE(dialogs.empty());
  // The abandoned thread ends on its own, by the login timeout, reporting nothing.
  EXPECT_TRUE(TDbWorker::WaitForAllThreads(std::chrono::seconds(10)));
  EXPECT_TRUE(dialogs.empty());
}

TEST_F(Workspace, AWindowKilledWhileItSavesLeavesEachFileOldOrNew) {
  // The window's save, as OK in the settings dialog runs it, in a process of its own that
  // writes two configurations over each other until it is killed.
  const std::string sets[2] = {"a", "b"};
  auto edit = [&](const std::string& tag) {
    TDbCfgModel& selector = ws->Selector();
    selector.Storage().WriteString("LogFiles", "LogFilesRoot", "/logs-" + tag);
    selector.Storage().WriteString("LogFiles", "CaptionLabel", "caption-" + tag);
    selector.Storage().WriteString("FirebirdDb", "Server", "db-" + tag);
    ws->Settings().LastExportDir = "/exports-" + tag;
    ws->Settings().Window.MaxMessages = tag == "a" ? "100" : "200";
    selector.SettingsEdited();
  };
  auto stored = [&] {
    auto read = [](const std::string& file, const char* section, const char* key) {
      return IniFileStore(file)->ReadString(section, key, "(none)");
    };
    return std::pair{read(files.DbCfgFileName, "LogFiles", "LogFilesRoot") + "|" +
                         read(files.DbCfgFileName, "LogFiles", "CaptionLabel") + "|" +
                         read(files.DbCfgFileName, "FirebirdDb", "Server"),
                     read(files.SettingsFileName, "general", "LastExportDir") + "|" +
                         read(files.SettingsFileName, "window", "MaxMessages")};
  };
  ws->Selector().SetFactory(logKind.Factory);
  edit("a");
  const auto a = stored();
  edit("b");
  const auto b = stored();
  ASSERT_NE(a, b);
  std::mt19937 random(31);
  for (int round = 0; round < 30; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) edit(sets[i % 2]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + random() % 40));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const auto now = stored();
    EXPECT_TRUE(now.first == a.first || now.first == b.first) << round << ": " << now.first;
    EXPECT_TRUE(now.second == a.second || now.second == b.second) << round << ": " << now.second;
  }
}

TEST_F(Workspace, AnExportThatFailsRemovesWhatItWrote) {
  WriteMessages("a.log", 300, 0);
  SelectLogFolder(dir / "logs");
  Load();
  window.exportRoot = dir / "out";
  // The disk fills up half-way: a limit on file sizes, in a child that the limit cannot harm.
  ChildResult r = RunInChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit small{8000, 8000};
    setrlimit(RLIMIT_FSIZE, &small);
    return ErrorOf([&] { ws->Export(); });
  });
  EXPECT_EQ(
      r.report.rfind("Unexpected error: unable to write to log file:\r\n" + (dir / "out/."), 0), 0u)
      << r.report;
  EXPECT_TRUE(fs::is_empty(dir.path() / "out"));
}

TEST_P(WorkspaceModes, AFileTheUserMayNotReadLeavesTheLoadIncompleteAndNamed) {
  WriteMessages("[WS01] 2020-02.log", 4, 0);
  WriteMessages("[WS02] 2020-02.log", 6, 0);
  WriteMessages("[WS03] 2020-02.log", 8, 0);
  const std::string secret = dir / "logs/[WS02] 2020-02.log";
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  SelectLogFolder(dir / "logs");
  // The configuration files are private to their owner: nobody is let read them here.
  ws->SaveSettings();
  for (const std::string& f : {ws->Files().DbCfgFileName, ws->Files().SettingsFileName})
    ASSERT_EQ(chmod(f.c_str(), 0644), 0) << f;
  // As nobody, whom root's rights do not stand behind.
  ChildResult r = RunInChild([&] {
    if (setgid(65534) != 0 || setuid(65534) != 0) return std::string("setuid");
    Load();
    std::string report =
        std::to_string(ws->List().RowCount()) + (ws->Incomplete() ? " incomplete" : "");
    for (const std::string& note : window.notes) report += "\n" + note;
    return report + "\n" + window.status.back();
  });
  EXPECT_EQ(r.report,
            "12 incomplete\n"
            "Incomplete: 1 file could not be read, its messages are missing\n"
            "Not read: Cannot open file \"" +
                secret +
                "\". Permission denied\n"
                "Loaded 12 items");
  ASSERT_EQ(chmod(secret.c_str(), 0644), 0);
  Load();
  EXPECT_FALSE(ws->Incomplete());
  EXPECT_EQ(ws->List().RowCount(), 18);
  EXPECT_TRUE(window.notes.empty());
}

TEST_F(Workspace, DiscoversTheSuitesSqlServerDatabase) {
  fs::create_directories(dir.path() / "suite/server/Config");
  dir.Write("suite/Orvanta.exe", "");
  dir.Write("suite/Orvanta.ini", "[DBase]\nDbServerFolder=" + (dir / "suite/server/") + "\n");
  dir.Write("suite/server/Config/StorageEngine.ini",
            "[DBase]\nDentistDbType=ov3dbsqlserver\n[SqlServerDac]\nDataSource="
            "db01\nInitialCatalog=Imaging\n");
  // The suite's file is read-only for its user; the copy must not be.
  fs::permissions(dir.path() / "suite/server/Config/StorageEngine.ini", fs::perms::owner_read);
  dir.Write("cfg/DbCfg.ini", "[LogFiles]\nLogFilesRoot=/mine\n");
  setenv("ORVANTA_SUITE_PROGRAM", (dir / "suite/Orvanta.exe").c_str(), 1);
  // Only the window's first start proposes the suite's database; loading alone changes nothing.
  ws->LoadSettings();
  EXPECT_EQ(ws->Settings().TypeID, "");
  EXPECT_EQ(dir.Read("cfg/DbCfg.ini"), "[LogFiles]\nLogFilesRoot=/mine\n");
  ws->LoadSettings(true);
  unsetenv("ORVANTA_SUITE_PROGRAM");
  EXPECT_EQ(ws->Settings().TypeID, "Ov3DbSqlServer");
  EXPECT_EQ(ws->Selector().Factory(), registry.FindByTypeID("Ov3DbSqlServer"));
  EXPECT_EQ(dir.Read("cfg/DbCfg.ini"), dir.Read("suite/server/Config/StorageEngine.ini"));
  EXPECT_NE(fs::status(dir.path() / "cfg/DbCfg.ini").permissions() & fs::perms::owner_write,
            fs::perms::none);
  // A DbCfg.ini made from a suite's file that everybody may read is its user's alone.
  fs::remove(dir.path() / "cfg/DbCfg.ini");
  fs::permissions(dir.path() / "suite/server/Config/StorageEngine.ini",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  setenv("ORVANTA_SUITE_PROGRAM", (dir / "suite/Orvanta.exe").c_str(), 1);
  ws->LoadSettings(true);
  unsetenv("ORVANTA_SUITE_PROGRAM");
  EXPECT_EQ(fs::status(dir.path() / "cfg/DbCfg.ini").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);

  // Another kind, or no suite: nothing proposed.
  fs::remove(dir.path() / "cfg/DbCfg.ini");
  ws->Settings().TypeID.clear();
  dir.Write("suite/server/Config/StorageEngine.ini", "[DBase]\nDentistDbType=Ov3Firebird\n");
  setenv("ORVANTA_SUITE_PROGRAM", (dir / "suite/Orvanta.exe").c_str(), 1);
  ws->LoadSettings(true);
  unsetenv("ORVANTA_SUITE_PROGRAM");
  EXPECT_EQ(ws->Settings().TypeID, "");
  EXPECT_FALSE(fs::exists(dir.path() / "cfg/DbCfg.ini"));
}
