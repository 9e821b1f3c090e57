/*
 * Sets up what each ovlog command shares: the options of a command line, the program host with its
 * database kinds, and a session whose workspace is bound to one source. TArgs turns the argument
 * list into named options, which the helpers here turn into the load request and the row
 * selection. TOvlogHost sends message dialogs, and with --verbose the application log, to standard
 * error. TSession then builds the window, the timer, the settings files and the workspace, loads
 * one source, and LoadAndShow runs the load and the sort the options ask for.
 */
#include "analyser/cli/OvlogSession.h"

#include <unistd.h>

#include <ostream>
#include <utility>

#include "analyser/cli/OvlogSignals.h"
#include "analyser/load/RequestInput.h"
#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnLang.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "kinds/DatabaseKinds.h"
#include "logfiles/OvLogFilesConnectionSettings.h"
#include "settings/KrnClasses.h"
#include "settings/KrnMemStorage.h"

namespace {

// Diagnostic and application-log lines on standard error (--verbose).
class TStderrLog : public TKrnInterfacedObject, public IApplicationLog {
 public:
  explicit TStderrLog(std::ostream& err) : err_(err) {}
  int32_t QueryInterface(const TGUID& iid, void** obj) override {
    return QueryInterfaceOf<IApplicationLog>(this, iid, obj);
  }
  // An entry of kind 1 has no prefix. Other kinds get one from the level: 3 or more is "error: ",
  // 2 is "warning: " and lower levels get none. Level 2 of kind 0 prints "warning: text".
  int32_t AddLogEntry(const std::string& text, int32_t kind, int32_t, int32_t level) override {
    const char* prefix = kind == 1 ? "" : level >= 3 ? "error: " : level == 2 ? "warning: " : "";
    err_ << prefix << text << '\n';
    return 0;
  }
  void Flush() override { err_.flush(); }
  void Clear() override {}

 private:
  std::ostream& err_;
};

// A --from or --to text: the regional forms (ISO unless --regional), else ISO 8601.
TDateTime TimeOption(const TArgs& a, const std::string& name) {
  const std::string text = a.Get(name);
  TDateTime t = 0;
  // The regional forms are tried first, and ISO 8601 only when they fail. Text that neither form
  // reads ends the command as a usage error that shows the expected form.
  if (ReadRegionalDateTime(text, t) || TryStrToDateTime(text, t, TFormatSettings::Iso())) return t;
  throw TUsageError(name + " not understood: " + text + " (give " + DateTimeFormHint() + ")");
}

// Only the options given are set in the selection, and each malformed value is a usage error. A
// --patient value that is not CLINIC:ID is one such error.
TLogSelection SelectionOptions(const TArgs& a) {
  TLogSelection s;
  s.Computer = a.Get("--computer");
  s.User = a.Get("--user");
  s.Client = a.Get("--client");
  if (a.Has("--function")) {
    int id;
    if (!TryStrToInt(a.Get("--function"), id)) throw TUsageError("--function needs a number");
    s.Function = id;
  }
  if (a.Has("--patient")) {
    int32_t clinic = 0;
    std::string id;
    if (!ReadPatientText(a.Get("--patient"), false, clinic, id))
      throw TUsageError("--patient needs CLINIC:ID");
    s.Patient = TLogSelection::TPatient{clinic, id};
  }
  if (a.Has("--image")) {
    // IMAGE, or PATIENT:IMAGE for the image of one patient only.
    std::string patient, image;
    if (!ReadImageText(a.Get("--image"), patient, image))
      throw TUsageError("--image needs [PATIENT:]IMAGE");
    s.Image = TLogSelection::TImage{patient, image};
  }
  return s;
}

// --max defaults to kDefaultMaxMessages and accepts 0 but no negative number. Without --newest the
// earliest messages are kept.
TLoadRequest RequestOptions(const TArgs& a) {
  TLoadRequest r;
  r.From = TimeOption(a, "--from");
  r.To = TimeOption(a, "--to");
  r.MaxCount = a.GetInt("--max", kDefaultMaxMessages, 0);
  r.End = a.Has("--newest") ? TSelectEnd::Newest : TSelectEnd::Earliest;
  r.Selection = SelectionOptions(a);
  r.Filter = a.Get("--filter");
  return r;
}

TAnalyserFiles FilesOf(const TArgs& a) {
  // Without --config a default-constructed TAnalyserFiles is used.
  if (a.Has("--config")) return TAnalyserFiles::InFolder(a.Get("--config"), kAnalyserProgramName);
  return TAnalyserFiles{};
}

}  // namespace

// ---------------------------------------------------------------- TArgs

TArgs::TArgs(const std::vector<std::string>& args, size_t first,
             const std::vector<std::string>& flags) {
  // Parsing starts at index first, which skips the command word. Each argument must begin with
  // "--". A name listed in flags takes no value and stores an empty string, so Has still finds it.
  // Any other name takes the next argument. For {"stats","--max","5","--newest"} with first 1,
  // --max gets {"5"} and --newest gets {""}. A trailing valued option with no value after it is a
  // usage error.
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) throw TUsageError("unexpected argument: " + a);
    bool isFlag = false;
    for (const auto& f : flags) isFlag = isFlag || f == a;
    if (isFlag) {
      values_[a].push_back("");
      continue;
    }
    // Without this check, args[++i] would read past the end of the list.
    if (i + 1 >= args.size()) throw TUsageError("missing value of " + a);
    values_[a].push_back(args[++i]);
  }
}

