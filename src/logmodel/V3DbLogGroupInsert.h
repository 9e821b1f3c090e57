#pragma once
// Inserting many log messages with few round trips: the database kinds offer it beside
// IV3DbLogConnection, for bulk writes.

#include <cstddef>
#include <string>
#include <vector>

#include "core/KrnIntf.h"
#include "logmodel/DbLogMessage.h"

class IV3DbLogGroupInsert : public virtual IInterface {
 public:
  static constexpr TGUID IID = StringToGUID("{7A8028E5-CC4F-46CE-A90E-53D2AB8E0F39}");

  struct TRefusal {
    size_t Index;
    std::string Reason;
  };
  // Inserts the messages inside the connection's open transaction level, as many per round
  // trip as the kind can send. A message the kind refuses (an identifier that is no number, a
  // text too long for its column) is left out and returned with its reason, in the order of
  // the messages; every other message is stored in the level.
  virtual std::vector<TRefusal> InsertMessages(
      const std::vector<const TDbLogMessage*>& messages) = 0;
};
