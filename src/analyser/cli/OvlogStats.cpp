// ovlog stats.

#include <unistd.h>

#include <algorithm>
#include <ostream>

#include "analyser/cli/OvlogCommands.h"
#include "analyser/cli/OvlogOutput.h"
#include "analyser/cli/OvlogSession.h"
#include "analyser/investigate/LogMessageStats.h"
#include "analyser/output/DelimitedRows.h"
#include "analyser/output/JsonLines.h"

namespace {

constexpr const char* kKeyNames = "function, user, computer, client, day, hour, result";

// --by is a comma-separated list of key names in the order they were given, and that order sets
// the output's cells. "user,day" gives two keys, user then day. A name that is not a key or that
// appears twice is a usage error.
std::vector<TStatsKey> KeysOption(const TArgs& a) {
  if (!a.Has("--by")) throw TUsageError(std::string("stats needs --by KEY[,KEY]: ") + kKeyNames);
  std::vector<TStatsKey> keys;
  const std::string list = a.Get("--by");
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    const std::string name =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    auto key = StatsKeyFromName(name);
    if (!key) throw TUsageError("unknown key: " + name + " (keys: " + kKeyNames + ")");
    if (std::find(keys.begin(), keys.end(), *key) != keys.end())
      throw TUsageError("key given twice: " + name);
    keys.push_back(*key);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return keys;
}

enum class TCountOrder { Keys, Ascending, Descending };

// --sort count[:asc|:desc]: the groups by their count (ties keep the keys' order).
TCountOrder OrderOption(const TArgs& a) {
  if (!a.Has("--sort")) return TCountOrder::Keys;
  const std::string sort = a.Get("--sort");
  if (sort == "count" || sort == "count:asc") return TCountOrder::Ascending;
  if (sort == "count:desc") return TCountOrder::Descending;
  throw TUsageError("stats sorts by count only: --sort count[:asc|:desc]");
}

void SortGroups(TCountOrder order, std::vector<TStatsGroup>& groups) {
  if (order == TCountOrder::Keys) return;
  const bool desc = order == TCountOrder::Descending;
  // A stable sort keeps groups with equal counts in their earlier order.
  std::stable_sort(groups.begin(), groups.end(), [desc](const auto& x, const auto& y) {
    return desc ? x.Count > y.Count : x.Count < y.Count;
  });
}

// The output is one JSON object per line, each with one member per key in --by order and then
// "count". Key names come from StatsKeyName. Each key member is followed by a comma, and "count"
// closes the object.
void WriteJson(std::ostream& out, const std::vector<TStatsKey>& keys,
               const std::vector<TStatsGroup>& groups) {
  std::string text;
  for (const TStatsGroup& g : groups) {
    text += '{';
    for (size_t i = 0; i < keys.size(); ++i) {
      AppendJsonString(text, StatsKeyName(keys[i]));
      text += ':';
      AppendJsonString(text, g.Cells[i]);
      text += ',';
    }
    text += "\"count\":" + std::to_string(g.Count) + "}\n";
  }
  out << text;
}

// Rows come from g.Cells with the count added as the last cell, under a header of key captions and
// kStatsCountCaption. The table form writes through TTableWriter. CSV and TSV build one string
// with the header first and write it all at once.
void WriteCells(std::ostream& out, TOutputFormat format, const std::vector<TStatsKey>& keys,
                const std::vector<TStatsGroup>& groups) {
  std::vector<std::string> header;
  for (TStatsKey k : keys) header.push_back(StatsKeyCaption(k));
  header.push_back(kStatsCountCaption);
  auto row = [](const TStatsGroup& g) {
    std::vector<std::string> cells = g.Cells;
    cells.push_back(std::to_string(g.Count));
    return cells;
  };
  if (format == TOutputFormat::Table) {
    TTableWriter table(out, header);
    for (const TStatsGroup& g : groups) table.Write(row(g));
    table.Finish();
    return;
  }
  std::string text;
  const auto append = format == TOutputFormat::Csv ? AppendCsvRow : AppendTsvRow;
  append(text, header);
  for (const TStatsGroup& g : groups) append(text, row(g));
  out << text;
}

}  // namespace

// All options are read before the session is built, so bad --by, --sort or --format values fail
// before any source is opened.
int CmdStats(const TOvlogCall& c) {
  const TArgs& a = c.args;
  std::ostream& out = c.out;
  const std::vector<TStatsKey> keys = KeysOption(a);
  const TCountOrder order = OrderOption(a);
  const TOutputFormat format = FormatOption(a, isatty(STDOUT_FILENO) == 1);
  TSession s(c.host, a, c.err);
  // No columns are requested, and sortAsAsked is false, so this command's --sort (counts only) is
  // never read as a column name.
  s.LoadAndShow(a, {}, false);
  std::vector<TStatsGroup> groups = CountLogMessages(s.ws.List().Rows(), keys);
  SortGroups(order, groups);
  if (format == TOutputFormat::Json)
    WriteJson(out, keys, groups);
  else
    WriteCells(out, format, keys, groups);
  out.flush();
  // The groups are still printed when some of the source could not be read. The status then is
  // kExitIncomplete.
  return s.ws.Incomplete() ? kExitIncomplete : 0;
}
