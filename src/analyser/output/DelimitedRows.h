#pragma once
// Rows of cell texts in the two delimited forms that ovlog and the window write: TSV (what
// the clipboard and scripts take) and CSV as RFC 4180 has it, for spreadsheets.

#include <string>
#include <string_view>
#include <vector>

// Whether a spreadsheet would run the cell as a formula: it starts with "=", "+", "-", "@",
// a TAB or a CR and is no plain number ("-12" and "+3.5" stay numbers).
bool IsFormulaCell(std::string_view text);

// One CSV field: quoted when it holds a comma, a quote or a line break. A formula cell gets
// an apostrophe in front, which spreadsheets show as text and do not run: log texts come from
// every workstation and must not reach a spreadsheet as live formulas.
void AppendCsvField(std::string& out, std::string_view text);
// A row of fields and its CR LF.
void AppendCsvRow(std::string& out, const std::vector<std::string>& cells);

// A TSV cell on one line: CR LF, CR, LF and TAB become one blank each.
void AppendTsvCell(std::string& out, std::string_view text);
// A row of cells separated by TAB, and its LF.
void AppendTsvRow(std::string& out, const std::vector<std::string>& cells);
