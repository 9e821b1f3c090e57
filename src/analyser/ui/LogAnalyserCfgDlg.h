#pragma once
// The column dialog: which of the seventeen columns the message list shows.

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class TLogAnalyserSettings;

class TLogAnalyserCfgForm : public QDialog {
  Q_OBJECT

 public:
  explicit TLogAnalyserCfgForm(QWidget* owner);

  // Checks the visible columns, shows the dialog; on OK the checked lines become the visible
  // set and the answer is true, otherwise nothing changes.
  bool Execute(TLogAnalyserSettings& settings);

  QLabel* VisibleColumnsLabel;
  QListWidget* VisibleColumnsCheckListBox;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;
};
