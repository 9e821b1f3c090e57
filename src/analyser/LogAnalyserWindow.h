#pragma once
// What the workspace needs of its window. The main window implements it with widgets; the
// command line and the tests implement it without any.

#include <functional>
#include <string>

class ILogAnalyserWindow {
 public:
  virtual ~ILogAnalyserWindow() = default;

  // The second status-bar panel; shown at once.
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetCancelEnabled(bool on) = 0;
  virtual void SetExportEnabled(bool on) = 0;
  // Lets the user interface process its pending events (a Cancel click, a timer).
  virtual void ProcessPendingEvents() = 0;

  virtual std::string FromText() = 0;
  virtual std::string ToText() = 0;
  virtual std::string MaxCountText() = 0;
  virtual std::string FilterText() = 0;
  // Changing the text runs TextFilterChanged when it differs, as the edit's change event does.
  virtual void SetFilterText(const std::string& text) = 0;

  // The export root chosen by the user, starting at startFolder ("" when it does not exist);
  // false when the user cancels.
  virtual bool ChooseExportRoot(const std::string& startFolder, std::string& root) = 0;
  // Shows a folder in the desktop's file browser.
  virtual void ShowFolder(const std::string& folder) = 0;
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
