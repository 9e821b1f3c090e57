#pragma once
// The strip above the list: the timeline of the shown messages, stacked by result or by
// computer, rebuilt whenever the list's rows change. Dragging over bars narrows the list to
// their time span (shown, with a button that removes it, in the strip's header); double-
// clicking a bar asks for that bar's time to be loaded from the database.

#include <QTimer>
#include <QWidget>

#include <functional>

#include "analyser/investigate/Timeline.h"

class QAbstractItemModel;
class QComboBox;
class QToolButton;
class TElidedLabel;
class TLogAnalyserWorkspace;
class TTimelineChart;

class TTimelineStrip : public QWidget {
  Q_OBJECT

 public:
  // Shows workspace's list; rows tells when the rows changed.
  TTimelineStrip(TLogAnalyserWorkspace& workspace, QAbstractItemModel* rows, QWidget* parent);

  TTimelineChart* Chart() const { return chart_; }
  QComboBox* StackCombo() const { return stack_; }
  // Shows the narrowing of the view while there is one; a click removes it.
  QToolButton* SpanButton() const { return span_; }
  // Counts the shown rows again now (otherwise once the event loop comes round).
  void Rebuild();

  // A bar's time to load (the window writes From and To and loads).
  std::function<void(TTimeSpan)> OnReloadSpan;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Narrow(TTimeSpan span);
  void ShowSpan();

  TLogAnalyserWorkspace& ws_;
  TTimelineChart* chart_;
  QComboBox* stack_;
  QToolButton* span_;
  TElidedLabel* hint_;
  QTimer rebuild_;
};
