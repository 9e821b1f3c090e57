#include "sqlserver/ui/KerberosTicket.h"

#include <cstdlib>
#include <fstream>

#ifndef _WIN32
#include <unistd.h>
#endif

bool KerberosTicketLikely(const std::string& cacheName, unsigned userId) {
  std::string file = "/tmp/krb5cc_" + std::to_string(userId);
  if (!cacheName.empty()) {
    const size_t colon = cacheName.find(':');
    const std::string type = colon == std::string::npos ? "FILE" : cacheName.substr(0, colon);
    // A keyring, KCM or directory cache cannot be read without the Kerberos library: it may
    // hold a ticket.
    if (type != "FILE") return true;
    file = colon == std::string::npos ? cacheName : cacheName.substr(colon + 1);
  }
  return std::ifstream(file, std::ios::binary).good();
}

bool KerberosTicketLikely() {
#ifdef _WIN32
  return true;
#else
  const char* name = std::getenv("KRB5CCNAME");
  return KerberosTicketLikely(name ? name : "", static_cast<unsigned>(getuid()));
#endif
}
