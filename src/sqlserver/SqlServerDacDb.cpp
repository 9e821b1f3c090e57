#include "sqlserver/SqlServerDacDb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlDriverPlugin>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <atomic>

#include "core/KrnCursor.h"
#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "sqlserver/SqlServerSettings.h"

namespace {

QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string S(const QString& s) {
  return s.toUtf8().toStdString();
}

// The driver's own message; Qt's text adds its own words after it.
std::string ErrorText(const QSqlError& e) {
  std::string text = S(e.databaseText());
  return text.empty() ? S(e.text()) : text;
}

// The ODBC driver of Qt SQL. Qt loads plugins by name only inside a QCoreApplication; the
// command line and the tests have none, so the plugin is then loaded from Qt's plugin folder.
QSqlDatabase AddOdbcDatabase(const QString& name) {
  if (QCoreApplication::instance()) return QSqlDatabase::addDatabase("QODBC", name);
  static QSqlDriverPlugin* plugin = [] {
    QPluginLoader loader(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         "/sqldrivers/libqsqlodbc.so");
    return qobject_cast<QSqlDriverPlugin*>(loader.instance());
  }();
  if (!plugin) RaiseError("The ODBC driver of Qt SQL (libqsqlodbc) is not installed");
  return QSqlDatabase::addDatabase(plugin->create("QODBC"), name);
}

QVariant NullOf(TSqlParamType type) {
  switch (type) {
    case TSqlParamType::ptInteger:
      return QVariant(QMetaType::fromType<int>());
    case TSqlParamType::ptDateTime:
      return QVariant(QMetaType::fromType<QDateTime>());
    default:
      return QVariant(QMetaType::fromType<QString>());
  }
}

// Wall-clock fields travel unchanged: a UTC-tagged value is never shifted by daylight saving.
QDateTime ToQDateTime(TDateTime dt) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(dt, y, mo, d);
  DecodeTime(dt, h, mi, s, ms);
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

}  // namespace

