#pragma once
// The handlers of ovlog's commands, one signature for all, and the follow part of query. The
// command table (OvlogCommandTable.h) names each with its usage and options; a handler is
// called only with options its row allows.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

class TArgs;
class TOvlogHost;
class TRowWriter;
struct TSession;
class TLogAnalyserFollow;

// What a command runs with: the program's cores, its options and the standard streams.
struct TOvlogCall {
  TOvlogHost& host;
  const TArgs& args;
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  // Ends the process at once with a status, when set (see RunOvlog).
  const std::function<void(int)>& exitNow;
};

// ovlog kinds: the registered database kinds, their type identifier and caption per line;
// with --keys TYPEID the keys that `ovlog config --set` may change for that kind, one a line.
int CmdKinds(const TOvlogCall& c);
// The keys of a kind's section that --set may change (passwords left out); raises for an
// unknown kind.
std::vector<std::string> ConfigKeysOf(const TOvlogCall& c, const std::string& typeID);

// ovlog index: the files of a log folder's index (name, station, whether it has a range,
// first and last time) as TSV rows, then a warning per file that could not be read.
int CmdIndex(const TOvlogCall& c);

// ovlog query: loads as the window does and prints the shown rows; with --raw the result set
// as delivered; with --follow then the rows appended to the folder, until a signal.
int CmdQuery(const TOvlogCall& c);

// ovlog export: loads as the window does and writes the shown rows into a new OvLogs_ folder
// under --into; prints the folder's path.
int CmdExport(const TOvlogCall& c);

// ovlog write: JSON Lines messages from in into a log-files folder or any database kind, in
// batches (--batch, default 1000). A line that is JSON but no message as written is not
// stored, like a message the database refuses. Fails with how many of how many messages were
// not stored and the first reason, or at a line that is no JSON with its number and the count
// stored before.
int CmdWrite(const TOvlogCall& c);

// ovlog config: sets keys of a kind's section through the kind's settings record (--set
// KEY=VALUE, any number), a password read from the first line of in (--password-stdin),
// stored enciphered as the kind stores it; prints the kind's summary, never a password.
int CmdConfig(const TOvlogCall& c);

// ovlog stats: loads as query does (the load, the text filter) and prints how many shown
// messages there are per value of the --by keys (function, user, computer, client, day, hour,
// result, comma-separated), in the keys' order or by count (--sort count[:asc|:desc]), in every
// output form of query.
int CmdStats(const TOvlogCall& c);

// ovlog query --follow, after the loaded rows are written: polls the folder twice a second
// and writes the rows it adds, each batch in the list's sort order, until a signal ends it
// (EOvlogCancelled). A read that fails is a warning, once, and following goes on.
void FollowRows(TSession& s, TLogAnalyserFollow& follow, TRowWriter& writer, std::ostream& err);
