#include "analyser/ui/LogAnalyserCfgDlg.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "analyser/LogAnalyserSettings.h"
#include "logmodel/DbLogMessage.h"

TLogAnalyserCfgForm::TLogAnalyserCfgForm(QWidget* owner) : QDialog(owner) {
  setObjectName("LogAnalyserCfgForm");
  setWindowTitle("Configuration");
  setFixedSize(335, 287);

  VisibleColumnsLabel = new QLabel("Visible columns:", this);
  VisibleColumnsLabel->setObjectName("VisibleColumnsLabel");
  VisibleColumnsLabel->setGeometry(8, 8, 319, 17);

  VisibleColumnsCheckListBox = new QListWidget(this);
  VisibleColumnsCheckListBox->setObjectName("VisibleColumnsCheckListBox");
  VisibleColumnsCheckListBox->setGeometry(8, 27, 319, 214);
  VisibleColumnsLabel->setBuddy(VisibleColumnsCheckListBox);

  OkBtn = new QPushButton("&OK", this);
  OkBtn->setObjectName("OkBtn");
  OkBtn->setGeometry(171, 252, 75, 25);
  OkBtn->setDefault(true);

  CancelBtn = new QPushButton("&Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setGeometry(252, 252, 75, 25);
  CancelBtn->setAutoDefault(false);

  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  // Line n stands for the column of ordinal n.
  VisibleColumnsCheckListBox->clear();
  for (int c = 0; c < kLogColumnCount; ++c) {
    auto* item = new QListWidgetItem(QString::fromStdString(LogColumnCaption(c)),
                                     VisibleColumnsCheckListBox);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

bool TLogAnalyserCfgForm::Execute(TLogAnalyserSettings& settings) {
  for (int c = 0; c < kLogColumnCount; ++c)
    VisibleColumnsCheckListBox->item(c)->setCheckState(settings.ColumnVisible(c) ? Qt::Checked
                                                                                 : Qt::Unchecked);
  if (exec() != QDialog::Accepted) return false;
  int32_t visible = 0;
  for (int c = 0; c < kLogColumnCount; ++c)
    if (VisibleColumnsCheckListBox->item(c)->checkState() == Qt::Checked) visible |= 1 << c;
  settings.VisibleColumns = visible;
  return true;
}
