#pragma once
// Messages written as rows in the forms that ovlog prints and the window exports and copies:
// TSV and CSV of the chosen columns' cell texts (a header line of captions first), and JSON
// Lines with every field of a message.

#include <iosfwd>
#include <string>
#include <vector>

#include "core/KrnDateUtils.h"
#include "logmodel/DbLogMessage.h"

enum class TLogRowsForm { Tsv, Csv, JsonLines };

// The columns of the delimited forms: TLogColumn tags and their captions, in output order.
struct TLogRowsColumns {
  std::vector<int> Tags;
  std::vector<std::string> Captions;
  // The captions of the tags (LogColumnCaption).
  static TLogRowsColumns Of(const std::vector<int>& tags);
};

class TLogRowsWriter {
 public:
  // Cell texts as the list shows them (patient-link mode, date and time forms of fs).
  TLogRowsWriter(std::ostream& out, TLogRowsForm form, TLogRowsColumns columns,
                 bool patientLinkMode, const TFormatSettings& fs = RegionalSettings());
  ~TLogRowsWriter();
  TLogRowsWriter(const TLogRowsWriter&) = delete;
  TLogRowsWriter& operator=(const TLogRowsWriter&) = delete;

  // JSON Lines also carry the readable fields (time with its offset, action, result) beside the
  // stored ones: for files handed to a person. ovlog's output stays the stored fields alone.
  void SetReadableJson(bool on) { readableJson_ = on; }

  void Write(const TDbLogMessage& m);
  // Writes what is buffered; the header line too when no row came.
  void Finish();

 private:
  void WriteHeader();
  void Flush();

  std::ostream& out_;
  TLogRowsForm form_;
  TLogRowsColumns columns_;
  bool patientLinkMode_;
  TFormatSettings fs_;
  bool readableJson_ = false;
  bool headerWritten_ = false;
  std::string buffer_;
  std::vector<std::string> cells_;
};
