/*
 * Builds the column dialog as one checkable line per log column, in column ordinal order. It maps
 * those lines to and from the settings' visible-column bitmask. Execute sets the checks from the
 * settings and runs the dialog modally. Only when the dialog is accepted does it write a fresh
 * mask, with bit c set for each checked line c.
 */
#include "analyser/ui/LogAnalyserCfgDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "analyser/setup/LogAnalyserSettings.h"
#include "logmodel/DbLogMessage.h"

TLogAnalyserCfgForm::TLogAnalyserCfgForm(QWidget* owner) : QDialog(owner) {
  setObjectName("LogAnalyserCfgForm");
  setWindowTitle("Configuration");

  VisibleColumnsLabel = new QLabel("Visible columns:", this);
  VisibleColumnsLabel->setObjectName("VisibleColumnsLabel");

  VisibleColumnsCheckListBox = new QListWidget(this);
  VisibleColumnsCheckListBox->setObjectName("VisibleColumnsCheckListBox");
  VisibleColumnsLabel->setBuddy(VisibleColumnsCheckListBox);

  OkBtn = new QPushButton("&OK", this);
  OkBtn->setObjectName("OkBtn");
  OkBtn->setDefault(true);

  CancelBtn = new QPushButton("&Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(VisibleColumnsLabel);
  layout->addWidget(VisibleColumnsCheckListBox, 1);
  layout->addLayout(buttons);

  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  // Line n stands for the column of ordinal n.
  VisibleColumnsCheckListBox->clear();
  // The item order must match the ordinals, because Execute finds column c's line as item(c).
  for (int c = 0; c < kLogColumnCount; ++c) {
    auto* item = new QListWidgetItem(QString::fromStdString(LogColumnCaption(c)),
                                     VisibleColumnsCheckListBox);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // Every line in view at the designed size or larger.
  const int lines = VisibleColumnsCheckListBox->sizeHintForRow(0) * kLogColumnCount +
                    2 * VisibleColumnsCheckListBox->frameWidth();
  VisibleColumnsCheckListBox->setMinimumHeight(std::min(lines, 400));
  // The dialog first opens at least 335 by 287, and larger if its layout asks for more.
  resize(sizeHint().expandedTo(QSize(335, 287)));
}

bool TLogAnalyserCfgForm::Execute(TLogAnalyserSettings& settings) {
  // Relies on the constructor having made exactly kLogColumnCount lines, so item(c) exists for
  // every c.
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
