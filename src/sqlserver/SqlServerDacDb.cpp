/*
 * Opens and runs SQL Server connections through unixODBC and FreeTDS. Connect checks the settings,
 * resolves the host, instance and port, builds the connection string and opens the ODBC
 * connection. When the server certificate is checked, it writes a temporary FreeTDS configuration
 * for that step, and it turns a failure into a readable message. TImpl keeps what the last Connect
 * set up, so StartTransaction can reopen a dropped connection. A transaction switches auto-commit
 * off until Commit or Rollback switches it back on. Prepared statements, kept by SQL text, and new
 * queries share the one connection and its query timeout.
 */
#include "sqlserver/SqlServerDacDb.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "core/KrnApp.h"
#include "core/KrnCursor.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "logmodel/DbClientName.h"
#include "sqlserver/SqlServerConnectFailure.h"
#include "sqlserver/SqlServerOdbc.h"
#include "sqlserver/SqlServerProbes.h"
#include "sqlserver/SqlServerSettings.h"

namespace {

// Values that FreeTDS could not read back (its braced values end at "};") are refused, so that
// no other value is taken for them.
std::string StringValue(const std::string& v) {
  if (v.find("};") != std::string::npos)
    RaiseError("A connection setting contains \"};\", which the ODBC driver cannot take");
  return OdbcConnectionValue(v);
}

bool IsValidEncryption(const std::string& mode) {
  // The comparison ignores case, so "Require" is accepted; the connection string later lowercases
  // the value.
  for (const char* m : SqlServerEncryptionModes)
    if (SameText(mode, m)) return true;
  return false;
}

// A FreeTDS configuration file that exists only while a connection is being opened: its one
// section carries the certificate check, which FreeTDS takes from no connection string.
class TCertificateCheckConfig {
 public:
  static constexpr const char* kSection = "ovsqlserver";

  TCertificateCheckConfig(const TSqlServerTarget& t, const std::string& caFile) {
    // The file's values end at "#" or ";" and its lines at a line break.
    if ((t.Host + t.Instance).find_first_of("#;\r\n") != std::string::npos)
      RaiseError("The server name cannot contain \"#\", \";\" or a line break: " + t.Host);
    std::string base = std::filesystem::temp_directory_path() / "ov-freetds-XXXXXX";
    // mkdtemp replaces XXXXXX with a fresh name and creates the folder with owner-only access, so
    // each connect gets its own file.
    if (!mkdtemp(base.data())) RaiseError("No temporary folder for the certificate check");
    dir_ = base;
    file_ = dir_ + "/freetds.conf";
    std::string text = std::string("[") + kSection + "]\n\thost = " + t.Host +
                       "\n\tca file = " + (caFile.empty() ? "system" : caFile) +
                       "\n\tcheck certificate hostname = yes\n";
    if (!t.Instance.empty()) text += "\tinstance = " + t.Instance + "\n";
    // O_EXCL refuses a file that is already there, and mode 0600 keeps the file readable by its
    // owner only.
    int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool written =
        fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) close(fd);
    // A short write counts as a failure. The folder is removed before raising because the
    // destructor does not run when a constructor throws.
    if (!written) {
      Remove();
      RaiseError("The certificate check could not be set up in " + dir_);
    }
    // FreeTDS reads the file named here while the connection string is parsed.
    setenv("FREETDSCONF", file_.c_str(), 1);
  }
  // The file and the folder are removed when the object leaves scope, right after the connect that
  // needed them.
  ~TCertificateCheckConfig() { Remove(); }

 private:
  void Remove() {
    std::remove(file_.c_str());
    rmdir(dir_.c_str());
  }

  std::string dir_, file_;
};

}  // namespace

std::string OdbcConnectionValue(std::string_view value, bool odbcBraceEscapes) {
  // A value is passed as it is unless it holds ;, { or }, or starts or ends with a space. In that
  // case it is braced, and } is doubled when odbcBraceEscapes is set. Example: "a;b" becomes
  // "{a;b}", and "x}y" becomes "{x}}y}" with doubling.
  bool plain = value.find_first_of(";{}") == std::string_view::npos &&
               (value.empty() || (value.front() != ' ' && value.back() != ' '));
  if (plain) return std::string(value);
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}' && odbcBraceEscapes) out += '}';
  }
  return out + "}";
}

std::string TSqlServerTarget::Label() const {
  return Host + "," + std::to_string(Port);
}

