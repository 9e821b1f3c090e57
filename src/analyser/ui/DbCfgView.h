#pragma once
// The database selector at the top of the main window: the registered kinds in a drop-down
// list, a button that edits the chosen kind's settings, and a summary. All state lives in
// TDbCfgModel; this frame shows it and forwards the user's choices.

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class TDbCfgModel;

class TDbCfgFrame : public QWidget {
  Q_OBJECT

 public:
  explicit TDbCfgFrame(QWidget* owner);
  ~TDbCfgFrame() override;

  // Shows model (not owned) and follows its changes; nullptr detaches.
  void SetModel(TDbCfgModel* model);
  TDbCfgModel* Model() const { return model_; }

  QLabel* DatabaseLabel;
  QComboBox* DbSelector;
  QPushButton* SelectDbBtn;
  QLabel* DbSummaryLabel;

  void DbSelectorSelect(int index);
  // The edit dialog on the model's working store, refreshed from the file first; OK makes
  // the model read it again and store it.
  void SelectDbBtnClick();

 private:
  void Refresh();

  TDbCfgModel* model_ = nullptr;
};
