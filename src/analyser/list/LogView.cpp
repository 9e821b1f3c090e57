/*
 * Keeps the message list in step with what narrows the view. A typed text waits on the timer,
 * while value filters and the time span rebuild at once through Apply. Apply clears the rows and
 * re-adds every loaded message that Shows lets through, inside one update bracket. While Busy
 * reports true, the timer and the value-filter calls skip Apply and leave the new state for a
 * later one. The window gets the program's filter text and the shown count back.
 */
#include "analyser/list/LogView.h"

#include "analyser/list/LogMessageCells.h"
#include "core/KrnCursor.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"

namespace {

constexpr int kFilterDelayMs = 1500;

}  // namespace

TLogView::TLogView(ILogAnalyserWindow& window, ITimer& filterTimer, TLogMessageList& list,
                   const TMessageBatch& messages)
    : window_(window), timer_(filterTimer), list_(list), messages_(messages) {
  // The timer fires once per pause in typing: it stops itself first, and while busy it drops the
  // rebuild, leaving the text to the next Apply.
  timer_.OnTimer = [this] {
    timer_.Stop();
    if (!IsBusy()) Apply();
  };
}

TLogView::~TLogView() {
  // Clears the callback so the timer no longer calls into this object once it is destroyed.
  timer_.OnTimer = nullptr;
}

void TLogView::SetFilterText(const std::string& text) {
  // An unchanged text leaves a running delay alone. Otherwise the restart pushes the rebuild past
  // the latest keystroke, so typing "ab" quickly rebuilds once, not twice.
  if (text == filterText_) return;
  filterText_ = text;
  timer_.Stop();
  timer_.Start(kFilterDelayMs);
}

void TLogView::ResetFilterText(const std::string& text) {
  filterText_ = text;
  // Stops a pending delay so that an earlier typed text cannot rebuild the list over the text the
  // program set.
  timer_.Stop();
  window_.ShowFilterText(text);
}

void TLogView::AddValueFilter(const TLogValueFilter& f) {
  // Rebuilds only when Add reports that the filters changed.
  if (valueFilters_.Add(f) && !IsBusy()) Apply();
}

void TLogView::RemoveValueFilter(size_t index) {
  if (valueFilters_.Remove(index) && !IsBusy()) Apply();
}

void TLogView::ClearValueFilters() {
  if (valueFilters_.Empty()) return;
  valueFilters_.Clear();
  if (!IsBusy()) Apply();
}

void TLogView::SetTimeSpan(std::optional<TTimeSpan> span) {
  timeSpan_ = span;
  // Unlike the filter calls, this applies even while busy.
  Apply();
}

void TLogView::Restore(const TLogViewState& state) {
  // Nothing is applied here; the restored state waits for the caller's next Apply.
  ResetFilterText(state.FilterText);
  valueFilters_ = state.ValueFilters;
  timeSpan_ = state.TimeSpan;
}

void TLogView::SetPatientLinkMode(bool on) {
  patientLinkMode_ = on;
  list_.SetPatientLinkMode(on);
}

bool TLogView::Shows(const TDbLogMessage& m, const std::string& filterFolded) const {
  return (filterFolded.empty() || MatchesTextFilter(m, filterFolded, patientLinkMode_)) &&
         valueFilters_.Matches(m, patientLinkMode_) &&
         (!timeSpan_ || timeSpan_->Contains(m.TimeStamp));
}

void TLogView::Apply() {
  {
    TIntf<IInterface> busy = BusyCursor();
    list_.BeginUpdate();
    // The guard ends the update even when something inside throws, so the list is never left
    // inside an update. Ending it sorts the rebuilt rows.
    struct EndUpdate {
      TLogMessageList& l;
      ~EndUpdate() { l.EndUpdate(); }
    } end{list_};
    list_.Clear();
    const std::string folded = FoldCase(filterText_);
    for (const auto& m : messages_)
      if (Shows(*m, folded)) list_.AddRow(m.get());
  }
  // Runs after the update has ended, so RowCount counts the rebuilt rows.
  ShowShownCount();
}

void TLogView::ClearRows() {
  // Skips the update bracket, and with it a rows reset, when there is nothing to clear.
  if (list_.RowCount() == 0) return;
  list_.BeginUpdate();
  list_.Clear();
  list_.EndUpdate();
}

std::vector<TDbLogMessage*> TLogView::ShownOf(const std::vector<TDbLogMessage*>& messages) const {
  std::vector<TDbLogMessage*> shown;
  const std::string folded = FoldCase(filterText_);
  for (TDbLogMessage* m : messages)
    if (Shows(*m, folded)) shown.push_back(m);
  return shown;
}

std::vector<TDbLogMessage*> TLogView::AddRows(const std::vector<TDbLogMessage*>& joined) {
  std::vector<TDbLogMessage*> shown = ShownOf(joined);
  list_.AddRowsSorted(shown);
  ShowShownCount();
  return shown;
}

void TLogView::ShowShownCount() {
  // With no messages loaded nothing is narrowed, so the text is emptied. With 120 rows of 5000
  // messages under a chip it reads "120 of 5000 shown".
  const bool narrowed =
      (!filterText_.empty() || !valueFilters_.Empty() || timeSpan_) && !messages_.empty();
  window_.SetShownText(narrowed ? Format(SShownOf, {list_.RowCount(), messages_.size()}) : "");
}
