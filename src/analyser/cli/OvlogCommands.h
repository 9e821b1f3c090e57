#pragma once
// The commands of ovlog beside query, export, index and kinds: write and config, which change
// files or databases; stats; and the follow part of query.

#include <iosfwd>

class TArgs;
class TOvlogHost;
class TRowWriter;
struct TSession;
class TLogAnalyserFollow;

// ovlog write: JSON Lines messages from in into a log-files folder or any database kind, in
// batches (--batch, default 1000). A line that is JSON but no message as written is not
// stored, like a message the database refuses. Fails with how many of how many messages were
// not stored and the first reason, or at a line that is no JSON with its number and the count
// stored before.
int CmdWrite(TOvlogHost& host, const TArgs& a, std::istream& in, std::ostream& err);

// ovlog config: sets keys of a kind's section through the kind's settings record (--set
// KEY=VALUE, any number), a password read from the first line of in (--password-stdin),
// stored enciphered as the kind stores it; prints the kind's summary, never a password.
int CmdConfig(TOvlogHost& host, const TArgs& a, std::istream& in, std::ostream& out);

// ovlog stats: loads as query does (the load, the text filter) and prints how many shown
// messages there are per value of the --by keys (function, user, computer, client, day, hour,
// result, comma-separated), in the keys' order or by count (--sort count[:asc|:desc]), in every
// output form of query.
int CmdStats(TOvlogHost& host, const TArgs& a, std::ostream& out, std::ostream& err);

// ovlog query --follow, after the loaded rows are written: polls the folder twice a second
// and writes the rows it adds, each batch in the list's sort order, until a signal ends it
// (EOvlogCancelled). A read that fails is a warning, once, and following goes on.
void FollowRows(TSession& s, TLogAnalyserFollow& follow, TRowWriter& writer, std::ostream& err);
