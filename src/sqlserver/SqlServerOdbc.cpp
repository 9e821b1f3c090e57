/*
 * Wraps the unixODBC C API in three types: a connection, a statement and an error built from the
 * diagnostic records. Every connection handle comes from one process-wide environment, and every
 * statement handle from a connection that must outlive it. A statement binds single parameters
 * into per-position buffers, or binds column-wise arrays to run many parameter sets in one
 * execution. Results are read column by column with SQLGetData. Calls go in this order: Prepare,
 * bind, then Execute or ExecuteRows, then Fetch and the Get methods or draining. Any failed driver
 * call becomes an EOdbcError through RaiseDiag.
 */
#include "sqlserver/SqlServerOdbc.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/KrnDateUtils.h"
#include "settings/KrnStream.h"

namespace {

// The driver manager's environment lives as long as the process and is never freed: freeing
// it at exit could wait on a connection that another thread still uses.
SQLHENV Environment() {
  // A function-local static, so the first caller creates it once even when several threads call at
  // the same time; a failure raises and leaves it to be tried again.
  static SQLHENV env = [] {
    SQLHENV h = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h)))
      RaiseError("The ODBC driver manager (unixODBC) could not be initialised");
    SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return h;
  }();
  return env;
}

// "[FreeTDS][SQL Server]Login failed" -> "Login failed".
std::string WithoutVendorPrefix(std::string text) {
  size_t pos = 0;
  // Skips each leading bracketed tag. An unclosed "[" stops the skipping, so "[x" is returned
  // unchanged.
  while (pos < text.size() && text[pos] == '[') {
    size_t close = text.find(']', pos);
    if (close == std::string::npos) break;
    pos = close + 1;
  }
  return text.substr(pos);
}

std::vector<TOdbcDiag> DiagRecords(SQLSMALLINT type, SQLHANDLE handle) {
  std::vector<TOdbcDiag> out;
  // Diagnostic records are numbered from 1; SQLGetDiagRec stops succeeding after the last one,
  // usually with SQL_NO_DATA. A longer message is cut to the buffer.
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[SQL_MAX_MESSAGE_LENGTH + 1] = {};
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, text, sizeof text, &length);
    if (!SQL_SUCCEEDED(rc)) break;
    out.push_back({reinterpret_cast<char*>(state), native,
                   WithoutVendorPrefix(reinterpret_cast<char*>(text))});
  }
  return out;
}

[[noreturn]] void RaiseDiag(SQLSMALLINT type, SQLHANDLE handle, const char* what) {
  std::vector<TOdbcDiag> records = DiagRecords(type, handle);
  // The driver left no record, so the caller's text stands in under the general state HY000 and
  // the error never has an empty message.
  if (records.empty()) records.push_back({"HY000", 0, what});
  throw EOdbcError(std::move(records));
}

std::string JoinTexts(const std::vector<TOdbcDiag>& records) {
  std::string out;
  for (const TOdbcDiag& d : records) {
    // Drivers often repeat one text in several records; a text already contained in the joined
    // message is left out.
    if (d.Text.empty() || out.find(d.Text) != std::string::npos) continue;
    if (!out.empty()) out += ' ';
    out += d.Text;
  }
  return out;
}

TOdbcColumnKind KindOf(SQLSMALLINT sqlType) {
  switch (sqlType) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_BIT:
      return TOdbcColumnKind::ckInteger;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return TOdbcColumnKind::ckFloat;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
      return TOdbcColumnKind::ckDateTime;
    default:
      // Any other type, such as decimal or character data, is read as text.
      return TOdbcColumnKind::ckText;
  }
}

SQL_TIMESTAMP_STRUCT ToTimestamp(TDateTime value) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(value, y, mo, d);
  DecodeTime(value, h, mi, s, ms);
  // The ODBC fraction is in nanoseconds, so 250 ms becomes 250000000.
  return {static_cast<SQLSMALLINT>(y),
          static_cast<SQLUSMALLINT>(mo),
          static_cast<SQLUSMALLINT>(d),
          static_cast<SQLUSMALLINT>(h),
          static_cast<SQLUSMALLINT>(mi),
          static_cast<SQLUSMALLINT>(s),
          static_cast<SQLUINTEGER>(ms) * 1000000u};
}

// Texts up to this many characters are declared NVARCHAR(4000), so that every statement has
// one declaration whatever its values; longer ones NVARCHAR(MAX).
constexpr SQLULEN kTextColumnSize = 4000;

}  // namespace

