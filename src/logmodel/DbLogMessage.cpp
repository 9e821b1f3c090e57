#include "logmodel/DbLogMessage.h"

#include <algorithm>

#include "core/KrnFormat.h"
#include "core/KrnText.h"

void TDbLogMessage::SetValues(int32_t logID, int32_t functionID, int32_t clinicID,
                              TSharedText patID, TSharedText patLink, TSharedText imgID,
                              int32_t imgVNum, TSharedText text, TSharedText parameters,
                              uint8_t logResult, TSharedText errorText, TSharedText version,
                              int32_t source, TSharedText userName, TSharedText linkUser,
                              TSharedText computerName, TSharedText clientName,
                              TSharedText locationName, TDateTime timeStamp, uint32_t procID) {
  LogID = logID;
  FunctionID = functionID;
  ClinicID = clinicID;
  PatID = std::move(patID);
  PatLink = std::move(patLink);
  ImgID = std::move(imgID);
  ImgVNum = imgVNum;
  Text = std::move(text);
  Parameters = std::move(parameters);
  LogResult = logResult;
  ErrorText = std::move(errorText);
  Version = std::move(version);
  Source = source;
  UserName = std::move(userName);
  LinkUser = std::move(linkUser);
  ComputerName = std::move(computerName);
  ClientName = std::move(clientName);
  LocationName = std::move(locationName);
  TimeStamp = timeStamp;
  ProcID = procID;
}

void TDbLogMessage::Assign(const TDbLogMessage& s) {
  // Field by field: the same values as SetValues, without its temporaries (a load copies
  // every record once).
  LogID = s.LogID;
  FunctionID = s.FunctionID;
  ClinicID = s.ClinicID;
  PatID = s.PatID;
  PatLink = s.PatLink;
  ImgID = s.ImgID;
  ImgVNum = s.ImgVNum;
  Text = s.Text;
  Parameters = s.Parameters;
  LogResult = s.LogResult;
  ErrorText = s.ErrorText;
  Version = s.Version;
  Source = s.Source;
  UserName = s.UserName;
  LinkUser = s.LinkUser;
  ComputerName = s.ComputerName;
  ClientName = s.ClientName;
  TimeStamp = s.TimeStamp;
  ProcID = s.ProcID;
  LocationName = s.LocationName;
}

void TDbLogMessage::Clear() {
  SetValues(0, 0, 0, {}, {}, {}, 0, {}, {}, 0, {}, {}, 0, {}, {}, {}, {}, {}, 0, 0);
}

bool operator==(const TDbLogMessage& a, const TDbLogMessage& b) {
  return a.LogID == b.LogID && a.FunctionID == b.FunctionID && a.ClinicID == b.ClinicID &&
         a.PatID == b.PatID && a.PatLink == b.PatLink && a.ImgID == b.ImgID &&
         a.ImgVNum == b.ImgVNum && a.Text == b.Text && a.Parameters == b.Parameters &&
         a.LogResult == b.LogResult && a.ErrorText == b.ErrorText && a.Version == b.Version &&
         a.Source == b.Source && a.UserName == b.UserName && a.LinkUser == b.LinkUser &&
         a.ComputerName == b.ComputerName && a.ClientName == b.ClientName &&
         a.TimeStamp == b.TimeStamp && a.ProcID == b.ProcID && a.LocationName == b.LocationName;
}

namespace {

constexpr const char* kFunctionTexts[27] = {
    "",
    "Restructure executed",
    "Reindex executed",
    "Repairing executed",
    "Added patient",
    nullptr,
    "Deleted patient",
    "Added image",
    "Image imported",
    "Image exported",
    "Image orientation changed",
    nullptr,
    "Deleted image",
    nullptr,
    "Video acquired",
    "Image moved from other patient",
    "Image moved to other patient",
    "Role selected",
    "Device activated",
    "Device reconfigured",
    "Orvanta starting up",
    "Orvanta exiting...",
    "Role override",
    "Opened patient",
    "Closed patient",
    "Patient ID changed from",
    "Patient ID changed to",
};

}  // namespace

std::string LogFunctionText(int32_t functionID) {
  auto u = static_cast<uint32_t>(functionID);
  if (u <= 26 && kFunctionTexts[u]) return kFunctionTexts[u];
  return Format("Unknown function %d", {functionID});
}

void ExpandIDTo(std::string& out, std::string_view id, size_t width) {
  id = id.substr(0, std::min<size_t>(id.size(), 255));
  const size_t n = id.size();
  const size_t pad = width > n ? width - n : 0;
  out.clear();
  if (n > 1 && id[0] == 'v' && id[1] >= '0' && id[1] <= '9') {
    out += 'v';
    out.append(pad, ' ');
    out.append(id.substr(1));
    return;
  }
  out.append(pad, ' ');
  out.append(id);
}

std::string ExpandPatientID(std::string_view id) {
  std::string r;
  ExpandIDTo(r, id, kPatientIDWidth);
  return r;
}

std::string ExpandImageID(std::string_view id) {
  std::string r;
  ExpandIDTo(r, id, kImageIDWidth);
  return r;
}

std::string CompactID(std::string_view id) {
  id = id.substr(0, std::min<size_t>(id.size(), 255));
  if (!id.empty() && id[0] == 'v') {
    std::string r;
    r.reserve(id.size());
    for (char c : id)
      if (c != ' ') r += c;
    return r;
  }
  return std::string(Trim(id));
}
