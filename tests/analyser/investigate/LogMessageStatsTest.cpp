/*
 * Checks CountLogMessages, which groups messages by a list of TStatsKey in the order given and
 * returns one TStatsGroup per distinct combination of cell texts, with its count, in sorted order.
 * It also checks the keys' names and captions. The fixture's Add keeps each message owned in
 * records and its pointer in rows, which is what CountLogMessages reads. Lines joins each group's
 * cells with '|' and appends its count.
 */
#include "analyser/investigate/LogMessageStats.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class LogMessageStats : public ::testing::Test {
 protected:
  // ISO settings make days show as yyyy-mm-dd.
  void SetUp() override { SetRegionalSettings(TFormatSettings::Iso()); }
  void Add(int32_t function, const char* user, TDateTime t, uint8_t result = 0) {
    auto m = std::make_unique<TDbLogMessage>();
    m->FunctionID = function;
    m->UserName = user;
    m->ComputerName = "WS07";
    m->TimeStamp = t;
    m->LogResult = result;
    rows.push_back(m.get());
    records.push_back(std::move(m));
  }
  std::vector<std::string> Lines(const std::vector<TStatsKey>& keys,
                                 const TFormatSettings& fs = TFormatSettings::Iso()) {
    std::vector<std::string> lines;
    for (const TStatsGroup& g : CountLogMessages(rows, keys, fs)) {
      std::string line;
      for (const auto& c : g.Cells) line += c + "|";
      lines.push_back(line + std::to_string(g.Count));
    }
    return lines;
  }
  using V = std::vector<std::string>;

  std::vector<std::unique_ptr<TDbLogMessage>> records;
  std::vector<TDbLogMessage*> rows;
};

const TDateTime kDay = EncodeDate(2020, 2, 1);
// TDateTime counts days, so an hour is 1/24.
const TDateTime kHour = 1.0 / 24;

}  // namespace

TEST_F(LogMessageStats, GroupsByEveryKeyAndTheirCombinationsInTheKeysOrder) {
  Add(12, "smith", kDay + 8 * kHour, TDbLogMessage::lrTrue);
  Add(7, "Smith", kDay + 8.5 * kHour, TDbLogMessage::lrFalse);
  Add(12, "anna", kDay + 1 + 17 * kHour);
  Add(12, "smith", kDay + 1 + 9 * kHour, TDbLogMessage::lrTrue);
  // 23.99 hours is still hour 23 of the first day; the user name is empty.
  Add(99, "", kDay + 23.99 * kHour);
  EXPECT_EQ(Lines({TStatsKey::Function}),
            (V{"Added image|1", "Deleted image|3", "Unknown function 99|1"}));
  // Names that differ in case only are two users, next to each other.
  EXPECT_EQ(Lines({TStatsKey::User}), (V{"|1", "anna|1", "Smith|1", "smith|2"}));
  EXPECT_EQ(Lines({TStatsKey::Day, TStatsKey::Hour}),
            (V{"2020-02-01|08|2", "2020-02-01|23|1", "2020-02-02|09|1", "2020-02-02|17|1"}));
  // A message with no result has an empty Result cell.
  EXPECT_EQ(Lines({TStatsKey::Result, TStatsKey::Computer}),
            (V{"|WS07|2", "false|WS07|1", "true|WS07|2"}));
  EXPECT_EQ(Lines({TStatsKey::User, TStatsKey::Function}),
            (V{"|Unknown function 99|1", "anna|Deleted image|1", "Smith|Added image|1",
               "smith|Deleted image|2"}));
  TFormatSettings regional = TFormatSettings::Iso();
  regional.ShortDateFormat = "dd/mm/yyyy";
  regional.DateSeparator = '.';
  // Day follows the format settings passed in: dd/mm/yyyy with '.' as separator gives 01.02.2020.
  EXPECT_EQ(Lines({TStatsKey::Day}, regional), (V{"01.02.2020|3", "02.02.2020|2"}));
  rows.clear();
  // No rows give no groups.
  EXPECT_EQ(Lines({TStatsKey::Client}), V{});
}

TEST_F(LogMessageStats, KeyNamesAndCaptions) {
  for (const char* name : {"function", "user", "computer", "client", "day", "hour", "result"}) {
    auto key = StatsKeyFromName(name);
    ASSERT_TRUE(key) << name;
    EXPECT_EQ(StatsKeyName(*key), name);
  }
  // Key names match exactly, so a capitalised name is not found.
  EXPECT_FALSE(StatsKeyFromName("Function"));
  EXPECT_EQ(StatsKeyCaption(TStatsKey::Function), "Action");
  EXPECT_EQ(StatsKeyCaption(TStatsKey::Hour), "Hour");
  EXPECT_EQ(StatsKeyCaption(TStatsKey::Result), "Result");
}