// ---------------------------------------------------------------- EOdbcError

EOdbcError::EOdbcError(std::vector<TOdbcDiag> records)
    : EKrnError(JoinTexts(records)), records_(std::move(records)) {}

bool EOdbcError::HasState(std::string_view state) const {
  return std::any_of(records_.begin(), records_.end(),
                     [&](const TOdbcDiag& d) { return d.State == state; });
}

bool EOdbcError::HasNative(int32_t native) const {
  return std::any_of(records_.begin(), records_.end(),
                     [&](const TOdbcDiag& d) { return d.Native == native; });
}

// ---------------------------------------------------------------- TOdbcConnection

TOdbcConnection::TOdbcConnection() {
  SQLHDBC h = SQL_NULL_HDBC;
  // The handle could not be allocated, so its diagnostics are read from the environment.
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, Environment(), &h)))
    RaiseDiag(SQL_HANDLE_ENV, Environment(), "The ODBC driver manager refused a connection");
  dbc_ = h;
}

TOdbcConnection::~TOdbcConnection() {
  Disconnect();
  SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
}

void TOdbcConnection::Connect(const std::string& connectionString, int loginTimeout) {
  // Set before connecting, because the login timeout applies only to the connect that follows.
  SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeout)), 0);
  // A writable copy, since SQLDriverConnect takes a non-const buffer; it is wiped afterwards.
  std::string in = connectionString;
  SQLCHAR out[1024];
  SQLSMALLINT outLength = 0;
  SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(in.data()),
                                  static_cast<SQLSMALLINT>(in.size()), out, sizeof out, &outLength,
                                  SQL_DRIVER_NOPROMPT);
  // The completed string holds the password: it is not kept.
  std::fill(std::begin(out), std::end(out), 0);
  // Wiped before the result is checked, so a failed connect leaves no copy of the password either.
  std::fill(in.begin(), in.end(), '\0');
  if (!SQL_SUCCEEDED(rc)) RaiseDiag(SQL_HANDLE_DBC, dbc_, "The connection failed");
  connected_ = true;
}

void TOdbcConnection::Disconnect() noexcept {
  if (!connected_) return;
  // Cleared first, so a second call does nothing even when the driver refuses to disconnect.
  connected_ = false;
  if (SQL_SUCCEEDED(SQLDisconnect(dbc_))) return;
  // An open transaction keeps the driver from disconnecting: it ends unfinished.
  SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
  SQLDisconnect(dbc_);
}

void TOdbcConnection::SetAutoCommit(bool on) {
  SQLRETURN rc = SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(
                                       on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                                   0);
  if (!SQL_SUCCEEDED(rc)) RaiseDiag(SQL_HANDLE_DBC, dbc_, "The transaction mode was refused");
}

void TOdbcConnection::EndTransaction(bool commit) {
  if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc_, commit ? SQL_COMMIT : SQL_ROLLBACK)))
    RaiseDiag(SQL_HANDLE_DBC, dbc_, commit ? "The commit failed" : "The rollback failed");
}

// ---------------------------------------------------------------- TOdbcStatement

struct TOdbcStatement::TParam {
  // One per position, each held by its own pointer, so growing params_ never moves a buffer the
  // driver still points at. A bound value lives here until it is bound again or the statement is
  // destroyed.
  std::u16string text;
  SQLINTEGER integer = 0;
  SQL_TIMESTAMP_STRUCT timestamp{};
  SQLLEN indicator = 0;
};

TOdbcStatement::TOdbcStatement(TOdbcConnection& connection) {
  SQLHSTMT h = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection.Handle(), &h)))
    RaiseDiag(SQL_HANDLE_DBC, connection.Handle(), "No statement could be made");
  stmt_ = h;
}

TOdbcStatement::~TOdbcStatement() {
  SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
}

// Column-wise arrays of every parameter, and the driver's status of each row.
struct TOdbcStatement::TRows {
  std::vector<TOdbcColumnKind> kinds;
  size_t rows = 0;
  size_t chars = 0;
  std::vector<std::vector<SQLINTEGER>> integers;
  std::vector<std::vector<char16_t>> texts;
  std::vector<std::vector<SQL_TIMESTAMP_STRUCT>> times;
  std::vector<std::vector<SQLLEN>> indicators;
  std::vector<SQLUSMALLINT> status;
  SQLULEN processed = 0;
};

void TOdbcStatement::Check(short rc) {
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
    RaiseDiag(SQL_HANDLE_STMT, stmt_, "The statement failed");
}

