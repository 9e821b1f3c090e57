#pragma once
// Inserts log messages through the procedure "InsertLogMessage" with one statement that the
// connection keeps prepared: each message, or a group of up to a thousand in one request
// (parameter arrays: the driver sends one sp_execute per message, all in one round trip). Texts
// are declared NVARCHAR(4000) whatever their length, so the server keeps one plan; a message
// with a longer text goes alone, that text as NVARCHAR(MAX).

#include <vector>

#include "logmodel/DbLogMessage.h"
#include "logmodel/V3DbLogGroupInsert.h"

class TSqlServerDacDb;

class TSqlServerLogInsert {
 public:
  explicit TSqlServerLogInsert(TSqlServerDacDb& db) : db_(db) {}

  // One message; fails with the server's message.
  void Insert(const TDbLogMessage& message);
  // The messages in as few requests as the arrays allow. Those the server refuses are run
  // alone again, for their own reason, and returned; a failure of a whole request (a lost
  // connection, no answer in time) raises.
  std::vector<IV3DbLogGroupInsert::TRefusal> InsertGroup(
      const std::vector<const TDbLogMessage*>& messages);

 private:
  void InsertLong(const TDbLogMessage& message);

  TSqlServerDacDb& db_;
};
