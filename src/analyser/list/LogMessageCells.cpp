#include "analyser/list/LogMessageCells.h"

#include <charconv>
#include <cmath>

#include "core/KrnFormat.h"
#include "core/KrnText.h"

namespace {

constexpr double kMSecsPerDay = 86400000.0;
constexpr double kOneMillisecond = 1.0 / kMSecsPerDay;

template <class T>
int CompareValues(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

int CompareTimeStamps(TDateTime a, TDateTime b) {
  if (std::fabs(a - b) < kOneMillisecond) return 0;
  return a < b ? -1 : 1;
}

}  // namespace

TLogTextField LogColumnTextField(int tag) {
  switch (tag) {
    case lcText:
      return &TDbLogMessage::Text;
    case lcParameters:
      return &TDbLogMessage::Parameters;
    case lcErrorText:
      return &TDbLogMessage::ErrorText;
    case lcVersion:
      return &TDbLogMessage::Version;
    case lcUserName:
      return &TDbLogMessage::UserName;
    case lcLinkUser:
      return &TDbLogMessage::LinkUser;
    case lcComputerName:
      return &TDbLogMessage::ComputerName;
    case lcClientName:
      return &TDbLogMessage::ClientName;
    case lcLocationName:
      return &TDbLogMessage::LocationName;
    default:
      return nullptr;
  }
}

int CompareLogColumn(const TDbLogMessage& a, const TDbLogMessage& b, int tag,
                     bool patientLinkMode) {
  switch (tag) {
    case lcFunctionID:
      return CompareValues(a.FunctionID, b.FunctionID);
    case lcClinicID:
      return CompareValues(a.ClinicID, b.ClinicID);
    case lcPatID:
      if (patientLinkMode) return CompareStr(a.PatLink, b.PatLink);
      return CompareStr(ExpandPatientID(a.PatID), ExpandPatientID(b.PatID));
    case lcImgID:
      if (a.ImgVNum != 0 || b.ImgVNum != 0) return CompareValues(a.ImgVNum, b.ImgVNum);
      return CompareStr(ExpandImageID(a.ImgID), ExpandImageID(b.ImgID));
    case lcLogResult:
      return CompareValues(a.LogResult, b.LogResult);
    case lcSource:
      return CompareValues(a.Source, b.Source);
    case lcTimeStamp:
      return CompareTimeStamps(a.TimeStamp, b.TimeStamp);
    case lcProcID:
      return CompareValues(a.ProcID, b.ProcID);
    default:
      if (TLogTextField f = LogColumnTextField(tag)) return CompareStr(a.*f, b.*f);
      return 0;
  }
}

std::string LogCellText(const TDbLogMessage& m, int tag, bool patientLinkMode,
                        const TFormatSettings& fs) {
  switch (tag) {
    case lcFunctionID:
      return LogFunctionText(m.FunctionID);
    case lcClinicID:
      return m.ClinicID == 0 ? std::string() : std::to_string(m.ClinicID);
    case lcPatID:
      return patientLinkMode ? m.PatLink.str() : CompactID(m.PatID);
    case lcImgID:
      return m.ImgVNum != 0 ? Format("v%d", {m.ImgVNum}) : CompactID(m.ImgID);
    case lcLogResult:
      switch (m.LogResult) {
        case TDbLogMessage::lrFalse:
          return "false";
        case TDbLogMessage::lrTrue:
          return "true";
        default:
          return std::string();
      }
    case lcSource:
      return std::to_string(m.Source);
    case lcTimeStamp:
      return DateTimeToStr(m.TimeStamp, fs);
    case lcProcID:
      return std::to_string(m.ProcID);
    default:
      if (TLogTextField f = LogColumnTextField(tag)) return (m.*f).str();
      return std::string();
  }
}

int CompareLogMessages(const TDbLogMessage& a, const TDbLogMessage& b, int tag,
                       bool patientLinkMode) {
  if (tag == kNoLogColumn) return 0;
  int r = CompareLogColumn(a, b, tag, patientLinkMode);
  if (r == 0 && tag != lcTimeStamp) r = CompareTimeStamps(a.TimeStamp, b.TimeStamp);
  return r;
}

bool MatchesTextFilter(const TDbLogMessage& m, std::string_view filterFolded,
                       bool patientLinkMode) {
  if (filterFolded.empty()) return true;
  char procID[16];
  char* end = std::to_chars(procID, procID + sizeof procID, m.ProcID).ptr;
  const TSharedText& patient = patientLinkMode ? m.PatLink : m.PatID;
  return ContainsFolded(std::string_view(procID, static_cast<size_t>(end - procID)),
                        filterFolded) ||
         ContainsFolded(m.ComputerName, filterFolded) || ContainsFolded(patient, filterFolded) ||
         ContainsFolded(m.UserName, filterFolded) || ContainsFolded(m.ClientName, filterFolded) ||
         ContainsFolded(m.Version, filterFolded);
}
