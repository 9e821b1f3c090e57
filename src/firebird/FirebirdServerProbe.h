#pragma once
// A bounded check that a Firebird server answers, run before the driver attaches. The driver
// passes no connect timeout to the client library, which then waits as long as the system's
// firebird.conf says (180 s by default) for a server that accepts and stays silent. The probe
// attaches to the server's service manager through the same client library with the timeout
// in its parameter block, so an unreachable or silent server fails at once with a message
// that names server and port. Internal to the firebird library.

#include <string>

struct TFirebirdServerAddress {
  std::string Host;
  // The TCP port; the client's default when not given.
  int Port = 3050;
  bool PortGiven = false;
};

// "host" or "host/port"; an empty host means a local attachment, which needs no probe.
TFirebirdServerAddress ParseFirebirdServer(const std::string& server);

// Fails with "The Firebird server %s, port %d, did not answer within %d s" or "Cannot connect to
// the Firebird server %s, port %d: " and the client's message when the server cannot be
// reached; any other outcome (a refused login among them) is left to the attachment, which
// reports it in its own words. clientLibrary is the library the driver uses (empty: the
// system's).
void ProbeFirebirdServer(const std::string& clientLibrary, const TFirebirdServerAddress& address,
                         const std::string& user, const std::string& password, int timeoutSeconds);
