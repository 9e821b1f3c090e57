/*
 * Fills the From and To edits from a menu with one entry per time preset. Each entry computes its
 * range from the current time when it is chosen.
 */
#include "analyser/ui/TimePresetsButton.h"

#include <QLineEdit>
#include <QMenu>

#include "core/KrnDateUtils.h"

TTimePresetsButton::TTimePresetsButton(QLineEdit* from, QLineEdit* to, QWidget* parent)
    : QToolButton(parent), from_(from), to_(to), menu_(new QMenu(this)) {
  setObjectName("TimePresetsBtn");
  setText("&Presets");
  setToolTip("Fill From and To with a common time range; Load then reads it");
  setPopupMode(QToolButton::InstantPopup);
  menu_->setObjectName("TimePresetsMenu");
  // Each action's lambda captures its own preset by value.
  for (TTimePreset preset : kTimePresets) {
    QAction* action = menu_->addAction(TimePresetCaption(preset));
    connect(action, &QAction::triggered, this, [this, preset] { Choose(preset); });
  }
  setMenu(menu_);
}

void TTimePresetsButton::Choose(TTimePreset preset) {
  const TTimeRange range = TimePresetRange(preset, Now());
  from_->setText(QString::fromStdString(DateTimeToStr(range.From)));
  // A To of 0 leaves the To edit empty.
  to_->setText(range.To != 0 ? QString::fromStdString(DateTimeToStr(range.To)) : QString());
}
