#pragma once
// What the workspace needs of its window: somewhere to show what happens, a way to wait, and
// the export's folder. The inputs of a load come as a request (load/LoadRequest.h), not from
// here. The main window implements it with widgets; the command line and the tests implement
// it without any.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class ILogAnalyserWindow {
 public:
  virtual ~ILogAnalyserWindow() = default;

  // The second status-bar panel; shown at once.
  virtual void SetStatusText(const std::string& text) = 0;
  // What a load wants the user to know beside its status (the limit reached, a cancel, a date
  // not understood); empty when there is nothing. The command line prints each as a warning.
  virtual void SetLoadNotes(const std::vector<std::string>& notes) = 0;
  // "x of y shown" while the text filter hides messages; empty otherwise.
  virtual void SetShownText(const std::string& text) = 0;
  virtual void SetCancelEnabled(bool on) = 0;
  virtual void SetExportEnabled(bool on) = 0;
  // Lets the user interface process its pending events (a Cancel click, a timer).
  virtual void ProcessPendingEvents() = 0;
  // Processes pending events and, when there are none, waits until one arrives; a Wake counts
  // as one. How the workspace waits for a database worker.
  virtual void WaitForEvents() = 0;
  // Thread-safe: ends a WaitForEvents that waits now, or the next one at once.
  virtual void Wake() = 0;

  // The text filter that the program set (a load starts with its request's): the window shows
  // it where the user types one.
  virtual void ShowFilterText(const std::string& text) = 0;
  // What the list shows (empty: nothing loaded) and whether Back has a list to return to. Only
  // the window has a list to name.
  virtual void ShowListState(const std::string& caption, bool canGoBack) {
    (void)caption;
    (void)canGoBack;
  }

  // The export root chosen by the user, starting at startFolder ("" when it does not exist);
  // false when the user cancels.
  virtual bool ChooseExportRoot(const std::string& startFolder, std::string& root) = 0;
  // Tells the user where the export went (the window offers to open the folder).
  virtual void ShowFolder(const std::string& folder) = 0;
};

// WaitForEvents and Wake for a window without an event loop; a wait ends at the latest after
// bound, so that the caller looks at its own state again.
class TWakeSignal {
 public:
  void Wait(std::chrono::milliseconds bound = std::chrono::milliseconds(50)) {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, bound, [this] { return woken_; });
    woken_ = false;
  }
  void Wake() {
    std::lock_guard lock(m_);
    woken_ = true;
    cv_.notify_one();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool woken_ = false;
};

// The text filter's single-shot timer.
class ITimer {
 public:
  virtual ~ITimer() = default;
  virtual void Start(int milliseconds) = 0;
  virtual void Stop() = 0;
  virtual bool Active() const = 0;
  std::function<void()> OnTimer;
};
