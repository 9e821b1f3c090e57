#pragma once
// The contract between the clients of log data and the log sources.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/KrnIntf.h"
#include "core/KrnObject.h"
#include "logmodel/DbLogMessage.h"
#include "logmodel/DbSelectFilters.h"

// Forward-only result set.
class IV3DbDataSet : public virtual IInterface {
 public:
  static constexpr TGUID IID = StringToGUID("{32B328EF-4EBC-47BB-A3FD-40E8D2BBF396}");
  virtual bool Eof() = 0;
  // Copies the current record into target, which must be a TDbLogMessage for log selections.
  virtual void ReadInto(TObject* target) = 0;
  virtual void Next() = 0;
  // Not known in advance: -1.
  virtual int32_t Count() = 0;
};

// Offered by a result set that leaves out parts of its source it cannot read (files of a log
// folder the user may not read, or that went away during the query) and delivers the rest,
// so that its reader can say that the result is incomplete.
class IV3DbIncompleteDataSet : public virtual IInterface {
 public:
  static constexpr TGUID IID = StringToGUID("{9B4DE09F-38D2-4AAA-9608-4A3817C71AF6}");
  // The parts left out so far, each as the reason, which names the part.
  virtual std::vector<std::string> SkippedParts() = 0;
};

// Offered by a result set that has something to tell of its source beside its rows (a log
// folder that holds no log files at all).
class IV3DbResultNotes : public virtual IInterface {
 public:
  static constexpr TGUID IID = StringToGUID("{5E0C2B7A-9F44-4C1D-8B63-2D7E1A90C4F3}");
  virtual std::vector<std::string> ResultNotes() = 0;
};

// Offered by a connection whose select may work long before its first row (a log folder read
// whole to find the messages a limit keeps): it says where it is, on the select's thread,
// until the progress is set again (nullptr: no more).
class IV3DbSelectProgress : public virtual IInterface {
 public:
  static constexpr TGUID IID = StringToGUID("{A3D1F6C2-7B58-4E0F-9C21-6F4B8E2D1A07}");
  virtual void SetSelectProgress(std::function<void(const std::string&)> progress) = 0;
};

// The end of the matching messages that a select with a maximum count keeps. Either way the
// kept messages come in the kind's own order (the databases: ascending time).
enum class TSelectEnd { Earliest, Newest };

class IV3DbLogConnection : public virtual IInterface {
 public:
  static constexpr TGUID IID = StringToGUID("{CDA6828C-A57C-4950-AE60-E786182E6206}");
  virtual void InsertMessage(const TDbLogMessage& message) = 0;
  // The caller keeps filters alive until it has finished walking the result; an empty
  // result counts as an empty set. Of equal times at the cut, the databases keep the lower
  // LogIDs for the earliest end and the higher for the newest; the log folder keeps the
  // earlier delivered, or the later.
  virtual TIntf<IV3DbDataSet> SelectMessages(const TDbSelectFilters* filters, int32_t maxCount,
                                             TSelectEnd end = TSelectEnd::Earliest) = 0;
  virtual void DeleteMessages(TDateTime startTime, TDateTime endTime) = 0;
};
