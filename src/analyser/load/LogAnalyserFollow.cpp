/*
 * Follows the log files for messages appended after a load. Start builds a follower from the
 * request's filters on the workspace's connection. Each Poll reads what was appended, leaves out
 * already loaded messages on the first poll, sorts by time and hands the result to the workspace.
 * The connection seen at Start is kept so a poll notices when it was replaced or closed.
 */
#include "analyser/load/LogAnalyserFollow.h"

#include <algorithm>

#include "analyser/LogAnalyserWorkspace.h"
#include "analyser/load/KnownMessages.h"
#include "core/KrnError.h"

TLogAnalyserFollow::TLogAnalyserFollow(TLogAnalyserWorkspace& workspace) : ws_(workspace) {}

TLogAnalyserFollow::~TLogAnalyserFollow() = default;

void TLogAnalyserFollow::Start(const TLoadRequest& request) {
  // Destroys the old follower before filters_, which it holds by pointer, is reset.
  Stop();
  ws_.Connect();
  filters_ = TDbSelectFilters();
  AddRequestFilters(request, filters_);
  std::unique_ptr<ILogFollower> follower = ws_.Connection()->NewFollower(&filters_);
  if (!follower) RaiseError(SFollowNeedsLogFiles);
  follower->Start();
  follower_ = std::move(follower);
  connection_ = ws_.Connection();
  firstPoll_ = true;
}

void TLogAnalyserFollow::Stop() {
  follower_.reset();
  connection_ = nullptr;
}

std::vector<TDbLogMessage*> TLogAnalyserFollow::Poll() {
  if (!follower_) return {};
  if (ws_.Connection() != connection_ || !connection_->IsConnected()) {
    Stop();
    RaiseError("Follow stopped: the log files folder was closed");
  }
  std::vector<std::unique_ptr<TDbLogMessage>> read;
  follower_->ReadAppended([&read](const TDbLogMessage& m) {
    read.push_back(std::make_unique<TDbLogMessage>());
    read.back()->Assign(m);
  });
  // Only the first poll can overlap the load, so only it compares against loaded messages.
  if (std::exchange(firstPoll_, false)) LeaveOutLoaded(read);
  // Stable, so messages with equal stamps keep the order they were read in.
  std::stable_sort(read.begin(), read.end(),
                   [](const auto& a, const auto& b) { return a->TimeStamp < b->TimeStamp; });
  return ws_.AppendMessages(std::move(read));
}

std::string TLogAnalyserFollow::Problems() const {
  std::string text;
  if (!follower_) return text;
  for (const std::string& p : follower_->Problems()) text += (text.empty() ? "" : "\n") + p;
  return text;
}

void TLogAnalyserFollow::LeaveOutLoaded(std::vector<std::unique_ptr<TDbLogMessage>>& read) const {
  if (read.empty()) return;
  // Lines appended while the load ran may have been read by it too: one read message takes
  // out one equal loaded message, so repeated equal lines stay as often as they were written.
  TDateTime earliest = read.front()->TimeStamp;
  // Take matches only equal stamps, so loaded messages older than the earliest read one are left
  // out.
  for (const auto& m : read) earliest = std::min(earliest, m->TimeStamp);
  std::vector<const TDbLogMessage*> loaded;
  for (const auto& m : ws_.Messages())
    if (m->TimeStamp >= earliest) loaded.push_back(m.get());
  TKnownMessages known(loaded);
  std::erase_if(read, [&](const std::unique_ptr<TDbLogMessage>& m) { return known.Take(*m); });
}
