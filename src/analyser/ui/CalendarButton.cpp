/*
 * A tool button that pops up a calendar for a date edit and writes the picked day back.
 * ShowCalendar reads the edit's date to preselect a day and places the popup under the edit. Pick,
 * run on a click or on Enter in the calendar, turns the day into the range bound for the button's
 * end.
 */
#include "analyser/ui/CalendarButton.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QShortcut>

#include <cmath>

#include "analyser/investigate/TimePresets.h"
#include "analyser/load/RequestInput.h"
#include "core/KrnDateUtils.h"

TCalendarButton::TCalendarButton(QLineEdit* edit, TEnd end, QWidget* parent)
    : QToolButton(parent), edit_(edit), end_(end), calendar_(new QCalendarWidget(this)) {
  const bool from = end == TEnd::From;
  setObjectName(from ? "FromCalendarBtn" : "ToCalendarBtn");
  setArrowType(Qt::DownArrow);
  setToolTip(from ? "Pick the first day in a calendar" : "Pick the last day in a calendar");
  calendar_->setObjectName(from ? "FromCalendar" : "ToCalendar");
  calendar_->setWindowFlags(Qt::Popup);
  calendar_->setGridVisible(true);
  connect(calendar_, &QCalendarWidget::clicked, this, &TCalendarButton::Pick);
  connect(calendar_, &QCalendarWidget::activated, this, &TCalendarButton::Pick);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), calendar_);
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, calendar_, &QWidget::hide);
  connect(this, &QToolButton::clicked, this, &TCalendarButton::ShowCalendar);
}

void TCalendarButton::ShowCalendar() {
  // The edit's day; for To, whose midnight ends the day before, that day.
  TDateTime t = 0;
  if (!ReadRegionalDateTime(edit_->text().toStdString(), t)) t = 0;
  // Only a To exactly at midnight steps back: a To at the midnight that starts the 5th selects the
  // 4th, while a To with a time of day keeps its own day.
  if (t != 0 && end_ == TEnd::To && t == std::floor(t)) t -= 1;
  // An empty or unreadable edit falls back to today.
  if (t == 0) t = Date();
  int y, m, d;
  DecodeDate(t, y, m, d);
  calendar_->setSelectedDate(QDate(y, m, d));
  calendar_->adjustSize();
  calendar_->move(edit_->mapToGlobal(QPoint(0, edit_->height())));
  calendar_->show();
  calendar_->setFocus();
}

void TCalendarButton::Pick(QDate day) {
  calendar_->hide();
  const TDateTime start = EncodeDate(day.year(), day.month(), day.day());
  const TDateTime value = end_ == TEnd::From ? StartOfDay(start) : StartOfNextDay(start);
  edit_->setText(QString::fromStdString(DateTimeToStr(value)));
  edit_->setFocus();
}
