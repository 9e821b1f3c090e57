/*
 * Drives the analyser's main list from connect to load, browse back, follow, export and settings,
 * passing each step to the connector, loader, view and export it owns. A load marks the workspace
 * busy and parks the list shown now on the kept stack. It then connects, or reuses the open
 * connection, and reads into messages_. Status, notes and caption are always recorded before a
 * read failure is raised again. Back pops a parked list with its view state and sort, and
 * AppendMessages grows the current list from a follow while trimming it to the load's limit.
 * Settings go through a baseline so that saving writes only what changed.
 */
#include "analyser/LogAnalyserWorkspace.h"

#include <algorithm>
#include <unordered_set>

#include "analyser/load/LoadCaption.h"
#include "analyser/load/MessageWalk.h"
#include "analyser/setup/ColumnLayout.h"
#include "analyser/setup/SuiteDiscovery.h"
#include "core/KrnCursor.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "platform/Os.h"
#include "settings/KrnIniFileStorage.h"

namespace {

// Takes the count oldest messages (by time; of equal times the ones loaded first) out of
// messages; the caller frees them once nothing refers to them.
TMessageBatch DropOldestMessages(TMessageBatch& messages, size_t count) {
  TMessageBatch dropped;
  // With no messages the clamp below makes count zero, so callers pass a count no larger than the
  // batch.
  if (count == 0) return dropped;
  // The count-th oldest time: every message before it goes, and of those at it the ones
  // loaded first.
  std::vector<TDateTime> times;
  times.reserve(messages.size());
  for (const auto& m : messages) times.push_back(m->TimeStamp);
  count = std::min(count, times.size());
  std::nth_element(times.begin(), times.begin() + static_cast<ptrdiff_t>(count - 1), times.end());
  const TDateTime last = times[count - 1];
  size_t atLast = count;
  // atLast is how many of the messages stamped exactly `last` must still go: count minus those
  // strictly older. For times 5,3,3,7 and count 1, `last` is 3 and atLast is 1.
  for (const auto& m : messages) atLast -= m->TimeStamp < last ? 1 : 0;
  TMessageBatch kept;
  // The kept part is exactly size minus count, because atLast makes the dropped part hold count
  // messages.
  kept.reserve(messages.size() - count);
  for (auto& m : messages) {
    // Ties at `last` are taken in batch order until atLast reaches zero. In the example the first
    // 3 goes, and the second 3 stays with 5 and 7.
    const bool drop = m->TimeStamp < last || (m->TimeStamp == last && atLast > 0);
    if (drop && m->TimeStamp == last) --atLast;
    (drop ? dropped : kept).push_back(std::move(m));
  }
  messages = std::move(kept);
  return dropped;
}

}  // namespace

// The callbacks below capture this; copying is deleted, so the pointer stays the workspace's own.
TLogAnalyserWorkspace::TLogAnalyserWorkspace(ILogAnalyserWindow& window, ITimer& filterTimer,
                                             const TAnalyserFiles& files,
                                             const TFolderKind& folderKind, TDbWorker::TMode mode)
    : window_(window),
      files_(files),
      folderKind_(folderKind),
      wait_(window, mode),
      connector_(window, wait_),
      loader_(window, wait_),
      view_(window, filterTimer, list_, messages_),
      export_(window, wait_, folderKind) {
  // The view asks through this whether a load or export is under way.
  view_.Busy = [this] { return busy_; };
  selector_.OnChange = [this] { DatabaseSelectionChanged(); };
  // The settings dialog shows what DbCfg.ini holds now, and stores what OK accepts at once.
  selector_.BeforeEdit = [this] { selector_.Refresh(*IniFileStore(files_.DbCfgFileName)); };
  // Accepted settings may name another source: none of the old one's messages stay on show.
  selector_.OnEdited = [this] {
    SaveSettings();
    reconnect_ = true;
    DatabaseSelectionChanged();
  };
}

TLogAnalyserWorkspace::~TLogAnalyserWorkspace() = default;

// ---------------------------------------------------------------- connect

