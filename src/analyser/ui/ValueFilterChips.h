#pragma once
// The value filters above the list, one removable chip each ("Computer = WS07 ×"); hidden
// while there is none.

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QToolButton;
class TLogValueFilters;

class TValueFilterChips : public QWidget {
  Q_OBJECT

 public:
  explicit TValueFilterChips(QWidget* parent = nullptr);

  // Rebuilds the chips from filters.
  void Show(const TLogValueFilters& filters);
  // The chip of the filter at index, nullptr for none.
  QToolButton* Chip(int index) const;
  int ChipCount() const;

  // The user removed the filter at index.
  std::function<void(size_t index)> OnRemove;
  // The user removed them all.
  std::function<void()> OnClear;

 private:
  QHBoxLayout* layout_;
  QToolButton* clear_;
};
