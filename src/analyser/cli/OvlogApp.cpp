#include "analyser/cli/OvlogApp.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>

#include "analyser/LogAnalyserWorkspace.h"
#include "analyser/OvDatabaseKinds.h"
#include "analyser/cli/JsonLines.h"
#include "analyser/cli/OvlogOutput.h"
#include "core/KrnApp.h"
#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnLang.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "logfiles/OvLogFilesConnection.h"
#include "logmodel/DbLogMessage.h"
#include "logmodel/OrvantaBasicCore.h"
#include "settings/KrnClasses.h"

namespace {

constexpr const char* kUsage =
    "usage: ovlog COMMAND [options]\n"
    "\n"
    "Commands:\n"
    "  query SOURCE [options]          load messages and print them\n"
    "  export SOURCE [options] --into ROOT\n"
    "                                  load, then write the messages into a new OvLogs_ folder\n"
    "  write --folder PATH [--caption TEXT] [--pattern PATTERN]\n"
    "  write --db-config FILE --type TYPEID\n"
    "                                  insert JSON Lines messages from standard input\n"
    "  index --folder PATH             print the folder index of a log folder\n"
    "  kinds                           list the registered database kinds\n"
    "  --help, --version               this text; the program's version\n"
    "\n"
    "Sources:\n"
    "  --folder PATH                   a log-files folder\n"
    "  --config DIR                    the analyser's own settings files in DIR\n"
    "  --db-config FILE --type TYPEID  a DbCfg.ini-style file and a database kind\n"
    "\n"
    "Query options:\n"
    "  --from TEXT, --to TEXT          time range (empty or unreadable: open end)\n"
    "  --max N                         maximum count (default 10000)\n"
    "  --filter TEXT                   the live text filter of the window\n"
    "  --computer NAME, --user NAME, --client NAME, --function ID, --patient CLINIC:ID\n"
    "  --columns LIST                  column names, such as lcTimeStamp,lcUserName\n"
    "  --sort COLUMN[:asc|:desc]       sort as a header click would\n"
    "  --format table|tsv|csv|json     output form (table on a terminal, else tsv)\n"
    "  --raw                           the result set as delivered: no keep rule, filter or sort\n"
    "  --regional                      the system's regional date and time forms\n"
    "  --verbose                       diagnostic lines on standard error\n";

// The usage text with the column names that --columns and --sort take.
std::string Usage() {
  std::string text = kUsage;
  text += "\nColumns:\n ";
  size_t width = 1;
  for (int c = 0; c < kLogColumnCount; ++c) {
    const std::string name = LogColumnName(c) + (c + 1 < kLogColumnCount ? "," : "");
    if (width + 1 + name.size() > 79) {
      text += "\n ";
      width = 1;
    }
    text += " " + name;
    width += 1 + name.size();
  }
  return text + "\n";
}

struct TUsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::atomic<bool> gInterrupted{false};
bool gExitWhenDone = false;

// Options in "--name value" and "--flag" form.
class TArgs {
 public:
  TArgs(const std::vector<std::string>& args, size_t first, const std::vector<std::string>& flags) {
    for (size_t i = first; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a.rfind("--", 0) != 0) throw TUsageError("unexpected argument: " + a);
      bool isFlag = false;
      for (const auto& f : flags) isFlag = isFlag || f == a;
      if (isFlag) {
        values_[a] = "";
        continue;
      }
      if (i + 1 >= args.size()) throw TUsageError("missing value of " + a);
      values_[a] = args[++i];
    }
  }
  bool Has(const std::string& name) const { return values_.count(name) > 0; }
  std::string Get(const std::string& name, const std::string& def = {}) const {
    auto it = values_.find(name);
    return it == values_.end() ? def : it->second;
  }
  void AllowOnly(const std::vector<std::string>& names) const {
    for (const auto& [k, v] : values_) {
      bool ok = k == "--verbose" || k == "--regional";
      for (const auto& n : names) ok = ok || n == k;
      if (!ok) throw TUsageError("unknown option: " + k);
    }
  }

 private:
  std::map<std::string, std::string> values_;
};

