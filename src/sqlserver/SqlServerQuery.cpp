/*
 * Runs SQL written with ":Name" parameters through one TOdbcStatement: the text is rewritten with
 * "?" placeholders, values set by name wait in a map and are bound by position at each run, and
 * results are read forward row by row. Open runs the statement, records column names and kinds and
 * fetches the first row; Next fetches further rows. Each row's values are read lazily into cached
 * cells, because the driver gives columns only in increasing order. Driver calls that can wait on
 * the server go through NamingTimeouts, which turns a driver timeout into a message naming the
 * server and the limit.
 */
#include "sqlserver/SqlServerQuery.h"

#include <cstdlib>
#include <map>

#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "sqlserver/SqlServerOdbc.h"

namespace {

// ASCII letters, digits and underscore only; any other byte, including those of multi-byte UTF-8
// characters, ends a name.
bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// A value waiting for its parameter.
struct TParamValue {
  // A value starts as NULL text; each Set method overwrites all fields at once, so nothing of a
  // former kind lingers.
  TSqlParamType type = TSqlParamType::ptText;
  bool null = true;
  int32_t integer = 0;
  std::string text;
  TDateTime time = 0;
};

// One column of the current row, read once.
struct TCell {
  bool null = true;
  TOdbcColumnKind kind = TOdbcColumnKind::ckText;
  int64_t integer = 0;
  double real = 0;
  TDateTime time = 0;
  std::string text;
};

TOdbcColumnKind KindOf(TSqlParamType type) {
  switch (type) {
    case TSqlParamType::ptInteger:
      return TOdbcColumnKind::ckInteger;
    case TSqlParamType::ptDateTime:
      return TOdbcColumnKind::ckDateTime;
    default:
      return TOdbcColumnKind::ckText;
  }
}

}  // namespace

// Inside '...', "..." or [...] everything is copied unchanged, so a colon there is no parameter.
// "WHERE a = :Id AND b = ':No' AND c = :Id" becomes "WHERE a = ? AND b = ':No' AND c = ?" with
// Names {"Id", "Id"}.
TPositionalSql ToPositionalSql(std::string_view sql) {
  TPositionalSql out;
  char quote = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '[') {
      quote = ']';
    } else if (c == ':' && i + 1 < sql.size() && IsNameChar(sql[i + 1]) &&
               (i == 0 || sql[i - 1] != ':')) {
      // A colon after another colon, or not followed by a name character, stays as it is; ":1"
      // counts, since digits are name characters.
      size_t end = i + 1;
      while (end < sql.size() && IsNameChar(sql[end])) ++end;
      out.Names.emplace_back(sql.substr(i + 1, end - i - 1));
      out.Text += '?';
      // Leaves i on the name's last character so the loop's increment passes it; continue keeps
      // the name out of the text.
      i = end - 1;
      continue;
    }
    out.Text += c;
  }
  return out;
}

std::string NoAnswerMessage(const std::string& serverLabel, int seconds) {
  return Format("The server %s did not answer within %d s", {serverLabel, seconds});
}

void NamingTimeouts(const std::string& serverLabel, int seconds,
                    const std::function<void()>& call) {
  try {
    call();
  } catch (const EOdbcError& e) {
    // Only state HYT00 is replaced; other driver errors, and exceptions of other types, pass
    // through unchanged.
    if (e.HasState("HYT00")) RaiseError(NoAnswerMessage(serverLabel, seconds));
    throw;
  }
}

struct TSqlServerQuery::TImpl {
  TImpl(TOdbcConnection& connection, int timeout, std::string label)
      : stmt(connection), queryTimeout(timeout), serverLabel(std::move(label)) {
    // Set once here; the limit applies to every run of this statement.
    stmt.SetQueryTimeout(queryTimeout);
  }

  TOdbcStatement stmt;
  int queryTimeout;
  std::string serverLabel;
  TPositionalSql positional;
  bool prepared = false;
  // Values persist across runs until overwritten; names the SQL does not use are ignored.
  std::map<std::string, TParamValue> values;
  bool eof = true;
  std::vector<std::string> names;
  std::vector<TOdbcColumnKind> kinds;
  std::vector<TCell> cells;
  size_t cellsRead = 0;

