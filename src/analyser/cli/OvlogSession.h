#pragma once
// What ovlog's commands share: the options of a command line, the program's cores with the
// database kinds, and the workspace with its window set up for one source.

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "analyser/LogAnalyserWorkspace.h"
#include "analyser/cli/OvlogOutput.h"
#include "analyser/setup/AnalyserHost.h"
#include "core/KrnApp.h"
#include "logfiles/OvLogFilesConnection.h"
#include "logmodel/OrvantaBasicCore.h"

// The exit status of a command whose result left out parts of the source it could not read
// (warnings name them); what was read is printed as usual.
inline constexpr int kExitIncomplete = 3;

// A wrong command line: status 2 with the usage.
struct TUsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Options in "--name value" and "--flag" form; an option may be given more than once.
class TArgs {
 public:
  TArgs(const std::vector<std::string>& args, size_t first, const std::vector<std::string>& flags);
  bool Has(const std::string& name) const { return values_.count(name) > 0; }
  // The last value given.
  std::string Get(const std::string& name, const std::string& def = {}) const;
  std::vector<std::string> GetAll(const std::string& name) const;
  // Fails for any option not named here.
  void AllowOnly(const std::vector<std::string>& names) const;
  // A whole number of at least min, or def when the option is absent.
  int GetInt(const std::string& name, int def, int min) const;

 private:
  std::map<std::string, std::vector<std::string>> values_;
};

// The program's cores and database kinds, as the window sets them up, with message dialogs
// (and, with --verbose, diagnostic lines) on standard error.
class TOvlogHost {
 public:
  TOvlogHost(std::ostream& err, bool verbose);
  ~TOvlogHost();
  TOvlogHost(const TOvlogHost&) = delete;
  TOvlogHost& operator=(const TOvlogHost&) = delete;

  TSettingsObjectFactoryList& Registry() { return host_->Registry(); }
  const TFolderKind& Folder() const { return host_->Folder(); }
  // A log-files connection on folder, activated.
  std::unique_ptr<TOvLogFilesConnection> OpenFolder(const std::string& folder,
                                                    const std::string& caption = {},
                                                    const std::string& pattern = {});

 private:
  std::unique_ptr<TAnalyserHost> host_;
};

// The window of the command line: edits filled from the options, progress on a terminal, and
// a received signal as the Cancel click.
class TCliWindow : public ILogAnalyserWindow {
 public:
  TCliWindow(std::ostream& err, bool progress) : err_(err), progress_(progress) {}
  ~TCliWindow() override;

  void SetStatusText(const std::string& text) override;
  // Each note is a warning line.
  void SetLoadNotes(const std::vector<std::string>& notes) override;
  void SetShownText(const std::string&) override {}
  void SetCancelEnabled(bool) override {}
  void SetExportEnabled(bool) override {}
  void ProcessPendingEvents() override;
  void WaitForEvents() override;
  void Wake() override { wake_.Wake(); }
  void ShowFilterText(const std::string&) override {}
  bool ChooseExportRoot(const std::string&, std::string& root) override;
  void ShowFolder(const std::string&) override {}

  std::string ExportRoot;
  std::function<void()> OnInterrupt;
  // Called between records of a load, on its thread.
  std::function<void()> OnProgress;

 private:
  std::ostream& err_;
  bool progress_;
  bool progressShown_ = false;
  TWakeSignal wake_;
};

// The filter runs at once here: there is nobody typing.
class TNoTimer : public ITimer {
 public:
  void Start(int) override {}
  void Stop() override {}
  bool Active() const override { return false; }
};

// The workspace with its window, set up for the source of a command line (--folder, --config
// or --db-config with --type). A configuration named that does not exist fails here, before
// anything is loaded.
struct TSession {
  TSession(TOvlogHost& host, const TArgs& a, std::ostream& err);

  // The load, the text filter and the sort, as the window runs them; a signal during the load
  // raises EOvlogCancelled. Rows about a patient or an image (--patient, --image) come in time
  // order unless --sort says otherwise; without sortAsAsked --sort is left to the command.
  void LoadAndShow(const TArgs& a, const std::vector<int>& tags, bool sortAsAsked = true);

  // The load the options ask for; their mistakes are usage errors, named before anything is
  // connected.
  TLoadRequest request;
  TCliWindow window;
  TNoTimer timer;
  TAnalyserFiles files;
  TLogAnalyserWorkspace ws;
};

// The log column of a --columns or --sort name.
int ColumnOption(const std::string& name);

// The source options and the selection options that query, export and stats share.
std::vector<std::string> QueryOptionNames();

// The output form of --format: table on a terminal, else tsv, unless the option names one.
TOutputFormat FormatOption(const TArgs& a, bool terminal);
