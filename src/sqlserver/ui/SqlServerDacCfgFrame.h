#pragma once
// The frame registered for the SQL Server kind: the login controls indented under the
// authentication switch, and a button that tests the entered settings against the server.

#include "sqlserver/ui/SqlServerCfgFrame.h"

class TSqlServerDacCfgFrame : public TSqlServerCfgFrame {
  Q_OBJECT

 public:
  explicit TSqlServerDacCfgFrame(TFrameOwner owner);

  // Opens a separate connection on the entered settings as the analyser would, counts
  // patients and images, finds the data folder, and reports in an information box; any
  // failure goes to an error box instead. Runs on a thread of its own.
  void TestConnectionBtnClick();
};
