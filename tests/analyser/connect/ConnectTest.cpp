// Connecting: reuse, a changed selection, failures, and the settings stored on the way.

#include "WorkspaceFixture.h"
#include "settings/KrnIniFileStorage.h"

// Runs once for each mode of the WorkspaceModes parameter.
TEST_P(WorkspaceModes, ConnectReusesTheOpenConnectionAndDropsItOnASelectionChange) {
  WriteMessages("a.log", 10, 0);
  SelectLogFolder(dir / "logs");
  // Only 5 of the 10 written messages are loaded.
  request.MaxCount = 5;
  Load();
  TOvDbConnection* first = ws->Connection();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(ws->Selector().Modified());
  // A second load with an unchanged selection keeps the same connection object.
  Load();
  EXPECT_EQ(ws->Connection(), first);
  ASSERT_FALSE(window.notes.empty());
  // Changing the database kind drops the connection, the messages, the list rows, the status text,
  // the notes and the export button.
  ws->Selector().SetFactory(registry.FindByTypeID("Ov3Firebird"));
  EXPECT_EQ(ws->Connection(), nullptr);
  EXPECT_TRUE(ws->Messages().empty());
  EXPECT_EQ(ws->List().RowCount(), 0);
  // Nothing on screen speaks of the dropped messages any more.
  EXPECT_EQ(window.status.back(), "");
  EXPECT_TRUE(window.notes.empty());
  EXPECT_FALSE(window.exportEnabled);
}

TEST_P(WorkspaceModes, ConnectFailuresLeaveNothingBehind) {
  // ErrorOf returns the message of what the call throws; with no database selected, Connect fails
  // at once.
  EXPECT_EQ(ErrorOf([&] { ws->Connect(); }), "No database selected");
  ws->Settings().TypeID = "Xyz";
  EXPECT_EQ(ErrorOf([&] { ws->Connect(); }), "Unknown database type: Xyz");

  SelectLogFolder(dir / "missing");
  // A missing folder fails the load and leaves no connection of either kind. The status shows the
  // error, and cancel and export stay disabled.
  EXPECT_EQ(ErrorOf([&] { Load(); }), "Logs path does not exist: " + (dir / "missing"));
  EXPECT_EQ(ws->Connection(), nullptr);
  EXPECT_EQ(ws->LogConnection(), nullptr);
  EXPECT_EQ(window.status.back(), "Logs path does not exist: " + (dir / "missing"));
  EXPECT_FALSE(window.cancelEnabled);
  EXPECT_FALSE(window.exportEnabled);
}

TEST_F(Workspace, AnEditIsStoredAtOnceAndASelectionByTheNextConnect) {
  auto read = [](const std::string& file, const char* section, const char* key) {
    return IniFileStore(file)->ReadString(section, key, "(none)");
  };
  // The dialog's OK: DbCfg.ini and the selected kind are in the files before any load.
  SelectLogFolder(dir / "logs");
  // SelectLogFolder writes DbCfg.ini and the type right away, so the selector has nothing left to
  // store.
  EXPECT_FALSE(ws->Selector().Modified());
  EXPECT_EQ(read(files.DbCfgFileName, "LogFiles", "LogFilesRoot"), dir / "logs");
  EXPECT_EQ(read(files.SettingsFileName, "DB", "TypeID"), "OvLogFiles");
}

TEST_F(Workspace, AKindPickedInTheListIsStoredByTheNextConnect) {
  // Changing the factory and storage directly marks the selector modified. Only the next Connect
  // writes both files and clears the mark.
  ws->Selector().SetFactory(logKind.Factory);
  ws->Selector().Storage().WriteString("LogFiles", "LogFilesRoot", dir / "logs");
  ASSERT_TRUE(ws->Selector().Modified());
  ws->Connect();
  TIntf<ISettingsStorage> dbCfg = IniFileStore(files.DbCfgFileName);
  EXPECT_EQ(dbCfg->ReadString("LogFiles", "LogFilesRoot", ""), dir / "logs");
  TIntf<ISettingsStorage> own = IniFileStore(files.SettingsFileName);
  EXPECT_EQ(own->ReadString("DB", "TypeID", ""), "OvLogFiles");
  EXPECT_FALSE(ws->Selector().Modified());
}
