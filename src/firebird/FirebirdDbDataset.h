#pragma once
// Forward-only result sets of the Firebird kind. A result set owns its statement and open
// cursor and, when it owns the transaction, holds one transaction level of its connection
// until it is destroyed, which ends the level with Commit.

#include <cstdint>
#include <memory>
#include <string>

#include "core/KrnInterfacedObject.h"
#include "logmodel/V3DbLogConnection.h"

class TFbCursor;
class TFbStatement;
class TFirebirdDbConnectionBase;

class TFirebirdDbDataset : public TKrnInterfacedObject, public IV3DbDataSet {
 public:
  // cursor is open on statement; connection must outlive the result set.
  TFirebirdDbDataset(bool ownsTransaction, std::unique_ptr<TFbStatement> statement,
                     std::unique_ptr<TFbCursor> cursor, TFirebirdDbConnectionBase* connection);
  ~TFirebirdDbDataset() noexcept(false) override;

  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  bool Eof() override { return !onRow_; }
  void ReadInto(TObject* target) override { ReadRecord(target); }
  void Next() override;
  int32_t Count() override { return -1; }

  // Fills target from the current row.
  virtual void ReadRecord(TObject* target) = 0;

  bool OwnsTransaction;

 protected:
  // Moves onto the first row; the constructor leaves that to the derived class, which binds
  // its columns first.
  void First() { Next(); }
  TFbCursor& Cursor() { return *cursor_; }

 private:
  std::unique_ptr<TFbStatement> statement_;
  std::unique_ptr<TFbCursor> cursor_;
  TFirebirdDbConnectionBase* dbConnection_;
  bool onRow_ = false;
};

// Beside a text blob column X, the select carries "SHORT$X", X's text when it fits a VARCHAR,
// and "LONG$X", 1 when it does not: only those rows open the blob, in round trips of its own.
inline constexpr const char* FbShortColumnPrefix = "SHORT$";
inline constexpr const char* FbLongColumnPrefix = "LONG$";

// Log messages from "V_SELECTLOGMESSAGES".
class TV3DbFbLogMessages : public TFirebirdDbDataset {
 public:
  // Binds the twenty columns by name: "Field '%s' not found" when one is missing.
  using TFirebirdDbDataset::TFirebirdDbDataset;
  // Binds the columns and moves onto the first row; a failure here leaves the result set to
  // be released, which ends its transaction level.
  void Open();
  void ReadRecord(TObject* target) override;

 private:
  enum TColumn {
    cLogID,
    cFunctionID,
    cClinicID,
    cPatientID,
    cPatientLink,
    cImageID,
    cImgVNum,
    cLogMessage,
    cLogParameters,
    cLogResult,
    cErrorText,
    cOvVersion,
    cLogSource,
    cUserName,
    cComputerName,
    cClientName,
    cLinkUser,
    cLocationName,
    cTimeOfMessage,
    cProcID,
    cColumnCount
  };
  std::string Text(TColumn column);

  int columns_[cColumnCount] = {};
  // For text blobs: the columns with the short text and the flag, else -1.
  int short_[cColumnCount] = {};
  int long_[cColumnCount] = {};
};
