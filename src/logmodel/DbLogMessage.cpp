/*
 * Maps function IDs to display texts and converts identifiers between the padded form and the
 * compact form.
 */
#include "logmodel/DbLogMessage.h"

#include <algorithm>

#include "core/KrnFormat.h"
#include "core/KrnText.h"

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
  // As unsigned, a negative ID is larger than 26, so it falls through to the unknown text, as do
  // the empty slots 5, 11 and 13.
  auto u = static_cast<uint32_t>(functionID);
  if (u <= 26 && kFunctionTexts[u]) return kFunctionTexts[u];
  return Format("Unknown function %d", {functionID});
}

void ExpandIDTo(std::string& out, std::string_view id, size_t width) {
  // Only the first 255 characters count.
  id = id.substr(0, std::min<size_t>(id.size(), 255));
  const size_t n = id.size();
  const size_t pad = width > n ? width - n : 0;
  out.clear();
  // A 'v' followed by a digit stays first and the padding goes after it: "v12" at width 20 becomes
  // "v", 17 spaces, "12", while "123" at width 30 becomes 27 spaces, then "123". An identifier at
  // or over the width gets no padding.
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
  // Every space of a 'v' identifier is removed, which undoes the padding of ExpandIDTo; other
  // identifiers are passed through Trim.
  if (!id.empty() && id[0] == 'v') {
    std::string r;
    r.reserve(id.size());
    for (char c : id)
      if (c != ' ') r += c;
    return r;
  }
  return std::string(Trim(id));
}
