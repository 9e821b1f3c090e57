#include "analyser/cli/OvlogApp.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "analyser/cli/OvlogCommands.h"
#include "analyser/cli/OvlogJsonAhead.h"
#include "analyser/cli/OvlogOutput.h"
#include "analyser/cli/OvlogSession.h"
#include "analyser/cli/OvlogSignals.h"
#include "analyser/load/LogAnalyserFollow.h"
#include "analyser/output/DelimitedRows.h"
#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "logmodel/DbLogMessage.h"
#include "platform/Os.h"

namespace {

constexpr const char* kUsage =
    "usage: ovlog COMMAND [options]\n"
    "\n"
    "Commands:\n"
    "  query SOURCE [options] [--follow]\n"
    "                                  load messages and print them; with --follow (a log\n"
    "                                  folder) then the messages appended to it, until Ctrl+C\n"
    "  stats SOURCE [options] --by KEY[,KEY]\n"
    "                                  load as query does and count the messages per value of\n"
    "                                  the keys: function, user, computer, client, day, hour,\n"
    "                                  result; --sort count[:asc|:desc] orders by the counts\n"
    "  export SOURCE [options] --into ROOT\n"
    "                                  load, then write the messages into a new OvLogs_ folder\n"
    "  write --folder PATH [--caption TEXT] [--pattern PATTERN] [--batch N]\n"
    "  write --db-config FILE --type TYPEID [--batch N]\n"
    "                                  insert JSON Lines messages from standard input, N per\n"
    "                                  transaction (default 1000)\n"
    "  config (--db-config FILE --type TYPEID | --config DIR [--type TYPEID])\n"
    "         [--set KEY=VALUE]... [--password-stdin]\n"
    "                                  set keys of a database kind's section; the password\n"
    "                                  is read from the first line of standard input and\n"
    "                                  stored enciphered; prints the kind's summary\n"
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
    "  --from TEXT, --to TEXT          time range, yyyy-mm-dd hh:mm (empty: open end)\n"
    "  --max N                         maximum count (default 10000)\n"
    "  --filter TEXT                   the live text filter of the window\n"
    "  --computer NAME, --user NAME, --client NAME, --function ID\n"
    "                                  selections made by the database\n"
    "  --patient CLINIC:ID, --image [PATIENT:]IMAGE\n"
    "                                  every message about a patient or an image, in time\n"
    "                                  order unless --sort says otherwise\n"
    "  --columns LIST                  column names, such as lcTimeStamp,lcUserName\n"
    "  --sort COLUMN[:asc|:desc]       sort as a header click would\n"
    "  --format table|tsv|csv|json     output form (table on a terminal, else tsv)\n"
    "  --raw                           the result set as delivered: no keep rule, filter or sort\n"
    "  --regional                      the system's regional date and time forms\n"
    "  --verbose                       diagnostic lines on standard error\n"
    "\n"
    "Exit status: 0 success, 1 failure (its message is the last line on standard error),\n"
    "2 wrong command line, 3 incomplete (files that could not be read were left out, each\n"
    "named in a warning), 130 or 143 cancelled by SIGINT or SIGTERM.\n";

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

// A warning for each part of the source that could not be read; the exit status.
int WarnNotRead(const std::vector<std::string>& reasons, std::ostream& err) {
  for (const std::string& reason : reasons)
    err << "warning: " << Format(SNotRead, {reason}) << '\n';
  return reasons.empty() ? 0 : kExitIncomplete;
}

// The readable files' rows (names as TSV cells, so that no name can forge a row), then a
// warning per file that could not be read.
int CmdIndex(TOvlogHost& host, const TArgs& a, std::ostream& out, std::ostream& err) {
  a.AllowOnly({"--folder"});
  if (!a.Has("--folder")) throw TUsageError("index needs --folder PATH");
  auto conn = host.OpenFolder(a.Get("--folder"));
  TOvLogFilesIndex& index = conn->Index();
  std::string text;
  const int count = index.Update();
  for (int i = 0; i < count; ++i) {
    const TOvLogFileInfo& f = *index.Items(i);
    AppendTsvRow(text, {Os::TextOf(Os::PathOf(f.FileName).filename()), f.Station,
                        f.HasRange ? "1" : "0", IndexTime(f.First), IndexTime(f.Last)});
  }
  out << text;
  out.flush();
  std::vector<std::string> reasons;
  for (const TOvLogFilesIndex::TUnreadable& u : index.Unreadable()) reasons.push_back(u.Reason);
  return WarnNotRead(reasons, err);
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

// The rows written during the load must be the list's first rows.
void CheckWrittenRows(const std::vector<TDbLogMessage*>& rows,
                      const std::vector<std::unique_ptr<TDbLogMessage>>& messages, size_t written) {
  bool same = written <= rows.size() && written <= messages.size();
  for (size_t i = 0; same && i < written; ++i) same = rows[i] == messages[i].get();
  if (!same) RaiseError("The rows written during the load differ from the rows of the list");
}

int CmdQuery(TOvlogHost& host, const TArgs& a, std::ostream& out, std::ostream& err,
             const std::function<void(int)>& exitNow) {
  std::vector<std::string> allowed = QueryOptionNames();
  allowed.insert(allowed.end(), {"--columns", "--raw", "--follow"});
  a.AllowOnly(allowed);
  if (a.Has("--follow") && a.Has("--raw"))
    throw TUsageError("--follow prints the rows as the window shows them: not with --raw");
  const std::vector<int> tags = ColumnsOption(a);
  const TOutputFormat format = FormatOption(a, isatty(STDOUT_FILENO) == 1);
  TSession s(host, a, err);
  if (a.Has("--raw")) {
    // Rows go out as they are read; a signal stops the reading, and what was read is written.
    const int max = s.request.MaxCount;
    s.ws.Connect();
    TDbSelectFilters filters;
    TIntf<IV3DbDataSet> rs = s.ws.Select(s.request, filters);
    TRowWriter writer(out, format, TLogRowsColumns::Of(tags), s.ws.PatientLinkMode());
    TDbLogMessage m;
    int written = 0;
    for (; rs && !rs->Eof() && !OvlogSignal(); rs->Next(), ++written) {
      // The one beyond the maximum count only says that the limit cut messages off.
      if (written == max) {
        err << "warning: " << Format(SLimitReached, {max}) << '\n';
        break;
      }
      rs->ReadInto(&m);
      writer.Write(m);
    }
    writer.Finish();
    ThrowIfCancelled();
    auto incomplete = Supports<IV3DbIncompleteDataSet>(rs);
    return WarnNotRead(incomplete ? incomplete->SkippedParts() : std::vector<std::string>(), err);
  }
  // Follow starts before the load, so that nothing appended while it runs is missed.
  std::unique_ptr<TLogAnalyserFollow> follow;
  if (a.Has("--follow")) {
    follow = std::make_unique<TLogAnalyserFollow>(s.ws);
    follow->Start(s.request);
  }
  // Rows in load order are written while the load runs.
  std::unique_ptr<TOvlogJsonAhead> ahead;
  if (format == TOutputFormat::Json && !a.Has("--filter") && !a.Has("--sort")) {
    ahead = std::make_unique<TOvlogJsonAhead>(out);
    s.window.OnProgress = [&] { ahead->Loaded(s.ws.Messages()); };
  }
  s.LoadAndShow(a, tags);
  s.window.OnProgress = nullptr;
  const size_t written = ahead ? ahead->Finish() : 0;
  const auto& rows = s.ws.List().Rows();
  CheckWrittenRows(rows, s.ws.Messages(), written);
  TRowWriter writer(out, format, TLogRowsColumns::Of(tags), s.ws.PatientLinkMode());
  for (size_t i = written; i < rows.size(); ++i) writer.Write(*rows[i]);
  writer.Finish();
  if (follow) FollowRows(s, *follow, writer, err);
  const int status = s.ws.Incomplete() ? kExitIncomplete : 0;
  // Freeing a million records one by one would take longer than loading them.
  if (exitNow) exitNow(status);
  return status;
}

int CmdExport(TOvlogHost& host, const TArgs& a, std::ostream& out, std::ostream& err) {
  std::vector<std::string> allowed = QueryOptionNames();
  allowed.insert(allowed.end(), {"--columns", "--raw", "--into"});
  a.AllowOnly(allowed);
  if (!a.Has("--into")) throw TUsageError("export needs --into ROOT");
  TSession s(host, a, err);
  s.window.ExportRoot = a.Get("--into");
  s.LoadAndShow(a, ColumnsOption(a));
  std::string folder = s.ws.Export();
  if (!folder.empty())
    out << Os::TextOf(std::filesystem::absolute(Os::PathOf(folder)).lexically_normal()) << '\n';
  return s.ws.Incomplete() ? kExitIncomplete : 0;
}

}  // namespace

int RunOvlog(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err, const std::function<void(int)>& exitNow) {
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
    TArgs a(args, 2, {"--raw", "--verbose", "--regional", "--password-stdin", "--follow"});
    if (cmd != "index" && cmd != "write" && cmd != "query" && cmd != "export" && cmd != "kinds" &&
        cmd != "config" && cmd != "stats")
      throw TUsageError("unknown command: " + cmd);
    SetRegionalSettings(a.Has("--regional") ? TFormatSettings::FromSystemLocale()
                                            : TFormatSettings::Iso());
    TOvlogHost host(err, a.Has("--verbose"));
    try {
      if (cmd == "kinds") return CmdKinds(host, a, out);
      if (cmd == "index") return CmdIndex(host, a, out, err);
      if (cmd == "write") return CmdWrite(host, a, in, err);
      if (cmd == "config") return CmdConfig(host, a, in, out);
      if (cmd == "export") return CmdExport(host, a, out, err);
      if (cmd == "stats") return CmdStats(host, a, out, err);
      return CmdQuery(host, a, out, err, exitNow);
    } catch (const TUsageError&) {
      throw;
    } catch (const EOvlogCancelled& e) {
      out.flush();
      err << "error: " << e.what() << '\n';
      return e.Status();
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
