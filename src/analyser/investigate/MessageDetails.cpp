#include "analyser/investigate/MessageDetails.h"

#include "analyser/list/LogMessageCells.h"

namespace {

constexpr int kDetailOrder[] = {
    lcTimeStamp,  lcFunctionID,   lcLogResult, lcUserName,   lcLinkUser, lcComputerName,
    lcClientName, lcLocationName, lcClinicID,  lcPatID,      lcImgID,    lcProcID,
    lcSource,     lcVersion,      lcText,      lcParameters, lcErrorText};
static_assert(std::size(kDetailOrder) == kLogColumnCount, "every column once");

}  // namespace

std::vector<TMessageDetail> MessageDetails(const TDbLogMessage& m, bool patientLinkMode) {
  std::vector<TMessageDetail> details;
  for (int tag : kDetailOrder)
    details.push_back({LogColumnCaption(tag), LogCellText(m, tag, patientLinkMode)});
  // The Patient cell shows one of the two identifiers, the Image cell a version instead of it.
  const TSharedText& otherPatient = patientLinkMode ? m.PatID : m.PatLink;
  if (!otherPatient.empty())
    details.push_back(
        {patientLinkMode ? "Patient ID" : "Patient link", std::string(otherPatient.view())});
  if (m.ImgVNum != 0 && !m.ImgID.empty())
    details.push_back({"Image ID", std::string(m.ImgID.view())});
  if (m.LogID != 0) details.push_back({"Log ID", std::to_string(m.LogID)});
  return details;
}