void TOdbcStatement::SetQueryTimeout(int seconds) {
  Check(SQLSetStmtAttr(stmt_, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(std::max(seconds, 0))),
                       0));
}

void TOdbcStatement::Prepare(const std::string& sql) {
  std::string text = sql;
  Check(SQLPrepare(stmt_, reinterpret_cast<SQLCHAR*>(text.data()),
                   static_cast<SQLINTEGER>(text.size())));
}

// Positions start at 1. Positions never bound stay empty pointers.
TOdbcStatement::TParam& TOdbcStatement::Param(int position) {
  if (static_cast<size_t>(position) > params_.size()) params_.resize(position);
  auto& p = params_[position - 1];
  if (!p) p = std::make_unique<TParam>();
  return *p;
}

void TOdbcStatement::BindInteger(int position, int32_t value) {
  TParam& p = Param(position);
  p.integer = value;
  // A zero indicator means not NULL; fixed-size types ignore it otherwise.
  p.indicator = 0;
  Check(SQLBindParameter(stmt_, static_cast<SQLUSMALLINT>(position), SQL_PARAM_INPUT, SQL_C_SLONG,
                         SQL_INTEGER, 0, 0, &p.integer, 0, &p.indicator));
}

void TOdbcStatement::BindText(int position, std::string_view utf8) {
  TParam& p = Param(position);
  p.text = Utf8ToUtf16(utf8);
  // An empty text is an empty string, never NULL; long texts go as nvarchar(max).
  const SQLULEN chars = p.text.size();
  // The indicator is the length in bytes; with 0 the value is an empty string. Example: 5000 units
  // go as SQL_WLONGVARCHAR with size 5000, and 10 units go as NVARCHAR(4000).
  p.indicator = static_cast<SQLLEN>(chars * sizeof(char16_t));
  const bool max = chars > kTextColumnSize;
  Check(SQLBindParameter(stmt_, static_cast<SQLUSMALLINT>(position), SQL_PARAM_INPUT, SQL_C_WCHAR,
                         max ? SQL_WLONGVARCHAR : SQL_WVARCHAR, max ? chars : kTextColumnSize, 0,
                         p.text.data(), p.indicator, &p.indicator));
}

void TOdbcStatement::BindDateTime(int position, TDateTime value) {
  TParam& p = Param(position);
  p.timestamp = ToTimestamp(value);
  p.indicator = 0;
  Check(SQLBindParameter(stmt_, static_cast<SQLUSMALLINT>(position), SQL_PARAM_INPUT,
                         SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, &p.timestamp, 0,
                         &p.indicator));
}

void TOdbcStatement::BindNull(int position, TOdbcColumnKind kind) {
  TParam& p = Param(position);
  p.indicator = SQL_NULL_DATA;
  // Text is the default kind. No data pointer is bound, because SQL_NULL_DATA tells the driver to
  // read none.
  SQLSMALLINT cType = SQL_C_WCHAR, sqlType = SQL_WVARCHAR;
  SQLULEN size = kTextColumnSize;
  SQLSMALLINT digits = 0;
  if (kind == TOdbcColumnKind::ckInteger) {
    cType = SQL_C_SLONG;
    sqlType = SQL_INTEGER;
    size = 0;
  } else if (kind == TOdbcColumnKind::ckDateTime) {
    cType = SQL_C_TYPE_TIMESTAMP;
    sqlType = SQL_TYPE_TIMESTAMP;
    size = 23;
    digits = 3;
  } else if (kind == TOdbcColumnKind::ckFloat) {
    cType = SQL_C_DOUBLE;
    sqlType = SQL_DOUBLE;
    size = 0;
  }
  Check(SQLBindParameter(stmt_, static_cast<SQLUSMALLINT>(position), SQL_PARAM_INPUT, cType,
                         sqlType, size, digits, nullptr, 0, &p.indicator));
}

