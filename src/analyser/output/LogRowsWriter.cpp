/*
 * Collects rows in a string buffer and passes it to the stream once it reaches kFlushAt bytes, and
 * again at Finish. The delimited forms get one header line of captions before the first row. JSON
 * Lines gets no header, just one object per line.
 */
#include "analyser/output/LogRowsWriter.h"

#include <ostream>

#include "analyser/list/LogMessageCells.h"
#include "analyser/output/DelimitedRows.h"
#include "analyser/output/JsonLines.h"

namespace {

// Output goes out in large pieces: a million rows are written in a second.
constexpr size_t kFlushAt = 1 << 20;

}  // namespace

TLogRowsColumns TLogRowsColumns::Of(const std::vector<int>& tags) {
  TLogRowsColumns c;
  c.Tags = tags;
  for (int t : tags) c.Captions.push_back(LogColumnCaption(t));
  return c;
}

TLogRowsWriter::TLogRowsWriter(std::ostream& out, TLogRowsForm form, TLogRowsColumns columns,
                               bool patientLinkMode, const TFormatSettings& fs)
    : out_(out),
      form_(form),
      columns_(std::move(columns)),
      patientLinkMode_(patientLinkMode),
      fs_(fs) {}

TLogRowsWriter::~TLogRowsWriter() = default;

void TLogRowsWriter::Flush() {
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

void TLogRowsWriter::WriteHeader() {
  // headerWritten_ keeps the header to a single line, whether Write or Finish asks for it first.
  if (headerWritten_ || form_ == TLogRowsForm::JsonLines) return;
  headerWritten_ = true;
  if (form_ == TLogRowsForm::Csv)
    AppendCsvRow(buffer_, columns_.Captions);
  else
    AppendTsvRow(buffer_, columns_.Captions);
}

void TLogRowsWriter::Write(const TDbLogMessage& m) {
  if (form_ == TLogRowsForm::JsonLines) {
    AppendMessageJson(buffer_, m, readableJson_);
    buffer_ += '\n';
  } else {
    WriteHeader();
    cells_.clear();
    // cells_ is cleared rather than rebuilt, so the vector's storage is kept between rows.
    for (int tag : columns_.Tags) cells_.push_back(LogCellText(m, tag, patientLinkMode_, fs_));
    if (form_ == TLogRowsForm::Csv)
      AppendCsvRow(buffer_, cells_);
    else
      AppendTsvRow(buffer_, cells_);
  }
  // The size is checked after each whole row, so one write can exceed kFlushAt by up to a row's
  // bytes.
  if (buffer_.size() >= kFlushAt) Flush();
}

void TLogRowsWriter::Finish() {
  // With no rows, the delimited forms still get their header line.
  WriteHeader();
  Flush();
  out_.flush();
}
