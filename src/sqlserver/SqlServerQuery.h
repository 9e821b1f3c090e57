#pragma once
// One forward-only statement of an SQL Server connection, with named parameters (":Name")
// and the columns of the current row read by position.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/KrnDateTime.h"

class TOdbcConnection;

enum class TSqlParamType { ptInteger, ptText, ptDateTime };

// The statement text with each ":Name" outside quotes replaced by "?", and the names in the
// order they appear (a name used twice is listed twice).
struct TPositionalSql {
  std::string Text;
  std::vector<std::string> Names;
};
TPositionalSql ToPositionalSql(std::string_view sql);

class TSqlServerQuery {
 public:
  ~TSqlServerQuery();
  TSqlServerQuery(const TSqlServerQuery&) = delete;
  TSqlServerQuery& operator=(const TSqlServerQuery&) = delete;

  // The statement; named parameters are written ":Name".
  std::string SQL;

  void Prepare();
  // A value for every occurrence of the name. Texts go as Unicode; an empty text is an
  // empty string, not NULL.
  void SetInteger(const std::string& name, int32_t value);
  void SetText(const std::string& name, std::string_view value);
  void SetDateTime(const std::string& name, TDateTime value);
  // NULL of the given type.
  void SetNull(const std::string& name, TSqlParamType type);

  // Runs a statement that returns rows and moves to the first one.
  void Open();
  // Runs a statement that returns no rows, reading every result it gives.
  void Execute();
  // Rows not read are cancelled, not fetched.
  void Close();
  bool Eof() const;
  void Next();

  int FieldCount() const;
  // The column's position; "Field '%s' not found" when the result has no such column.
  int FieldIndex(const std::string& name) const;
  bool IsNull(int field) const;
  // NULL reads as 0, empty text, false.
  int32_t AsInteger(int field) const;
  std::string AsString(int field) const;
  bool AsBoolean(int field) const;
  TDateTime AsDateTime(int field) const;

 private:
  friend class TSqlServerDacDb;
  struct TImpl;
  // serverLabel ("host,port") names the server in a timeout's message.
  TSqlServerQuery(TOdbcConnection& connection, int queryTimeout, std::string serverLabel);
  std::unique_ptr<TImpl> impl_;
};

// "The server %s did not answer within %d s".
std::string NoAnswerMessage(const std::string& serverLabel, int seconds);
// Runs a driver call; when the driver gives up waiting, the error says which server did not
// answer within how long.
void NamingTimeouts(const std::string& serverLabel, int seconds, const std::function<void()>& call);
