#include "analyser/investigate/MessageDetails.h"

#include "analyser/list/LogMessageCells.h"

std::vector<TMessageDetail> MessageDetails(const TDbLogMessage& m, bool patientLinkMode) {
  std::vector<TMessageDetail> details;
  for (TLogColumn tag : LogColumnsInDetailOrder())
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
