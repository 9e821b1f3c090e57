/*
 * Turns an ODBC connect error into one message by testing its states and native numbers in a fixed
 * order: a missing driver, a timeout, an unknown host, a refused login, an unreachable server, and
 * last a failure the server gave no text for. Only that last case contacts the server again. It
 * asks for the server's pre-login encryption answer to tell an encryption mismatch from a refused
 * certificate or a Windows authentication problem. When no test matches, the server's own text is
 * returned, or else the error's text.
 */
#include "sqlserver/SqlServerConnectFailure.h"

#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "sqlserver/SqlServerDacDb.h"
#include "sqlserver/SqlServerOdbc.h"
#include "sqlserver/SqlServerProbes.h"
#include "sqlserver/SqlServerQuery.h"
#include "sqlserver/SqlServerSettings.h"

namespace {

// FreeTDS's own error numbers.
constexpr int kConnectionFailed = 20002;  // "Adaptive Server connection failed"
constexpr int kTimedOut = 20003;
constexpr int kUnreachable = 20009;  // "Unable to connect: Adaptive Server is unavailable ..."
constexpr int kUnknownHost = 20013;
// SQL Server's.
constexpr int kLoginFailed = 18456;
constexpr int kUntrustedDomain = 18452;

// Native 0 and the numbers 20000 to 20299 count as the driver's. ServerText therefore keeps a
// record with native 18456 and skips one with 20002.
bool IsDriverNumber(int32_t native) {
  return native == 0 || (native >= 20000 && native < 20300);
}

// The texts the server sent, without the driver's general words around them; empty when the
// server said nothing.
std::string ServerText(const EOdbcError& e) {
  std::string out;
  for (const TOdbcDiag& d : e.Records()) {
    if (IsDriverNumber(d.Native)) continue;
    if (!out.empty()) out += ' ';
    out += d.Text;
  }
  return out;
}

// Maps the setting to what pre-login offers: off offers not-supported, require offers on, and any
// other value, such as request, offers off.
TPreloginEncryption Offered(const TSqlServerSettings& s) {
  if (SameText(s.Encryption, "off")) return TPreloginEncryption::peNotSupported;
  if (SameText(s.Encryption, "require")) return TPreloginEncryption::peOn;
  return TPreloginEncryption::peOff;
}

std::string IntegratedSecurityMessage(const TSqlServerTarget& t, const std::string& detail) {
  return Format(
      "Windows authentication to %s failed%s. On Linux it needs a Kerberos ticket for the "
      "server (kinit user@REALM, with the server registered as MSSQLSvc/%s:%d); otherwise turn "
      "Windows authentication off and use an SQL Server login, or a Windows account written as "
      "DOMAIN\\user with its password",
      {t.Label(), detail.empty() ? std::string() : ": " + detail, t.Host, t.Port});
}

std::string CertificateMessage(const TSqlServerSettings& s, const TSqlServerTarget& t) {
  const std::string authority = s.CAFile.empty()
                                    ? std::string("a certificate authority this computer trusts")
                                    : "the certificate authority in " + s.CAFile;
  return Format(
      "The certificate of the server %s was refused: it is not signed by %s, or it does not name "
      "%s. Give the CA file that signed it, or set TrustServerCertificate=1 to accept it "
      "unchecked on a network you trust",
      {t.Label(), authority, t.Host});
}

// A failure after the server answered, with no message of its own: the encryption or the
// certificate, when the server's pre-login answer tells so.
std::string ExplainHandshake(const TSqlServerSettings& s, const TSqlServerTarget& t,
                             const std::string& driverText) {
  TPreloginEncryption answer;
  if (ProbeServerEncryption(t.Host, t.Port, Offered(s), s.LoginTimeout, answer)) {
    const bool offersTls = answer != TPreloginEncryption::peNotSupported;
    // The checks run in this order: the server demands encryption that this client turned off; the
    // client requires encryption the server lacks; a certificate check that may have failed; any
    // other encrypted setup failure with a plain login.
    if (SameText(s.Encryption, "off") && offersTls && answer != TPreloginEncryption::peOff)
      return Format(
          "The server %s requires encryption, and Encryption is off: set Encryption "
          "to request or require",
          {t.Label()});
    if (SameText(s.Encryption, "require") && !offersTls)
      return Format(
          "The server %s does not offer encryption, and Encryption is require: set "
          "Encryption to request, or give the server a certificate",
          {t.Label()});
    if (!s.TrustServerCertificate && offersTls) return CertificateMessage(s, t);
    if (offersTls && !s.UseIntegratedSecurity)
      return Format("The encrypted connection to the server %s could not be set up: %s",
                    {t.Label(), driverText});
  }
  // This line is also reached when the probe fails, so Windows authentication still gets its
  // guidance.
  if (s.UseIntegratedSecurity) return IntegratedSecurityMessage(t, {});
  return driverText;
}

}  // namespace

std::string ExplainConnectFailure(const EOdbcError& e, const TSqlServerSettings& s,
                                  const TSqlServerTarget& t) {
  const std::string fromServer = ServerText(e);
  // The server's own words take precedence over the driver's, so the user sees the server's reason
  // rather than the driver's general wrapper.
  const std::string text = fromServer.empty() ? std::string(e.what()) : fromServer;
  // Without the driver's entry in odbcinst.ini, unixODBC takes "FreeTDS" for a library's
  // file and says only that it cannot open it (state 01000).
  if (e.HasState("IM002") || e.HasState("IM003") ||
      text.find("Can't open lib '") != std::string::npos)
    return "The FreeTDS ODBC driver is not installed or not registered with unixODBC (Debian "
           "package tdsodbc): " +
           text;
  // Timeouts are tested before the native numbers, so a login that timed out is reported as no
  // answer even when other records are present.
  if (e.HasState("HYT00") || e.HasState("HYT01") || e.HasNative(kTimedOut))
    return NoAnswerMessage(t.Label(), s.LoginTimeout);
  if (e.HasNative(kUnknownHost)) return Format("The server name %s is not known", {t.Host});
  if (e.HasNative(kLoginFailed) || e.HasNative(kUntrustedDomain))
    return s.UseIntegratedSecurity ? IntegratedSecurityMessage(t, text)
                                   : "The server refused the login: " + text;
  if (e.HasNative(kUnreachable))
    return Format(
        "No SQL Server answers at %s: check the server name and the port%s, and that "
        "the server accepts TCP/IP connections",
        {t.Label(), t.PortLookedUp ? std::string(" the SQL Server Browser gave") : std::string()});
  // This applies only when the server sent no text; a failure the server explained keeps that
  // explanation.
  if (e.HasNative(kConnectionFailed) && fromServer.empty()) return ExplainHandshake(s, t, text);
  return text;
}
