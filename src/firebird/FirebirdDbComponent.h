#pragma once
// The Firebird connection component behind TFirebirdDbConnectionBase: the connection
// properties, one Qt SQL connection over the QIBASE driver (named uniquely per component),
// one server transaction, and forward-only queries. Internal to the firebird library.

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/KrnDateTime.h"

class TFirebirdDbComponent {
 public:
  TFirebirdDbComponent();
  ~TFirebirdDbComponent();
  TFirebirdDbComponent(const TFirebirdDbComponent&) = delete;
  TFirebirdDbComponent& operator=(const TFirebirdDbComponent&) = delete;

  // Host name, optionally "/" and the port; empty for a local attachment.
  std::string Server;
  std::string Database;
  std::string Username;
  std::string Password;
  // Empty, or a Windows name ending in ".dll": the system's libfbclient.
  std::string ClientLibrary;
  // Seconds a server may take to answer the connect.
  int ConnectTimeout = 15;

  bool Connected() const;
  // Applies the properties and attaches; fails with the driver's message, or with one naming
  // server and port when the server cannot be reached or does not answer in time.
  void Connect();
  // Rolls an open transaction back and detaches; nothing when closed.
  void Disconnect();
  bool InTransaction() const { return inTransaction_; }
  // Attaches first when closed.
  void StartTransaction();
  // Both do nothing without an open transaction.
  void Commit();
  void Rollback();
  // A new forward-only query on this connection; the caller owns it.
  std::unique_ptr<QSqlQuery> NewQuery();
  // The statement prepared once in the open transaction (its end drops it, as the driver binds
  // a prepared query to the transaction); the caller binds its values and executes it. Fails
  // with the driver's message.
  QSqlQuery& PreparedQuery(const std::string& statement);
  const QString& ConnectionName() const { return name_; }

 private:
  void LoadClientLibrary();
  // The library named in ClientLibrary, empty for the system's.
  std::string NamedClientLibrary() const;

  QString name_;
  QSqlDatabase db_;
  std::map<std::string, std::unique_ptr<QSqlQuery>> prepared_;
  bool inTransaction_ = false;
};

// The message of a driver error: the server's text, else Qt's.
std::string FbErrorText(const QSqlError& error);
// Raises the driver error's message.
[[noreturn]] void RaiseFbError(const QSqlError& error);

// Date-times travel as their wall-clock fields, rounded to the millisecond.
QDateTime FbDateTime(TDateTime dt);
TDateTime FbToDateTime(const QDateTime& dt);
// Our texts are UTF-8.
QString FbText(std::string_view text);
// A text column's value; text blobs come as the bytes the server holds and are read as the log
// files are: UTF-8 when valid, the ANSI code page otherwise.
std::string FbTextOf(const QVariant& value);
// A value whose characters are bytes (a NONE column handed over as ISO 8859-1), read as the log
// files are.
std::string FbBytesTextOf(const QVariant& value);
