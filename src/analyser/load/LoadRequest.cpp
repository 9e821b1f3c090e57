/*
 * Turns a load request into the database's select filters and two counts: the limit the load keeps
 * and the larger count it asks the database for.
 */
#include "analyser/load/LoadRequest.h"

#include <algorithm>
#include <limits>

namespace {

// Means no limit; it also caps the requested count.
constexpr int32_t kNoLimit = std::numeric_limits<int32_t>::max();

}  // namespace

void AddRequestFilters(const TLoadRequest& request, TDbSelectFilters& filters) {
  if (request.History) {
    request.History->AddFilters(filters);
    return;
  }
  filters.AddNew<TCreatedDateTimeFilter>(request.From, request.To);
  const TLogSelection& s = request.Selection;
  if (!s.Computer.empty()) filters.AddNew<TComputerNameFilter>(s.Computer);
  if (!s.User.empty()) filters.AddNew<TUserNameFilter>(s.User);
  if (!s.Client.empty()) filters.AddNew<TClientNameFilter>(s.Client);
  if (s.Function) filters.AddNew<TLogFunctionIDFilter>(*s.Function);
  if (s.Patient) filters.AddNew<TPatientSelectFilter>(s.Patient->ClinicID, s.Patient->ID);
  if (s.Image) filters.AddNew<TImageSelectFilter>(s.Image->PatientID, s.Image->ImageID);
}

int32_t KeptCount(const TLoadRequest& request) {
  return request.History ? kNoLimit : request.MaxCount;
}

int32_t RequestedCount(const TLoadRequest& request) {
  const int64_t kept = KeptCount(request);
  if (kept == kNoLimit) return kNoLimit;
  const int64_t known = request.Known ? static_cast<int64_t>(request.Known->size()) : 0;
  // Worked example: a MaxCount of 10000 with 250 known messages asks for 10251. The sum is taken
  // in 64 bits and capped, so it cannot overflow int32.
  return static_cast<int32_t>(std::min<int64_t>(kept + known + 1, kNoLimit));
}
