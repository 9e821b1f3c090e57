#pragma once
// "Save rows" beside Export: the rows the list shows now (filters, span and sort as they are)
// saved as CSV or as JSON Lines into a file the user names. Export, beside it, still writes
// every loaded message into a new log files folder.

#include <QToolButton>

#include "analyser/output/LogRowsWriter.h"

class ILogAnalyserWindow;
class QMenu;
class TLogAnalyserWorkspace;

inline constexpr const char* SRowsSaved = "Saved %d rows to %s";

class TSaveRowsButton : public QToolButton {
  Q_OBJECT

 public:
  TSaveRowsButton(TLogAnalyserWorkspace& workspace, ILogAnalyserWindow& window, QWidget* parent);

  QMenu* Menu() const { return menu_; }
  // Asks for the file and writes the shown rows; false when the user cancelled.
  bool Save(TLogRowsForm form);

 private:
  TLogAnalyserWorkspace& ws_;
  ILogAnalyserWindow& window_;
  QMenu* menu_;
};
