#pragma once
// Why connecting to an SQL Server failed, in words a user can act on: the address or port, the
// encryption or the server's certificate, the login, Windows authentication, or the time limit.

#include <string>

class EOdbcError;
class TSqlServerSettings;
struct TSqlServerTarget;

// The message for a failed connect. May ask the server for its encryption answer (bounded by
// the login timeout) to tell an encryption mismatch from a refused certificate.
std::string ExplainConnectFailure(const EOdbcError& error, const TSqlServerSettings& settings,
                                  const TSqlServerTarget& target);