void TOdbcStatement::BindRows(const std::vector<TOdbcColumnKind>& kinds, size_t rows,
                              size_t maxChars) {
  auto r = std::make_unique<TRows>();
  r->kinds = kinds;
  r->rows = rows;
  // At least one unit per row, so every text array has room and a positive element length.
  r->chars = std::max<size_t>(maxChars, 1);
  const size_t n = kinds.size();
  r->integers.resize(n);
  r->texts.resize(n);
  r->times.resize(n);
  r->indicators.assign(n, std::vector<SQLLEN>(rows, 0));
  r->status.assign(rows, SQL_PARAM_UNUSED);
  // By column: each parameter has its own array with one element per row, and text rows are chars
  // units apart.
  Check(SQLSetStmtAttr(stmt_, SQL_ATTR_PARAM_BIND_TYPE,
                       reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN), 0));
  Check(SQLSetStmtAttr(stmt_, SQL_ATTR_PARAM_STATUS_PTR, r->status.data(), 0));
  Check(SQLSetStmtAttr(stmt_, SQL_ATTR_PARAMS_PROCESSED_PTR, &r->processed, 0));
  for (size_t i = 0; i < n; ++i) {
    const auto position = static_cast<SQLUSMALLINT>(i + 1);
    SQLLEN* ind = r->indicators[i].data();
    switch (kinds[i]) {
      case TOdbcColumnKind::ckInteger:
        r->integers[i].assign(rows, 0);
        Check(SQLBindParameter(stmt_, position, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                               r->integers[i].data(), 0, ind));
        break;
      case TOdbcColumnKind::ckDateTime:
        r->times[i].assign(rows, SQL_TIMESTAMP_STRUCT{});
        Check(SQLBindParameter(stmt_, position, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                               SQL_TYPE_TIMESTAMP, 23, 3, r->times[i].data(), 0, ind));
        break;
      default:
        // rows × chars units. Row r starts at r × chars, and every text is declared NVARCHAR(4000)
        // whatever chars is, so the server keeps one declaration.
        r->texts[i].assign(rows * r->chars, 0);
        Check(SQLBindParameter(stmt_, position, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                               kTextColumnSize, 0, r->texts[i].data(),
                               static_cast<SQLLEN>(r->chars * sizeof(char16_t)), ind));
    }
  }
  // The new arrays are bound before the old ones are freed here. TRows stays on the heap, so the
  // addresses given to the driver stay valid while rows_ holds it.
  rows_ = std::move(r);
}

size_t TOdbcStatement::BoundRows() const {
  return rows_ ? rows_->rows : 0;
}

size_t TOdbcStatement::BoundChars() const {
  return rows_ ? rows_->chars : 0;
}

void TOdbcStatement::SetRowInteger(size_t row, int position, int32_t value) {
  // The row is counted from 0 and the position from 1. BindRows must have bound this position as
  // an integer, and row must be below BoundRows; neither is checked.
  rows_->integers[position - 1][row] = value;
  rows_->indicators[position - 1][row] = 0;
}

void TOdbcStatement::SetRowText(size_t row, int position, std::string_view utf8) {
  const std::u16string text = Utf8ToUtf16(utf8);
  // A text longer than the arrays were bound for raises rather than being cut.
  if (text.size() > rows_->chars) RaiseError("A text is longer than its parameter array holds");
  std::copy(text.begin(), text.end(), rows_->texts[position - 1].begin() + row * rows_->chars);
  // Units left behind by a longer earlier text stay in the buffer, but the indicator limits what
  // the driver reads.
  rows_->indicators[position - 1][row] = static_cast<SQLLEN>(text.size() * sizeof(char16_t));
}

void TOdbcStatement::SetRowDateTime(size_t row, int position, TDateTime value) {
  rows_->times[position - 1][row] = ToTimestamp(value);
  rows_->indicators[position - 1][row] = 0;
}

void TOdbcStatement::SetRowNull(size_t row, int position) {
  rows_->indicators[position - 1][row] = SQL_NULL_DATA;
}

std::vector<size_t> TOdbcStatement::ExecuteRows(size_t count) {
  TRows& r = *rows_;
  // Reset so that rows left unused by this execution cannot keep the status of an earlier one.
  std::fill(r.status.begin(), r.status.end(), SQL_PARAM_UNUSED);
  Check(SQLSetStmtAttr(stmt_, SQL_ATTR_PARAMSET_SIZE,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(count)), 0));
  const SQLRETURN rc = SQLExecute(stmt_);
  // One row: its failure is the statement's. Several: the driver marks the rows that failed.
  if (count == 1 || rc == SQL_ERROR) Check(rc);
  std::vector<size_t> failed;
  for (size_t i = 0; i < count; ++i)
    if (r.status[i] == SQL_PARAM_ERROR) failed.push_back(i);
  // The rows' errors are in their status; what follows them is read past.
  while (SQL_SUCCEEDED(SQLMoreResults(stmt_))) {
  }
  return failed;
}

void TOdbcStatement::Execute() {
  Check(SQLExecute(stmt_));
}

