/*
 * Loads the client library, resolves the service manager calls and attaches to
 * "<host>[/port]:service_mgr". The attach passes the user, the password and a connect timeout in a
 * service parameter block. A successful attachment is detached at once, and a failure that is not
 * a network error returns without raising. A network error raises. It is worded as a timeout when
 * the attach took about as long as the timeout, and otherwise it carries the client's own message
 * text.
 */
#include "firebird/FirebirdServerProbe.h"

#include <ibase.h>

#include <QLibrary>
#include <QString>
#include <chrono>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnUtils.h"

namespace {

using TServiceAttach = ISC_STATUS (*)(ISC_STATUS*, unsigned short, const ISC_SCHAR*,
                                      isc_svc_handle*, unsigned short, const ISC_SCHAR*);
using TServiceDetach = ISC_STATUS (*)(ISC_STATUS*, isc_svc_handle*);
using TInterpret = ISC_LONG (*)(ISC_SCHAR*, unsigned int, const ISC_STATUS**);

// The errors that say the server was not reached or did not answer.
bool IsNetworkError(ISC_STATUS code) {
  switch (code) {
    case isc_network_error:
    case isc_net_lookup_err:
    case isc_net_connect_err:
    case isc_net_connect_listen_err:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_connect_reject:
    case isc_lost_db_connection:
      return true;
    default:
      return false;
  }
}

// Each entry is the tag, one length byte, and then at most 255 bytes of text. A longer text is
// cut.
void AddText(std::vector<char>& spb, char tag, const std::string& text) {
  const size_t n = std::min<size_t>(text.size(), 255);
  spb.push_back(tag);
  spb.push_back(static_cast<char>(n));
  spb.insert(spb.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

// The timeout travels as four bytes, lowest first. For example, 15 seconds gives 15, 0, 0, 0.
std::vector<char> ServiceParameters(const std::string& user, const std::string& password,
                                    int timeoutSeconds) {
  std::vector<char> spb = {isc_spb_version, isc_spb_current_version};
  AddText(spb, isc_spb_user_name, user);
  AddText(spb, isc_spb_password, password);
  spb.push_back(isc_spb_connect_timeout);
  spb.push_back(4);
  for (int i = 0; i < 4; ++i) spb.push_back(static_cast<char>((timeoutSeconds >> (8 * i)) & 0xFF));
  return spb;
}

// fb_interpret moves p through the status vector, giving one message per call. The messages are
// joined by spaces. Without fb_interpret, the text is empty.
std::string StatusText(TInterpret interpret, const ISC_STATUS* status) {
  std::string text;
  char buffer[512];
  const ISC_STATUS* p = status;
  while (interpret && interpret(buffer, sizeof buffer, &p) > 0) {
    if (!text.empty()) text += ' ';
    text += buffer;
  }
  return text;
}

}  // namespace

// For example, "db/3051" gives host db and port 3051 with PortGiven set. Both "db" and "db/x" keep
// the whole string as the host and the default port.
TFirebirdServerAddress ParseFirebirdServer(const std::string& server) {
  TFirebirdServerAddress a;
  a.Host = server;
  const size_t slash = server.find('/');
  int port = 0;
  if (slash != std::string::npos && TryStrToInt(std::string_view(server).substr(slash + 1), port)) {
    a.Host = server.substr(0, slash);
    a.Port = port;
    a.PortGiven = true;
  }
  return a;
}

void ProbeFirebirdServer(const std::string& clientLibrary, const TFirebirdServerAddress& address,
                         const std::string& user, const std::string& password, int timeoutSeconds) {
  if (address.Host.empty()) return;
  // Once the driver is loaded this finds the library it bound to, by its file or its soname.
  QLibrary lib;
  // An empty clientLibrary asks for fbclient with major version 2, through QLibrary's name and
  // version lookup.
  if (clientLibrary.empty())
    lib.setFileNameAndVersion(QStringLiteral("fbclient"), 2);
  else
    lib.setFileName(QString::fromStdString(clientLibrary));
  auto attach = reinterpret_cast<TServiceAttach>(lib.resolve("isc_service_attach"));
  auto detach = reinterpret_cast<TServiceDetach>(lib.resolve("isc_service_detach"));
  auto interpret = reinterpret_cast<TInterpret>(lib.resolve("fb_interpret"));
  if (!attach || !detach) return;  // the attachment reports a library it cannot use

  // The port appears in the service name only when it was given, so the client otherwise uses its
  // own default port.
  const std::string service =
      address.Host + (address.PortGiven ? "/" + std::to_string(address.Port) : "") + ":service_mgr";
  std::vector<char> spb = ServiceParameters(user, password, timeoutSeconds);
  ISC_STATUS_ARRAY status = {};
  isc_svc_handle handle = 0;
  // Only the attach is timed, so the elapsed time can be compared with the timeout.
  const auto start = std::chrono::steady_clock::now();
  attach(status, 0, service.c_str(), &handle, static_cast<unsigned short>(spb.size()), spb.data());
  const auto elapsed = std::chrono::steady_clock::now() - start;
  std::memset(spb.data(), 0, spb.size());  // the password
  // A nonzero handle means the server answered and the login was accepted, so the probe has
  // nothing to report.
  if (handle) {
    ISC_STATUS_ARRAY ignored = {};
    detach(ignored, &handle);
    return;
  }
  // status[0] == 1 marks an error vector, and status[1] holds its first code. Other codes, such as
  // a refused login, are left to the driver's attachment.
  if (status[0] != 1 || !IsNetworkError(status[1])) return;
  // The 500 ms margin counts a failure that came just before the limit as a timeout. For example,
  // with 15 s, a failure after 14.6 s reports no answer and a failure after 2 s reports the
  // client's text.
  if (elapsed >= std::chrono::seconds(timeoutSeconds) - std::chrono::milliseconds(500))
    RaiseError(Format("The Firebird server %s, port %d, did not answer within %d s",
                      {address.Host, address.Port, timeoutSeconds}));
  RaiseError(Format("Cannot connect to the Firebird server %s, port %d: %s",
                    {address.Host, address.Port, StatusText(interpret, status)}));
}
