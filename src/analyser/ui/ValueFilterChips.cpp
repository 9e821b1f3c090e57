/*
 * Shows one clickable chip per value filter in a row after a fixed label, with a remove-all button
 * at the far end, and reports clicks only through OnRemove and OnClear. Show discards and
 * recreates every chip. Chips are found again by their shared object name, and their layout slots
 * follow the filters' order.
 */
#include "analyser/ui/ValueFilterChips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "analyser/investigate/ValueFilters.h"

namespace {

constexpr const char* kChipName = "ValueFilterChip";

}  // namespace

TValueFilterChips::TValueFilterChips(QWidget* parent) : QWidget(parent) {
  setObjectName("ValueFilterChips");
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  layout_ = new QHBoxLayout(this);
  layout_->setContentsMargins(4, 2, 4, 2);
  auto* label = new QLabel("Value filters:", this);
  label->setObjectName("ValueFiltersLabel");
  layout_->addWidget(label);
  layout_->addStretch(1);
  clear_ = new QToolButton(this);
  clear_->setObjectName("ClearValueFiltersBtn");
  clear_->setText("Remove all");
  clear_->setAutoRaise(true);
  layout_->addWidget(clear_);
  connect(clear_, &QToolButton::clicked, this, [this] {
    if (OnClear) OnClear();
  });
  hide();
}

int TValueFilterChips::ChipCount() const {
  return static_cast<int>(findChildren<QToolButton*>(kChipName).size());
}

QToolButton* TValueFilterChips::Chip(int index) const {
  // Chips stand after the label, in the filters' order.
  if (index < 0 || index >= ChipCount()) return nullptr;
  // Layout slot 0 holds the label, so chip index k sits in slot k + 1.
  return qobject_cast<QToolButton*>(layout_->itemAt(index + 1)->widget());
}

void TValueFilterChips::Show(const TLogValueFilters& filters) {
  for (QToolButton* chip : findChildren<QToolButton*>(kChipName)) {
    // A chip's own click may be what rebuilds them: it goes once that click is over.
    layout_->removeWidget(chip);
    // Clearing the name makes ChipCount and later rebuilds skip this chip while it waits for
    // deletion.
    chip->setObjectName({});
    chip->hide();
    chip->deleteLater();
  }
  const auto& items = filters.Items();
  for (size_t i = 0; i < items.size(); ++i) {
    auto* chip = new QToolButton(this);
    chip->setObjectName(kChipName);
    chip->setText(QString::fromStdString(items[i].Label()) + QString::fromUtf8("  \u00D7"));
    chip->setToolTip("Remove this filter");
    connect(chip, &QToolButton::clicked, this, [this, i] {
      if (OnRemove) OnRemove(i);
    });
    // Slot i + 1 puts each chip after the label and the chips before it, ahead of the stretch and
    // the remove-all button.
    layout_->insertWidget(static_cast<int>(i) + 1, chip);
  }
  setVisible(!items.empty());
}
