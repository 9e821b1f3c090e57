// Rows saved as JSON Lines by the window, with their readable fields, go back into a log
// folder through ovlog write as they were loaded.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analyser/list/LogMessageList.h"
#include "analyser/output/JsonLines.h"
#include "analyser/output/ShownRowsExport.h"
#include "support/OvlogRunner.h"
#include "support/TempDir.h"

TEST(SavedRows, JsonLinesWithReadableFieldsWriteBackUnchanged) {
  TempDir source, copy, saves;
  // Three records: one with every field and a UTF-8 user name; one with an escaped quote, a tab,
  // CR LF and a numeric day-count time stamp; and one with only a date.
  const std::string in =
      "{\"FunctionID\":12,\"ClinicID\":1,\"PatID\":\"4541\",\"ImgID\":\"370479\",\"Text\":"
      "\"Deleted image\",\"UserName\":\"M\xC3\xBCller\",\"ComputerName\":\"WS01\","
      "\"TimeStamp\":\"2026-11-11T20:18:03.250\",\"ProcID\":4711,\"LogResult\":2}\n"
      "{\"FunctionID\":7,\"Text\":\"quote \\\" tab\\t\",\"Parameters\":\"a=1\\r\\nb=2\","
      "\"ComputerName\":\"WS02\",\"TimeStamp\":46357.6118,\"LogResult\":1,"
      "\"ErrorText\":\"disk full\"}\n"
      "{\"FunctionID\":25,\"ComputerName\":\"WS01\",\"TimeStamp\":\"2026-11-12\"}\n";
  // ovlog write takes JSON Lines on standard input and writes them into the log folder.
  ASSERT_EQ(Ovlog({"write", "--folder", source.str()}, in).status, 0);
  // --raw JSON output gives one object per line; the first load is the reference the end compares
  // with.
  const std::vector<std::string> query = {"query", "--raw", "--format", "json", "--folder"};
  std::vector<std::string> loadSource = query;
  loadSource.push_back(source.str());
  const Outcome loaded = Ovlog(loadSource);
  ASSERT_EQ(loaded.status, 0) << loaded.err;

  // The window's list of the loaded messages, saved as the Save rows button does.
  std::vector<std::unique_ptr<TDbLogMessage>> messages;
  // list is declared after messages, so it is destroyed first and never outlives the messages its
  // rows point to.
  TLogMessageList list;
  list.AddColumn(lcTimeStamp, "Time", 80);
  std::istringstream lines(loaded.out);
  for (std::string line; std::getline(lines, line);) {
    messages.push_back(std::make_unique<TDbLogMessage>());
    ParseMessageJson(line, *messages.back());
    list.AddRow(messages.back().get());
  }
  ASSERT_EQ(messages.size(), 3u);
  const std::string file = saves / "rows.jsonl";
  // SaveShownRows returns the number of rows it wrote.
  ASSERT_EQ(SaveShownRows(list, TLogRowsForm::JsonLines, file), 3);
  const std::string saved = ReadWholeFile(file);
  // The saved lines carry readable fields: the action text, result words or null, and times as
  // text. The numeric time stamp 46357.6118 shows as 2026-12-01T14:40:59.
  for (const char* readable :
       {"\"Action\":\"Deleted image\"", "\"Result\":\"succeeded\"", "\"Result\":\"failed\"",
        "\"Time\":\"2026-11-11T20:18:03.000", "\"Time\":\"2026-12-01T14:40:59", "\"Result\":null"})
    EXPECT_NE(saved.find(readable), std::string::npos) << readable << " in " << saved;

  const Outcome written = Ovlog({"write", "--folder", copy.str()}, saved);
  ASSERT_EQ(written.status, 0) << written.err;
  std::vector<std::string> loadCopy = query;
  loadCopy.push_back(copy.str());
  const Outcome back = Ovlog(loadCopy);
  ASSERT_EQ(back.status, 0) << back.err;
  // Written back and loaded again, the rows must give exactly the JSON of the first load.
  EXPECT_EQ(back.out, loaded.out);
}
