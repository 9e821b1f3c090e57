#pragma once
// The small widget makers that the settings frames build their forms with: right-aligned
// labels with their buddies, hints that fit, indented rows.

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QString>

#include <initializer_list>
#include <string>

inline QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// A label for a field, aligned to the field's side.
QLabel* NewLabel(QWidget* parent, const char* name, const char* caption);
// An edit that the label's mnemonic focuses.
QLineEdit* NewEdit(QWidget* parent, const char* name, QLabel* label);
QCheckBox* NewCheckBox(QWidget* parent, const char* name, const char* caption);
// The grey text of an empty edit, which the edit is wide enough to show whole; also its tool
// tip.
void SetHint(QLineEdit* edit, const std::string& hint);
// A row of widgets, the first indented by indent pixels.
QHBoxLayout* Row(int indent, std::initializer_list<QWidget*> widgets);