void TLogAnalyserWorkspace::Disconnect() {
  // The rows go before the records they show are disposed.
  view_.ClearRows();
  loader_.Dispose(messages_);
  view_.ShowShownCount();
  connector_.Close();
}

void TLogAnalyserWorkspace::DatabaseSelectionChanged() {
  Disconnect();
  // The old source's lists do not come back.
  DisposeKept(kept_.Clear());
  listShown_ = false;
  status_.clear();
  notes_.clear();
  caption_.clear();
  outcome_ = {};
  ShowLoadState();
  window_.SetExportEnabled(false);
}

void TLogAnalyserWorkspace::Connect() {
  // The open connection is reused only when the selection is unedited, no settings were stored
  // since, and the worker still answers.
  if (!selector_.Modified() && !reconnect_ && connector_.StillConnected()) return;
  Disconnect();
  // Edited settings are written first, so the store opened below reads them.
  if (selector_.Modified()) SaveSettings();
  reconnect_ = false;
  TSettingsObjectFactory* factory = selector_.Factory();
  if (!factory) {
    // An empty TypeID and an unknown one fail with different messages.
    if (settings_.TypeID.empty()) RaiseError("No database selected");
    RaiseError("Unknown database type: " + settings_.TypeID);
  }
  // Made here, opened on the worker: making one reads only its settings.
  TIntf<ISettingsStorage> store = DbCfgStore ? DbCfgStore() : IniFileStore(files_.DbCfgFileName);
  connector_.Open(*factory, *store);
  view_.SetPatientLinkMode(connector_.PatientLinkMode());
}

bool TLogAnalyserWorkspace::ConnectFor() {
  // Only a cancel becomes false; every other error from Connect reaches the caller.
  try {
    Connect();
    return true;
  } catch (const EWaitCancelled& e) {
    window_.SetStatusText(e.what());
    return false;
  }
}

// ---------------------------------------------------------------- load

TLogAnalyserWorkspace::TBusy::TBusy(TLogAnalyserWorkspace& ws) : ws_(ws) {
  // A cancel left over from an earlier operation must not stop this one.
  ws_.wait_.ClearCancel();
  ws_.busy_ = true;
  ws_.window_.SetCancelEnabled(true);
}

TLogAnalyserWorkspace::TBusy::~TBusy() {
  ws_.busy_ = false;
  // Nothing runs any more: Cancel goes off again; Export follows what is loaded.
  ws_.window_.SetCancelEnabled(false);
  ws_.window_.SetExportEnabled(!ws_.messages_.empty());
}

void TLogAnalyserWorkspace::Load(const TLoadRequest& request) {
  TBusy busyState(*this);
  // Counted first, so a follow of the list being replaced sees that a new load began.
  ++loadsStarted_;
  // Runs before request_ is overwritten, because the kept entry copies the old request.
  KeepShownList();
  request_ = request;
  outcome_ = {};
  window_.SetStatusText("Loading...");
  window_.SetLoadNotes({});
  window_.ShowListState(LoadCaption(request_, -1), false);
  TIntf<IInterface> busy = BusyCursor();
  try {
    // A cancelled connect leaves no list; a failed one also sets the error as status before
    // rethrowing.
    if (!ConnectFor()) return ShowNoList();
  } catch (const std::exception& e) {
    ShowNoList();
    window_.SetStatusText(e.what());
    throw;
  }
  window_.SetStatusText("Loading...");
  view_.ClearRows();
  view_.ResetFilterText(request.Filter);
  view_.ClearTimeSpan();
  std::exception_ptr failure;
  try {
    // Starts as cancelled; when a cancel was already requested the read is skipped and the outcome
    // says so.
    outcome_.Cancelled = true;
    if (!CancelRequested()) loader_.Read(*connector_.Worker(), request_, messages_, outcome_);
  } catch (...) {
    failure = std::current_exception();
  }
  status_ = Format("Loaded %d items", {outcome_.Count});
  notes_ = LoadNotes(request_, outcome_, CancelRequested(), failure != nullptr);
  caption_ = LoadCaption(request_, outcome_.Count);
  listShown_ = true;
  ShowLoadState();
  // What was read is shown, also after a cancel or a failure.
  view_.Apply();
  // Raised only after the partial list, status and notes are shown.
  if (failure) std::rethrow_exception(failure);
}

