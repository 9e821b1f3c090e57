#pragma once
// Inserts log messages through "P_INSERTLOGMESSAGE": one at a time, or many per round trip as
// calls of the procedure in one EXECUTE BLOCK whose parameters have the procedure's own types
// (Firebird 3 has no batch interface). Internal to the firebird library.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "firebird/FirebirdStatement.h"
#include "logmodel/DbLogMessage.h"
#include "logmodel/V3DbLogGroupInsert.h"

class TFirebirdDbComponent;

class TFirebirdLogInsert {
 public:
  // Works in the component's open write transaction; the procedure's parameters are read at
  // the first group.
  explicit TFirebirdLogInsert(TFirebirdDbComponent& connection) : connection_(connection) {}

  // One message. Fails with "'%s' is not a valid integer value" for an identifier that is no
  // number, else with the server's message (a lock conflict named as one).
  void Insert(const TDbLogMessage& message);
  // The messages, grouped. Those refused one by one are returned; a failure that is no single
  // message's (a lock conflict, a lost connection) raises, and the group is then not stored.
  std::vector<IV3DbLogGroupInsert::TRefusal> InsertGroups(
      const std::vector<const TDbLogMessage*>& messages);

  // Messages per EXECUTE BLOCK (known after the first group).
  size_t GroupSize() const { return groupSize_; }

 private:
  void ReadProcedure();
  // The statement that inserts count messages.
  TFbStatement& Block(size_t count);
  // Whether the message must go alone: a text longer than the block carries.
  bool GoesAlone(const TDbLogMessage& message) const;
  // Runs the single insert for one message; a refusal is added, other failures raise.
  void InsertAlone(size_t index, const TFbParams& params,
                   std::vector<IV3DbLogGroupInsert::TRefusal>& refused);

  TFirebirdDbComponent& connection_;
  bool procedureRead_ = false;
  // The block's declaration of each of the procedure's parameters.
  std::vector<std::string> declarations_;
  size_t groupSize_ = 1;
};
