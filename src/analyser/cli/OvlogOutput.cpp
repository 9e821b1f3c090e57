/*
 * Turns message rows into ovlog's output forms and makes text safe for a terminal. ForEachShown
 * splits text into UTF-8 characters and escapes control characters, C1 codes and bad bytes.
 * TableCell and TTableWriter use it for aligned table cells. TRowWriter sends the Table form to
 * TTableWriter and TSV, CSV and JSON to TLogRowsWriter. TTerminalSafeBuf escapes a stream's bytes
 * on their way to another buffer and holds back a UTF-8 sequence that a write has cut.
 */
#include "analyser/cli/OvlogOutput.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "analyser/list/LogMessageCells.h"
#include "core/KrnText.h"

namespace {

// Display width of UTF-8 text: one per code point.
size_t Width(const std::string& s) {
  // Counts each byte that is not a continuation byte (10xxxxxx). For "é", the bytes C3 A9 count as
  // 1.
  size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// Calls shown(piece) for each character of text as a terminal should get it, until shown
// returns false. With oneLine, CR LF, CR and LF become one blank.
template <class Shown>
void ForEachShown(std::string_view text, bool oneLine, Shown shown) {
  char escape[8];
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    // A length of 0 means the bytes there are not valid UTF-8. That one byte is then shown as
    // \xNN, and i moves on by one.
    size_t len = DecodeUtf8(text.substr(i), cp);
    std::string_view piece = text.substr(i, len ? len : 1);
    if (oneLine && (cp == '\r' || cp == '\n')) {
      // For CR LF the length grows to 2, so the LF is skipped and the pair becomes a single blank.
      if (cp == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++len;
      piece = " ";
    } else if (len == 0 || (cp < 0x20 && cp != '\t' && cp != '\r' && cp != '\n') || cp == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[i]));
      piece = escape;
      len = 1;
    } else if (cp >= 0x80 && cp <= 0x9F) {
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(cp));
      piece = escape;
    }
    if (!shown(piece)) return;
    i += len;
  }
}

// A table cell: on one line, escaped, and at most kMaxTableCellWidth characters, so that the
// table's memory follows what it shows.
std::string TableCell(std::string_view text) {
  static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
  std::string cell;
  size_t width = 0, cut = 0;
  bool cutShort = false;
  ForEachShown(text, true, [&](std::string_view piece) {
    // A multi-byte piece that starts at or above 0x80 is one character, width 1. An escape is
    // ASCII, so it is as wide as its length: "\x1B" counts 4.
    const size_t w =
        piece.size() > 1 && static_cast<unsigned char>(piece[0]) >= 0x80 ? 1 : piece.size();
    if (width + w > kMaxTableCellWidth) {
      cutShort = true;
      return false;
    }
    cell += piece;
    width += w;
    // cut marks the last size that still leaves a column for the ellipsis. With 85 'a', cut stays
    // at 79, the 81st character overflows, and the cell becomes 79 'a' plus "…", 80 wide.
    if (width < kMaxTableCellWidth) cut = cell.size();
    return true;
  });
  if (cutShort) {
    // The last character gives way to the ellipsis (an escape may give way whole).
    cell.resize(cut);
    cell += kEllipsis;
  }
  return cell;
}

}  // namespace

TTableWriter::TTableWriter(std::ostream& out, std::vector<std::string> captions)
    : out_(out), captions_(std::move(captions)) {}

void TTableWriter::Write(const std::vector<std::string>& cells) {
  std::vector<std::string> row;
  row.reserve(cells.size());
  for (const auto& c : cells) row.push_back(TableCell(c));
  // Before Finish, rows wait for the column widths. After it, each row is printed and flushed at
  // once.
  if (!finished_) {
    rows_.push_back(std::move(row));
    return;
  }
  std::string line;
  AppendLine(row, line);
  out_ << line;
  out_.flush();
}

void TTableWriter::AppendLine(const std::vector<std::string>& cells, std::string& out) const {
  for (size_t i = 0; i < cells.size(); ++i) {
    // Cells are split by two blanks. The last cell, and any cell past the known widths, gets no
    // padding, so lines carry no trailing blanks.
    if (i) out += "  ";
    out += cells[i];
    const size_t w = Width(cells[i]);
    if (i + 1 < cells.size() && i < widths_.size() && w < widths_[i])
      out.append(widths_[i] - w, ' ');
  }
  out += '\n';
}