void TLogAnalyserWorkspace::KeepShownList() {
  // Without a shown list, such as after DatabaseSelectionChanged or a failed connect, the records
  // are dropped rather than parked.
  if (!listShown_) {
    loader_.Dispose(messages_);
    return;
  }
  TKeptList kept;
  kept.Request = request_;
  kept.Outcome = outcome_;
  kept.Caption = caption_;
  kept.Status = status_;
  kept.Notes = notes_;
  kept.View = view_.State();
  // The sort is kept as a column tag, not a position, and Back maps it back with ColumnWithTag; a
  // negative tag there means unsorted.
  if (list_.SortColumn() != TLogMessageList::NoColumn)
    kept.SortTag = list_.ColumnTag(list_.SortColumn());
  kept.SortDirection = list_.SortDirection();
  kept.Selected = SelectedMessage ? SelectedMessage() : nullptr;
  // Rows are cleared before the records move out of messages_.
  view_.ClearRows();
  kept.Messages = std::move(messages_);
  // A moved-from vector has unspecified contents; clear makes it empty.
  messages_.clear();
  listShown_ = false;
  // Push hands back the batches that no longer fit on the stack, and their records are disposed.
  DisposeKept(kept_.Push(std::move(kept)));
}

void TLogAnalyserWorkspace::ShowNoList() {
  caption_.clear();
  window_.ShowListState(caption_, CanGoBack());
}

void TLogAnalyserWorkspace::DisposeKept(std::vector<TMessageBatch> batches) {
  for (TMessageBatch& b : batches) loader_.Dispose(b);
}

void TLogAnalyserWorkspace::ShowLoadState() {
  window_.SetStatusText(status_);
  window_.SetLoadNotes(notes_);
  window_.ShowListState(caption_, CanGoBack());
}

const TDbLogMessage* TLogAnalyserWorkspace::Back() {
  // Returns nullptr without touching anything while busy or with an empty stack.
  if (busy_ || !CanGoBack()) return nullptr;
  // A follow of the list shown now tells by this that another list replaced it.
  ++loadsStarted_;
  view_.ClearRows();
  // The list shown now is discarded, not parked: Back does not go forward again.
  loader_.Dispose(messages_);
  TKeptList kept = kept_.Pop();
  messages_ = std::move(kept.Messages);
  request_ = std::move(kept.Request);
  outcome_ = std::move(kept.Outcome);
  status_ = std::move(kept.Status);
  notes_ = std::move(kept.Notes);
  caption_ = std::move(kept.Caption);
  listShown_ = true;
  view_.Restore(kept.View);
  // The sort is restored before Apply, so rows come back in the kept order.
  list_.SetSort(kept.SortTag < 0 ? TLogMessageList::NoColumn : list_.ColumnWithTag(kept.SortTag),
                kept.SortDirection);
  view_.Apply();
  ShowLoadState();
  window_.SetExportEnabled(!messages_.empty());
  return kept.Selected;
}

void TLogAnalyserWorkspace::LoadHistory(const TLogHistorySubject& subject) {
  if (subject.Empty())
    RaiseError(subject.Kind == TLogHistorySubject::TKind::Patient ? "The message names no patient"
                                                                  : "The message names no image");
  TLoadRequest request;
  request.History = subject;
  Load(request);
  // After a cancel the partial history stays in the order it was read.
  if (CancelRequested()) return;
  // The stable sort keeps load order among equal times and orders messages_ by time itself. That
  // order shows even when SortByTime finds no Time column.
  std::stable_sort(messages_.begin(), messages_.end(),
                   [](const auto& a, const auto& b) { return a->TimeStamp < b->TimeStamp; });
  SortByTime();
  view_.Apply();
}

TIntf<IV3DbDataSet> TLogAnalyserWorkspace::Select(const TLoadRequest& request,
                                                  TDbSelectFilters& filters) {
  AddRequestFilters(request, filters);
  return LogConnection()->SelectMessages(&filters, RequestedCount(request), request.End);
}

