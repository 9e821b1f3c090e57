#pragma once
// Two small exchanges with a server that the ODBC driver does not let us bound or explain:
// the SQL Server Browser's answer for a named instance, and the server's encryption answer
// in the pre-login message. Each waits at most the given number of seconds.

#include <string>

inline constexpr int SqlServerBrowserPort = 1434;

// The TCP port of the named instance on host, as its SQL Server Browser (UDP) tells it. Raises
// with a message naming host and instance when no answer comes in time or the answer has no
// TCP port.
int LookUpInstancePort(const std::string& host, const std::string& instance, int timeoutSeconds,
                       int browserPort = SqlServerBrowserPort);

// The encryption flag of the pre-login messages.
enum class TPreloginEncryption { peOff = 0, peOn = 1, peNotSupported = 2, peRequired = 3 };

// Sends a pre-login message with the given flag and returns the server's; false when the
// server cannot be reached or gives no pre-login answer in time.
bool ProbeServerEncryption(const std::string& host, int port, TPreloginEncryption offered,
                           int timeoutSeconds, TPreloginEncryption& answer);
