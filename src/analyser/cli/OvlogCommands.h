#pragma once
// The commands of ovlog that change files or databases: write and config.

#include <iosfwd>

class TArgs;
class TOvlogHost;

// ovlog write: JSON Lines messages from in into a log-files folder or any database kind, in
// batches (--batch, default 1000). Fails with how many of how many messages were not stored
// and the first reason, or at a bad input line with its number and the count stored before.
int CmdWrite(TOvlogHost& host, const TArgs& a, std::istream& in, std::ostream& err);

// ovlog config: sets keys of a kind's section through the kind's settings record (--set
// KEY=VALUE, any number), a password read from the first line of in (--password-stdin),
// stored enciphered as the kind stores it; prints the kind's summary, never a password.
int CmdConfig(TOvlogHost& host, const TArgs& a, std::istream& in, std::ostream& out);