void TOdbcStatement::ExecuteDirect(const std::string& sql) {
  std::string text = sql;
  Check(SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(text.data()),
                      static_cast<SQLINTEGER>(text.size())));
}

bool TOdbcStatement::MoreResults() {
  SQLRETURN rc = SQLMoreResults(stmt_);
  // SQL_NO_DATA means no result is left and is not an error; Check lets it pass.
  Check(rc);
  return rc != SQL_NO_DATA;
}

void TOdbcStatement::DrainResults() {
  while (MoreResults()) {
  }
}

void TOdbcStatement::CloseCursor() noexcept {
  // Closes the cursor and drops pending results; the prepared statement and its bindings stay for
  // the next execution.
  SQLFreeStmt(stmt_, SQL_CLOSE);
}

int TOdbcStatement::ColumnCount() {
  SQLSMALLINT count = 0;
  Check(SQLNumResultCols(stmt_, &count));
  return count;
}

std::string TOdbcStatement::ColumnName(int column) {
  SQLCHAR name[512] = {};
  SQLSMALLINT length = 0;
  // Columns are counted from 0 here and from 1 in ODBC. A label longer than 511 bytes is cut.
  Check(SQLColAttribute(stmt_, static_cast<SQLUSMALLINT>(column + 1), SQL_DESC_LABEL, name,
                        sizeof name, &length, nullptr));
  return reinterpret_cast<char*>(name);
}

TOdbcColumnKind TOdbcStatement::ColumnKind(int column) {
  SQLLEN type = 0;
  Check(SQLColAttribute(stmt_, static_cast<SQLUSMALLINT>(column + 1), SQL_DESC_CONCISE_TYPE,
                        nullptr, 0, nullptr, &type));
  return KindOf(static_cast<SQLSMALLINT>(type));
}

bool TOdbcStatement::Fetch() {
  SQLRETURN rc = SQLFetch(stmt_);
  Check(rc);
  return rc != SQL_NO_DATA;
}

bool TOdbcStatement::GetFixed(int column, short cType, void* value) {
  SQLLEN ind = 0;
  // A buffer length of 0 is enough because the C types used here are fixed-size.
  Check(SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column + 1), cType, value, 0, &ind));
  return ind != SQL_NULL_DATA;
}

bool TOdbcStatement::GetInteger(int column, int64_t& value) {
  SQLBIGINT v = 0;
  const bool set = GetFixed(column, SQL_C_SBIGINT, &v);
  value = v;
  return set;
}

bool TOdbcStatement::GetFloat(int column, double& value) {
  SQLDOUBLE v = 0;
  const bool set = GetFixed(column, SQL_C_DOUBLE, &v);
  value = v;
  return set;
}

bool TOdbcStatement::GetText(int column, std::string& value) {
  value.clear();
  char buffer[4096];
  for (;;) {
    SQLLEN ind = 0;
    // Reads the value in parts. Example: a 10000-byte value arrives as 4095, 4095 and then 1810
    // bytes; a value of exactly 4096 bytes arrives as 4095 and then 1.
    SQLRETURN rc = SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column + 1), SQL_C_CHAR, buffer,
                              sizeof buffer, &ind);
    if (rc == SQL_NO_DATA) return true;
    Check(rc);
    if (ind == SQL_NULL_DATA) return false;
    // A part that did not fit fills the buffer but its terminating zero.
    bool more = ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buffer);
    // Each full part holds 4095 bytes before the terminating zero, so that zero is not appended.
    value.append(buffer, more ? sizeof buffer - 1 : static_cast<size_t>(ind));
    if (!more) return true;
  }
}

bool TOdbcStatement::GetDateTime(int column, TDateTime& value) {
  SQL_TIMESTAMP_STRUCT ts{};
  SQLLEN ind = 0;
  Check(SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column + 1), SQL_C_TYPE_TIMESTAMP, &ts,
                   sizeof ts, &ind));
  if (ind == SQL_NULL_DATA) return false;
  // To the nearest millisecond: the server's legacy datetime keeps 1/300 s.
  const double ms = std::min(
      std::round(ts.fraction / 1e6) + 1000.0 * (ts.second + 60.0 * (ts.minute + 60.0 * ts.hour)),
      86399999.0);
  // The time of day as a fraction of the 86400000 ms in a day.
  value = ComposeDateTime(EncodeDate(ts.year, ts.month, ts.day), ms / 86400000.0);
  return true;
}
