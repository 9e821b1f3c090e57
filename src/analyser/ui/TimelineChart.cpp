/*
 * Paints a TTimeline as stacked bars inside Bars(), with a line of text above for the legend and
 * below for the range's ends. XOf and BucketAtX convert between time, pixel and bucket. A left
 * press, move and release keep dragFrom_ and dragTo_ in pixels and paint the dragged area. On
 * release, a drag of at least kDragPixels reports the span of the bars it covers through
 * OnSpanDragged. A double-click reports one bar's span. SetTimeline drops any drag in progress.
 */
#include "analyser/ui/TimelineChart.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "core/KrnDateUtils.h"

namespace {

constexpr int kMargin = 4;
// Pixels per bar at the least.
constexpr int kBarPixels = 4;
// The upper bound on BucketRoom, however wide the chart is.
constexpr int kMaxBuckets = 400;
// Pixels a press must move to be a drag rather than a click.
constexpr int kDragPixels = 4;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// "5 minutes" for a step of five minutes.
QString StepText(TDateTime step) {
  struct TUnit {
    double seconds;
    const char* one;
    const char* many;
  };
  static const TUnit kUnits[] = {{365 * 86400.0, "year", "years"}, {7 * 86400.0, "week", "weeks"},
                                 {86400, "day", "days"},           {3600, "hour", "hours"},
                                 {60, "minute", "minutes"},        {1, "second", "seconds"}};
  // step is in days, as the multiplication by 86400 treats it. A 300-second step is not a whole
  // number of years, weeks, days or hours but is exactly 5 minutes, so it gives "5 minutes"; 90
  // seconds is 1.5 minutes, so it falls through to "90 seconds".
  const double seconds = std::round(step * 86400);
  for (const TUnit& u : kUnits) {
    const double n = seconds / u.seconds;
    if (n >= 1 && n == std::floor(n))
      return n == 1 ? QString("1 %1").arg(u.one) : QString("%1 %2").arg(n).arg(u.many);
  }
  // This is reached only when the rounded step is under one second, because the seconds unit
  // matches any whole count of 1 or more.
  return QString("%1 seconds").arg(seconds);
}

}  // namespace

TTimelineChart::TTimelineChart(QWidget* parent) : QWidget(parent) {
  setObjectName("TimelineChart");
  // Move events then arrive only while a button is held, which is all the drag needs.
  setMouseTracking(false);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::CrossCursor);
}

void TTimelineChart::SetTimeline(TTimeline timeline) {
  timeline_ = std::move(timeline);
  dragFrom_.reset();
  update();
}

int TTimelineChart::BucketRoom() const {
  // A width of 400 gives (400 - 8) / 4 = 98 buckets. Narrow widths still give at least 1 bucket.
  return std::clamp((width() - 2 * kMargin) / kBarPixels, 1, kMaxBuckets);
}

QSize TTimelineChart::sizeHint() const {
  return {400, fontMetrics().height() * 5};
}

QSize TTimelineChart::minimumSizeHint() const {
  return {100, fontMetrics().height() * 5};
}

QRect TTimelineChart::Bars() const {
  const int line = fontMetrics().height();
  // A text line plus 2 pixels is kept free above the bars for the legend and below them for the
  // range's ends.
  return rect().adjusted(kMargin, line + 2, -kMargin, -(line + 2));
}

int TTimelineChart::XOf(TDateTime t) const {
  const QRect bars = Bars();
  // With no buckets, every time maps to the left edge and no division is made.
  if (timeline_.Buckets == 0) return bars.left();
  const double share = (t - timeline_.Start()) / (timeline_.End() - timeline_.Start());
  // With bars from x 4 and 392 pixels wide, a time a quarter of the way into the range maps to 4 +
  // 98 = 102.
  return bars.left() + static_cast<int>(std::lround(share * bars.width()));
}

