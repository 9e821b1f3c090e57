/*
 * Builds the caption from the request. A history takes precedence, then the time around which
 * messages were loaded, and only then the From/To range, so a history ignores any range it
 * carries.
 */
#include "analyser/load/LoadCaption.h"

#include "core/KrnDateUtils.h"
#include "core/KrnFormat.h"

namespace {

// The date, and the time of day when there is one: minutes, seconds only when set.
std::string TimeText(TDateTime t) {
  int h = 0, n = 0, s = 0, ms = 0;
  DecodeTime(t, h, n, s, ms);
  // A time at midnight shows the date alone. 14:30:00 adds "hh:nn", and 14:30:05 adds seconds as
  // well.
  if (h == 0 && n == 0 && s == 0 && ms == 0) return FormatDateTime("ddddd", t);
  return FormatDateTime(s == 0 && ms == 0 ? "ddddd hh:nn" : "ddddd hh:nn:ss", t);
}

std::string CountText(int count) {
  return count == 1 ? "1 message" : Format("%d messages", {count});
}

std::string SubjectText(const TLogHistorySubject& s) {
  if (s.Kind == TLogHistorySubject::TKind::Image) return "image " + s.ImageID;
  // Clinic 0 adds no clinic part: clinic 3 with patient "P7" gives "patient 3:P7", clinic 0 gives
  // "patient P7".
  return "patient " + (s.ClinicID != 0 ? Format("%d:", {s.ClinicID}) : "") + s.PatientID;
}

}  // namespace

std::string LoadCaption(const TLoadRequest& request, int count) {
  if (request.History)
    return "History of " + SubjectText(*request.History) +
           (count >= 0 ? ": " + CountText(count) : std::string());
  if (request.Around)
    return Format("Messages around %s, %d minutes either side",
                  {TimeText(request.Around->Time), request.Around->Minutes});
  // A 0 at either end leaves that end open: From 0 reads "up to", and To 0 reads "to now".
  if (request.From == 0 && request.To == 0) return "All messages";
  if (request.From == 0) return "Messages up to " + TimeText(request.To);
  return "Messages of " + TimeText(request.From) + " to " +
         (request.To == 0 ? std::string("now") : TimeText(request.To));
}