std::vector<TDbLogMessage*> TLogAnalyserWorkspace::AppendMessages(
    std::vector<std::unique_ptr<TDbLogMessage>> added) {
  std::vector<TDbLogMessage*> joined;
  for (auto& m : added) {
    // Messages that say nothing are skipped and stay in `added`.
    if (!SaysSomething(*m)) continue;
    joined.push_back(m.get());
    messages_.push_back(std::move(m));
  }
  std::vector<TDbLogMessage*> shown;
  const size_t limit = static_cast<size_t>(KeptCount(request_));
  // Over the limit, the list is rebuilt from scratch. For example, with a limit of 1000, 998 held
  // and 5 kept, 3 of the oldest go, and any of the new ones among them leave `joined`.
  if (messages_.size() > limit) {
    view_.ClearRows();
    const TMessageBatch dropped = DropOldestMessages(messages_, messages_.size() - limit);
    std::unordered_set<const TDbLogMessage*> gone;
    for (const auto& m : dropped) gone.insert(m.get());
    std::erase_if(joined, [&](const TDbLogMessage* m) { return gone.count(m) > 0; });
    // The returned rows are those of the new messages that the rebuilt view shows.
    shown = view_.ShownOf(joined);
    view_.Apply();
  } else {
    // Under the limit, only the new rows are inserted, in the list's sort order.
    shown = view_.AddRows(joined);
  }
  window_.SetExportEnabled(!messages_.empty());
  return shown;
}

// ---------------------------------------------------------------- export

std::string TLogAnalyserWorkspace::Export() {
  // Declared before busyState, so the busy cursor lasts until after TBusy's destructor runs.
  TIntf<IInterface> busy = BusyCursor();
  TBusy busyState(*this);
  // Only the connect can be cancelled: the writing cannot.
  if (!ConnectFor()) return {};
  // Connected: the rest cannot be cancelled, so Cancel is disabled for the writing.
  window_.SetCancelEnabled(false);
  return export_.Run(messages_, settings_.LastExportDir);
}

// ---------------------------------------------------------------- settings

void TLogAnalyserWorkspace::LoadSettings(bool discoverOnFirstStart) {
  TIntf<ISettingsStorage> file = IniFileStore(files_.SettingsFileName);
  // The baseline is taken from the file before parsing, so a later save compares against what the
  // file held.
  settingsBaseline_.Take(*file);
  settings_.LoadFromStorage(*file);
  // With no folder remembered, exports start on the desktop.
  if (settings_.LastExportDir.empty()) settings_.LastExportDir = Os::DesktopFolder();
  if (settings_.TypeID.empty() && discoverOnFirstStart)
    settings_.TypeID = DiscoverSuiteDatabase(files_);
  selector_.LoadFromStorage(settings_.TypeID, *IniFileStore(files_.DbCfgFileName));
}

void TLogAnalyserWorkspace::SaveSettings() {
  // Column widths are copied into settings_ first, so they are saved with the rest.
  StoreColumnWidths();
  // Cleared so that TypeID ends up holding only what the selector writes back.
  settings_.TypeID.clear();
  selector_.SaveChanges(settings_.TypeID, *IniFileStore(files_.DbCfgFileName));
  // settings_ is written to a scratch store, and only its differences from the baseline reach the
  // file.
  TIntf<ISettingsStorage> now = settingsBaseline_.NewScratch();
  settings_.SaveToStorage(*now);
  settingsBaseline_.WriteChanges(*now, *IniFileStore(files_.SettingsFileName));
}

void TLogAnalyserWorkspace::ApplyColumns() {
  ApplyColumnLayout(settings_, list_);
}

void TLogAnalyserWorkspace::SortByTime() {
  list_.SetSort(list_.ColumnWithTag(lcTimeStamp), TSortDirection::sdAscending);
}

void TLogAnalyserWorkspace::StoreColumnWidths() {
  ::StoreColumnWidths(list_, settings_);
}

void TLogAnalyserWorkspace::StoreColumnLayout() {
  ::StoreColumnLayout(list_, settings_);
}
