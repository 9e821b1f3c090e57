/*
 * Builds the text of the program's usage and of a single command's usage from the command table
 * and a table of option lines. The full usage lists every command, the program's own options, the
 * sources, every query option, the exit statuses and the column names. A single command's usage
 * keeps only the option lines whose names that command accepts. Description columns line up at
 * kTextColumn.
 */
#include "analyser/cli/OvlogUsage.h"

#include <algorithm>

#include "analyser/cli/OvlogCommandTable.h"
#include "logmodel/DbLogMessage.h"

namespace {

// The column at which the usage's descriptions begin.
constexpr size_t kTextColumn = 34;

constexpr const char* kProgramLines =
    "  --help, --version               this text; the program's version\n"
    "  help COMMAND, COMMAND --help    one command's usage and the options it takes\n";

constexpr const char* kSources =
    "Sources:\n"
    "  --folder PATH                   a log-files folder\n"
    "  --config DIR                    the analyser's own settings files in DIR\n"
    "  --db-config FILE --type TYPEID  a DbCfg.ini-style file and a database kind\n";

// A query option's lines and the options they tell of.
struct TQueryOptionText {
  std::vector<std::string> names;
  const char* lines;
};

// Each entry groups the options described by one block of lines. A block is shown when any one of
// its names applies.
const std::vector<TQueryOptionText>& QueryOptionTexts() {
  static const std::vector<TQueryOptionText> texts = {
      {{"--from", "--to"},
       "  --from TEXT, --to TEXT          time range, yyyy-mm-dd hh:mm (empty: open end)\n"},
      {{"--max"}, "  --max N                         maximum count (default 10000)\n"},
      {{"--newest"},
       "  --newest                        keep the newest N of --max, not the earliest\n"},
      {{"--filter"}, "  --filter TEXT                   the live text filter of the window\n"},
      {{"--computer", "--user", "--client", "--function"},
       "  --computer NAME, --user NAME, --client NAME, --function ID\n"
       "                                  selections made by the database\n"},
      {{"--patient", "--image"},
       "  --patient CLINIC:ID, --image [PATIENT:]IMAGE\n"
       "                                  every message about a patient or an image, in time\n"
       "                                  order unless --sort says otherwise\n"},
      {{"--columns"},
       "  --columns LIST                  column names, such as lcTimeStamp,lcUserName\n"},
      {{"--sort"}, "  --sort COLUMN[:asc|:desc]       sort as a header click would\n"},
      {{"--format"},
       "  --format table|tsv|csv|json     output form (table on a terminal, else tsv)\n"},
      {{"--raw"},
       "  --raw                           the result set as delivered: no keep rule, filter or "
       "sort\n"},
      {{"--regional"},
       "  --regional                      the system's regional date and time forms\n"},
      {{"--verbose"}, "  --verbose                       diagnostic lines on standard error\n"},
  };
  return texts;
}

constexpr const char* kExitStatus =
    "Exit status: 0 success, 1 failure (its message is the last line on standard error),\n"
    "2 wrong command line, 3 incomplete (files that could not be read were left out, each\n"
    "named in a warning), 130 or 143 cancelled by SIGINT or SIGTERM.\n";

// A linear search over the option names.
bool Takes(const std::vector<std::string>& options, const std::string& name) {
  return std::find(options.begin(), options.end(), name) != options.end();
}

// The lines of the options that any of the names tell of, under a heading.
std::string OptionsPart(const std::string& heading, const std::vector<std::string>& options) {
  // Entries keep the table's order whatever order options lists them in.
  std::string text = heading + ":\n";
  for (const TQueryOptionText& t : QueryOptionTexts())
    if (std::any_of(t.names.begin(), t.names.end(),
                    [&](const std::string& n) { return Takes(options, n); }))
      text += t.lines;
  return text;
}

// The command's lines of the program's usage: the synopsis, the summary beside its last
// line where there is room, else below it.
std::string CommandLines(const TOvlogCommand& c) {
  std::string text;
  size_t summaryLine = 0;
  // The summary's first line goes beside the last synopsis line when that line plus a two-space
  // gap fits before kTextColumn. A 20-character line with its 2-character indent is padded out to
  // 34 characters. Otherwise, and for the remaining summary lines, each summary line starts on its
  // own line at kTextColumn.
  for (size_t i = 0; i < c.Synopsis.size(); ++i) {
    std::string line = "  " + c.Synopsis[i];
    if (i + 1 == c.Synopsis.size() && line.size() + 2 <= kTextColumn && !c.Summary.empty()) {
      line.resize(kTextColumn, ' ');
      line += c.Summary[summaryLine++];
    }
    text += line + '\n';
  }
  for (; summaryLine < c.Summary.size(); ++summaryLine)
    text += std::string(kTextColumn, ' ') + c.Summary[summaryLine] + '\n';
  return text;
}

// The names that --columns and --sort take, in lines of at most 79 characters.
std::string ColumnsPart() {
  // width counts the characters on the current line, including its leading space. Before " name"
  // would push it past 79, a new line is started. Each name except the last carries a comma.
  std::string text = "Columns:\n ";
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

// Names may repeat only if the table repeats them.
std::vector<std::string> EveryQueryOption() {
  std::vector<std::string> names;
  for (const TQueryOptionText& t : QueryOptionTexts())
    names.insert(names.end(), t.names.begin(), t.names.end());
  return names;
}

}  // namespace

std::string OvlogUsage() {
  std::string text = "usage: ovlog COMMAND [options]\n\nCommands:\n";
  for (const TOvlogCommand& c : OvlogCommands()) text += CommandLines(c);
  text += kProgramLines;
  // The full usage shows every query option, whichever commands accept them.
  text += std::string("\n") + kSources + "\n" + OptionsPart("Query options", EveryQueryOption());
  return text + "\n" + kExitStatus + "\n" + ColumnsPart();
}

std::string OvlogCommandUsage(const TOvlogCommand& command) {
  std::string text;
  for (const std::string& line : command.Synopsis) {
    // A synopsis line that starts with the command name opens a usage form: the first one gets
    // "usage: ovlog " and later ones get "   or: ovlog ". Other lines continue the previous form
    // and are indented by a prefix of the same width.
    const char* lead = line.rfind(command.Name, 0) != 0 ? "             "
                       : text.empty()                   ? "usage: ovlog "
                                                        : "   or: ovlog ";
    text += lead + line + '\n';
  }
  text += '\n';
  for (const std::string& line : command.Summary) text += "  " + line + '\n';
  const std::vector<std::string> options = OptionsOf(command);
  // Only query commands list the sources, and their options come under the "Query options"
  // heading.
  if (command.Query)
    text += std::string("\n") + kSources + "\n" + OptionsPart("Query options", options);
  else
    text += "\n" + OptionsPart("Options", options);
  text += std::string("\n") + kExitStatus;
  // The column names appear only for commands that take --columns.
  if (Takes(options, "--columns")) text += "\n" + ColumnsPart();
  return text;
}
