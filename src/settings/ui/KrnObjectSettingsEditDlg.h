#pragma once
// The modal dialog that edits one kind's settings in that kind's frame and writes them into a
// store when the user accepts.

#include <QDialog>

#include <functional>

#include "settings/KrnObjectSettings.h"
#include "settings/KrnSettingsStorageIntf.h"

class QPushButton;
class QWidget;
class TObjectSettingsFrame;

class TObjectSettingsEditForm : public QDialog {
  Q_OBJECT

 public:
  explicit TObjectSettingsEditForm(QWidget* owner);
  ~TObjectSettingsEditForm() override;

  // Shows factory's frame on storage; true when the user accepted and the store was written.
  // A factory without a frame (or none) gives false at once, without showing anything.
  bool Execute(TSettingsObjectFactory* factory, ISettingsStorage& storage);

  // Runs after OK wrote the frame into the store (to store it further); a failure keeps the
  // dialog open with its message.
  std::function<void()> OnAccept;

  QPushButton* OkBtn;
  QPushButton* CancelBtn;
  QWidget* DbCfgPanel;
  TObjectSettingsFrame* Frame() const { return frame_; }

  // However the dialog closes (OK, Cancel, Escape), a connection test still running is given
  // up, so its result shows nowhere.
  void done(int result) override;

 private:
  void OkBtnClick();

  TObjectSettingsFrame* frame_ = nullptr;
  ISettingsStorage* storage_ = nullptr;
};