int TTimelineChart::BucketAtX(int x) const {
  const QRect bars = Bars();
  if (timeline_.Buckets == 0 || bars.width() <= 0) return 0;
  // Integer division picks the bucket: x 102, left 4, width 392 and 98 buckets give 98 * 98 / 392
  // = 24. Positions left or right of the bars clamp to the first or last bucket.
  const int b = (x - bars.left()) * timeline_.Buckets / bars.width();
  return std::clamp(b, 0, timeline_.Buckets - 1);
}

QColor TTimelineChart::SeriesColor(int series) const {
  const std::string& name = timeline_.Series[static_cast<size_t>(series)];
  // Result series get fixed colours. Any other series gets one of 8 hues by its index, so series 8
  // repeats the colour of series 0.
  if (name == STimelineFailed) return QColor(214, 69, 65);
  if (name == STimelineSucceeded) return QColor(76, 160, 90);
  if (name == STimelineNoResult || name == STimelineOtherComputers)
    return palette().color(QPalette::Mid);
  static const int kHues[] = {210, 30, 120, 280, 350, 180, 60, 250};
  return QColor::fromHsv(kHues[series % 8], 150, 210);
}

void TTimelineChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  const QRect bars = Bars();
  // An empty timeline shows only the placeholder text, with no bars, legend or ends.
  if (timeline_.Buckets == 0) {
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.drawText(rect(), Qt::AlignCenter, "No messages to show");
    return;
  }
  PaintBars(p, bars);
  PaintLegendAndEnds(p, bars);
  if (dragFrom_) {
    // The highlight runs from the start of the first dragged bucket to the end of the last, the
    // same span that the release reports.
    const int a = std::min(*dragFrom_, dragTo_), b = std::max(*dragFrom_, dragTo_);
    QColor h = palette().color(QPalette::Highlight);
    h.setAlpha(90);
    const int x0 = XOf(timeline_.BucketSpan(BucketAtX(a)).From);
    const int x1 = XOf(timeline_.BucketSpan(BucketAtX(b)).To);
    // The end point is moved back one pixel because a QRect made from two points includes both of
    // them.
    p.fillRect(QRect(QPoint(x0, bars.top()), QPoint(x1 - 1, bars.bottom())), h);
  }
}

void TTimelineChart::PaintBars(QPainter& p, const QRect& bars) const {
  const int n = timeline_.Buckets;
  // Pixels per message, so that the largest total fills the height of the bars.
  const double scale = timeline_.MaxTotal > 0 ? double(bars.height()) / timeline_.MaxTotal : 0;
  for (int b = 0; b < n; ++b) {
    // Bucket edges come from integer division, so the bar widths add up exactly to the width of
    // the bars. A bucket 3 or more pixels wide leaves a 1-pixel gap.
    const int x0 = bars.left() + b * bars.width() / n;
    const int x1 = bars.left() + (b + 1) * bars.width() / n;
    const int w = std::max(1, x1 - x0 - (x1 - x0 >= 3 ? 1 : 0));
    int below = 0;
    for (int s = 0; s < static_cast<int>(timeline_.Series.size()); ++s) {
      const int count = timeline_.Count(b, s);
      if (count == 0) continue;
      // The running sums are rounded, not each height, so the stack keeps its overall height. At a
      // scale of 0.5, two counts of 3 give edges 0, 2 and 3, that is heights 2 and 1.
      const int top = static_cast<int>(std::lround((below + count) * scale));
      const int bottom = static_cast<int>(std::lround(below * scale));
      // A bucket with messages stays visible, however tall the tallest is.
      const int h = std::max(1, top - bottom);
      // Heights are measured upwards from the bottom line of the bars.
      p.fillRect(x0, bars.bottom() + 1 - bottom - h, w, h, SeriesColor(s));
      below += count;
    }
  }
  p.setPen(palette().color(QPalette::Mid));
  p.drawLine(bars.bottomLeft(), bars.bottomRight());
}