  void Guarded(const std::function<void()>& call) {
    NamingTimeouts(serverLabel, queryTimeout, call);
  }

  // Positions follow order of appearance from 1, so a name used twice is bound twice. A missing
  // value raises before anything runs, after earlier positions were bound.
  void Bind() {
    for (size_t i = 0; i < positional.Names.size(); ++i) {
      const std::string& name = positional.Names[i];
      auto it = values.find(name);
      if (it == values.end()) RaiseError(Format("No value for the parameter :%s", {name}));
      const TParamValue& v = it->second;
      const int position = static_cast<int>(i + 1);
      if (v.null)
        stmt.BindNull(position, KindOf(v.type));
      else if (v.type == TSqlParamType::ptInteger)
        stmt.BindInteger(position, v.integer);
      else if (v.type == TSqlParamType::ptDateTime)
        stmt.BindDateTime(position, v.time);
      else
        stmt.BindText(position, v.text);
    }
  }

  void Run(const std::string& sql) {
    // Without Prepare the SQL is parsed on each run, so edits to SQL take effect; after Prepare
    // the text parsed then is used.
    if (!prepared) positional = ToPositionalSql(sql);
    Bind();
    Guarded([&] { prepared ? stmt.Execute() : stmt.ExecuteDirect(positional.Text); });
  }

  void Describe() {
    const int count = stmt.ColumnCount();
    names.clear();
    kinds.clear();
    for (int i = 0; i < count; ++i) {
      names.push_back(stmt.ColumnName(i));
      kinds.push_back(stmt.ColumnKind(i));
    }
  }

  void FetchRow() {
    bool row = false;
    Guarded([&] { row = stmt.Fetch(); });
    eof = !row;
    // Every cell starts NULL and unread, also at end of data, where Cell refuses reads.
    cells.assign(names.size(), TCell{});
    cellsRead = 0;
  }

  // The driver hands columns out in increasing order only: earlier ones are kept.
  const TCell& Cell(int field) {
    if (eof || field < 0 || static_cast<size_t>(field) >= names.size())
      RaiseError(Format("No value in column %d", {field}));
    // Reading column 2 first reads and keeps columns 0 and 1; a later read of column 0 comes from
    // the cache with no driver call.
    while (cellsRead <= static_cast<size_t>(field)) {
      TCell& c = cells[cellsRead];
      const int column = static_cast<int>(cellsRead);
      c.kind = kinds[cellsRead];
      Guarded([&] {
        switch (c.kind) {
          case TOdbcColumnKind::ckInteger:
            c.null = !stmt.GetInteger(column, c.integer);
            break;
          case TOdbcColumnKind::ckFloat:
            c.null = !stmt.GetFloat(column, c.real);
            break;
          case TOdbcColumnKind::ckDateTime:
            c.null = !stmt.GetDateTime(column, c.time);
            break;
          default:
            c.null = !stmt.GetText(column, c.text);
        }
      });
      ++cellsRead;
    }
    return cells[field];
  }
};

TSqlServerQuery::TSqlServerQuery(TOdbcConnection& connection, int queryTimeout,
                                 std::string serverLabel)
    : impl_(std::make_unique<TImpl>(connection, queryTimeout, std::move(serverLabel))) {}

TSqlServerQuery::~TSqlServerQuery() = default;

void TSqlServerQuery::Prepare() {
  impl_->positional = ToPositionalSql(SQL);
  impl_->Guarded([&] { impl_->stmt.Prepare(impl_->positional.Text); });
  // Set only after the driver accepted the text, so a failed Prepare leaves runs executing
  // directly.
  impl_->prepared = true;
}

void TSqlServerQuery::SetInteger(const std::string& name, int32_t value) {
  TParamValue& v = impl_->values[name];
  v = {TSqlParamType::ptInteger, false, value, {}, 0};
}

