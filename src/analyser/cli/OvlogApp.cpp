#include "analyser/cli/OvlogApp.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

#include "analyser/cli/JsonLines.h"
#include "core/KrnApp.h"
#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnLang.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "logfiles/OvLogFilesConnection.h"
#include "logfiles/OvLogFilesConnectionSettings.h"
#include "logmodel/OrvantaBasicCore.h"
#include "settings/KrnClasses.h"

namespace {

constexpr const char* kUsage =
    "usage: ovlog COMMAND [options]\n"
    "\n"
    "Commands:\n"
    "  query SOURCE [options]     load messages and print them\n"
    "  write --folder PATH        insert JSON Lines messages from standard input\n"
    "      [--caption TEXT] [--pattern PATTERN]\n"
    "  index --folder PATH        print the folder index of a log folder\n"
    "\n"
    "Sources:\n"
    "  --folder PATH              a log-files folder\n"
    "\n"
    "Query options:\n"
    "  --from TEXT, --to TEXT     time range (empty or unreadable: open end)\n"
    "  --max N                    maximum count (default 10000)\n"
    "  --computer NAME, --user NAME, --client NAME, --function ID, --patient CLINIC:ID\n"
    "  --raw                      print the result set as delivered\n"
    "  --format json              JSON Lines, all twenty record fields\n"
    "  --verbose                  diagnostic lines on standard error\n";

struct TUsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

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
      bool ok = false;
      for (const auto& n : names) ok = ok || n == k;
      if (!ok) throw TUsageError("unknown option: " + k);
    }
  }

 private:
  std::map<std::string, std::string> values_;
};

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
    logFilesFactory_ = RegisterLogFilesKind(basicCore_->Factories());
  }
  ~TOvlogHost() {
    SetBasicCore(nullptr);
    SetApplicationCore(nullptr);
    SetMessageDialogHook(nullptr);
  }

  // A log-files connection on folder, activated.
  std::unique_ptr<TOvLogFilesConnection> OpenFolder(const std::string& folder,
                                                    const std::string& caption = {},
                                                    const std::string& pattern = {}) {
    TMemStorage* store = KrnNew<TMemStorage>();
    TIntf<ISettingsStorage> storage(store);
    storage->WriteString("LogFiles", "LogFilesRoot", folder);
    storage->WriteString("LogFiles", "CaptionLabel", caption);
    storage->WriteString("LogFiles", "FnFormat", pattern);
    std::unique_ptr<TObjectSettingsObject> obj =
        logFilesFactory_->CreateObjectFromStorage(*storage);
    std::unique_ptr<TOvLogFilesConnection> conn(CheckedCast<TOvLogFilesConnection>(obj.release()));
    conn->Activate(true);
    return conn;
  }

 private:
  std::unique_ptr<TApplicationBaseCore> appCore_;
  std::unique_ptr<TOrvantaBasicCore> basicCore_;
  TSettingsObjectFactory* logFilesFactory_ = nullptr;
};

std::string IndexTime(TDateTime t) {
  return t == 0 ? std::string() : FormatDateTime("yyyy-mm-dd hh:nn:ss", t);
}

int CmdIndex(TOvlogHost& host, const TArgs& a, std::ostream& out) {
  a.AllowOnly({"--folder", "--verbose"});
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

int CmdWrite(TOvlogHost& host, const TArgs& a, std::istream& in) {
  a.AllowOnly({"--folder", "--caption", "--pattern", "--verbose"});
  if (!a.Has("--folder")) throw TUsageError("write needs --folder PATH");
  auto conn = host.OpenFolder(a.Get("--folder"), a.Get("--caption"), a.Get("--pattern"));
  std::string line;
  TDbLogMessage m;
  while (std::getline(in, line)) {
    if (Trim(line).empty()) continue;
    ParseMessageJson(line, m);
    conn->InsertMessage(m);
  }
  return 0;
}

// Date-time texts as the window's edits read them, and the ISO forms.
TDateTime ParseTimeOption(const std::string& text) {
  if (Trim(text).empty()) return 0;
  TDateTime t = 0;
  if (TryStrToDateTime(text, t, RegionalSettings())) return t;
  if (TryStrToDateTime(text, t, TFormatSettings::Iso())) return t;
  return 0;
}

void AddQueryFilters(const TArgs& a, TDbSelectFilters& filters) {
  filters.AddNew<TCreatedDateTimeFilter>(ParseTimeOption(a.Get("--from")),
                                         ParseTimeOption(a.Get("--to")));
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

int32_t MaxCountOption(const TArgs& a) {
  int v;
  return TryStrToInt(a.Get("--max", "10000"), v) ? v : 10000;
}

// Buffered standard output for large results.
class TOutBuffer {
 public:
  explicit TOutBuffer(std::ostream& out) : out_(out) { buf_.reserve(kFlushAt + 4096); }
  ~TOutBuffer() { Flush(); }
  std::string& buf() { return buf_; }
  void MaybeFlush() {
    if (buf_.size() >= kFlushAt) Flush();
  }
  void Flush() {
    out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    buf_.clear();
  }

 private:
  static constexpr size_t kFlushAt = 1 << 20;
  std::ostream& out_;
  std::string buf_;
};

int CmdQuery(TOvlogHost& host, const TArgs& a, std::ostream& out) {
  a.AllowOnly({"--folder", "--from", "--to", "--max", "--computer", "--user", "--client",
               "--function", "--patient", "--raw", "--format", "--verbose"});
  if (!a.Has("--folder")) throw TUsageError("query needs a source: --folder PATH");
  if (!a.Has("--raw")) throw TUsageError("query without --raw is not available yet");
  if (a.Get("--format", "json") != "json")
    throw TUsageError("query --raw supports --format json only");
  auto conn = host.OpenFolder(a.Get("--folder"));
  TDbSelectFilters filters;
  AddQueryFilters(a, filters);
  TIntf<IV3DbLogConnection> log = conn->GetInterface<IV3DbLogConnection>();
  TIntf<IV3DbDataSet> rs = log->SelectMessages(&filters, MaxCountOption(a));
  TOutBuffer buffer(out);
  TDbLogMessage m;
  while (rs && !rs->Eof()) {
    rs->ReadInto(&m);
    AppendMessageJson(buffer.buf(), m);
    buffer.buf() += '\n';
    buffer.MaybeFlush();
    rs->Next();
  }
  return 0;
}

}  // namespace

int RunOvlog(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err) {
  if (args.size() < 2) {
    err << kUsage;
    return 2;
  }
  const std::string& cmd = args[1];
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    out << kUsage;
    return 0;
  }
  try {
    TArgs a(args, 2, {"--raw", "--verbose"});
    SetRegionalSettings(TFormatSettings::Iso());
    if (cmd != "index" && cmd != "write" && cmd != "query")
      throw TUsageError("unknown command: " + cmd);
    TOvlogHost host(err, a.Has("--verbose"));
    try {
      if (cmd == "index") return CmdIndex(host, a, out);
      if (cmd == "write") return CmdWrite(host, a, in);
      return CmdQuery(host, a, out);
    } catch (const TUsageError&) {
      throw;
    } catch (const std::exception& e) {
      out.flush();
      err << e.what() << '\n';
      return 1;
    }
  } catch (const TUsageError& e) {
    err << "ovlog: " << e.what() << "\n\n" << kUsage;
    return 2;
  }
}