void TTimelineChart::PaintLegendAndEnds(QPainter& p, const QRect& bars) const {
  const QFontMetrics fm = fontMetrics();
  const int line = fm.height();
  p.setPen(palette().color(QPalette::Text));
  // The legend, right-aligned above the bars; the tallest bar's count on the left.
  int x = bars.right();
  // The legend is laid out right to left, starting from the last series, so it reads left to right
  // in series order. Each entry is a name, a square three-quarters of a line high and a gap of one
  // line.
  for (int s = static_cast<int>(timeline_.Series.size()) - 1; s >= 0; --s) {
    const QString name = Q(timeline_.Series[static_cast<size_t>(s)]);
    x -= fm.horizontalAdvance(name);
    p.drawText(x, 1 + fm.ascent(), name);
    x -= line * 3 / 4 + 2;
    p.fillRect(x, 1 + (line - line * 3 / 4) / 2, line * 3 / 4, line * 3 / 4, SeriesColor(s));
    x -= line;
  }
  p.drawText(bars.left(), 1 + fm.ascent(), QString("%1 at most").arg(timeline_.MaxTotal));
  // The ends of the range and the bucket, below the bars.
  const int baseline = bars.bottom() + 2 + fm.ascent();
  const TDateTime end = timeline_.End();
  const QString from = Q(DateTimeToStr(timeline_.Start())), to = Q(DateTimeToStr(end));
  p.drawText(bars.left(), baseline, from);
  p.drawText(bars.right() - fm.horizontalAdvance(to), baseline, to);
  const QString step = StepText(timeline_.Step()) + " per bar";
  // The step text is centred between the two ends.
  p.drawText(bars.center().x() - fm.horizontalAdvance(step) / 2, baseline, step);
}

QString TTimelineChart::BarText(int bucket) const {
  const TTimeSpan span = timeline_.BucketSpan(bucket);
  QString text = Q(DateTimeToStr(span.From)) + " - " + Q(DateTimeToStr(span.To)) +
                 QString(": %1").arg(timeline_.Total(bucket));
  // Only the series with a count in this bucket are listed.
  for (int s = 0; s < static_cast<int>(timeline_.Series.size()); ++s)
    if (const int c = timeline_.Count(bucket, s))
      text += QString("\n%1: %2").arg(Q(timeline_.Series[static_cast<size_t>(s)])).arg(c);
  return text;
}

bool TTimelineChart::event(QEvent* event) {
  // Without buckets there is no bar to describe, so the event goes to the default handling.
  if (event->type() == QEvent::ToolTip && timeline_.Buckets > 0) {
    auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), BarText(BucketAtX(help->pos().x())), this);
    return true;
  }
  return QWidget::event(event);
}

void TTimelineChart::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || timeline_.Buckets == 0) return;
  // Both ends start at the press point; the drag is empty until the mouse moves.
  dragFrom_ = dragTo_ = event->position().toPoint().x();
  update();
}

void TTimelineChart::mouseMoveEvent(QMouseEvent* event) {
  if (!dragFrom_) return;
  dragTo_ = event->position().toPoint().x();
  update();
}

void TTimelineChart::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragFrom_ || event->button() != Qt::LeftButton) return;
  dragTo_ = event->position().toPoint().x();
  const int a = std::min(*dragFrom_, dragTo_), b = std::max(*dragFrom_, dragTo_);
  // The drag is cleared before the callback runs, so the highlight is no longer painted.
  dragFrom_.reset();
  update();
  // A move of under 4 pixels counts as a click and reports nothing.
  if (b - a < kDragPixels) return;
  const TTimeSpan span{timeline_.BucketSpan(BucketAtX(a)).From,
                       timeline_.BucketSpan(BucketAtX(b)).To};
  if (OnSpanDragged) OnSpanDragged(span);
}

void TTimelineChart::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || timeline_.Buckets == 0) return;
  // Clears any drag, so the release that follows the double-click reports no span.
  dragFrom_.reset();
  if (OnBarDoubleClicked)
    OnBarDoubleClicked(timeline_.BucketSpan(BucketAtX(event->position().toPoint().x())));
}
