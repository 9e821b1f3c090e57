#include "analyser/cli/OvlogApp.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "analyser/cli/OvlogCommandTable.h"
#include "analyser/cli/OvlogCommands.h"
#include "analyser/cli/OvlogJsonAhead.h"
#include "analyser/cli/OvlogOutput.h"
#include "analyser/cli/OvlogSession.h"
#include "analyser/cli/OvlogSignals.h"
#include "analyser/cli/OvlogUsage.h"
#include "analyser/load/LogAnalyserFollow.h"
#include "analyser/load/LogLoader.h"
#include "analyser/load/MessageWalk.h"
#include "analyser/output/DelimitedRows.h"
#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "logmodel/DbLogMessage.h"
#include "platform/Os.h"

namespace {

std::string IndexTime(TDateTime t) {
  return t == 0 ? std::string() : FormatDateTime("yyyy-mm-dd hh:nn:ss", t);
}

// A warning for each part of the source that could not be read; the exit status.
int WarnNotRead(const std::vector<std::string>& reasons, std::ostream& err) {
  for (const std::string& reason : reasons)
    err << "warning: " << Format(SNotRead, {reason}) << '\n';
  return reasons.empty() ? 0 : kExitIncomplete;
}

}  // namespace

int CmdKinds(const TOvlogCall& c) {
  if (c.args.Has("--keys")) {
    for (const std::string& key : ConfigKeysOf(c, c.args.Get("--keys"))) c.out << key << '\n';
    return 0;
  }
  std::vector<std::pair<std::string, TSettingsObjectFactory*>> captions;
  c.host.Registry().GetCaptions(captions);
  for (const auto& [caption, factory] : captions)
    c.out << factory->TypeID() << '\t' << caption << '\n';
  return 0;
}

// The readable files' rows (names as TSV cells, so that no name can forge a row), then a
// warning per file that could not be read.
int CmdIndex(const TOvlogCall& c) {
  if (!c.args.Has("--folder")) throw TUsageError("index needs --folder PATH");
  auto conn = c.host.OpenFolder(c.args.Get("--folder"));
  TOvLogFilesIndex& index = conn->Index();
  std::string text;
  const int count = index.Update();
  for (int i = 0; i < count; ++i) {
    const TOvLogFileInfo& f = *index.Items(i);
    AppendTsvRow(text, {Os::TextOf(Os::PathOf(f.FileName).filename()), f.Station,
                        f.HasRange ? "1" : "0", IndexTime(f.First), IndexTime(f.Last)});
  }
  c.out << text;
  c.out.flush();
  std::vector<std::string> reasons;
  for (const TOvLogFilesIndex::TUnreadable& u : index.Unreadable()) reasons.push_back(u.Reason);
  return WarnNotRead(reasons, c.err);
}

namespace {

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

// The newest end as delivered: which row the limit leaves out is known only when the rows
// beyond it were read, so the rows (at most max + 1) are held until then.
void WriteNewestRaw(IV3DbDataSet* rs, int max, TRowWriter& writer, std::ostream& err) {
  TMessageBatch rows;
  for (; rs && !rs->Eof() && !OvlogSignal() && static_cast<int>(rows.size()) <= max; rs->Next())
    rs->ReadInto(rows.emplace_back(std::make_unique<TDbLogMessage>()).get());
  if (static_cast<int>(rows.size()) > max) {
    std::vector<TDateTime> times;
    for (const auto& m : rows) times.push_back(m->TimeStamp);
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(CutIndex(times, TSelectEnd::Newest)));
    err << "warning: " << LimitNote(TSelectEnd::Newest, max) << '\n';
  }
  for (const auto& m : rows) writer.Write(*m);
}

}  // namespace

int CmdQuery(const TOvlogCall& c) {
  const TArgs& a = c.args;
  std::ostream& out = c.out;
  std::ostream& err = c.err;
  if (a.Has("--follow") && a.Has("--raw"))
    throw TUsageError("--follow prints the rows as the window shows them: not with --raw");
  const std::vector<int> tags = ColumnsOption(a);
  const TOutputFormat format = FormatOption(a, isatty(STDOUT_FILENO) == 1);
  TSession s(c.host, a, err);
  if (a.Has("--raw")) {
    // Rows go out as they are read; a signal stops the reading, and what was read is written.
    const int max = s.request.MaxCount;
    s.ws.Connect();
    TDbSelectFilters filters;
    TIntf<IV3DbDataSet> rs = s.ws.Select(s.request, filters);
    TRowWriter writer(out, format, TLogRowsColumns::Of(tags), s.ws.PatientLinkMode());
    if (s.request.End == TSelectEnd::Newest) {
      WriteNewestRaw(rs.get(), max, writer, err);
    } else {
      TDbLogMessage m;
      int written = 0;
      for (; rs && !rs->Eof() && !OvlogSignal(); rs->Next(), ++written) {
        // The one beyond the maximum count only says that the limit cut messages off.
        if (written == max) {
          err << "warning: " << LimitNote(TSelectEnd::Earliest, max) << '\n';
          break;
        }
        rs->ReadInto(&m);
        writer.Write(m);
      }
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
  if (c.exitNow) c.exitNow(status);
  return status;
}

int CmdExport(const TOvlogCall& c) {
  const TArgs& a = c.args;
  if (!a.Has("--into")) throw TUsageError("export needs --into ROOT");
  TSession s(c.host, a, c.err);
  s.window.ExportRoot = a.Get("--into");
  s.LoadAndShow(a, ColumnsOption(a));
  std::string folder = s.ws.Export();
  if (!folder.empty())
    c.out << Os::TextOf(std::filesystem::absolute(Os::PathOf(folder)).lexically_normal()) << '\n';
  return s.ws.Incomplete() ? kExitIncomplete : 0;
}

namespace {

// The usage the help command asks for: the program's, or one command's.
std::string HelpText(const std::vector<std::string>& args) {
  if (args.size() > 3) throw TUsageError("unexpected argument: " + args[3]);
  if (args.size() < 3 || args[2] == "help" || args[2] == "--help") return OvlogUsage();
  return OvlogCommandUsage(OvlogCommandNamed(args[2]));
}

}  // namespace

int RunOvlog(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err, const std::function<void(int)>& exitNow) {
  if (args.size() < 2) {
    err << OvlogUsage();
    return 2;
  }
  const std::string& cmd = args[1];
  if (cmd == "--version") {
    out << "ovlog " << OV_VERSION_TEXT << '\n';
    return 0;
  }
  try {
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
      out << HelpText(args);
      return 0;
    }
    const TOvlogCommand& command = OvlogCommandNamed(cmd);
    TArgs a(args, 2, OvlogFlags());
    if (a.Has("--help")) {
      out << OvlogCommandUsage(command);
      return 0;
    }
    a.AllowOnly(OptionsOf(command));
    SetRegionalSettings(a.Has("--regional") ? TFormatSettings::FromSystemLocale()
                                            : TFormatSettings::Iso());
    TOvlogHost host(err, a.Has("--verbose"));
    try {
      return command.Run({host, a, in, out, err, exitNow});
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
    err << "ovlog: " << e.what() << "\n\n" << OvlogUsage();
    return 2;
  }
}
