#pragma once
// The selection filters of one log-files query as the folder applies them: the time range and
// the computer to whole files (by their index entry), every filter but the computer to single
// messages. Shared by the result set and the follower, so both select alike.

#include <string>

#include "logfiles/OvLogFilesIndex.h"
#include "logmodel/DbSelectFilters.h"

class TOvLogFilesSelection {
 public:
  // filters must outlive the selection; when a class occurs twice the later filter wins. Fails
  // with "Selection filter of class %s is not supported" for a class derived from a filter
  // class.
  explicit TOvLogFilesSelection(const TDbSelectFilters* filters);

  // Whether a file may hold selected messages: its range overlaps the time filter, and for
  // the computer filter it has no station, its station is the computer, or its bracketed name
  // is the computer's name as a file name holds it ("[WS_01]" for WS/01), ignoring case.
  bool FileIsUsable(const TOvLogFileInfo& info) const;
  // The same without the range: a file appended to after its range was read.
  bool StationMatches(const TOvLogFileInfo& info) const;
  // Whether the messages of a usable file must name the computer themselves: its name holds
  // the computer only in the file-name form, which other computers' names share.
  bool ChecksComputerOf(const TOvLogFileInfo& info) const;
  bool Accepts(const TDbLogMessage& m, bool checkComputer = false) const;
  // The user filter's name folded to lower case; empty without one.
  const std::string& UserFolded() const { return userFolded_; }

 private:
  const TCreatedDateTimeFilter* timeFilter_ = nullptr;
  const TPatientSelectFilter* patientFilter_ = nullptr;
  const TImageSelectFilter* imageFilter_ = nullptr;
  const TComputerNameFilter* computerFilter_ = nullptr;
  const TClientNameFilter* clientFilter_ = nullptr;
  const TUserNameFilter* userFilter_ = nullptr;
  const TLogFunctionIDFilter* functionFilter_ = nullptr;
  // Records hold identifiers in their expanded forms: the filters' are expanded once.
  std::string expandedPatient_;
  std::string expandedImage_, expandedImagePatient_;
  std::string userFolded_, clientFolded_, computerFolded_;
  std::string computerFileName_;  // "[" the computer's file-name form "]"
};
