#pragma once
// The timeline's painted histogram: a stacked bar per bucket, a legend, the range's ends, and
// a tool tip per bar. A drag over bars chooses the time span they cover; a double-click
// chooses one bar's time to load from the database.

#include <QWidget>

#include <functional>
#include <optional>

#include "analyser/investigate/Timeline.h"

class TTimelineChart : public QWidget {
  Q_OBJECT

 public:
  explicit TTimelineChart(QWidget* parent);

  void SetTimeline(TTimeline timeline);
  const TTimeline& Timeline() const { return timeline_; }
  // The buckets the width has room for.
  int BucketRoom() const;
  // The x of a time, and the bucket under an x (clamped).
  int XOf(TDateTime t) const;
  int BucketAtX(int x) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The span of the bars dragged over, from the first one's start to the last one's end.
  std::function<void(TTimeSpan)> OnSpanDragged;
  // The span of the bar double-clicked.
  std::function<void(TTimeSpan)> OnBarDoubleClicked;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QRect Bars() const;
  QColor SeriesColor(int series) const;
  void PaintBars(QPainter& p, const QRect& bars) const;
  void PaintLegendAndEnds(QPainter& p, const QRect& bars) const;
  QString BarText(int bucket) const;

  TTimeline timeline_;
  std::optional<int> dragFrom_;
  int dragTo_ = 0;
};
