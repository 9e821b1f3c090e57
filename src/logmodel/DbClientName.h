#pragma once
// The name the program gives itself when it logs in to a database server, so that an
// administrator can tell its sessions from others (Firebird's MON$ATTACHMENTS, SQL Server's
// sys.dm_exec_sessions).

#include <string>

// "Orvanta Log Analyser" unless the program set another.
std::string DbClientName();
void SetDbClientName(const std::string& name);