void TSqlServerQuery::SetText(const std::string& name, std::string_view value) {
  TParamValue& v = impl_->values[name];
  v = {TSqlParamType::ptText, false, 0, std::string(value), 0};
}

void TSqlServerQuery::SetDateTime(const std::string& name, TDateTime value) {
  TParamValue& v = impl_->values[name];
  v = {TSqlParamType::ptDateTime, false, 0, {}, value};
}

void TSqlServerQuery::SetNull(const std::string& name, TSqlParamType type) {
  TParamValue& v = impl_->values[name];
  v = {type, true, 0, {}, 0};
}

void TSqlServerQuery::Open() {
  impl_->Run(SQL);
  impl_->Describe();
  // A statement with no result columns has no rows to fetch.
  if (impl_->names.empty()) {
    impl_->eof = true;
    return;
  }
  impl_->FetchRow();
}

void TSqlServerQuery::Execute() {
  impl_->Run(SQL);
  // Reads every result so that errors of later statements in a batch raise here.
  impl_->Guarded([&] { impl_->stmt.DrainResults(); });
  impl_->eof = true;
}

void TSqlServerQuery::Close() {
  impl_->stmt.CloseCursor();
  // Column names stay, so FieldCount still reports the last result's columns.
  impl_->eof = true;
}

bool TSqlServerQuery::Eof() const {
  return impl_->eof;
}

void TSqlServerQuery::Next() {
  if (!impl_->eof) impl_->FetchRow();
}

int TSqlServerQuery::FieldCount() const {
  return static_cast<int>(impl_->names.size());
}

// The first matching column wins when names repeat.
int TSqlServerQuery::FieldIndex(const std::string& name) const {
  for (size_t i = 0; i < impl_->names.size(); ++i)
    if (SameText(impl_->names[i], name)) return static_cast<int>(i);
  RaiseError(Format("Field '%s' not found", {name}));
}

bool TSqlServerQuery::IsNull(int field) const {
  return impl_->Cell(field).null;
}

int32_t TSqlServerQuery::AsInteger(int field) const {
  const TCell& c = impl_->Cell(field);
  if (c.null) return 0;
  // Integers are narrowed to 32 bits, floats cut toward zero, and text parsed as base 10 after
  // optional space and sign: "42abc" gives 42, "abc" 0. A date gives 0.
  switch (c.kind) {
    case TOdbcColumnKind::ckInteger:
      return static_cast<int32_t>(c.integer);
    case TOdbcColumnKind::ckFloat:
      return static_cast<int32_t>(c.real);
    case TOdbcColumnKind::ckText:
      return static_cast<int32_t>(std::strtoll(c.text.c_str(), nullptr, 10));
    default:
      return 0;
  }
}

std::string TSqlServerQuery::AsString(int field) const {
  const TCell& c = impl_->Cell(field);
  if (c.null) return {};
  switch (c.kind) {
    case TOdbcColumnKind::ckInteger:
      return std::to_string(c.integer);
    case TOdbcColumnKind::ckFloat:
      return FloatToTextDot(c.real);
    case TOdbcColumnKind::ckDateTime:
      return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", c.time);
    default:
      return c.text;
  }
}

bool TSqlServerQuery::AsBoolean(int field) const {
  const TCell& c = impl_->Cell(field);
  if (c.null) return false;
  // Text is false only when empty, "0" or "false", so "no" is true; other kinds go through
  // AsInteger, where 0.5 becomes 0 and a date always gives 0, both false.
  if (c.kind == TOdbcColumnKind::ckText)
    return !c.text.empty() && c.text != "0" && !SameText(c.text, "false");
  return AsInteger(field) != 0;
}

TDateTime TSqlServerQuery::AsDateTime(int field) const {
  const TCell& c = impl_->Cell(field);
  // Only a date column gives a value; text holding a date is not parsed and gives 0.
  return !c.null && c.kind == TOdbcColumnKind::ckDateTime ? c.time : 0;
}
