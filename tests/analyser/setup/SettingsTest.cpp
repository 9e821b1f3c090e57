// The analyser's settings file and the column layout it keeps.

#include "WorkspaceFixture.h"
#include "settings/SettingsTestSupport.h"

TEST_F(Workspace, SettingsFileLayout) {
  // In the expected text below, SaveSettings writes a width for every column, not only the seven
  // shown. The width changed for column 1 lands under lcClinicID.
  ws->LoadSettings();
  ws->ApplyColumns();
  ASSERT_EQ(ws->List().ColumnCount(), 7);
  EXPECT_EQ(ws->List().ColumnCaption(0), "Action");
  EXPECT_EQ(ws->List().ColumnWidth(6), 150);
  ws->List().SetColumnWidth(1, 99);
  ws->Settings().LastExportDir = "/exports";
  ws->SaveSettings();
  std::string text = dir.Read("cfg/LogAnalyser.ini");
  EXPECT_EQ(
      text,
      NewFileText(
          "[DB]\nTypeID=\n\n[general]\nLastExportDir=/"
          "exports\nVisibleColumns=20511\n\n[columnwidths]\n"
          "lcFunctionID=150\nlcClinicID=99\nlcPatID=70\nlcImgID=70\nlcText=70\nlcParameters="
          "70\nlcLogResult=70\n"
          "lcErrorText=70\nlcVersion=70\nlcSource=70\nlcUserName=70\nlcLinkUser=70\nlcComputerName="
          "100\n"
          "lcClientName=70\nlcTimeStamp=150\nlcProcID=70\nlcLocationName=70\n\n[window]\n"
          "Geometry=\nColumnOrder=lcFunctionID,lcClinicID,lcPatID,lcImgID,lcText,lcComputerName,"
          "lcTimeStamp\nSortColumn=\nSortDirection=asc\nMaxMessages=10000\nKeepNewest=0\n"));
  // The new file holds only VisibleColumns. After reloading, just the Time column is shown, so
  // nothing of the earlier layout is carried over.
  dir.Write("cfg/LogAnalyser.ini", "[general]\nVisibleColumns=16384\n");
  ws->LoadSettings();
  ws->ApplyColumns();
  ASSERT_EQ(ws->List().ColumnCount(), 1);
  EXPECT_EQ(ws->List().ColumnCaption(0), "Time");
}

TEST_F(Workspace, ColumnOrderSortAndMaximumCountSurviveARestart) {
  auto tags = [&] {
    std::vector<std::string> names;
    for (int c : ws->List().ColumnOrder()) names.push_back(LogColumnName(ws->List().ColumnTag(c)));
    return names;
  };
  // The order names an unknown column and names lcTimeStamp twice. The expected order below drops
  // the unknown name and places lcTimeStamp only once.
  dir.Write("cfg/LogAnalyser.ini",
            "[window]\nColumnOrder=lcTimeStamp,lcComputerName,nonsense,lcTimeStamp\n"
            "SortColumn=lcComputerName\nSortDirection=desc\nMaxMessages=250\n");
  ws->LoadSettings();
  ws->ApplyColumns();
  // Columns the file does not name follow the last of lower ordinal.
  EXPECT_EQ(tags(), (std::vector<std::string>{"lcFunctionID", "lcClinicID", "lcPatID", "lcImgID",
                                              "lcText", "lcTimeStamp", "lcComputerName"}));
  TLogMessageList& list = ws->List();
  ASSERT_NE(list.SortColumn(), TLogMessageList::NoColumn);
  EXPECT_EQ(list.ColumnTag(list.SortColumn()), lcComputerName);
  EXPECT_EQ(list.SortDirection(), TSortDirection::sdDescending);
  EXPECT_EQ(ws->Settings().Window.MaxMessages, "250");

  // A drag and a click, kept by the next start; a column shown later takes its ordinal place.
  list.SetColumnOrder({6, 0, 5, 1, 2, 3, 4});
  list.HeaderClick(0, TMouseButton::mbLeft);
  ws->SaveSettings();
  ws->Settings().SetColumnVisible(lcUserName, true);
  ws->Settings().SetColumnVisible(lcPatID, false);
  ws->ApplyColumns();
  // lcPatID is now hidden and lcUserName shown. lcUserName follows lcText, the last shown column
  // of lower ordinal.
  EXPECT_EQ(tags(), (std::vector<std::string>{"lcTimeStamp", "lcFunctionID", "lcComputerName",
                                              "lcClinicID", "lcImgID", "lcText", "lcUserName"}));
  EXPECT_EQ(list.ColumnTag(list.SortColumn()), lcFunctionID);
  EXPECT_EQ(list.SortDirection(), TSortDirection::sdAscending);
  const std::string text = dir.Read("cfg/LogAnalyser.ini");
  EXPECT_NE(text.find("ColumnOrder=lcTimeStamp,lcFunctionID,lcComputerName,lcClinicID,lcPatID,"
                      "lcImgID,lcText\nSortColumn=lcFunctionID\nSortDirection=asc\n"),
            std::string::npos)
      << text;
}

TEST_F(Workspace, KeepNewestIsReadTolerantlyAndKept) {
  const std::pair<const char*, bool> cases[] = {
      {"1", true},          {"yes", true},     {" TRUE ", true}, {"0", false},
      {"sometimes", false}, {"newest", false}, {"", false},
  };
  for (const auto& [value, newest] : cases) {
    SCOPED_TRACE(value);
    // The lines end in CRLF, which the reader has to accept. The cases show that surrounding
    // spaces and letter case are ignored for "1", "yes" and "true", and that every other text,
    // empty included, reads as false.
    dir.Write("cfg/LogAnalyser.ini", std::string("[window]\r\nKeepNewest=") + value + "\r\n");
    ws->LoadSettings();
    EXPECT_EQ(ws->Settings().Window.KeepNewest, newest);
  }
  ws->Settings().Window.KeepNewest = true;
  // Saved back, true is written as 1.
  ws->SaveSettings();
  EXPECT_NE(dir.Read("cfg/LogAnalyser.ini").find("KeepNewest=1"), std::string::npos);
}
