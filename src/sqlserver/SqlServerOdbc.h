#pragma once
// A thin layer over unixODBC for the SQL Server kind: one connection handle, statements on it,
// and the driver's diagnostic records as errors. Texts cross the interface as UTF-8; parameter
// texts go to the driver as UTF-16 (SQL_WVARCHAR), so the server receives NVARCHAR whatever
// its code page. The ODBC headers stay in the implementation.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/KrnDateTime.h"
#include "core/KrnError.h"

// One diagnostic record: SQLSTATE, the native error number and the text without the
// driver's "[vendor][component]" prefixes.
struct TOdbcDiag {
  std::string State;
  int32_t Native = 0;
  std::string Text;
};

// A failure reported by the driver; the message joins the texts of its records.
class EOdbcError : public EKrnError {
 public:
  explicit EOdbcError(std::vector<TOdbcDiag> records);
  const std::vector<TOdbcDiag>& Records() const { return records_; }
  bool HasState(std::string_view state) const;
  bool HasNative(int32_t native) const;

 private:
  std::vector<TOdbcDiag> records_;
};

class TOdbcConnection {
 public:
  TOdbcConnection();
  ~TOdbcConnection();
  TOdbcConnection(const TOdbcConnection&) = delete;
  TOdbcConnection& operator=(const TOdbcConnection&) = delete;

  // Opens the connection; the login gives up after loginTimeout seconds.
  void Connect(const std::string& connectionString, int loginTimeout);
  void Disconnect() noexcept;
  bool Connected() const { return connected_; }
  void SetAutoCommit(bool on);
  // Ends the open transaction with a commit or a rollback.
  void EndTransaction(bool commit);
  void* Handle() const { return dbc_; }

 private:
  void* dbc_ = nullptr;
  bool connected_ = false;
};

enum class TOdbcColumnKind { ckInteger, ckFloat, ckDateTime, ckText };

// One statement: prepared or run directly, with positional parameters.
class TOdbcStatement {
 public:
  explicit TOdbcStatement(TOdbcConnection& connection);
  ~TOdbcStatement();
  TOdbcStatement(const TOdbcStatement&) = delete;
  TOdbcStatement& operator=(const TOdbcStatement&) = delete;

  // Seconds the driver waits for the server before it gives up (0: no limit).
  void SetQueryTimeout(int seconds);
  void Prepare(const std::string& sql);
  // Parameters by position (from 1); each call replaces the value. Kept until the next call.
  void BindInteger(int position, int32_t value);
  void BindText(int position, std::string_view utf8);
  void BindDateTime(int position, TDateTime value);
  void BindNull(int position, TOdbcColumnKind kind);
  // Parameter arrays, bound by column: every parameter of the kinds given gets rows values,
  // texts of up to maxChars UTF-16 units each (declared NVARCHAR(4000)). Binding again makes
  // the driver prepare the statement again, so a statement keeps its arrays while they fit.
  void BindRows(const std::vector<TOdbcColumnKind>& kinds, size_t rows, size_t maxChars);
  size_t BoundRows() const;
  size_t BoundChars() const;
  // Fill one row of the bound arrays; parameters by position (from 1).
  void SetRowInteger(size_t row, int position, int32_t value);
  void SetRowText(size_t row, int position, std::string_view utf8);
  void SetRowDateTime(size_t row, int position, TDateTime value);
  void SetRowNull(size_t row, int position);
  // Runs the prepared statement for the first count rows in one request; the rows that the
  // server refused. A failure of the request itself raises, as does a single row's.
  std::vector<size_t> ExecuteRows(size_t count);

  // Runs the prepared statement, or sql directly.
  void Execute();
  void ExecuteDirect(const std::string& sql);
  // Moves on to the next result of the statement; false when there is none.
  bool MoreResults();
  // Reads past every remaining result, so that errors of later statements surface.
  void DrainResults();
  // Ends the current result; rows not read are cancelled on the server.
  void CloseCursor() noexcept;

  int ColumnCount();
  std::string ColumnName(int column);  // columns from 0
  TOdbcColumnKind ColumnKind(int column);
  bool Fetch();
  // Each returns false for NULL. Columns are read in increasing order within a row.
  bool GetInteger(int column, int64_t& value);
  bool GetFloat(int column, double& value);
  bool GetText(int column, std::string& value);
  bool GetDateTime(int column, TDateTime& value);

 private:
  struct TParam;
  struct TRows;
  TParam& Param(int position);
  void Check(short rc);
  // A value of fixed size in the C type given.
  bool GetFixed(int column, short cType, void* value);

  void* stmt_ = nullptr;
  std::vector<std::unique_ptr<TParam>> params_;
  std::unique_ptr<TRows> rows_;
};
