#pragma once
// Statements of a Firebird attachment over the client's object API: positional parameters
// ("?") sent in a message that describes the values as they are (the server converts them to
// the parameters' types), and forward-only cursors whose columns are read by position.
// Internal to the firebird library.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/KrnDateTime.h"

namespace Firebird {
class IMessageMetadata;
class IResultSet;
class IStatement;
class ITransaction;
}  // namespace Firebird

class TFirebirdDbComponent;

// The values of a statement's parameters, in the order of their "?".
class TFbParams {
 public:
  void AddNull();
  void AddInteger(int64_t value);
  // A UTF-8 text.
  void AddText(std::string_view utf8);
  // Bytes as they are (character set NONE): a text in the code page of an old suite version.
  void AddBytes(std::string_view bytes);
  void AddTime(TDateTime value);
  void Append(const TFbParams& other);
  size_t Count() const { return values_.size(); }
  void Clear() { values_.clear(); }

 private:
  friend class TFbStatement;
  enum class TKind { kNull, kInteger, kText, kBytes, kTime };
  struct TValue {
    TKind Kind;
    int64_t Integer = 0;
    std::string Text;
    TDateTime Time = 0;
  };
  std::vector<TValue> values_;
};

// The type of a parameter or column as the server describes it.
struct TFbType {
  unsigned Type = 0;  // SQL_VARYING, SQL_LONG, ... without the nullable bit
  int SubType = 0;
  unsigned Length = 0;  // bytes
  unsigned CharSet = 0;
  int Scale = 0;
};

class TFbCursor;

class TFbStatement {
 public:
  // Prepares sql on the component's attachment; fails with the server's message.
  TFbStatement(TFirebirdDbComponent& component, std::string_view sql);
  ~TFbStatement();
  TFbStatement(const TFbStatement&) = delete;
  TFbStatement& operator=(const TFbStatement&) = delete;

  // Runs a statement that returns no rows.
  void Execute(Firebird::ITransaction* transaction, const TFbParams& params);
  // Opens the rows; the statement must outlive the cursor, and opens one at a time.
  std::unique_ptr<TFbCursor> Open(Firebird::ITransaction* transaction, const TFbParams& params);
  // The parameters' types as the server describes them.
  std::vector<TFbType> ParameterTypes();

 private:
  friend class TFbCursor;
  struct TInput;
  TInput Input(Firebird::ITransaction* transaction, const TFbParams& params);

  TFirebirdDbComponent& component_;
  Firebird::IStatement* statement_ = nullptr;
};

class TFbCursor {
 public:
  ~TFbCursor();
  TFbCursor(const TFbCursor&) = delete;
  TFbCursor& operator=(const TFbCursor&) = delete;

  // Moves to the next row; false after the last one.
  bool Next();
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  // The column's alias, or -1.
  int IndexOf(std::string_view name) const;
  bool IsNull(int column) const;
  // NULL reads as 0, empty text.
  int64_t AsInteger(int column) const;
  double AsFloat(int column) const;
  TDateTime AsDateTime(int column) const;
  // A text (a text blob read whole), decoded as log texts are: UTF-8 when valid, else the ANSI
  // code page; CHAR columns lose their padding.
  std::string AsText(int column);

 private:
  friend class TFbStatement;
  struct TColumn {
    std::string Name;
    TFbType Type;
    unsigned Offset = 0;
    unsigned NullOffset = 0;
  };
  TFbCursor(TFirebirdDbComponent& component, Firebird::ITransaction* transaction,
            Firebird::IResultSet* rows, Firebird::IMessageMetadata* metadata);
  const unsigned char* At(int column) const;
  std::string ReadBlob(const unsigned char* id);

  TFirebirdDbComponent& component_;
  Firebird::ITransaction* transaction_;
  Firebird::IResultSet* rows_;
  Firebird::IMessageMetadata* metadata_;
  std::vector<TColumn> columns_;
  std::vector<unsigned char> buffer_;
};
