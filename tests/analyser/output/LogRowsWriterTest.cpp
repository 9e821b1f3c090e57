/*
 * Checks the cell escaping in DelimitedRows and the three output forms of TLogRowsWriter. Each CSV
 * case passes one cell through AppendCsvField and compares the exact text appended. The TSV case
 * shows how tabs and line breaks are flattened. The writer test builds, for each form, one writer
 * finished with no rows and one given a single message. JSON Lines output is not compared as text:
 * its line is parsed back with ParseMessageJson and compared field by field.
 */
#include "analyser/output/LogRowsWriter.h"

#include <gtest/gtest.h>

#include <sstream>

#include "analyser/output/DelimitedRows.h"
#include "analyser/output/JsonLines.h"

// The cases show the CSV rules. A cell starting with =, +, -, @, tab or carriage return gets a
// leading apostrophe unless it reads as a number: "-1" and "+3.5" stay as they are, but a lone "-"
// is prefixed. Quotes are added when the cell holds a comma, a quote or a line break, and inner
// quotes are doubled.
TEST(DelimitedRows, FormulaCellsAreMadeHarmlessAndNumbersStayNumbers) {
  struct Case {
    std::string cell, csv;
  } cases[] = {
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
      {"\t=1", "'\t=1"},
      {"\r=1", "\"'\r=1\""},
      {"-", "'-"},
      {"-1", "-1"},
      {"+3.5", "+3.5"},
      {"-2.5e-3", "-2.5e-3"},
      {"4294967295", "4294967295"},
      {"a=b", "a=b"},
      {"", ""},
      {"two, words", "\"two, words\""},
      {"line\r\nbreak", "\"line\r\nbreak\""},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendCsvField(out, c.cell);
    EXPECT_EQ(out, c.csv) << c.cell;
  }
}

TEST(DelimitedRows, TsvCellsStayOnOneLine) {
  std::string out;
  // Tab, CRLF, CR and LF each become one space, so "c\r\nd\re\nf" turns into "c d e f". "=1" keeps
  // no apostrophe, because TSV cells get no formula prefix.
  AppendTsvRow(out, {"a\tb", "c\r\nd\re\nf", "=1"});
  EXPECT_EQ(out, "a b\tc d e f\t=1\n");
}

TEST(LogRowsWriter, EveryFormWithItsHeaderAlsoWithoutRows) {
  TDbLogMessage m;
  m.FunctionID = 12;
  m.Text = "=cmd|'/c calc'!A1";
  m.UserName = "smith";
  m.ProcID = 4294967295u;
  const TLogRowsColumns columns = TLogRowsColumns::Of({lcFunctionID, lcText, lcProcID});
  struct Case {
    TLogRowsForm form;
    std::string none, one;
  } cases[] = {
      {TLogRowsForm::Tsv, "Action\tText\tProcess\n",
       "Action\tText\tProcess\nDeleted image\t=cmd|'/c calc'!A1\t4294967295\n"},
      {TLogRowsForm::Csv, "Action,Text,Process\r\n",
       "Action,Text,Process\r\nDeleted image,'=cmd|'/c calc'!A1,4294967295\r\n"},
      {TLogRowsForm::JsonLines, "", ""},
  };
  for (const auto& c : cases) {
    std::ostringstream none, one;
    TLogRowsWriter(none, c.form, columns, false).Finish();
    EXPECT_EQ(none.str(), c.none);
    TLogRowsWriter w(one, c.form, columns, false);
    w.Write(m);
    w.Finish();
    if (c.form != TLogRowsForm::JsonLines) {
      EXPECT_EQ(one.str(), c.one);
      continue;
    }
    // JSON Lines keep every field exactly, whatever a spreadsheet would make of it.
    std::string line = one.str();
    ASSERT_EQ(line.back(), '\n');
    line.pop_back();
    TDbLogMessage back;
    ParseMessageJson(line, back);
    EXPECT_EQ(back, m);
  }
}