std::string TArgs::Get(const std::string& name, const std::string& def) const {
  auto it = values_.find(name);
  // Repeated options are all kept, but Get returns only the last one. "--max 5 --max 7" gives "7".
  return it == values_.end() ? def : it->second.back();
}

std::vector<std::string> TArgs::GetAll(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? std::vector<std::string>() : it->second;
}

void TArgs::AllowOnly(const std::vector<std::string>& names) const {
  // Options are checked here after parsing has finished, so the error names the first unknown
  // option in the map's sorted order, not in command-line order.
  for (const auto& [k, v] : values_) {
    bool ok = false;
    for (const auto& n : names) ok = ok || n == k;
    if (!ok) throw TUsageError("unknown option: " + k);
  }
}

int TArgs::GetInt(const std::string& name, int def, int min) const {
  if (!Has(name)) return def;
  int value = 0;
  // Text that is not a number and numbers below min fail in the same way. With min 0, "0" is
  // accepted and "-1" is not.
  if (!TryStrToInt(Get(name), value) || value < min)
    throw TUsageError(name + " needs a whole number of at least " + std::to_string(min));
  return value;
}

// ---------------------------------------------------------------- TOvlogHost

TOvlogHost::TOvlogHost(std::ostream& err, bool verbose) {
  // The hook keeps a reference to err, so err must outlive this host. The destructor removes the
  // hook.
  SetMessageDialogHook([&err](const std::string& text, TMsgDlgType kind, uint32_t, int) {
    err << (kind == TMsgDlgType::mtError     ? "error: "
            : kind == TMsgDlgType::mtWarning ? "warning: "
                                             : "")
        << text << '\n';
  });
  TIntf<IApplicationLog> log;
  // Without --verbose, log stays empty and the host gets no application log.
  if (verbose) log = KrnNewIntf<IApplicationLog, TStderrLog>(err);
  host_ = std::make_unique<TAnalyserHost>(
      [](TSettingsObjectFactoryList& list) { return RegisterDatabaseKinds(list); }, log);
}

TOvlogHost::~TOvlogHost() {
  // The host is destroyed while the hook is still set, so any dialog raised during its teardown
  // still reaches err.
  host_.reset();
  SetMessageDialogHook(nullptr);
}

std::unique_ptr<TOvLogFilesConnection> TOvlogHost::OpenFolder(const std::string& folder,
                                                              const std::string& caption,
                                                              const std::string& pattern) {
  // The connection is not built directly. Its settings are written to in-memory storage, and the
  // folder kind's factory creates the object from that storage.
  TOvLogFilesConnectionSettings settings(nullptr);
  settings.LogFilesRoot = folder;
  settings.CaptionLabel = caption;
  settings.FnFormat = pattern;
  TIntf<ISettingsStorage> storage = KrnNewIntf<ISettingsStorage, TMemStorage>();
  settings.SaveToStorage(*storage);
  std::unique_ptr<TObjectSettingsObject> obj = Folder().Factory->CreateObjectFromStorage(*storage);
  // files takes the object before obj releases it, so exactly one owner deletes it.
  std::unique_ptr<TOvLogFilesConnection> files(CheckedCast<TOvLogFilesConnection>(obj.get()));
  obj.release();
  files->Activate(true);
  return files;
}

// ---------------------------------------------------------------- TCliWindow

TCliWindow::~TCliWindow() {
  // A progress line written with '\r' has no line end, so one is added when the window goes away.
  if (progressShown_) err_ << '\n';
}

void TCliWindow::SetStatusText(const std::string& text) {
  // Only status texts that begin with "Loaded " are shown, and only when progress is on (standard
  // error is a terminal). Each one overwrites the previous line.
  if (!progress_ || text.rfind("Loaded ", 0) != 0) return;
  err_ << '\r' << text << std::flush;
  progressShown_ = true;
}

void TCliWindow::SetLoadNotes(const std::vector<std::string>& notes) {
  // A load stopped by a signal ends the command with its error line instead.
  if (notes.empty() || OvlogSignal() != 0) return;
  // The progress line ends first.
  if (std::exchange(progressShown_, false)) err_ << '\n';
  // A failed load prints no rows, so the window's note on them would not hold: the error line
  // that ends the command says it.
  for (const std::string& note : notes)
    if (note != SLoadFailed) err_ << "warning: " << note << '\n';
}

void TCliWindow::ProcessPendingEvents() {
  // While a signal is pending, each call runs OnInterrupt again. TSession sets OnInterrupt to
  // cancel the workspace's load.
  if (OvlogSignal() != 0 && OnInterrupt) OnInterrupt();
  if (OnProgress) OnProgress();
}

void TCliWindow::WaitForEvents() {
  // Waits until Wake is called, then handles the interrupt and progress callbacks.
  wake_.Wait();
  ProcessPendingEvents();
}

