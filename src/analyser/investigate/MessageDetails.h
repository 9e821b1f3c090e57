#pragma once
// Every field of one message as the detail pane shows it: the list's captions and cell texts,
// and the identifiers that no column shows.

#include <string>
#include <vector>

#include "logmodel/DbLogMessage.h"

struct TMessageDetail {
  std::string Caption;
  std::string Value;  // Parameters and Error keep their lines
};

// Time, who and where first, then what it was about, then the long texts; the identifiers
// behind the Patient and Image cells follow when they differ from what the cells show.
std::vector<TMessageDetail> MessageDetails(const TDbLogMessage& m, bool patientLinkMode);
