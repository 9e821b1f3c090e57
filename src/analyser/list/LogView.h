#pragma once
// What the list shows of the loaded messages: those that the text filter, the value filters
// (the chips) and the timeline's span let through, in the list's sort. A change of the text
// filter rebuilds the list 1500 ms after the last one; the other changes at once. While busy
// says so (a load runs), changes wait: the load applies them when it ends.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analyser/LogAnalyserWindow.h"
#include "analyser/connect/DbWorker.h"
#include "analyser/investigate/Timeline.h"
#include "analyser/investigate/ValueFilters.h"
#include "analyser/list/LogMessageList.h"

inline constexpr const char* SShownOf = "%d of %d shown";

// What narrows the view: kept with a list that Back returns to.
struct TLogViewState {
  std::string FilterText;
  TLogValueFilters ValueFilters;
  std::optional<TTimeSpan> TimeSpan;
};

class TLogView {
 public:
  // messages: the loaded messages, which the view only refers to.
  TLogView(ILogAnalyserWindow& window, ITimer& filterTimer, TLogMessageList& list,
           const TMessageBatch& messages);
  ~TLogView();
  TLogView(const TLogView&) = delete;
  TLogView& operator=(const TLogView&) = delete;

  std::function<bool()> Busy;

  // The text the user typed: the list follows after the filter's delay.
  const std::string& FilterText() const { return filterText_; }
  void SetFilterText(const std::string& text);
  // The text set by the program (a load starts with its own): shown in the window, applied
  // with the next Apply.
  void ResetFilterText(const std::string& text);

  const TLogValueFilters& ValueFilters() const { return valueFilters_; }
  void AddValueFilter(const TLogValueFilter& f);
  void RemoveValueFilter(size_t index);
  void ClearValueFilters();

  // nullopt shows every time again.
  void SetTimeSpan(std::optional<TTimeSpan> span);
  void ClearTimeSpan() { timeSpan_.reset(); }
  const std::optional<TTimeSpan>& TimeSpan() const { return timeSpan_; }

  TLogViewState State() const { return {filterText_, valueFilters_, timeSpan_}; }
  // Takes state back (the window shows its text filter); applied with the next Apply.
  void Restore(const TLogViewState& state);

  void SetPatientLinkMode(bool on);
  bool PatientLinkMode() const { return patientLinkMode_; }

  // Rebuilds the list's rows from the messages (one update bracket; ending it sorts).
  void Apply();
  // Empties the list's rows, not the messages.
  void ClearRows();
  // Those of messages that the view shows.
  std::vector<TDbLogMessage*> ShownOf(const std::vector<TDbLogMessage*>& messages) const;
  // Adds messages that joined the loaded ones where the sort puts them, those the view shows;
  // returns them.
  std::vector<TDbLogMessage*> AddRows(const std::vector<TDbLogMessage*>& joined);
  // "x of y shown" while anything narrows the view.
  void ShowShownCount();

 private:
  bool Shows(const TDbLogMessage& m, const std::string& filterFolded) const;
  bool IsBusy() const { return Busy && Busy(); }

  ILogAnalyserWindow& window_;
  ITimer& timer_;
  TLogMessageList& list_;
  const TMessageBatch& messages_;
  std::string filterText_;
  TLogValueFilters valueFilters_;
  std::optional<TTimeSpan> timeSpan_;
  bool patientLinkMode_ = false;
};