std::string OdbcConnectionValue(std::string_view value, bool odbcBraceEscapes) {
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

std::string SqlServerConnectionString(const TSqlServerSettings& s, const std::string& driver,
                                      int queryTimeout, bool forDisplay) {
  // Values that FreeTDS could not read back (its braced values end at "};") are refused here,
  // so that no other value is taken for them.
  auto value = [](const std::string& v) {
    if (v.find("};") != std::string::npos)
      RaiseError("A connection setting contains \"};\", which the ODBC driver cannot take");
    return OdbcConnectionValue(v);
  };
  std::string out = "DRIVER=" + OdbcConnectionValue(driver) + ";SERVER=" + value(s.DataSource);
  if (s.Port != s.DefaultPort) out += ";PORT=" + std::to_string(s.Port);
  out += ";DATABASE=" + value(s.InitialCatalog);
  out += ";UID=" + value(s.UserName);
  out += ";PWD=" + (forDisplay ? std::string("***") : value(s.Password));
  if (s.UseIntegratedSecurity) out += ";Trusted_Connection=Yes";
  out += ";TDS_Version=7.4;ClientCharset=UTF-8";
  if (queryTimeout > 0) out += ";Timeout=" + std::to_string(queryTimeout);
  // Ends with ";" so that a braced value is never the last one (FreeTDS reads it to "};").
  return out + ";";
}

// ---------------------------------------------------------------- TSqlServerQuery

struct TSqlServerQuery::TImpl {
  explicit TImpl(const QSqlDatabase& db) : query(db) { query.setForwardOnly(true); }
  QSqlQuery query;
  bool prepared = false;
  bool eof = true;

  void Check(bool ok) {
    if (!ok) RaiseError(ErrorText(query.lastError()));
  }
  void Run(const std::string& sql) {
    if (prepared)
      Check(query.exec());
    else
      Check(query.exec(Q(sql)));
  }
  QVariant Value(int field) const { return query.value(field); }
};

TSqlServerQuery::TSqlServerQuery(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {}

TSqlServerQuery::~TSqlServerQuery() = default;

void TSqlServerQuery::Prepare() {
  impl_->Check(impl_->query.prepare(Q(SQL)));
  impl_->prepared = true;
}

void TSqlServerQuery::SetInteger(const std::string& name, int32_t value) {
  impl_->query.bindValue(Q(":" + name), QVariant(static_cast<int>(value)));
}

void TSqlServerQuery::SetText(const std::string& name, std::string_view value) {
  impl_->query.bindValue(Q(":" + name), QVariant(Q(value)));
}

void TSqlServerQuery::SetDateTime(const std::string& name, TDateTime value) {
  impl_->query.bindValue(Q(":" + name), QVariant(ToQDateTime(value)));
}

void TSqlServerQuery::SetNull(const std::string& name, TSqlParamType type) {
  impl_->query.bindValue(Q(":" + name), NullOf(type));
}

// The next row; a fetch that fails (a lost connection, a server error) raises instead of
// looking like the end of the rows.
static bool FetchRow(QSqlQuery& query) {
  if (query.next()) return true;
  if (query.lastError().isValid()) RaiseError(ErrorText(query.lastError()));
  return false;
}

void TSqlServerQuery::Open() {
  impl_->Run(SQL);
  impl_->eof = !FetchRow(impl_->query);
}

void TSqlServerQuery::Execute() {
  impl_->Run(SQL);
}

void TSqlServerQuery::Close() {
  // Rows not read are cancelled, not fetched: a cancelled load of a million rows must not
  // read the rest on the user-interface thread.
  impl_->query.finish();
  impl_->eof = true;
}

bool TSqlServerQuery::Eof() const {
  return impl_->eof;
}

void TSqlServerQuery::Next() {
  if (!impl_->eof) impl_->eof = !FetchRow(impl_->query);
}

int TSqlServerQuery::FieldIndex(const std::string& name) const {
  int i = impl_->query.record().indexOf(Q(name));
  if (i < 0) RaiseError(Format("Field '%s' not found", {name}));
  return i;
}

bool TSqlServerQuery::IsNull(int field) const {
  return impl_->query.isNull(field);
}

int32_t TSqlServerQuery::AsInteger(int field) const {
  QVariant v = impl_->Value(field);
  return v.isNull() ? 0 : v.toInt();
}

std::string TSqlServerQuery::AsString(int field) const {
  QVariant v = impl_->Value(field);
  return v.isNull() ? std::string() : S(v.toString());
}

bool TSqlServerQuery::AsBoolean(int field) const {
  QVariant v = impl_->Value(field);
  return !v.isNull() && v.toBool();
}

TDateTime TSqlServerQuery::AsDateTime(int field) const {
  QVariant v = impl_->Value(field);
  if (v.isNull()) return 0;
  QDateTime dt = v.toDateTime();
  QDate d = dt.date();
  QTime t = dt.time();
  return ComposeDateTime(EncodeDate(d.year(), d.month(), d.day()),
                         EncodeTime(t.hour(), t.minute(), t.second(), t.msec()));
}

// ---------------------------------------------------------------- TSqlServerDacDb

struct TSqlServerDacDb::TImpl {
  QString name;
  QSqlDatabase db;
  bool created = false;

  ~TImpl() {
    if (!created) return;
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
  }
};

TSqlServerDacDb::TSqlServerDacDb(TSettingsObjectDependencies* dependencies)
    : TObjectSettingsObject(dependencies), impl_(std::make_unique<TImpl>()) {
  static std::atomic<int> counter{0};
  impl_->name = QString("OvSqlServerDac%1").arg(++counter);
}

TSqlServerDacDb::~TSqlServerDacDb() noexcept(false) {
  Disconnect();
}

void TSqlServerDacDb::Connect() {
  auto* s = dynamic_cast<TSqlServerSettings*>(Settings());
  if (!s) RaiseError("SqlServerDacDb.Connect: Settings not loaded");
  if (s->DataSource.empty()) RaiseError("Hostname SQL server not defined");
  if (s->InitialCatalog.empty()) RaiseError("Database SQL server not defined");
  try {
    if (!impl_->created) {
      impl_->db = AddOdbcDatabase(impl_->name);
      impl_->created = true;
    }
    if (impl_->db.isOpen()) return;
    // The whole login travels in the connection string, so Qt adds nothing of its own.
    impl_->db.setDatabaseName(Q(SqlServerConnectionString(*s, Driver, QueryTimeout)));
    impl_->db.setUserName({});
    impl_->db.setPassword({});
    impl_->db.setConnectOptions(
        LoginTimeout > 0 ? QString("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(LoginTimeout) : QString());
    if (!impl_->db.open()) RaiseError(ErrorText(impl_->db.lastError()));
  } catch (const std::exception& e) {
    RaiseError(std::string("Error connectting to SQL server DB: ") + e.what());
  }
}

void TSqlServerDacDb::Disconnect() {
  if (impl_->created && impl_->db.isOpen()) impl_->db.close();
}

bool TSqlServerDacDb::Connected() const {
  return impl_->created && impl_->db.isOpen();
}

void TSqlServerDacDb::StartTransaction() {
  if (!Connected()) {
    if (!impl_->created) RaiseError("SqlServerDacDb: no connection");
    TIntf<IInterface> cursor = BusyCursor();
    if (!impl_->db.open()) RaiseError(ErrorText(impl_->db.lastError()));
  }
  if (!impl_->db.transaction()) RaiseError(ErrorText(impl_->db.lastError()));
}

void TSqlServerDacDb::Commit() {
  if (!Connected()) return;
  if (!impl_->db.commit()) RaiseError(ErrorText(impl_->db.lastError()));
}

void TSqlServerDacDb::Rollback() {
  if (!Connected()) return;
  if (!impl_->db.rollback()) RaiseError(ErrorText(impl_->db.lastError()));
}

std::unique_ptr<TSqlServerQuery> TSqlServerDacDb::NewQuery() {
  if (!impl_->created) RaiseError("SqlServerDacDb: no connection");
  return std::unique_ptr<TSqlServerQuery>(
      new TSqlServerQuery(std::make_unique<TSqlServerQuery::TImpl>(impl_->db)));
}
