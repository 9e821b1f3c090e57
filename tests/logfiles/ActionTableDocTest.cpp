// The action IDs' table of the documentation is the function catalogue's.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "logfiles/OvLogFileFormat.h"
#include "logmodel/DbLogMessage.h"

namespace {

constexpr const char* kMarker =
    "<!-- The table below is compared with the program's function "
    "catalogue by the tests. -->";

// The table as the catalogue gives it: every ID that has a name.
std::string CatalogueTable() {
  std::string table = "| ID | Action | Code in log files |\n|---|---|---|\n";
  for (int id = 1; id <= 100; ++id) {
    const std::string text = LogFunctionText(id);
    if (text == "Unknown function " + std::to_string(id)) continue;
    table += "| " + std::to_string(id) + " | " + text + " | `" + FunctionCodeName(id) + "` |\n";
  }
  return table;
}

// The table that follows the marker in the page, up to the first line that is not a row.
std::string PageTable(const std::string& page) {
  std::ifstream in(page);
  std::string line, table;
  bool found = false;
  while (std::getline(in, line)) {
    if (!found) {
      found = line == kMarker;
      continue;
    }
    if (line.empty() && table.empty()) continue;
    if (line.rfind("|", 0) != 0) break;
    table += line + "\n";
  }
  return table;
}

}  // namespace

TEST(ActionTableDoc, ThePageListsEveryActionOfTheCatalogueWithItsCode) {
  const std::string page = std::string(OV_DOCS_DIR) + "/log-format.md";
  const std::string expected = CatalogueTable();
  // On a difference, the expected table is the one to paste under the marker.
  EXPECT_EQ(PageTable(page), expected) << page << " should hold, after its marker line:\n"
                                       << expected;
}
