#pragma once
// Whether Windows Authentication can work here: on Windows always; elsewhere only with a
// Kerberos credential cache the user can read (KRB5CCNAME's file, else /tmp/krb5cc_<uid>).
// A look at one file, never a wait: the settings frame asks while it opens.

#include <string>

bool KerberosTicketLikely();
// The same for a given KRB5CCNAME value ("" when it is not set) and user id.
bool KerberosTicketLikely(const std::string& cacheName, unsigned userId);
