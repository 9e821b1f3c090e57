/*
 * Checks the column table: captions, names and default widths per column flag, and name lookup
 * that ignores case and round-trips every column. It also checks the errors for flags outside the
 * table, the persisted default visible set, and the order of the detail pane.
 */
#include "logmodel/LogColumns.h"

#include <gtest/gtest.h>

#include "logmodel/DbLogMessage.h"
#include "support/TestDoubles.h"

TEST(LogColumns, NamesCaptionsAndWidths) {
  EXPECT_EQ(LogColumnCaption(lcFunctionID), "Action");
  EXPECT_EQ(LogColumnCaption(lcTimeStamp), "Time");
  EXPECT_EQ(LogColumnCaption(lcLocationName), "Location");
  EXPECT_EQ(LogColumnName(lcComputerName), "lcComputerName");
  // 17 equals kLogColumnCount, the first flag past the table. It has no name, so it comes back as
  // its digits.
  EXPECT_EQ(LogColumnName(17), "17");
  for (int i = 0; i < kLogColumnCount; ++i) EXPECT_EQ(LogColumnFromName(LogColumnName(i)), i);
  EXPECT_EQ(LogColumnFromName("LCTIMESTAMP"), lcTimeStamp);
  // An unknown name gives a value that tests false rather than throwing.
  EXPECT_FALSE(LogColumnFromName("lcNothing"));
  EXPECT_EQ(DefaultColumnWidth(lcFunctionID), 150);
  EXPECT_EQ(DefaultColumnWidth(lcTimeStamp), 150);
  EXPECT_EQ(DefaultColumnWidth(lcComputerName), 100);
  EXPECT_EQ(DefaultColumnWidth(lcLinkUser), 70);
  // -1 and 17 lie just outside 0..16. Caption and width throw naming the flag, while FindLogColumn
  // returns null instead.
  for (int bad : {-1, 17}) {
    EXPECT_EQ(ErrorOf([&] { LogColumnCaption(bad); }),
              "Unknown column flag " + std::to_string(bad));
    EXPECT_EQ(ErrorOf([&] { DefaultColumnWidth(bad); }),
              "Unknown column flag " + std::to_string(bad));
  }
  EXPECT_EQ(FindLogColumn(17), nullptr);
  EXPECT_EQ(FindLogColumn(lcText)->Column, lcText);
}

// Settings files hold the default set as a number: it must stay the one every version wrote.
TEST(LogColumns, TheDefaultSetIsThePersistedNumber) {
  EXPECT_EQ(kDefaultVisibleColumns, 20511);
}

TEST(LogColumns, TheDetailPaneListsTimeWhoAndWhereFirstAndTheLongTextsLast) {
  const std::array<TLogColumn, kLogColumnCount> expected = {
      lcTimeStamp,  lcFunctionID,   lcLogResult, lcUserName,   lcLinkUser, lcComputerName,
      lcClientName, lcLocationName, lcClinicID,  lcPatID,      lcImgID,    lcProcID,
      lcSource,     lcVersion,      lcText,      lcParameters, lcErrorText};
  EXPECT_EQ(LogColumnsInDetailOrder(), expected);
}
