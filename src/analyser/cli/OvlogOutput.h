#pragma once
// The output forms of `ovlog query`: an aligned table, TSV, CSV and JSON Lines.

#include <iosfwd>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/output/LogRowsWriter.h"
#include "logmodel/DbLogMessage.h"

enum class TOutputFormat { Table, Tsv, Csv, Json };

// The widest table cell, in characters; longer texts end in "…".
inline constexpr size_t kMaxTableCellWidth = 80;

// Appends text as a terminal may show it: control characters other than TAB, CR and LF
// (ESC, BEL, DEL, the C1 controls) and bytes that are no UTF-8 become visible escapes
// ("\x1B", "\u009B"), so that no text can drive the terminal.
void AppendTerminalText(std::string& out, std::string_view text);

// A stream buffer that passes everything on to another one, escaped as AppendTerminalText
// does. ovlog puts it before its outputs when they are terminals.
class TTerminalSafeBuf : public std::streambuf {
 public:
  explicit TTerminalSafeBuf(std::streambuf* target) : target_(target) {}
  ~TTerminalSafeBuf() override;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  void Put(std::string_view bytes);
  void Drain();

  std::streambuf* target_;
  std::string pending_;  // the start of a UTF-8 sequence that the next write completes
  std::string out_;
};

// An aligned table of cells. Rows are held until Finish knows the widths (every cell on one
// line, escaped, at most kMaxTableCellWidth characters); rows written after Finish (ovlog
// query --follow) go out at once in the widths of the rows before them.
class TTableWriter {
 public:
  TTableWriter(std::ostream& out, std::vector<std::string> captions);
  void Write(const std::vector<std::string>& cells);
  void Finish();

 private:
  void AppendLine(const std::vector<std::string>& cells, std::string& out) const;

  std::ostream& out_;
  std::vector<std::string> captions_;
  std::vector<size_t> widths_;
  std::vector<std::vector<std::string>> rows_;
  bool finished_ = false;
};

// The rows of ovlog query in every output form: the table here, the other forms through the
// writer the window shares.
class TRowWriter {
 public:
  TRowWriter(std::ostream& out, TOutputFormat format, TLogRowsColumns columns,
             bool patientLinkMode);
  ~TRowWriter();
  TRowWriter(const TRowWriter&) = delete;
  TRowWriter& operator=(const TRowWriter&) = delete;

  void Write(const TDbLogMessage& m);
  // Writes what is buffered (the table waits for all rows to know its widths); rows may follow.
  void Finish();

 private:
  TLogRowsColumns columns_;
  bool patientLinkMode_;
  std::unique_ptr<TTableWriter> table_;
  std::unique_ptr<TLogRowsWriter> rows_;
};
