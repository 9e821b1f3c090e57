/*
 * Builds a patient or image subject from a message, tells whether its compacted identifier names
 * nothing, and adds the one filter that selects its history.
 */
#include "analyser/load/LogHistorySubject.h"

TLogHistorySubject TLogHistorySubject::PatientOf(const TDbLogMessage& m) {
  TLogHistorySubject s;
  s.Kind = TKind::Patient;
  s.ClinicID = m.ClinicID;
  s.PatientID = m.PatID.str();
  return s;
}

TLogHistorySubject TLogHistorySubject::ImageOf(const TDbLogMessage& m) {
  TLogHistorySubject s;
  s.Kind = TKind::Image;
  s.ImageID = m.ImgID.str();
  return s;
}

bool TLogHistorySubject::Empty() const {
  // Firebird's identifiers are numbers: 0 names no patient or image.
  const std::string id = CompactID(Kind == TKind::Patient ? PatientID : ImageID);
  return id.empty() || id == "0";
}

void TLogHistorySubject::AddFilters(TDbSelectFilters& filters) const {
  // The image filter gets an empty patient, so it matches the image under any patient.
  if (Kind == TKind::Patient)
    filters.AddNew<TPatientSelectFilter>(ClinicID, PatientID);
  else
    filters.AddNew<TImageSelectFilter>(std::string(), ImageID);
}
