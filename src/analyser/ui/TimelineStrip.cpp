/*
 * Shows a timeline chart of the workspace's listed rows under a header row that holds the
 * time-span button, a hint and the stacking choice. Row-model changes, stacking changes and
 * resizes all restart one zero-interval single-shot timer, so Rebuild runs once per event-loop
 * turn and passes BuildTimeline the list's rows, the stack kind and the chart's bucket room.
 * Dragging over the chart sets the workspace's time span through Narrow, and the button clears it;
 * both then call ShowSpan, which swaps the button and the hint. A double-click only passes the
 * bar's span on to OnReloadSpan.
 */
#include "analyser/ui/TimelineStrip.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "analyser/LogAnalyserWorkspace.h"
#include "analyser/ui/ElidedLabel.h"
#include "analyser/ui/TimelineChart.h"
#include "core/KrnDateUtils.h"

TTimelineStrip::TTimelineStrip(TLogAnalyserWorkspace& workspace, QAbstractItemModel* rows,
                               QWidget* parent)
    : QWidget(parent),
      ws_(workspace),
      chart_(new TTimelineChart(this)),
      stack_(new QComboBox(this)),
      span_(new QToolButton(this)),
      hint_(new TElidedLabel(this)) {
  setObjectName("TimelineStrip");
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  stack_->setObjectName("TimelineStackCombo");
  stack_->addItems({"By result", "By computer"});
  stack_->setToolTip("What the bars are stacked by");
  stack_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  span_->setObjectName("TimeSpanBtn");
  span_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  span_->setToolTip("The list shows only this time span; click to show every time again");
  // Hidden until ShowSpan finds a time span on the workspace.
  span_->hide();
  hint_->setObjectName("TimelineHint");
  hint_->SetFullText("Drag over bars to show only their time; double-click a bar to load its time");
  hint_->setEnabled(false);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(4, 2, 4, 0);
  header->addWidget(span_);
  // Only the hint gets a stretch factor, so it takes the free width between the button and the
  // combo.
  header->addWidget(hint_, 1);
  header->addStretch();
  header->addWidget(stack_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(header);
  layout->addWidget(chart_);

  // One rebuild for any number of row changes in one turn of the event loop.
  rebuild_.setSingleShot(true);
  rebuild_.setInterval(0);
  connect(&rebuild_, &QTimer::timeout, this, &TTimelineStrip::Rebuild);
  auto later = [this] { rebuild_.start(); };
  connect(rows, &QAbstractItemModel::modelReset, this, later);
  connect(rows, &QAbstractItemModel::rowsInserted, this, later);
  connect(rows, &QAbstractItemModel::rowsRemoved, this, later);
  // Index 0 stacks by result and index 1 by computer, as Rebuild reads it.
  connect(stack_, &QComboBox::currentIndexChanged, this, later);
  connect(span_, &QToolButton::clicked, this, [this] {
    // Ignored during a load, for the same reason as in Narrow.
    if (ws_.Busy()) return;
    ws_.SetTimeSpan(std::nullopt);
    ShowSpan();
  });
  chart_->OnSpanDragged = [this](TTimeSpan span) { Narrow(span); };
  chart_->OnBarDoubleClicked = [this](TTimeSpan span) {
    if (OnReloadSpan) OnReloadSpan(span);
  };
}

void TTimelineStrip::Rebuild() {
  // Stopped so that a direct call also cancels a pending timed rebuild, which would otherwise
  // repeat the work.
  rebuild_.stop();
  const TTimelineStack by =
      stack_->currentIndex() == 1 ? TTimelineStack::Computer : TTimelineStack::Result;
  // The bucket room is read from the chart as it is now, which is why a resize schedules a
  // rebuild.
  chart_->SetTimeline(BuildTimeline(ws_.List().Rows(), by, chart_->BucketRoom()));
  ShowSpan();
}

void TTimelineStrip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  rebuild_.start();
}

void TTimelineStrip::Narrow(TTimeSpan span) {
  // A load shows what it read when it ends; a narrowing then would be lost.
  if (ws_.Busy()) return;
  ws_.SetTimeSpan(span);
  ShowSpan();
}

void TTimelineStrip::ShowSpan() {
  const auto& span = ws_.TimeSpan();
  // Exactly one of the button and the hint is visible: the button while a span is set, the hint
  // otherwise.
  span_->setVisible(span.has_value());
  hint_->setVisible(!span);
  // The text is refreshed only while a span exists; after a clear, the hidden button keeps its old
  // text.
  if (span)
    span_->setText("Time " + QString::fromStdString(DateTimeToStr(span->From)) + " - " +
                   QString::fromStdString(DateTimeToStr(span->To)) + "  \u2715");
}