void CheckSqlServerSettings(const TSqlServerSettings& s) {
  if (!IsValidEncryption(s.Encryption))
    RaiseError(Format("The Encryption setting \"%s\" is not one of off, request, require",
                      {s.Encryption}));
  if (s.Port < 1 || s.Port > 65535)
    RaiseError(Format("The port %d is not a TCP port (1 to 65535)", {s.Port}));
  if (s.LoginTimeout < 1)
    RaiseError(Format("LoginTimeout is %d s: a login needs at least 1 s", {s.LoginTimeout}));
  if (s.QueryTimeout < 0)
    RaiseError(Format("QueryTimeout is %d s: give 0 (no limit) or more", {s.QueryTimeout}));
  // The driver's configuration files end a value at "#" or ";".
  if (!s.TrustServerCertificate && s.CAFile.find_first_of("#;\r\n") != std::string::npos)
    RaiseError("The CA file path cannot contain \"#\", \";\" or a line break: " + s.CAFile);
}

void CheckCAFile(const TSqlServerSettings& s) {
  // A file that is not there would read as a certificate the server's does not match.
  std::error_code ec;
  // The error_code overload keeps exists from throwing; a path whose status cannot be read counts
  // as missing.
  if (!s.TrustServerCertificate && !s.CAFile.empty() && !std::filesystem::exists(s.CAFile, ec))
    RaiseError("The CA file " + s.CAFile +
               " (CAFile) does not exist: give the file of the certificate authority that "
               "signed the server's certificate");
}

void WarnUncheckedCertificate(const TSqlServerSettings& s) {
  if (SameText(s.Encryption, "off") && !s.TrustServerCertificate)
    WarningReport(
        "Encryption is off, so no certificate of the server is checked: "
        "TrustServerCertificate=0 has no effect. Set Encryption to request or require to have "
        "the certificate checked");
}

TSqlServerTarget ResolveSqlServerTarget(const TSqlServerSettings& s) {
  TSqlServerTarget t;
  // Example: DataSource "db1\SALES" gives Host "db1" and Instance "SALES". Without a backslash,
  // the whole text is the host and the instance stays empty.
  const size_t slash = s.DataSource.find('\\');
  t.Host = s.DataSource.substr(0, slash);
  if (slash != std::string::npos) t.Instance = s.DataSource.substr(slash + 1);
  t.Port = s.Port;
  // A port changed from the default is used as given. Only a named instance on the default port
  // has its port looked up, with the login timeout as the limit.
  if (!t.Instance.empty() && s.Port == s.DefaultPort) {
    t.Port = LookUpInstancePort(t.Host, t.Instance, s.LoginTimeout);
    t.PortLookedUp = true;
  }
  return t;
}

std::string SqlServerConnectionString(const TSqlServerSettings& s, const TSqlServerTarget& t,
                                      const std::string& driver, bool forDisplay,
                                      const std::string& serverName) {
  std::string out = "DRIVER=" + OdbcConnectionValue(driver);
  // When a server name is given, SERVERNAME points FreeTDS at the section of the temporary
  // configuration, which carries the host and instance, so SERVER is left out.
  if (serverName.empty())
    out += ";SERVER=" + StringValue(t.Instance.empty() ? t.Host : t.Host + "\\" + t.Instance);
  else
    out += ";SERVERNAME=" + serverName;
  out += ";PORT=" + std::to_string(t.Port);
  out += ";DATABASE=" + StringValue(s.InitialCatalog);
  out += ";UID=" + StringValue(s.UserName);
  // forDisplay masks the password, so the string can be shown to a user.
  out += ";PWD=" + (forDisplay ? std::string("***") : StringValue(s.Password));
  if (s.UseIntegratedSecurity) out += ";Trusted_Connection=Yes";
  out += std::string(";TDS_Version=") + SqlServerTdsVersion + ";ClientCharset=UTF-8";
  // The name a database administrator sees for the session (sys.dm_exec_sessions).
  out += ";APP=" + StringValue(DbClientName());
  out += ";Encryption=" + LowerCase(s.Encryption);
  // The driver's own limit for what it does outside statements (commits, cancels).
  if (s.QueryTimeout > 0) out += ";Timeout=" + std::to_string(s.QueryTimeout);
  // Ends with ";" so that a braced value is never the last one (FreeTDS reads it to "};").
  return out + ";";
}

// ---------------------------------------------------------------- TSqlServerDacDb

struct TSqlServerDacDb::TImpl {
  std::unique_ptr<TOdbcConnection> odbc;
  // Statements of the open connection that are kept prepared; they go before it closes.
  std::map<std::string, std::unique_ptr<TOdbcStatement>> kept;
  // What the last connect used, for reconnecting "as it is".
  std::string connectionString;
  int loginTimeout = 15;
  int queryTimeout = 0;
  TSqlServerTarget target;
  bool checkCertificate = false;
  std::string caFile;
  std::string label;

  // Opens the connection with what the last connect set up.
  void Open() {
    // Without the certificate check no configuration file is written; with it, the file exists
    // only while this connect call runs.
    if (!checkCertificate) {
      odbc->Connect(connectionString, loginTimeout);
      return;
    }
    TCertificateCheckConfig config(target, caFile);
    odbc->Connect(connectionString, loginTimeout);
  }

