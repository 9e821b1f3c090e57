#pragma once
// "Presets" beside the From and To edits: a menu of common time ranges (the last hour, day,
// week, 30 days, this month, the previous month) that writes both edits in the user's regional
// form. Loading stays the user's step (Load, Enter, F5), so a range can be adjusted first.

#include <QToolButton>

#include "analyser/investigate/TimePresets.h"

class QLineEdit;
class QMenu;

class TTimePresetsButton : public QToolButton {
  Q_OBJECT

 public:
  TTimePresetsButton(QLineEdit* from, QLineEdit* to, QWidget* parent);

  QMenu* Menu() const { return menu_; }
  // Writes the preset's range as seen now.
  void Choose(TTimePreset preset);

 private:
  QLineEdit* from_;
  QLineEdit* to_;
  QMenu* menu_;
};
