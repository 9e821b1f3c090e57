/*
 * Writes cell texts as CSV fields and rows or TSV cells and rows, appending to a caller's string.
 * CSV quotes fields only when needed and prefixes formula-like cells with an apostrophe; TSV
 * flattens line breaks and TABs to blanks.
 */
#include "analyser/output/DelimitedRows.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A decimal number with an optional sign, fraction and exponent: what a spreadsheet reads as
// a value, not as a formula.
bool IsPlainNumber(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exponent = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++exponent;
    // An "e" without exponent digits, as in "1e", is not a number.
    if (exponent == 0) return false;
  }
  return i == s.size();
}

}  // namespace

bool IsFormulaCell(std::string_view text) {
  if (text.empty()) return false;
  switch (text[0]) {
    case '=':
    case '@':
    case '\t':
    case '\r':
      return true;
    case '+':
    case '-':
      return !IsPlainNumber(text);
    default:
      return false;
  }
}

void AppendCsvField(std::string& out, std::string_view text) {
  const bool formula = IsFormulaCell(text);
  // A field with no comma, quote or line break is written bare, with only the apostrophe when it
  // is a formula.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    if (formula) out += '\'';
    out += text;
    return;
  }
  out += '"';
  // The apostrophe goes inside the quotes, so it stays part of the field's text.
  if (formula) out += '\'';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendCsvRow(std::string& out, const std::vector<std::string>& cells) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i) out += ',';
    AppendCsvField(out, cells[i]);
  }
  out += "\r\n";
}

void AppendTsvCell(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Skipping the LF here turns CR LF into one blank rather than two.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;  // CR LF: one blank
    out += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
  }
}

void AppendTsvRow(std::string& out, const std::vector<std::string>& cells) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i) out += '\t';
    AppendTsvCell(out, cells[i]);
  }
  out += '\n';
}
