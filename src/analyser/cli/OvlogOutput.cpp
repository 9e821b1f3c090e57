#include "analyser/cli/OvlogOutput.h"

#include <algorithm>
#include <ostream>

#include "analyser/LogMessageCells.h"
#include "analyser/cli/JsonLines.h"

namespace {

constexpr size_t kFlushAt = 1 << 20;

// A CR or LF (and, for TSV, a TAB) inside a cell becomes one blank.
std::string OneLine(const std::string& text, bool tabs) {
  std::string r;
  r.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;  // CR LF: one blank
    r += (c == '\r' || c == '\n' || (tabs && c == '\t')) ? ' ' : c;
  }
  return r;
}

void AppendCsvField(std::string& out, const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Display width of UTF-8 text: one per code point.
size_t Width(const std::string& s) {
  size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

TRowWriter::TRowWriter(std::ostream& out, TOutputFormat format, TOutputColumns columns,
                       bool patientLinkMode)
    : out_(out), format_(format), columns_(std::move(columns)), patientLinkMode_(patientLinkMode) {}

TRowWriter::~TRowWriter() = default;

void TRowWriter::Flush() {
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

void TRowWriter::Write(const TDbLogMessage& m) {
  switch (format_) {
    case TOutputFormat::Json:
      AppendMessageJson(buffer_, m);
      buffer_ += '\n';
      break;
    case TOutputFormat::Tsv:
    case TOutputFormat::Csv: {
      const bool csv = format_ == TOutputFormat::Csv;
      if (!headerWritten_) {
        for (size_t i = 0; i < columns_.Captions.size(); ++i) {
          if (i) buffer_ += csv ? ',' : '\t';
          if (csv)
            AppendCsvField(buffer_, columns_.Captions[i]);
          else
            buffer_ += columns_.Captions[i];
        }
        buffer_ += csv ? "\r\n" : "\n";
        headerWritten_ = true;
      }
      for (size_t i = 0; i < columns_.Tags.size(); ++i) {
        if (i) buffer_ += csv ? ',' : '\t';
        std::string cell = LogCellText(m, columns_.Tags[i], patientLinkMode_);
        if (csv)
          AppendCsvField(buffer_, cell);
        else
          buffer_ += OneLine(cell, true);
      }
      buffer_ += csv ? "\r\n" : "\n";
      break;
    }
    case TOutputFormat::Table: {
      std::vector<std::string> row;
      for (int tag : columns_.Tags)
        row.push_back(OneLine(LogCellText(m, tag, patientLinkMode_), false));
      tableRows_.push_back(std::move(row));
      return;
    }
  }
  if (buffer_.size() >= kFlushAt) Flush();
}

void TRowWriter::Finish() {
  if (format_ == TOutputFormat::Table) {
    std::vector<size_t> widths;
    for (const auto& c : columns_.Captions) widths.push_back(Width(c));
    for (const auto& row : tableRows_)
      for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Width(row[i]));
    auto line = [&](const std::vector<std::string>& cells) {
      std::string l;
      for (size_t i = 0; i < cells.size(); ++i) {
        if (i) l += "  ";
        l += cells[i];
        if (i + 1 < cells.size()) l.append(widths[i] - Width(cells[i]), ' ');
      }
      buffer_ += l;
      buffer_ += '\n';
    };
    line(columns_.Captions);
    for (const auto& row : tableRows_) line(row);
    tableRows_.clear();
  } else if ((format_ == TOutputFormat::Tsv || format_ == TOutputFormat::Csv) && !headerWritten_) {
    // No rows: still the header line.
    std::vector<std::string> none;
    const bool csv = format_ == TOutputFormat::Csv;
    for (size_t i = 0; i < columns_.Captions.size(); ++i) {
      if (i) buffer_ += csv ? ',' : '\t';
      buffer_ += columns_.Captions[i];
    }
    buffer_ += csv ? "\r\n" : "\n";
    headerWritten_ = true;
  }
  Flush();
}
