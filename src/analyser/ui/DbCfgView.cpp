/*
 * A widget frame that mirrors a TDbCfgModel. It subscribes to the model's OnStateChanged and
 * rebuilds the drop-down, the button state and the summary on each change. It forwards a chosen
 * kind, or the settings dialog, to the model. Exceptions from the model are shown in a message
 * dialog instead of leaving the slot.
 */
#include "analyser/ui/DbCfgView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include <exception>

#include "analyser/setup/DbCfgModel.h"
#include "core/KrnApp.h"
#include "settings/ui/KrnObjectSettingsEditDlg.h"

TDbCfgFrame::TDbCfgFrame(QWidget* owner) : QWidget(owner) {
  setObjectName("DbCfgFrame");

  DatabaseLabel = new QLabel("Database:", this);
  DatabaseLabel->setObjectName("DatabaseLabel");
  DatabaseLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  DbSelector = new QComboBox(this);
  DbSelector->setObjectName("DbSelector");
  DbSelector->setEditable(false);
  DbSelector->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  DatabaseLabel->setBuddy(DbSelector);

  SelectDbBtn = new QPushButton("...", this);
  SelectDbBtn->setObjectName("SelectDbBtn");
  SelectDbBtn->setEnabled(false);
  SelectDbBtn->setToolTip("Settings of the selected database");
  // As narrow as its three dots allow.
  SelectDbBtn->setMaximumWidth(SelectDbBtn->fontMetrics().horizontalAdvance("...") * 3);

  DbSummaryLabel = new QLabel("[]", this);
  DbSummaryLabel->setObjectName("DbSummaryLabel");
  DbSummaryLabel->setForegroundRole(QPalette::Highlight);
  DbSummaryLabel->setCursor(Qt::PointingHandCursor);
  // Plain text so that a summary or error text holding "<" shows as written; mouse selection lets
  // it be copied.
  DbSummaryLabel->setTextFormat(Qt::PlainText);
  DbSummaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* grid = new QGridLayout(this);
  grid->addWidget(DatabaseLabel, 0, 0);
  grid->addWidget(DbSelector, 0, 1);
  grid->addWidget(SelectDbBtn, 0, 2);
  grid->addWidget(DbSummaryLabel, 1, 1, 1, 3);
  grid->setColumnStretch(3, 1);

  connect(DbSelector, &QComboBox::activated, this, &TDbCfgFrame::DbSelectorSelect);
  connect(SelectDbBtn, &QPushButton::clicked, this, &TDbCfgFrame::SelectDbBtnClick);
}

TDbCfgFrame::~TDbCfgFrame() {
  // Detaches so that the model's OnStateChanged no longer calls into a destroyed frame.
  SetModel(nullptr);
}

void TDbCfgFrame::SetModel(TDbCfgModel* model) {
  // Clears the previous model's callback so that it no longer calls into this frame.
  if (model_) model_->OnStateChanged = nullptr;
  model_ = model;
  if (model_) model_->OnStateChanged = [this] { Refresh(); };
  Refresh();
}

void TDbCfgFrame::Refresh() {
  // Signals are blocked while the list is rebuilt so that clearing and reselecting emit no index
  // changes; the earlier blocking state is restored after.
  const bool blocked = DbSelector->blockSignals(true);
  DbSelector->clear();
  if (model_) {
    for (const auto& [caption, factory] : model_->Captions())
      DbSelector->addItem(QString::fromStdString(caption));
    DbSelector->setCurrentIndex(model_->SelectedIndex());
  }
  DbSelector->blockSignals(blocked);
  SelectDbBtn->setEnabled(model_ && model_->EditEnabled());
  DbSummaryLabel->setText(QString::fromStdString(model_ ? model_->SummaryText() : "[]"));
}

void TDbCfgFrame::DbSelectorSelect(int index) {
  if (!model_ || index < 0 || index >= static_cast<int>(model_->Captions().size())) return;
  try {
    model_->SetFactory(model_->Captions()[static_cast<size_t>(index)].second);
  } catch (const std::exception& e) {
    ShowMessageDialog(e.what(), TMsgDlgType::mtError);
  }
  // Refreshes after a failed SetFactory too, so the drop-down returns to the model's actual
  // selection.
  Refresh();
}

void TDbCfgFrame::SelectDbBtnClick() {
  if (!model_) return;
  try {
    // The dialog shows what the file holds now, and OK stores the edit at once.
    model_->BeginEdit();
    TObjectSettingsEditForm dlg(this);
    // The model reads and stores the edit only when the dialog accepts it.
    dlg.OnAccept = [this] { model_->SettingsEdited(); };
    dlg.Execute(model_->Factory(), model_->Storage());
  } catch (const std::exception& e) {
    ShowMessageDialog(e.what(), TMsgDlgType::mtError);
  }
}