bool TCliWindow::ChooseExportRoot(const std::string&, std::string& root) {
  // No dialog appears: the preset ExportRoot is used and the choice always succeeds.
  root = ExportRoot;
  return true;
}

// ---------------------------------------------------------------- TSession

TSession::TSession(TOvlogHost& host, const TArgs& a, std::ostream& err)
    : window(err, isatty(STDERR_FILENO) == 1),
      files(FilesOf(a)),
      ws(window, timer, files, host.Folder()) {
  // Members are built in declaration order (request, window, timer, files, ws), so ws can take the
  // other three as they are already built. The sources are checked in a fixed order: --folder
  // first, then --db-config, then --config. When several are given, the first one found wins.
  ws.Selector().SetFactoryList(&host.Registry());
  window.OnInterrupt = [this] { ws.RequestCancel(); };
  if (a.Has("--folder")) {
    std::string folder = a.Get("--folder");
    // The folder is captured by value, so the store can be rebuilt each time DbCfgStore is called.
    ws.DbCfgStore = [folder] { return LogFilesFolderStore(folder); };
    ws.Selector().LoadFromStorage(OvLogFilesTypeID, *LogFilesFolderStore(folder));
    ws.Settings().TypeID = OvLogFilesTypeID;
  } else if (a.Has("--db-config")) {
    // A --db-config file holds no database kind, so --type must name one. The selector loads with
    // that kind and the settings record it.
    if (!a.Has("--type")) throw TUsageError("--db-config needs --type TYPEID");
    std::string file = a.Get("--db-config");
    if (!FileExists(file)) RaiseError("Database configuration file not found: " + file);
    ws.DbCfgStore = [file] { return IniFileStore(file); };
    ws.Selector().LoadFromStorage(a.Get("--type"), *ws.DbCfgStore());
    ws.Settings().TypeID = a.Get("--type");
  } else if (a.Has("--config")) {
    if (!DirectoryExists(a.Get("--config")))
      RaiseError("Configuration folder not found: " + a.Get("--config"));
    ws.LoadSettings();
  } else {
    throw TUsageError("a source is needed: --folder, --config or --db-config");
  }
  // The request is read after the source is set up, and LoadAndShow uses it.
  request = RequestOptions(a);
}

void TSession::LoadAndShow(const TArgs& a, const std::vector<int>& tags, bool sortAsAsked) {
  TLogMessageList& list = ws.List();
  list.ClearColumns();
  // The requested columns replace any earlier ones before the load. Stats passes none.
  for (int t : tags) list.AddColumn(t, LogColumnCaption(t), DefaultColumnWidth(t));
  ws.Load(request);
  // A load cut short by a signal ends here with EOvlogCancelled, before any sort is applied.
  ThrowIfCancelled();
  if (!sortAsAsked) return;
  // Who did what to a patient or an image reads in time order.
  const bool history = a.Has("--patient") || a.Has("--image");
  if (!a.Has("--sort") && !history) return;
  // With --patient or --image and no --sort, the rows are sorted by lcTimeStamp, ascending.
  // "lcUserName:desc" becomes column name "lcUserName" with a descending direction. Any suffix
  // other than :asc or :desc is a usage error.
  std::string sort = a.Get("--sort", "lcTimeStamp");
  bool desc = false;
  size_t colon = sort.find(':');
  if (colon != std::string::npos) {
    std::string dir = sort.substr(colon + 1);
    if (dir != "asc" && dir != "desc") throw TUsageError("--sort takes :asc or :desc");
    desc = dir == "desc";
    sort.resize(colon);
  }
  int tag = ColumnOption(sort);
  int column = -1;
  // The loop keeps going after a match, so the last column with the tag is the one used.
  for (int i = 0; i < list.ColumnCount(); ++i)
    if (list.ColumnTag(i) == tag) column = i;
  // A sort column that is not among the shown columns is added, so the sort still applies.
  if (column < 0) column = list.AddColumn(tag, LogColumnCaption(tag), DefaultColumnWidth(tag));
  list.SetSort(column, desc ? TSortDirection::sdDescending : TSortDirection::sdAscending);
}

int ColumnOption(const std::string& name) {
  auto c = LogColumnFromName(name);
  if (!c) throw TUsageError("unknown column: " + name);
  return *c;
}

std::vector<std::string> QueryOptionNames() {
  return {"--folder",  "--config", "--db-config", "--type",  "--from",   "--to",
          "--max",     "--filter", "--computer",  "--user",  "--client", "--function",
          "--patient", "--image",  "--sort",      "--format"};
}

TOutputFormat FormatOption(const TArgs& a, bool terminal) {
  // The default depends on where standard output goes: table on a terminal and tsv otherwise. Any
  // other name given is a usage error.
  std::string f = a.Get("--format", terminal ? "table" : "tsv");
  if (f == "table") return TOutputFormat::Table;
  if (f == "tsv") return TOutputFormat::Tsv;
  if (f == "csv") return TOutputFormat::Csv;
  if (f == "json") return TOutputFormat::Json;
  throw TUsageError("unknown format: " + f);
}
