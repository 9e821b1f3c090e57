#pragma once
// What a load asks for. Each front end fills one from its own inputs (the window's edits,
// ovlog's options) with its own parsing and its own errors; the workspace only reads it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analyser/load/LogHistorySubject.h"
#include "core/KrnDateTime.h"
#include "logmodel/DbSelectFilters.h"
#include "logmodel/V3DbLogConnection.h"

// The maximum count of a load that names none.
inline constexpr int kDefaultMaxMessages = 10000;

// Selections made by the database besides the time range; empty or absent: any.
struct TLogSelection {
  std::string Computer;
  std::string User;
  std::string Client;
  std::optional<int32_t> Function;
  struct TPatient {
    int32_t ClinicID = 0;
    std::string ID;
  };
  std::optional<TPatient> Patient;
  struct TImage {
    std::string PatientID;  // empty: the image of whichever patient
    std::string ImageID;
  };
  std::optional<TImage> Image;
};

struct TLoadRequest {
  TDateTime From = 0;                  // 0: from the first message
  TDateTime To = 0;                    // 0: up to the newest; the range is [From, To)
  int MaxCount = kDefaultMaxMessages;  // at least 0
  // The end of the range that the maximum count keeps.
  TSelectEnd End = TSelectEnd::Earliest;
  // Messages shown before that the range holds again (the next messages after a load that
  // reached its limit): each takes out one equal message read, which does not count.
  std::shared_ptr<const std::vector<std::unique_ptr<TDbLogMessage>>> Known;
  TLogSelection Selection;
  // Every message about the subject, whatever the time range, the selection and the maximum
  // count say.
  std::optional<TLogHistorySubject> History;
  // The text filter the list is shown through once loaded.
  std::string Filter;
  // Set when the range was chosen as the minutes either side of a time: names the load.
  struct TAround {
    TDateTime Time = 0;
    int Minutes = 0;
  };
  std::optional<TAround> Around;
};

// The selection filters of a request: the history's subject alone, or the time range and then
// the selection. Both the load and ovlog's rows as read take them from here.
void AddRequestFilters(const TLoadRequest& request, TDbSelectFilters& filters);
// The maximum count to ask the database for: one more than the request's tells whether the limit
// cut anything off, and the known messages come on top; a history has no limit.
int32_t RequestedCount(const TLoadRequest& request);
// The limit that the load keeps to: the request's maximum count, none for a history.
int32_t KeptCount(const TLoadRequest& request);
