/*
 * Tests writing and reading log messages through the SQL Server connection's log interface on the
 * TDS test server: the stored forms of identifiers, LogResult and texts, the transaction levels
 * that result sets and failed statements hold, delete ranges, texts across the reader's buffer
 * edges, and how group inserts and selects map to server round trips. SetUp opens a fresh
 * database, and TearDown releases the interface before the connection it came from. Select drains
 * a dataset into messages. Admin, AdminValue and AdminRow query the server directly, and the
 * master commands OV_RESET_COUNTS and OV_COUNTS reset and read the per-login counts of requests,
 * prepares and executions, and the last parameter declaration.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "logmodel/V3DbLogGroupInsert.h"
#include "sqlserver/Ov3MsSqlDacConnection.h"
#include "sqlserver/SqlServerTestSupport.h"

namespace {

// A moment on day d of March 2024; tests vary the day or the minute so that time order matches
// insertion order.
TDateTime At(int d, int h, int mi = 0, int s = 0, int ms = 0) {
  return EncodeDate(2024, 3, d) + EncodeTime(h, mi, s, ms);
}

class SqlServerLogMessages : public SqlServerDbTest {
 protected:
  void SetUp() override {
    SqlServerDbTest::SetUp();
    if (HasFatalFailure()) return;
    db = NewDatabase();
    conn = Open(db);
    logIntf = conn->GetInterface<IV3DbLogConnection>();
  }
  // The interface is released before the connection it came from, and only then does the base tear
  // down.
  void TearDown() override {
    logIntf = nullptr;
    conn.reset();
    SqlServerDbTest::TearDown();
  }

  // Every field the suite's tables keep is filled, so only the fields a test sets differ from row
  // to row.
  static TDbLogMessage Msg(TDateTime t, const char* text, const char* computer = "WS1") {
    TDbLogMessage m;
    m.TimeStamp = t;
    m.Text = text;
    m.ComputerName = computer;
    m.FunctionID = 20;
    m.ClinicID = 1;
    m.UserName = "anna";
    m.ClientName = "Imaging";
    m.PatID = "P1";
    return m;
  }
  void Insert(const TDbLogMessage& m) { logIntf->InsertMessage(m); }

  std::vector<TDbLogMessage> Select(const TDbSelectFilters* filters, int32_t maxCount = 100) {
    std::vector<TDbLogMessage> out;
    TIntf<IV3DbDataSet> ds = logIntf->SelectMessages(filters, maxCount);
    // These datasets do not know their row count ahead, so they report -1 and the loop reads rows
    // until Eof.
    EXPECT_EQ(ds->Count(), -1);
    for (; !ds->Eof(); ds->Next()) {
      out.emplace_back();
      ds->ReadInto(&out.back());
    }
    return out;
  }
  static std::vector<std::string> Texts(const std::vector<TDbLogMessage>& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m.Text.str());
    return out;
  }
  std::vector<std::string> TextsOf(const TDbSelectFilters& f, int32_t maxCount = 100) {
    return Texts(Select(&f, maxCount));
  }
  using V = std::vector<std::string>;

  std::string db;
  std::unique_ptr<TOv3MsSqlDacConnection> conn;
  TIntf<IV3DbLogConnection> logIntf;
};

}  // namespace

TEST_F(SqlServerLogMessages, IdentifiersAreStoredCompact) {
  TDbLogMessage m = Msg(At(5, 14), "m");
  // The expanded forms go in, and the row must hold the short forms that were given to the expand
  // functions.
  m.PatID = ExpandPatientID("12345");
  m.ImgID = ExpandImageID("IMG9");
  Insert(m);
  EXPECT_EQ(AdminValue(db, "select PatientID || '|' || ImageID from LogMessages"), "12345|IMG9");
}

TEST_F(SqlServerLogMessages, LogResultTravelsAsNullOrBit) {
  struct Case {
    uint8_t logResult;
    const char* stored;
  } cases[] = {{TDbLogMessage::lrNone, "NULL"},
               {TDbLogMessage::lrFalse, "0"},
               {TDbLogMessage::lrTrue, "1"},
               {7, "NULL"}};
  int day = 1;
  // Each message gets its own day, so ordering by TimeOfMessage lines the rows up with the cases;
  // each text is the expected stored form.
  for (const auto& c : cases) {
    TDbLogMessage m = Msg(At(day++, 8), c.stored);
    m.LogResult = c.logResult;
    Insert(m);
  }
  EXPECT_EQ(AdminValue(db,
                       "select group_concat(coalesce(LogResult, 'NULL'), ',') from "
                       "(select LogResult from LogMessages order by TimeOfMessage)"),
            "NULL,0,1,NULL");
  auto rows = Select(nullptr);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].LogResult, TDbLogMessage::lrNone);
  EXPECT_EQ(rows[1].LogResult, TDbLogMessage::lrFalse);
  EXPECT_EQ(rows[2].LogResult, TDbLogMessage::lrTrue);
  // Any value other than lrFalse or lrTrue, the out-of-range 7 included, is stored as NULL and
  // read back as lrNone.
  EXPECT_EQ(rows[3].LogResult, TDbLogMessage::lrNone);
}

TEST_F(SqlServerLogMessages, ResultSetHoldsOneTransactionLevel) {
  Insert(Msg(At(1, 9), "a"));
  Insert(Msg(At(2, 9), "b"));
  {
    TIntf<IV3DbDataSet> ds = logIntf->SelectMessages(nullptr, 10);
    // While the dataset lives, the connection is at depth 1, the one level that SelectMessages
    // opened.
    EXPECT_EQ(conn->TransactionDepth, 1);
    ASSERT_FALSE(ds->Eof());
    TDbLogMessage m;
    ds->ReadInto(&m);
    EXPECT_EQ(m.Text, "a");
    // Released half-way: the level ends and the connection takes statements again.
  }
  EXPECT_EQ(conn->TransactionDepth, 0);
  EXPECT_EQ(Texts(Select(nullptr)), (V{"a", "b"}));
}

TEST_F(SqlServerLogMessages, StatementFailuresEndTheLevel) {
  // The view now lacks ClinicID, so the select fails when binding fields and must close the level
  // it opened.
  Admin(db,
        "DROP VIEW SelectLogMessages; CREATE VIEW SelectLogMessages AS SELECT LogID, "
        "FunctionID, TimeOfMessage FROM LogMessages");
  EXPECT_EQ(ErrorOf([&] { logIntf->SelectMessages(nullptr, 10); }), "Field 'ClinicID' not found");
  EXPECT_EQ(conn->TransactionDepth, 0);
  // With the view dropped, the server refuses the statement itself; again the depth returns to 0
  // and the connection stays usable.
  Admin(db, "DROP VIEW SelectLogMessages");
  std::string error = ErrorOf([&] { logIntf->SelectMessages(nullptr, 10); });
  EXPECT_NE(error.find("Invalid object name 'SelectLogMessages'"), std::string::npos) << error;
  EXPECT_EQ(conn->TransactionDepth, 0);
  EXPECT_TRUE(conn->IsConnected());
}

TEST_F(SqlServerLogMessages, DeleteUsesTheHalfOpenRange) {
  auto fill = [&] {
    Admin(db, "DELETE FROM LogMessages");
    Insert(Msg(At(1, 9), "a"));
    Insert(Msg(At(2, 9), "b"));
    Insert(Msg(At(3, 9), "c"));
  };
  struct Case {
    TDateTime start, end;
    V kept;
  } cases[] = {
      {At(2, 9), At(3, 9), {"a", "c"}},
      {At(2, 9), 0, {"a"}},
      {0, At(2, 9), {"b", "c"}},
      {0, 0, {}},
  };
  // A zero start or end leaves that side open, the start is included and the end excluded; for
  // example, [day 2 9:00, day 3 9:00) removes only b, keeping a and c.
  for (const auto& k : cases) {
    fill();
    logIntf->DeleteMessages(k.start, k.end);
    EXPECT_EQ(Texts(Select(nullptr)), k.kept) << k.start << " " << k.end;
    EXPECT_EQ(conn->TransactionDepth, 0);
  }
}

TEST_F(SqlServerLogMessages, TextsOutsideTheCodePageGoAsUnicode) {
  // The server's collation is Windows-1252: its varchar columns keep what that code page can
  // hold, its nvarchar columns everything.
  TDbLogMessage m = Msg(At(1, 9), "Łódź 日本 ✓ Иван");
  m.UserName = "Иван Петров";
  m.ComputerName = "WS-Zoë";
  m.ClientName = "Łukasz";
  m.LocationName = "Kraków 2";
  Insert(m);
  auto rows = Select(nullptr);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Text, "Łódź 日本 ✓ Иван");
  EXPECT_EQ(rows[0].LocationName, "Kraków 2");
  EXPECT_EQ(rows[0].ComputerName, "WS-Zoë");
  // These two land in varchar columns, where each character outside the code page becomes one '?':
  // Ł gives ?ukasz.
  EXPECT_EQ(rows[0].UserName, "???? ??????");
  EXPECT_EQ(rows[0].ClientName, "?ukasz");

  // A filter with such a text finds what the server compares equal: nothing in a varchar
  // column, instead of failing.
  struct Case {
    std::function<void(TDbSelectFilters&)> add;
    V expected;
  } cases[] = {
      {[](auto& f) { f.template AddNew<TUserNameFilter>("Иван Петров"); }, {}},
      {[](auto& f) { f.template AddNew<TClientNameFilter>("Łukasz"); }, {}},
      {[](auto& f) { f.template AddNew<TComputerNameFilter>("WS-Zoë"); }, {"Łódź 日本 ✓ Иван"}},
      {[](auto& f) { f.template AddNew<TPatientSelectFilter>(0, "Ω1"); }, {}},
  };
  // The computer name filter matches because ë survives the code page; the patient filter's Ω1
  // matches no row.
  for (const auto& k : cases) {
    TDbSelectFilters f;
    k.add(f);
    EXPECT_EQ(TextsOf(f), k.expected);
  }
}

TEST_F(SqlServerLogMessages, EmptyTextsAreEmptyStringsNotNull) {
  // The schema declares every text NOT NULL, as a suite's database may.
  TDbLogMessage m;
  m.TimeStamp = At(2, 10);
  m.FunctionID = 5;
  // Only the time and function are set: every text goes in as an empty string, and LogResult, left
  // at its default, goes in as NULL.
  Insert(m);
  EXPECT_EQ(AdminValue(db,
                       "select count(*) from LogMessages where PatientID = '' and ImageID = '' "
                       "and ComputerName = '' and UserName = '' and ClientName = '' and "
                       "LinkUser = '' and LocationName = '' and Version = '' and Message = '' "
                       "and Parameters = '' and ErrorText = '' and LogResult is null"),
            "1");
}

TEST_F(SqlServerLogMessages, TextsAroundEveryEdgeOfTheReadersBufferArriveWhole) {
  // The reader takes a text in parts of 4,095 bytes (a 4,096-byte buffer and its terminating
  // zero): lengths on both sides of its edges, with characters of two, three and four bytes
  // that straddle an edge, and texts over 4,000 characters, which travel as NVARCHAR(MAX).
  struct Case {
    size_t asciiBefore;
    const char* unit;
    size_t units;
  };
  // Lengths fall on both sides of each multiple of 4,095 (8,190 is two, 12,285 three); 4,093 a's
  // then a three-byte character put that character's bytes at 4,094 to 4,096, across the first
  // edge.
  const Case cases[] = {{4094, "", 0},
                        {4095, "", 0},
                        {4096, "", 0},
                        {4097, "", 0},
                        {8189, "", 0},
                        {8190, "", 0},
                        {8191, "", 0},
                        {8192, "", 0},
                        {12285, "", 0},
                        {12286, "", 0},
                        {4094, "\xC3\xA9", 1},
                        {4093, "\xE6\x97\xA5", 1},
                        {4092, "\xF0\x9F\xA6\xB7", 1},
                        {8189, "\xE6\x97\xA5", 1},
                        {0, "\xC3\xA9", 2048},
                        {0, "Zo\xC3\xAB \xE2\x9C\x93 ", 1200}};
  int minute = 0;
  std::vector<std::string> texts;
  for (const Case& k : cases) {
    std::string text(k.asciiBefore, 'a');
    for (size_t i = 0; i < k.units; ++i) text += k.unit;
    texts.push_back(text);
    // Each message gets the next minute, so the select returns them in case order.
    Insert(Msg(At(3, 9, minute++), text.c_str()));
  }
  auto rows = Select(nullptr);
  ASSERT_EQ(rows.size(), texts.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(texts[i].size());
    // The sizes are compared first so that a truncated or padded text shows its length in the
    // failure.
    EXPECT_EQ(rows[i].Text.size(), texts[i].size());
    EXPECT_TRUE(rows[i].Text == texts[i]);
  }
}

TEST_F(SqlServerLogMessages, AWriteSendsOneDeclarationOnePrepareAndManyMessagesPerRoundTrip) {
  auto groups = conn->GetInterface<IV3DbLogGroupInsert>();
  ASSERT_TRUE(groups);
  std::vector<TDbLogMessage> messages;
  // The 600 messages have texts of 0 to 36 x's and user names of 1 to 5 characters.
  for (int i = 0; i < 600; ++i) {
    // Texts of every length: the declarations must not follow them.
    TDbLogMessage m = Msg(At(4, 8, i / 60, i % 60), std::string(i % 37, 'x').c_str());
    m.UserName = std::string(1 + i % 5, 'u');
    messages.push_back(m);
  }
  std::vector<const TDbLogMessage*> all;
  for (const auto& m : messages) all.push_back(&m);
  Admin("master", "OV_RESET_COUNTS");
  conn->StartTransaction();
  EXPECT_TRUE(groups->InsertMessages(all).empty());
  conn->Commit();
  const std::vector<std::string> counts = AdminRow("master", std::string("OV_COUNTS ") + kUser);
  ASSERT_EQ(counts.size(), 4u);
  const int requests = std::stoi(counts[0]);
  // At most 12 requests for 600 messages means at least 50 messages per round trip.
  EXPECT_LE(requests, 600 / 50) << "requests";
  EXPECT_EQ(counts[1], "1") << "prepares";
  EXPECT_EQ(counts[2], "600") << "executions";
  const std::string& declaration = counts[3];
  EXPECT_NE(declaration.find("NVARCHAR(4000)"), std::string::npos) << declaration;
  // Every NVARCHAR in the declaration must read NVARCHAR(4000) in full (14 characters), whatever
  // the text lengths.
  for (size_t at = declaration.find("NVARCHAR("); at != std::string::npos;
       at = declaration.find("NVARCHAR(", at + 1))
    EXPECT_EQ(declaration.compare(at, 14, "NVARCHAR(4000)"), 0) << declaration;
  EXPECT_EQ(AdminValue(db, "select count(*) from LogMessages"), "600");
  // Single inserts reuse the prepared statement: no prepare, no unprepare per message.
  Admin("master", "OV_RESET_COUNTS");
  for (int i = 0; i < 5; ++i) Insert(messages[i]);
  // Field 1 is the prepare count.
  EXPECT_EQ(AdminRow("master", std::string("OV_COUNTS ") + kUser)[1], "0");
}

TEST_F(SqlServerLogMessages, ASelectIsOneRequestWhateverItsRowsHold) {
  auto groups = conn->GetInterface<IV3DbLogGroupInsert>();
  std::vector<TDbLogMessage> messages;
  for (int i = 0; i < 300; ++i) {
    messages.push_back(Msg(At(6, 8, i / 60, i % 60), "m"));
    if (i % 50 == 0) messages.back().Parameters = std::string(6000, 'p');  // NVARCHAR(MAX)
  }
  std::vector<const TDbLogMessage*> all;
  for (const auto& m : messages) all.push_back(&m);
  EXPECT_TRUE(groups->InsertMessages(all).empty());
  // As many requests as a select of one row: none for a row or a column of its own.
  auto requests = [&](int32_t maxCount) {
    Admin("master", "OV_RESET_COUNTS");
    auto rows = Select(nullptr, maxCount);
    // min(maxCount, 300): 1 row for requests(1) and all 300 rows for requests(1000).
    EXPECT_EQ(rows.size(), static_cast<size_t>(std::min(maxCount, 300)));
    // Row 50 is one of the messages with the 6,000-character Parameters, so it must arrive whole
    // in the same request.
    if (rows.size() > 50) {
      EXPECT_EQ(rows[50].Parameters.size(), 6000u);
    }
    return AdminRow("master", std::string("OV_COUNTS ") + kUser)[0];
  };
  const std::string one = requests(1);
  // Reading 300 rows, long ones included, takes as many requests as reading one.
  EXPECT_EQ(requests(1000), one);
}

TEST_F(SqlServerLogMessages, AGroupStoresEveryMessageButThoseTheServerRefuses) {
  // The trigger refuses any message whose UserName is nobody, with a reason that must come back in
  // the result.
  Admin(db,
        "CREATE TRIGGER refuse BEFORE INSERT ON LogMessages WHEN new.UserName = 'nobody' BEGIN "
        "SELECT RAISE(ABORT, 'nobody may write'); END");
  auto groups = conn->GetInterface<IV3DbLogGroupInsert>();
  std::vector<TDbLogMessage> messages;
  for (int i = 0; i < 300; ++i)
    messages.push_back(Msg(At(5, 8, i / 60, i % 60), ("m" + std::to_string(i)).c_str()));
  messages[7].UserName = "nobody";
  messages[280].UserName = "nobody";
  messages[150].Parameters = std::string(5000, 'p');  // NVARCHAR(MAX), on its own
  std::vector<const TDbLogMessage*> all;
  for (const auto& m : messages) all.push_back(&m);
  conn->StartTransaction();
  // Each refused entry carries its index in the input and the server's reason; the other messages
  // are stored and kept by the Commit.
  auto refused = groups->InsertMessages(all);
  conn->Commit();
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[0].Index, 7u);
  EXPECT_EQ(refused[1].Index, 280u);
  EXPECT_NE(refused[0].Reason.find("nobody may write"), std::string::npos) << refused[0].Reason;
  auto rows = Select(nullptr, 1000);
  // 300 minus the 2 refused; with index 7 gone, row 7 is m8, message 150 with the long Parameters
  // is row 149, and the last row is m299.
  ASSERT_EQ(rows.size(), 298u);
  EXPECT_EQ(rows[7].Text, "m8");
  EXPECT_EQ(rows[149].Parameters.size(), 5000u);
  EXPECT_EQ(rows[297].Text, "m299");
}