const std::vector<std::string> kSourceOptions = {"--folder", "--config", "--db-config", "--type"};
const std::vector<std::string> kQueryOptions = {
    "--from",     "--to",      "--max",     "--filter", "--computer", "--user", "--client",
    "--function", "--patient", "--columns", "--sort",   "--format",   "--raw"};

// Diagnostic and application-log lines on standard error (--verbose).
class TStderrLog : public TKrnInterfacedObject, public IApplicationLog {
 public:
  explicit TStderrLog(std::ostream& err) : err_(err) {}
  int32_t QueryInterface(const TGUID& iid, void** obj) override {
    return QueryInterfaceOf<IApplicationLog>(this, iid, obj);
  }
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

// The window of the command line: edits filled from the options, progress on a terminal.
class TCliWindow : public ILogAnalyserWindow {
 public:
  explicit TCliWindow(std::ostream& err, bool progress) : err_(err), progress_(progress) {}
  ~TCliWindow() override {
    if (progressShown_) err_ << '\n';
  }

  void SetStatusText(const std::string& text) override {
    if (!progress_ || text.rfind("Loaded ", 0) != 0) return;
    err_ << '\r' << text << std::flush;
    progressShown_ = true;
  }
  void SetCancelEnabled(bool) override {}
  void SetExportEnabled(bool) override {}
  void ProcessPendingEvents() override {
    if (gInterrupted && OnInterrupt) OnInterrupt();
  }
  std::string FromText() override { return From; }
  std::string ToText() override { return To; }
  std::string MaxCountText() override { return Max; }
  std::string FilterText() override { return Filter; }
  void SetFilterText(const std::string& text) override { Filter = text; }
  bool ChooseExportRoot(const std::string&, std::string& root) override {
    root = ExportRoot;
    return true;
  }
  void ShowFolder(const std::string&) override {}

  std::string From, To, Max = "10000", Filter, ExportRoot;
  std::function<void()> OnInterrupt;

 private:
  std::ostream& err_;
  bool progress_;
  bool progressShown_ = false;
};

// The filter runs at once here: there is nobody typing.
class TNoTimer : public ITimer {
 public:
  void Start(int) override {}
  void Stop() override {}
  bool Active() const override { return false; }
};

// The program's cores, language manager and database kinds, as the window sets them up.
class TOvlogHost {
 public:
  TOvlogHost(std::ostream& err, bool verbose) {
    SetMessageDialogHook([&err](const std::string& text, TMsgDlgType kind, uint32_t, int) {
      err << (kind == TMsgDlgType::mtError     ? "error: "
              : kind == TMsgDlgType::mtWarning ? "warning: "
                                               : "")
          << text << '\n';
    });
    TKrnLangImpl& lang = KrnLangManager();
    lang.AddResourceName("glob");
    lang.AddResourceName("remotexray");
    lang.SetActive(true);
    appCore_ = std::make_unique<TApplicationBaseCore>(&lang, false);
    if (verbose) appCore_->ApplicationLog = KrnNewIntf<IApplicationLog, TStderrLog>(err);
    SetApplicationCore(appCore_.get());
    basicCore_ = std::make_unique<TOrvantaBasicCore>(&lang, TIntf<IInterface>());
    SetBasicCore(basicCore_.get());
    logFilesFactory_ = RegisterDatabaseKinds(basicCore_->Factories());
  }
  ~TOvlogHost() {
    SetBasicCore(nullptr);
    SetApplicationCore(nullptr);
    SetMessageDialogHook(nullptr);
  }

  TSettingsObjectFactoryList& Registry() { return basicCore_->Factories(); }
  TSettingsObjectFactory* LogFilesFactory() const { return logFilesFactory_; }

  // A log-files connection on folder, activated.
  std::unique_ptr<TOvLogFilesConnection> OpenFolder(const std::string& folder,
                                                    const std::string& caption = {},
                                                    const std::string& pattern = {}) {
    TIntf<ISettingsStorage> storage = FolderStore(folder);
    storage->WriteString("LogFiles", "CaptionLabel", caption);
    storage->WriteString("LogFiles", "FnFormat", pattern);
    std::unique_ptr<TObjectSettingsObject> obj =
        logFilesFactory_->CreateObjectFromStorage(*storage);
    std::unique_ptr<TOvLogFilesConnection> conn(CheckedCast<TOvLogFilesConnection>(obj.get()));
    obj.release();
    conn->Activate(true);
    return conn;
  }

