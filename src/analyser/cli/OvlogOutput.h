#pragma once
// The output forms of `ovlog query`: an aligned table, TSV, CSV and JSON Lines.

#include <iosfwd>
#include <string>
#include <vector>

#include "logmodel/DbLogMessage.h"

enum class TOutputFormat { Table, Tsv, Csv, Json };

// Column tags and captions, and a cell-text function, for the text forms.
struct TOutputColumns {
  std::vector<int> Tags;
  std::vector<std::string> Captions;
};

class TRowWriter {
 public:
  TRowWriter(std::ostream& out, TOutputFormat format, TOutputColumns columns, bool patientLinkMode);
  ~TRowWriter();
  TRowWriter(const TRowWriter&) = delete;
  TRowWriter& operator=(const TRowWriter&) = delete;

  void Write(const TDbLogMessage& m);
  // Writes what is buffered (the table waits for all rows to know its widths).
  void Finish();

 private:
  void Flush();

  std::ostream& out_;
  TOutputFormat format_;
  TOutputColumns columns_;
  bool patientLinkMode_;
  bool headerWritten_ = false;
  std::string buffer_;
  std::vector<std::vector<std::string>> tableRows_;
};
