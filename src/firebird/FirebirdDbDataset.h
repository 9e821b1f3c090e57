#pragma once
// Forward-only result sets of the Firebird kind. A result set owns its open query and, when
// it owns the transaction, holds one transaction level of its connection until it is
// destroyed, which ends the level with Commit.

#include <cstdint>
#include <memory>

#include "core/KrnInterfacedObject.h"
#include "logmodel/V3DbLogConnection.h"

class QSqlQuery;
class TFirebirdDbConnectionBase;

class TFirebirdDbDataset : public TKrnInterfacedObject, public IV3DbDataSet {
 public:
  // query must be executed; connection must outlive the result set.
  TFirebirdDbDataset(bool ownsTransaction, std::unique_ptr<QSqlQuery> query,
                     TFirebirdDbConnectionBase* connection);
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
  QSqlQuery& Query() { return *query_; }

 private:
  std::unique_ptr<QSqlQuery> query_;
  TFirebirdDbConnectionBase* dbConnection_;
  bool onRow_ = false;
};

// A column "RAW$X" beside a text column X of character set NONE holds X's bytes as ISO 8859-1
// characters; the log messages read X from it.
inline constexpr const char* FbRawColumnPrefix = "RAW$";

// Log messages from "V_SELECTLOGMESSAGES".
class TV3DbFbLogMessages : public TFirebirdDbDataset {
 public:
  // Binds the twenty columns by name: "Field '%s' not found" when one is missing.
  TV3DbFbLogMessages(bool ownsTransaction, std::unique_ptr<QSqlQuery> query,
                     TFirebirdDbConnectionBase* connection);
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
  int columns_[cColumnCount] = {};
  bool raw_[cColumnCount] = {};
};
