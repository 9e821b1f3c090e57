#include "settings/ui/KrnObjectSettingsEditDlg.h"

#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <exception>

#include "core/KrnApp.h"
#include "core/KrnLang.h"
#include "settings/ui/KrnObjectSettingsFrame.h"

namespace {

// Design: client 677 x 302, the buttons at the top right 91 pixels from the right edge.
constexpr int kDesignWidth = 677;
constexpr int kDesignHeight = 302;
constexpr int kButtonLeft = 586;
constexpr int kButtonsFromRight = kDesignWidth - kButtonLeft;

}  // namespace

TObjectSettingsEditForm::TObjectSettingsEditForm(QWidget* owner) : QDialog(owner) {
  setObjectName("ObjectSettingsEditDlg");
  setWindowTitle("ObjectSettingsEditDlg");
  resize(kDesignWidth, kDesignHeight);

  DbCfgPanel = new QWidget(this);
  DbCfgPanel->setObjectName("DbCfgPanel");
  DbCfgPanel->setGeometry(0, 0, 574, kDesignHeight);

  OkBtn = new QPushButton("?&OK", this);
  OkBtn->setObjectName("OkBtn");
  OkBtn->setGeometry(kButtonLeft, 8, 83, 27);
  OkBtn->setDefault(true);
  OkBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));

  CancelBtn = new QPushButton("?Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setGeometry(kButtonLeft, 40, 83, 27);
  CancelBtn->setAutoDefault(false);
  CancelBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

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
  frame_->move(0, 0);
  frame_->LoadFromStorage(storage);

  const int w = frame_->width() + 100;
  const int h = std::max(frame_->height() + 10, CancelBtn->geometry().bottom() + 1 + 8);
  DbCfgPanel->setGeometry(0, 0, w - 100, h);
  OkBtn->move(w - kButtonsFromRight, OkBtn->y());
  CancelBtn->move(w - kButtonsFromRight, CancelBtn->y());
  setFixedSize(w, h);
  frame_->show();
  return exec() == QDialog::Accepted;
}

void TObjectSettingsEditForm::OkBtnClick() {
  if (!frame_) return;
  try {
    frame_->SaveToStorage(*storage_);
  } catch (const std::exception& e) {
    // The dialog stays open so the user can correct the entry.
    ShowMessageDialog(e.what(), TMsgDlgType::mtError);
    return;
  }
  accept();
}