void TTableWriter::Finish() {
  // FollowRows calls Finish after every batch; once the table is out, only the rows written later
  // go through Write.
  if (finished_) return;
  finished_ = true;
  // Captions are cut like cells. Each column's width starts at its caption's width and grows to
  // the widest buffered cell.
  for (auto& c : captions_) {
    c = TableCell(c);
    widths_.push_back(Width(c));
  }
  for (const auto& row : rows_)
    for (size_t i = 0; i < row.size() && i < widths_.size(); ++i)
      widths_[i] = std::max(widths_[i], Width(row[i]));
  std::string text;
  AppendLine(captions_, text);
  for (const auto& row : rows_) AppendLine(row, text);
  rows_.clear();
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  out_.flush();
}

TRowWriter::TRowWriter(std::ostream& out, TOutputFormat format, TLogRowsColumns columns,
                       bool patientLinkMode)
    : columns_(std::move(columns)), patientLinkMode_(patientLinkMode) {
  // Only the table form is handled here; the other forms go to TLogRowsWriter, so table_ and rows_
  // are never both set.
  switch (format) {
    case TOutputFormat::Table:
      table_ = std::make_unique<TTableWriter>(out, columns_.Captions);
      break;
    case TOutputFormat::Tsv:
      rows_ = std::make_unique<TLogRowsWriter>(out, TLogRowsForm::Tsv, columns_, patientLinkMode);
      break;
    case TOutputFormat::Csv:
      rows_ = std::make_unique<TLogRowsWriter>(out, TLogRowsForm::Csv, columns_, patientLinkMode);
      break;
    case TOutputFormat::Json:
      rows_ =
          std::make_unique<TLogRowsWriter>(out, TLogRowsForm::JsonLines, columns_, patientLinkMode);
      break;
  }
}

TRowWriter::~TRowWriter() = default;

void TRowWriter::Write(const TDbLogMessage& m) {
  if (rows_) {
    rows_->Write(m);
    return;
  }
  std::vector<std::string> cells;
  cells.reserve(columns_.Tags.size());
  for (int tag : columns_.Tags) cells.push_back(LogCellText(m, tag, patientLinkMode_));
  table_->Write(cells);
}

void TRowWriter::Finish() {
  if (rows_)
    rows_->Finish();
  else
    table_->Finish();
}

void AppendTerminalText(std::string& out, std::string_view text) {
  ForEachShown(text, false, [&](std::string_view piece) {
    out += piece;
    return true;
  });
}

TTerminalSafeBuf::~TTerminalSafeBuf() {
  sync();
}

void TTerminalSafeBuf::Put(std::string_view bytes) {
  pending_ += bytes;
  // A UTF-8 sequence cut by the end of this write waits for the rest.
  size_t keep = 0;
  // Walks back over up to three trailing continuation bytes to the lead byte. If the lead byte
  // promises more bytes than are present, those bytes wait. A write ending in E2 80 keeps both
  // bytes, since E2 starts a three-byte sequence.
  for (size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
    auto c = static_cast<unsigned char>(pending_[pending_.size() - back]);
    if ((c & 0xC0) == 0x80) continue;
    if (Utf8LeadLength(c) > back) keep = back;
    break;
  }
  AppendTerminalText(out_, std::string_view(pending_).substr(0, pending_.size() - keep));
  pending_.erase(0, pending_.size() - keep);
  // Draining at 4096 bytes bounds the buffer and batches writes to the target.
  if (out_.size() >= 4096) Drain();
}

void TTerminalSafeBuf::Drain() {
  target_->sputn(out_.data(), static_cast<std::streamsize>(out_.size()));
  out_.clear();
}

TTerminalSafeBuf::int_type TTerminalSafeBuf::overflow(int_type c) {
  // An EOF passed to overflow writes nothing and reports success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  Put(std::string_view(&ch, 1));
  return c;
}

std::streamsize TTerminalSafeBuf::xsputn(const char* s, std::streamsize n) {
  Put(std::string_view(s, static_cast<size_t>(n)));
  return n;
}

// Held bytes of a cut sequence are emitted escaped rather than lost, then everything drains and
// the target syncs. The destructor relies on this.
int TTerminalSafeBuf::sync() {
  AppendTerminalText(out_, pending_);
  pending_.clear();
  Drain();
  return target_->pubsync();
}
