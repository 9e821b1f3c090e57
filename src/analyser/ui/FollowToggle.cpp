#include "analyser/ui/FollowToggle.h"

#include <QSignalBlocker>

#include "analyser/LogAnalyserWindow.h"
#include "analyser/LogAnalyserWorkspace.h"
#include "core/KrnApp.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"

namespace {

// Appended lines show within this and the time to read them.
constexpr int kPollMs = 1000;

}  // namespace

TFollowToggle::TFollowToggle(TLogAnalyserWorkspace& workspace, ILogAnalyserWindow& window,
                             QWidget* parent)
    : QPushButton("Follo&w", parent), ws_(workspace), window_(window), follow_(workspace) {
  setObjectName("FollowBtn");
  setCheckable(true);
  setAutoDefault(false);
  setToolTip("Load, then show the lines appended to the log files as they come");
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, &TFollowToggle::Poll);
}

bool TFollowToggle::CanFollow() {
  const TSettingsObjectFactory* folders = ws_.FolderKind().Factory;
  if (folders && ws_.Selector().Factory() == folders) return true;
  ShowMessageDialog(SFollowNeedsLogFiles, TMsgDlgType::mtInformation);
  return false;
}

void TFollowToggle::StartAndLoad(const TLoadRequest& request) {
  try {
    follow_.Start(request);
    ws_.Load(request);
  } catch (const EWaitCancelled& e) {
    StopFollowing();
    window_.SetStatusText(e.what());
    return;
  } catch (...) {
    StopFollowing();
    throw;
  }
  // A cancelled connect or load: the user wants nothing more now.
  if (ws_.CancelRequested()) {
    StopFollowing();
    return;
  }
  Started();
}

void TFollowToggle::BeforeLoad(const TLoadRequest& request) {
  if (!Following()) return;
  try {
    if (ws_.Selector().Factory() != ws_.FolderKind().Factory) RaiseError(SFollowNeedsLogFiles);
    follow_.Start(request);
  } catch (const std::exception& e) {
    StopFollowing();
    window_.SetStatusText(e.what());
    return;
  }
  // The load that follows.
  load_ = ws_.LoadsStarted() + 1;
}

void TFollowToggle::Started() {
  load_ = ws_.LoadsStarted();
  const QSignalBlocker quiet(this);
  setChecked(true);
  poll_.start();
}

void TFollowToggle::StopFollowing() {
  follow_.Stop();
  poll_.stop();
  const QSignalBlocker quiet(this);
  setChecked(false);
}

void TFollowToggle::Poll() {
  // A load or an export runs: it is waited for, the next poll reads what came meanwhile.
  if (!Following() || ws_.Busy()) return;
  if (ws_.LoadsStarted() != load_) {
    StopFollowing();
    window_.SetStatusText(SFollowReplaced);
    return;
  }
  try {
    const size_t added = follow_.Poll().size();
    if (added > 0)
      window_.SetStatusText(added == 1 ? SFollowAddedOne : Format(SFollowAdded, {added}));
    // Files that cannot be read are followed on once they can; the status says why not now.
    if (const std::string problems = follow_.Problems(); !problems.empty())
      window_.SetStatusText(problems);
  } catch (const std::exception& e) {
    StopFollowing();
    window_.SetStatusText(e.what());
  }
}
