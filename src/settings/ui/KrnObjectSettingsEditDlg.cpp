#include "settings/ui/KrnObjectSettingsEditDlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <exception>

#include "core/KrnApp.h"
#include "core/KrnLang.h"
#include "settings/ui/KrnObjectSettingsFrame.h"

TObjectSettingsEditForm::TObjectSettingsEditForm(QWidget* owner) : QDialog(owner) {
  setObjectName("ObjectSettingsEditDlg");
  setWindowTitle("ObjectSettingsEditDlg");

  // The kind's frame on the left, the buttons at the top right.
  DbCfgPanel = new QWidget(this);
  DbCfgPanel->setObjectName("DbCfgPanel");
  auto* panel = new QVBoxLayout(DbCfgPanel);
  panel->setContentsMargins(0, 0, 0, 0);

  OkBtn = new QPushButton("?&OK", this);
  OkBtn->setObjectName("OkBtn");
  OkBtn->setDefault(true);
  OkBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));

  CancelBtn = new QPushButton("?Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setAutoDefault(false);
  CancelBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(DbCfgPanel, 1);
  layout->addLayout(buttons);

  // FormCreate: the captions in the user's language.
  OkBtn->setText(QString::fromStdString(GetText(118)));
  CancelBtn->setText(QString::fromStdString(GetText(119)));

  connect(OkBtn, &QPushButton::clicked, this, &TObjectSettingsEditForm::OkBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TObjectSettingsEditForm::~TObjectSettingsEditForm() {
  delete frame_;
  frame_ = nullptr;
}

bool TObjectSettingsEditForm::Execute(TSettingsObjectFactory* factory, ISettingsStorage& storage) {
  storage_ = &storage;
  delete frame_;
  frame_ = nullptr;
  if (!factory) return false;
  TObjectSettingsFrameBase* base = factory->CreateFrame(static_cast<QWidget*>(this));
  if (!base) return false;
  frame_ = dynamic_cast<TObjectSettingsFrame*>(base);
  if (!frame_) {
    delete base;
    return false;
  }
  setWindowTitle(QString::fromStdString(factory->Caption()));
  frame_->setParent(DbCfgPanel);
  DbCfgPanel->layout()->addWidget(frame_);
  frame_->LoadFromStorage(storage);
  frame_->show();
  // The first field has the focus, so that Enter keeps what was typed into it.
  for (QWidget* w = frame_->nextInFocusChain(); w != frame_ && w != this; w = w->nextInFocusChain())
    if (frame_->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) {
      w->setFocus();
      break;
    }
  // As large as the frame needs; the user may make it larger.
  resize(sizeHint());
  return exec() == QDialog::Accepted;
}

void TObjectSettingsEditForm::OkBtnClick() {
  if (!frame_) return;
  try {
    frame_->SaveToStorage(*storage_);
    if (OnAccept) OnAccept();
  } catch (const std::exception& e) {
    // The dialog stays open so the user can correct the entry.
    ShowMessageDialog(e.what(), TMsgDlgType::mtError);
    return;
  }
  accept();
}

void TObjectSettingsEditForm::done(int result) {
  if (frame_) frame_->AbandonTest();
  QDialog::done(result);
}
