#include "firebird/FirebirdDbComponent.h"

#include <QByteArray>
#include <QDateTime>
#include <QLibrary>
#include <QSqlError>
#include <QTimeZone>
#include <QVariant>
#include <atomic>

#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "firebird/FirebirdServerProbe.h"

namespace {

std::atomic<int> connectionCounter{0};

bool IsWindowsLibraryName(const std::string& name) {
  return name.size() >= 4 && SameText(std::string_view(name).substr(name.size() - 4), ".dll");
}

}  // namespace

std::string FbErrorText(const QSqlError& error) {
  QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
  return text.toStdString();
}

void RaiseFbError(const QSqlError& error) {
  RaiseError(FbErrorText(error));
}

QDateTime FbDateTime(TDateTime dt) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(dt, y, mo, d);
  DecodeTime(dt, h, mi, s, ms);
  // The driver stores the fields of the value as they are; UTC has no gaps to adjust.
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

TDateTime FbToDateTime(const QDateTime& dt) {
  if (dt.isNull()) return 0;
  QDate d = dt.date();
  QTime t = dt.time();
  return ComposeDateTime(EncodeDate(d.year(), d.month(), d.day()),
                         EncodeTime(t.hour(), t.minute(), t.second(), t.msec()));
}

QString FbText(std::string_view text) {
  // An empty text stays an empty string: the driver binds a null QString as NULL.
  if (text.empty()) return QStringLiteral("");
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FbTextOf(const QVariant& value) {
  if (value.isNull()) return {};
  // Text blobs come as the bytes the server holds: UTF-8 through the UTF-8 attachment, or
  // whatever a blob of character set NONE holds.
  if (value.typeId() == QMetaType::QByteArray) {
    const QByteArray bytes = value.toByteArray();
    return DecodeLogText(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  }
  return value.toString().toStdString();
}

std::string FbBytesTextOf(const QVariant& value) {
  const QByteArray bytes = value.toString().toLatin1();
  return DecodeLogText(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

TFirebirdDbComponent::TFirebirdDbComponent()
    : name_(QStringLiteral("OvFirebird_%1").arg(++connectionCounter)) {}

TFirebirdDbComponent::~TFirebirdDbComponent() {
  prepared_.clear();
  if (db_.isValid()) {
    if (inTransaction_) db_.rollback();
    db_.close();
  }
  db_ = QSqlDatabase();
  // Also when the driver could not be loaded: the name was registered all the same.
  if (QSqlDatabase::contains(name_)) QSqlDatabase::removeDatabase(name_);
}

bool TFirebirdDbComponent::Connected() const {
  return db_.isValid() && db_.isOpen();
}

std::string TFirebirdDbComponent::NamedClientLibrary() const {
  // Windows names mean the default.
  return IsWindowsLibraryName(ClientLibrary) ? std::string() : ClientLibrary;
}

void TFirebirdDbComponent::LoadClientLibrary() {
  // The driver links the system's libfbclient. A library named here is loaded first with its
  // symbols global, so that the driver binds to it when the driver is loaded after it (the
  // first Firebird attachment of the process).
  const std::string named = NamedClientLibrary();
  if (named.empty()) return;
  QLibrary lib(FbText(named));
  lib.setLoadHints(QLibrary::ExportExternalSymbolsHint);
  if (!lib.load()) RaiseError(lib.errorString().toStdString());
}

void TFirebirdDbComponent::Connect() {
  if (Connected()) return;
  LoadClientLibrary();
  if (!db_.isValid()) db_ = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name_);
  if (!db_.isValid()) RaiseFbError(db_.lastError());
  const TFirebirdServerAddress address = ParseFirebirdServer(Server);
  ProbeFirebirdServer(NamedClientLibrary(), address, Username, Password, ConnectTimeout);
  db_.setHostName(FbText(address.Host));
  db_.setPort(address.PortGiven ? address.Port : -1);
  db_.setDatabaseName(FbText(Database));
  db_.setUserName(FbText(Username));
  db_.setPassword(FbText(Password));
  db_.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
  inTransaction_ = false;
  if (!db_.open()) RaiseFbError(db_.lastError());
}

void TFirebirdDbComponent::Disconnect() {
  prepared_.clear();
  if (!Connected()) return;
  if (inTransaction_) db_.rollback();
  inTransaction_ = false;
  db_.close();
}

void TFirebirdDbComponent::StartTransaction() {
  if (!Connected()) Connect();
  if (!db_.transaction()) RaiseFbError(db_.lastError());
  inTransaction_ = true;
}

void TFirebirdDbComponent::Commit() {
  if (!inTransaction_) return;
  prepared_.clear();  // a prepared query stays bound to the transaction it was prepared in
  inTransaction_ = false;
  if (!db_.commit()) RaiseFbError(db_.lastError());
}

void TFirebirdDbComponent::Rollback() {
  if (!inTransaction_) return;
  prepared_.clear();
  inTransaction_ = false;
  if (!db_.rollback()) RaiseFbError(db_.lastError());
}

std::unique_ptr<QSqlQuery> TFirebirdDbComponent::NewQuery() {
  auto q = std::make_unique<QSqlQuery>(db_);
  q->setForwardOnly(true);
  return q;
}

QSqlQuery& TFirebirdDbComponent::PreparedQuery(const std::string& statement) {
  std::unique_ptr<QSqlQuery>& q = prepared_[statement];
  if (!q) {
    std::unique_ptr<QSqlQuery> fresh = NewQuery();
    if (!fresh->prepare(FbText(statement))) RaiseFbError(fresh->lastError());
    q = std::move(fresh);
  }
  return *q;
}
