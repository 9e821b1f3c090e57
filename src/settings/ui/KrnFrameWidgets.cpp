/*
 * Creates named form widgets under a parent, ties each edit to its label as the label's buddy,
 * widens an edit until its hint shows whole, and lines widgets up in a row that has no margins of
 * its own.
 */
#include "settings/ui/KrnFrameWidgets.h"

#include <algorithm>

QLabel* NewLabel(QWidget* parent, const char* name, const char* caption) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

QLineEdit* NewEdit(QWidget* parent, const char* name, QLabel* label) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  label->setBuddy(edit);
  return edit;
}

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  return box;
}

void SetHint(QLineEdit* edit, const std::string& hint) {
  edit->setPlaceholderText(Q(hint));
  edit->setToolTip(Q(hint));
  // Two M widths beyond the hint leave room for the edit's frame and margins. Taking the max keeps
  // a wider minimum set earlier, so a shorter hint never narrows the edit.
  const int room = edit->fontMetrics().horizontalAdvance(Q(hint) + "MM");
  edit->setMinimumWidth(std::max(edit->minimumWidth(), room));
}

QHBoxLayout* Row(int indent, std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  if (indent > 0) row->addSpacing(indent);
  for (QWidget* w : widgets) row->addWidget(w);
  return row;
}
