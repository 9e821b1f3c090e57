#pragma once
// Whose history the analyser loads from a selected message: one patient of a clinic, or one
// image, of whichever patient it belongs to now (an image moved to another patient keeps its
// identifier).

#include <cstdint>
#include <string>

#include "logmodel/DbLogMessage.h"
#include "logmodel/DbSelectFilters.h"

struct TLogHistorySubject {
  enum class TKind { Patient, Image };

  TKind Kind = TKind::Patient;
  int32_t ClinicID = 0;
  std::string PatientID;  // as the message holds it
  std::string ImageID;

  // The patient of a message: its clinic and patient identifier.
  static TLogHistorySubject PatientOf(const TDbLogMessage& m);
  // The image of a message.
  static TLogHistorySubject ImageOf(const TDbLogMessage& m);

  // True when the message named no patient (or no image; the Firebird kind reads a missing
  // identifier as 0): there is no history to load.
  bool Empty() const;
  // The selection of every message about the subject: the patient filter, or the image filter
  // without a patient.
  void AddFilters(TDbSelectFilters& filters) const;
};
