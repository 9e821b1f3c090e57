/*
 * A tool button whose menu offers CSV or JSON Lines. Either entry calls Save, which proposes a
 * file in the last export folder, writes the rows of the workspace's list and shows the number of
 * rows written in the window's status text.
 */
#include "analyser/ui/SaveRowsButton.h"

#include <QMenu>

#include <exception>
#include <filesystem>

#include "analyser/LogAnalyserWorkspace.h"
#include "analyser/output/ShownRowsExport.h"
#include "core/KrnApp.h"
#include "core/KrnFormat.h"
#include "settings/ui/KrnShellDialogs.h"

namespace fs = std::filesystem;

TSaveRowsButton::TSaveRowsButton(TLogAnalyserWorkspace& workspace, ILogAnalyserWindow& window,
                                 QWidget* parent)
    : QToolButton(parent), ws_(workspace), window_(window), menu_(new QMenu(this)) {
  setObjectName("SaveRowsBtn");
  setText("Save &rows");
  setToolTip("Save the rows the list shows as CSV or JSON Lines");
  setPopupMode(QToolButton::InstantPopup);
  menu_->setObjectName("SaveRowsMenu");
  connect(menu_->addAction("As &CSV..."), &QAction::triggered, this,
          [this] { Save(TLogRowsForm::Csv); });
  connect(menu_->addAction("As &JSON Lines..."), &QAction::triggered, this,
          [this] { Save(TLogRowsForm::JsonLines); });
  setMenu(menu_);
}

bool TSaveRowsButton::Save(TLogRowsForm form) {
  const bool csv = form == TLogRowsForm::Csv;
  // Proposed beside the last export.
  std::string file =
      (fs::path(ws_.Settings().LastExportDir) / (csv ? "messages.csv" : "messages.jsonl")).string();
  // If the dialog returns false, Save returns false before anything is written.
  if (!SaveFileDialog(window(), "Save the shown rows",
                      csv ? "CSV files (*.csv)" : "JSON Lines files (*.jsonl)", file))
    return false;
  try {
    // SaveShownRows returns the number of rows written, which the status text then reports.
    const int rows = SaveShownRows(ws_.List(), form, file);
    window_.SetStatusText(Format(SRowsSaved, {rows, file}));
  } catch (const std::exception& e) {
    // A failed write is shown as an error dialog. Save still returns true, because the user did
    // not cancel.
    ShowMessageDialog(e.what(), TMsgDlgType::mtError);
  }
  return true;
}