  static TIntf<ISettingsStorage> FolderStore(const std::string& folder) {
    TIntf<ISettingsStorage> storage = KrnNewIntf<ISettingsStorage, TMemStorage>();
    storage->WriteString("LogFiles", "LogFilesRoot", folder);
    return storage;
  }

 private:
  std::unique_ptr<TApplicationBaseCore> appCore_;
  std::unique_ptr<TOrvantaBasicCore> basicCore_;
  TSettingsObjectFactory* logFilesFactory_ = nullptr;
};

std::string IndexTime(TDateTime t) {
  return t == 0 ? std::string() : FormatDateTime("yyyy-mm-dd hh:nn:ss", t);
}

int CmdKinds(TOvlogHost& host, const TArgs& a, std::ostream& out) {
  a.AllowOnly({});
  std::vector<std::pair<std::string, TSettingsObjectFactory*>> captions;
  host.Registry().GetCaptions(captions);
  for (const auto& [caption, factory] : captions)
    out << factory->TypeID() << '\t' << caption << '\n';
  return 0;
}

int CmdIndex(TOvlogHost& host, const TArgs& a, std::ostream& out) {
  a.AllowOnly({"--folder"});
  if (!a.Has("--folder")) throw TUsageError("index needs --folder PATH");
  auto conn = host.OpenFolder(a.Get("--folder"));
  TOvLogFilesIndex& index = conn->Index();
  for (int i = 0; i < index.Count(); ++i) {
    const TOvLogFileInfo& f = *index.Items(i);
    out << std::filesystem::path(f.FileName).filename().string() << '\t' << f.Station << '\t'
        << (f.HasRange ? '1' : '0') << '\t' << IndexTime(f.First) << '\t' << IndexTime(f.Last)
        << '\n';
  }
  return 0;
}

// Inserts JSON Lines messages through the log interface of a source.
void InsertAll(IV3DbLogConnection& log, std::istream& in) {
  std::string line;
  TDbLogMessage m;
  while (std::getline(in, line)) {
    if (Trim(line).empty()) continue;
    ParseMessageJson(line, m);
    log.InsertMessage(m);
  }
}

int CmdWrite(TOvlogHost& host, const TArgs& a, std::istream& in, std::ostream& err);

// A --from/--to text as the window's edit would hold it: the regional form when the text is
// only readable in one of the ISO forms.
std::string EditText(const std::string& text) {
  TDateTime t = 0;
  if (text.empty() || TryStrToDateTime(text, t, RegionalSettings())) return text;
  if (TryStrToDateTime(text, t, TFormatSettings::Iso())) return DateTimeToStr(t);
  return text;
}

void AddSelectionFilters(const TArgs& a, TDbSelectFilters& filters) {
  if (a.Has("--computer")) filters.AddNew<TComputerNameFilter>(a.Get("--computer"));
  if (a.Has("--user")) filters.AddNew<TUserNameFilter>(a.Get("--user"));
  if (a.Has("--client")) filters.AddNew<TClientNameFilter>(a.Get("--client"));
  if (a.Has("--function")) {
    int id;
    if (!TryStrToInt(a.Get("--function"), id)) throw TUsageError("--function needs a number");
    filters.AddNew<TLogFunctionIDFilter>(id);
  }
  if (a.Has("--patient")) {
    std::string p = a.Get("--patient");
    size_t colon = p.find(':');
    int clinic;
    if (colon == std::string::npos || !TryStrToInt(p.substr(0, colon), clinic))
      throw TUsageError("--patient needs CLINIC:ID");
    filters.AddNew<TPatientSelectFilter>(clinic, p.substr(colon + 1));
  }
}

TOutputFormat FormatOption(const TArgs& a, bool terminal) {
  std::string f = a.Get("--format", terminal ? "table" : "tsv");
  if (f == "table") return TOutputFormat::Table;
  if (f == "tsv") return TOutputFormat::Tsv;
  if (f == "csv") return TOutputFormat::Csv;
  if (f == "json") return TOutputFormat::Json;
  throw TUsageError("unknown format: " + f);
}

int ColumnOption(const std::string& name) {
  auto c = LogColumnFromName(name);
  if (!c) throw TUsageError("unknown column: " + name);
  return *c;
}

std::vector<int> ColumnsOption(const TArgs& a) {
  std::vector<int> tags;
  if (!a.Has("--columns")) {
    for (int c = 0; c < kLogColumnCount; ++c)
      if ((kDefaultVisibleColumns >> c) & 1) tags.push_back(c);
    return tags;
  }
  std::string list = a.Get("--columns");
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    std::string name(
        Trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (!name.empty()) tags.push_back(ColumnOption(name));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return tags;
}

// The workspace with its window, set up for one source.
struct TSession {
  TSession(TOvlogHost& host, const TArgs& a, std::ostream& err)
      : window(err, isatty(STDERR_FILENO) == 1),
        files(FilesOf(a)),
        ws(window, timer, files, host.LogFilesFactory()) {
    ws.Selector().SetFactoryList(&host.Registry());
    window.OnInterrupt = [this] { ws.RequestCancel(); };
    if (a.Has("--folder")) {
      std::string folder = a.Get("--folder");
      ws.DbCfgStore = [folder] { return TOvlogHost::FolderStore(folder); };
      ws.Selector().LoadFromStorage(OvLogFilesTypeID, *TOvlogHost::FolderStore(folder));
      ws.Settings().TypeID = OvLogFilesTypeID;
    } else if (a.Has("--db-config")) {
      if (!a.Has("--type")) throw TUsageError("--db-config needs --type TYPEID");
      std::string file = a.Get("--db-config");
      ws.DbCfgStore = [file] {
        return KrnNewIntf<ISettingsStorage, TIniFileStorage>(file, false, false);
      };
      ws.Selector().LoadFromStorage(a.Get("--type"), *ws.DbCfgStore());
      ws.Settings().TypeID = a.Get("--type");
    } else if (a.Has("--config")) {
      ws.LoadSettings();
    } else {
      throw TUsageError("a source is needed: --folder, --config or --db-config");
    }
    window.From = EditText(a.Get("--from"));
    window.To = EditText(a.Get("--to"));
    window.Max = a.Get("--max", "10000");
    ws.AddSelectionFilters = [&a](TDbSelectFilters& f) { AddSelectionFilters(a, f); };
  }

  static TAnalyserFiles FilesOf(const TArgs& a) {
    if (a.Has("--config")) return TAnalyserFiles::InFolder(a.Get("--config"), kAnalyserProgramName);
    return TAnalyserFiles{};
  }

  // The load, the text filter and the sort, as the window runs them.
  void LoadAndShow(const TArgs& a, const std::vector<int>& tags) {
    ws.Load();
    window.Filter = a.Get("--filter");
    TLogMessageList& list = ws.List();
    list.ClearColumns();
    for (int t : tags) list.AddColumn(t, LogColumnCaption(t), DefaultColumnWidth(t));
    ws.ApplyTextFilter();
    if (!a.Has("--sort")) return;
    std::string sort = a.Get("--sort");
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
    for (int i = 0; i < list.ColumnCount(); ++i)
      if (list.ColumnTag(i) == tag) column = i;
    if (column < 0) column = list.AddColumn(tag, LogColumnCaption(tag), DefaultColumnWidth(tag));
    list.HeaderClick(column, TMouseButton::mbLeft);
    if (desc) list.HeaderClick(column, TMouseButton::mbLeft);
  }

  TCliWindow window;
  TNoTimer timer;
  TAnalyserFiles files;
  TLogAnalyserWorkspace ws;
};

int CmdWrite(TOvlogHost& host, const TArgs& a, std::istream& in, std::ostream& err) {
  a.AllowOnly({"--folder", "--caption", "--pattern", "--db-config", "--type"});
  if (a.Has("--folder")) {
    auto conn = host.OpenFolder(a.Get("--folder"), a.Get("--caption"), a.Get("--pattern"));
    InsertAll(*conn->GetInterface<IV3DbLogConnection>(), in);
    return 0;
  }
  if (!a.Has("--db-config"))
    throw TUsageError("write needs --folder PATH or --db-config FILE --type TYPEID");
  TSession s(host, a, err);
  s.ws.Connect();
  InsertAll(*s.ws.LogConnection(), in);
  return 0;
}

TOutputColumns OutputColumns(const std::vector<int>& tags) {
  TOutputColumns c;
  c.Tags = tags;
  for (int t : tags) c.Captions.push_back(LogColumnCaption(t));
  return c;
}

int CmdQuery(TOvlogHost& host, const TArgs& a, std::ostream& out, std::ostream& err) {
  std::vector<std::string> allowed = kSourceOptions;
  allowed.insert(allowed.end(), kQueryOptions.begin(), kQueryOptions.end());
  a.AllowOnly(allowed);
  const std::vector<int> tags = ColumnsOption(a);
  const TOutputFormat format = FormatOption(a, isatty(STDOUT_FILENO) == 1);
  TSession s(host, a, err);
  if (a.Has("--raw")) {
    s.ws.Connect();
    TDbSelectFilters filters;
    TIntf<IV3DbDataSet> rs = s.ws.Select(filters);
    TRowWriter writer(out, format, OutputColumns(tags), s.ws.PatientLinkMode());
    TDbLogMessage m;
    while (rs && !rs->Eof()) {
      rs->ReadInto(&m);
      writer.Write(m);
      rs->Next();
    }
    writer.Finish();
    return 0;
  }
  s.LoadAndShow(a, tags);
  TRowWriter writer(out, format, OutputColumns(tags), s.ws.PatientLinkMode());
  for (const TDbLogMessage* m : s.ws.List().Rows()) writer.Write(*m);
  writer.Finish();
  if (gExitWhenDone) {
    out.flush();
    err.flush();
    std::_Exit(0);
  }
  return 0;
}

int CmdExport(TOvlogHost& host, const TArgs& a, std::ostream& out, std::ostream& err) {
  std::vector<std::string> allowed = kSourceOptions;
  allowed.insert(allowed.end(), kQueryOptions.begin(), kQueryOptions.end());
  allowed.push_back("--into");
  a.AllowOnly(allowed);
  if (!a.Has("--into")) throw TUsageError("export needs --into ROOT");
  TSession s(host, a, err);
  s.window.ExportRoot = a.Get("--into");
  s.LoadAndShow(a, ColumnsOption(a));
  std::string folder = s.ws.Export();
  if (!folder.empty()) out << std::filesystem::absolute(folder).lexically_normal().string() << '\n';
  return 0;
}

}  // namespace

int RunOvlog(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err, bool exitWhenDone) {
  if (args.size() < 2) {
    err << Usage();
    return 2;
  }
  const std::string& cmd = args[1];
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    out << Usage();
    return 0;
  }
  if (cmd == "--version") {
    out << "ovlog " << OV_VERSION_TEXT << '\n';
    return 0;
  }
  try {
    TArgs a(args, 2, {"--raw", "--verbose", "--regional"});
    if (cmd != "index" && cmd != "write" && cmd != "query" && cmd != "export" && cmd != "kinds")
      throw TUsageError("unknown command: " + cmd);
    SetRegionalSettings(a.Has("--regional") ? TFormatSettings::FromSystemLocale()
                                            : TFormatSettings::Iso());
    gInterrupted = false;
    gExitWhenDone = exitWhenDone;
    auto previous = std::signal(SIGINT, [](int) { gInterrupted = true; });
    struct Restore {
      decltype(previous) p;
      ~Restore() { std::signal(SIGINT, p); }
    } restore{previous};
    TOvlogHost host(err, a.Has("--verbose"));
    try {
      if (cmd == "kinds") return CmdKinds(host, a, out);
      if (cmd == "index") return CmdIndex(host, a, out);
      if (cmd == "write") return CmdWrite(host, a, in, err);
      if (cmd == "export") return CmdExport(host, a, out, err);
      return CmdQuery(host, a, out, err);
    } catch (const TUsageError&) {
      throw;
    } catch (const std::exception& e) {
      out.flush();
      err << e.what() << '\n';
      return 1;
    }
  } catch (const TUsageError& e) {
    err << "ovlog: " << e.what() << "\n\n" << Usage();
    return 2;
  }
}
