/*
 * Holds one query's filters, each found once by its class, with identifiers expanded and names
 * folded in advance. It answers two questions: whether an index entry's file may hold selected
 * messages (FileIsUsable, StationMatches, ChecksComputerOf), and whether one message passes
 * (Accepts). The file tests use only the time range and the station. The message test applies
 * every filter, and also the computer name when the caller asks for it.
 */
#include "logfiles/OvLogFilesSelection.h"

#include "core/KrnText.h"
#include "logfiles/OvLogFileFormat.h"
#include "platform/Os.h"

namespace {

// Equal ignoring letter case, for names that may hold any letters.
bool SameName(std::string_view a, const std::string& bFolded) {
  // ASCII text is compared in place; folding would keep its length, so unequal sizes settle it at
  // once. Any other text is folded before it is compared.
  if (IsAscii(a)) return a.size() == bFolded.size() && CompareText(a, bFolded) == 0;
  return FoldCase(a) == bFolded;
}

}  // namespace

TOvLogFilesSelection::TOvLogFilesSelection(const TDbSelectFilters* filters) {
  const TFilterOverloads take{[this](const TCreatedDateTimeFilter& f) { timeFilter_ = &f; },
                              [this](const TPatientSelectFilter& f) { patientFilter_ = &f; },
                              [this](const TImageSelectFilter& f) { imageFilter_ = &f; },
                              [this](const TComputerNameFilter& f) { computerFilter_ = &f; },
                              [this](const TClientNameFilter& f) { clientFilter_ = &f; },
                              [this](const TUserNameFilter& f) { userFilter_ = &f; },
                              [this](const TLogFunctionIDFilter& f) { functionFilter_ = &f; }};
  for (int i = 0; filters && i < filters->Count(); ++i) VisitFilter(*filters->Items(i), take);
  if (patientFilter_) expandedPatient_ = ExpandPatientID(patientFilter_->PatientID);
  if (imageFilter_) {
    expandedImage_ = ExpandImageID(imageFilter_->ImageID);
    if (!imageFilter_->PatientID.empty())
      expandedImagePatient_ = ExpandPatientID(imageFilter_->PatientID);
  }
  if (userFilter_) userFolded_ = FoldCase(userFilter_->UserName);
  if (clientFilter_) clientFolded_ = FoldCase(clientFilter_->ClientName);
  if (computerFilter_) {
    computerFolded_ = FoldCase(computerFilter_->ComputerName);
    // The closing bracket makes the prefix test exact: with "[WS_01]", a file named "[WS_010]..."
    // does not match.
    computerFileName_ = "[" + FileNameSafeText(computerFilter_->ComputerName) + "]";
  }
}

bool TOvLogFilesSelection::StationMatches(const TOvLogFileInfo& info) const {
  return !computerFilter_ || info.Station.empty() ||
         SameText(info.Station, computerFilter_->ComputerName) || ChecksComputerOf(info);
}

bool TOvLogFilesSelection::ChecksComputerOf(const TOvLogFileInfo& info) const {
  if (!computerFilter_ || info.Station.empty() ||
      SameText(info.Station, computerFilter_->ComputerName))
    return false;
  // Only the file-name part is tested, so a bracket in the folder path does not count.
  const std::string name = Os::TextOf(Os::PathOf(info.FileName).filename());
  return StartsText(computerFileName_, name);
}

bool TOvLogFilesSelection::FileIsUsable(const TOvLogFileInfo& info) const {
  // A file without a usable range overlaps every range, so only a known range outside the filter
  // rules a file out.
  if (timeFilter_ && !info.Overlaps(timeFilter_->FromDateTime, timeFilter_->ToDateTime))
    return false;
  return StationMatches(info);
}

bool TOvLogFilesSelection::Accepts(const TDbLogMessage& m, bool checkComputer) const {
  // Compared with computerFolded_, which is empty when there is no computer filter.
  if (checkComputer && !SameName(m.ComputerName, computerFolded_)) return false;
  if (timeFilter_) {
    // Half-open: a message at exactly ToDateTime is left out and one at FromDateTime is kept; a
    // bound of 0 is not checked.
    if (timeFilter_->FromDateTime != 0 && m.TimeStamp < timeFilter_->FromDateTime) return false;
    if (timeFilter_->ToDateTime != 0 && m.TimeStamp >= timeFilter_->ToDateTime) return false;
  }
  // Both the clinic and the identifier must match, so the same identifier text in another clinic
  // is rejected.
  if (patientFilter_ &&
      (m.ClinicID != patientFilter_->ClinicID || m.PatID.view() != expandedPatient_))
    return false;
  // An image of any patient unless the filter names the patient too (an image moved to
  // another patient keeps its identifier).
  if (imageFilter_ && (m.ImgID.view() != expandedImage_ ||
                       (!expandedImagePatient_.empty() && m.PatID.view() != expandedImagePatient_)))
    return false;
  if (userFilter_ && !SameName(m.UserName, userFolded_)) return false;
  if (clientFilter_ && !SameName(m.ClientName, clientFolded_)) return false;
  if (functionFilter_ && m.FunctionID != functionFilter_->FunctionID) return false;
  return true;
}
