#pragma once
// The drop-down beside a date edit: a calendar pops up on the edit's day, and the day picked
// (a click, or Enter) is written into the edit in the user's regional form. From gets the
// day's start; To the start of the day after, so that the picked day is included whole (the
// range excludes its To).

#include <QToolButton>

class QCalendarWidget;
class QLineEdit;

class TCalendarButton : public QToolButton {
  Q_OBJECT

 public:
  enum class TEnd { From, To };
  TCalendarButton(QLineEdit* edit, TEnd end, QWidget* parent);

  QCalendarWidget* Calendar() const { return calendar_; }
  void ShowCalendar();

 private:
  void Pick(QDate day);

  QLineEdit* edit_;
  TEnd end_;
  QCalendarWidget* calendar_;
};