  void Guarded(const std::function<void()>& call) { NamingTimeouts(label, queryTimeout, call); }
};

TSqlServerDacDb::TSqlServerDacDb(TSettingsObjectDependencies* dependencies)
    : TObjectSettingsObject(dependencies), impl_(std::make_unique<TImpl>()) {}

TSqlServerDacDb::~TSqlServerDacDb() noexcept(false) {
  Disconnect();
}

void TSqlServerDacDb::Connect() {
  // The checks before the try raise their own messages; failures inside the try get the
  // SSqlServerConnectError prefix.
  auto* s = dynamic_cast<TSqlServerSettings*>(Settings());
  if (!s) RaiseError("SqlServerDacDb.Connect: Settings not loaded");
  if (s->DataSource.empty()) RaiseError("Hostname SQL server not defined");
  if (s->InitialCatalog.empty()) RaiseError("Database SQL server not defined");
  try {
    if (!impl_->odbc) impl_->odbc = std::make_unique<TOdbcConnection>();
    // An open connection returns at once, so changed settings take effect only after a Disconnect.
    if (impl_->odbc->Connected()) return;
    CheckSqlServerSettings(*s);
    CheckCAFile(*s);
    WarnUncheckedCertificate(*s);
    TImpl& d = *impl_;
    d.target = ResolveSqlServerTarget(*s);
    d.label = d.target.Label();
    d.loginTimeout = s->LoginTimeout;
    d.queryTimeout = s->QueryTimeout;
    d.checkCertificate = !s->TrustServerCertificate;
    d.caFile = s->CAFile;
    d.connectionString = SqlServerConnectionString(
        *s, d.target, Driver, false,
        d.checkCertificate ? TCertificateCheckConfig::kSection : std::string());
    try {
      d.Open();
    } catch (const EOdbcError& e) {
      // Only an EOdbcError goes through ExplainConnectFailure; the outer catch adds the prefix to
      // whatever std::exception reaches it.
      RaiseError(ExplainConnectFailure(e, *s, d.target));
    }
  } catch (const std::exception& e) {
    RaiseError(SSqlServerConnectError + std::string(e.what()));
  }
}

void TSqlServerDacDb::Disconnect() {
  // Kept statements are freed first because they belong to the connection being closed.
  impl_->kept.clear();
  if (impl_->odbc) impl_->odbc->Disconnect();
}

bool TSqlServerDacDb::Connected() const {
  return impl_->odbc && impl_->odbc->Connected();
}

void TSqlServerDacDb::StartTransaction() {
  if (!Connected()) {
    // A connection that was opened before and then dropped is reopened with the stored string,
    // under a busy cursor; a connection never opened raises.
    if (!impl_->odbc || impl_->connectionString.empty())
      RaiseError("SqlServerDacDb: no connection");
    TIntf<IInterface> cursor = BusyCursor();
    impl_->Open();
  }
  // Turning auto-commit off is what starts the server transaction; Commit and Rollback turn it
  // back on.
  impl_->Guarded([&] { impl_->odbc->SetAutoCommit(false); });
}

void TSqlServerDacDb::Commit() {
  // With no connection there is nothing to end, so the call returns without doing anything.
  if (!Connected()) return;
  impl_->Guarded([&] {
    impl_->odbc->EndTransaction(true);
    impl_->odbc->SetAutoCommit(true);
  });
}

void TSqlServerDacDb::Rollback() {
  if (!Connected()) return;
  impl_->Guarded([&] {
    impl_->odbc->EndTransaction(false);
    impl_->odbc->SetAutoCommit(true);
  });
}

TOdbcStatement& TSqlServerDacDb::KeptStatement(const std::string& sql, bool& fresh) {
  if (!Connected()) RaiseError("SqlServerDacDb: no connection");
  // operator[] creates an empty slot for SQL text not seen before. fresh is true only on the call
  // that prepares the statement.
  std::unique_ptr<TOdbcStatement>& s = impl_->kept[sql];
  fresh = !s;
  if (fresh) {
    auto made = std::make_unique<TOdbcStatement>(*impl_->odbc);
    // Each statement gets the query timeout from the last Connect, where 0 means no limit, as
    // CheckSqlServerSettings allows.
    made->SetQueryTimeout(impl_->queryTimeout);
    impl_->Guarded([&] { made->Prepare(sql); });
    s = std::move(made);
  }
  return *s;
}

void TSqlServerDacDb::Guarded(const std::function<void()>& call) {
  impl_->Guarded(call);
}

std::unique_ptr<TSqlServerQuery> TSqlServerDacDb::NewQuery() {
  if (!Connected()) RaiseError("SqlServerDacDb: no connection");
  // The query runs on the open connection with the query timeout and the server label from the
  // last Connect.
  return std::unique_ptr<TSqlServerQuery>(
      new TSqlServerQuery(*impl_->odbc, impl_->queryTimeout, impl_->label));
}
