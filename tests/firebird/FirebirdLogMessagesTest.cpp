/*
 * Checks how the Firebird connection writes, reads and deletes log messages: UTF-8 storage, NULLs
 * and compacted numeric identifiers, the LogResult mapping, blob texts, transaction modes, group
 * inserts, lock conflicts, and a legacy database whose texts are Windows-1252 bytes in character
 * set NONE. The FirebirdLogMessages fixture empties LOGMESSAGE, opens a connection with the
 * default login and keeps its IV3DbLogConnection. Select drains a data set into messages, and the
 * fixture's SQL helpers show what the server holds. Messages get distinct timestamps because reads
 * come back in time order, so expected indexes follow insertion order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "FirebirdTestSupport.h"
#include "core/KrnDateUtils.h"
#include "firebird/FirebirdDbComponent.h"
#include "firebird/FirebirdLogSelect.h"

namespace {

// All messages fall on one day, so hour, minute, second and millisecond alone decide their order.
TDateTime At(int h, int mi, int s = 0, int ms = 0) {
  return EncodeDate(2024, 3, 1) + EncodeTime(h, mi, s, ms);
}

class FirebirdLogMessages : public FirebirdTest {
 protected:
  // Log lines from connecting are cleared, so a test sees only the lines its own calls cause.
  void SetUp() override {
    FirebirdTest::SetUp();
    if (HasFatalFailure()) return;
    Sql("delete from \"LOGMESSAGE\"");
    c = NewConnection({});
    c->Activate(true);
    logs = c->GetInterface<IV3DbLogConnection>();
    log->lines.clear();
  }
  // Interface and connection are released before the base TearDown runs.
  void TearDown() override {
    logs = nullptr;
    c.reset();
    FirebirdTest::TearDown();
  }

  static TDbLogMessage Msg(TDateTime t, const char* text) {
    TDbLogMessage m;
    m.TimeStamp = t;
    m.Text = text;
    m.FunctionID = 20;
    return m;
  }
  std::vector<TDbLogMessage> Select(const TDbSelectFilters* filters, int32_t maxCount = 100) {
    std::vector<TDbLogMessage> result;
    TIntf<IV3DbDataSet> ds = logs->SelectMessages(filters, maxCount);
    // Every select reports -1, so its data set does not know its row count in advance; rows are
    // read until Eof.
    EXPECT_EQ(ds->Count(), -1);
    while (!ds->Eof()) {
      TDbLogMessage m;
      ds->ReadInto(&m);
      result.push_back(m);
      ds->Next();
    }
    return result;
  }
  // Comma-separated texts in read order; an empty list gives "".
  static std::string Texts(const std::vector<TDbLogMessage>& messages) {
    std::string r;
    for (const auto& m : messages) r += (r.empty() ? "" : ",") + m.Text.str();
    return r;
  }

  std::unique_ptr<TOv3FirebirdConnection> c;
  TIntf<IV3DbLogConnection> logs;
};

}  // namespace

TEST_F(FirebirdLogMessages, TextsAreStoredAsUtf8Characters) {
  logs->InsertMessage(
      Msg(At(9, 0),
          "Zo\xC3\xAB \xC5\x81ukasiewicz-M\xC3\xBCller \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\xA6\xB7"));
  // Characters, not their bytes.
  EXPECT_EQ(SqlValue("select char_length(\"LOGMESSAGE\") from \"LOGMESSAGE\"").toInt(), 27);
}

// Each case maps identifiers as the stored column shows: an empty identifier becomes NULL, " 7"
// loses its blank and becomes 7, ImgVNum 0 becomes NULL, and lrNone, lrFalse and lrTrue become
// NULL, 0 and 1.
TEST_F(FirebirdLogMessages, InsertSendsNullForEmptyIdentifiersCompactsOthersAndMapsLogResult) {
  struct Case {
    const char* text;
    const char* patID;
    const char* imgID;
    int32_t imgVNum;
    uint8_t logResult;
    const char* stored;  // PATIENTID, IMAGEID, IMGVNUM, LOGRESULT as the server holds them
  };
  const Case cases[] = {
      {"a", "", "", 0, TDbLogMessage::lrNone, "null,null,null,null"},
      {"b", "12", "34", 5, TDbLogMessage::lrFalse, "12,34,5,0"},
      {"c", " 7", "", 0, TDbLogMessage::lrTrue, "7,null,null,1"},
      // As a log file's legacy line gives them: expanded, a blank after the patient.
      {"d", "                          4711 ", "                  55", 0, TDbLogMessage::lrNone,
       "4711,55,null,null"},
  };
  int minute = 0;
  for (const Case& k : cases) {
    // Times apart: the read back comes in time order, and equal times have none.
    TDbLogMessage m = Msg(At(9, minute++), k.text);
    m.PatID = k.patID;
    m.ImgID = k.imgID;
    m.ImgVNum = k.imgVNum;
    m.LogResult = k.logResult;
    logs->InsertMessage(m);
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // Casting each column and replacing NULL with the word null lets one string compare all four
    // columns at once.
    QSqlQuery q =
        Sql("select coalesce(cast(\"PATIENTID\" as varchar(20)), 'null') || ',' || "
            "coalesce(cast(\"IMAGEID\" as varchar(20)), 'null') || ',' || "
            "coalesce(cast(\"IMGVNUM\" as varchar(20)), 'null') || ',' || "
            "coalesce(cast(\"LOGRESULT\" as varchar(20)), 'null') from \"LOGMESSAGE\" "
            "where \"LOGMESSAGE\"=?",
            {QString::fromLatin1(k.text)});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString().toStdString(), k.stored);
  }
  // And back: NULL identifiers read empty, LogResult as it was inserted.
  auto got = Select(nullptr);
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(got[i].LogResult, cases[i].logResult);
  // Case "a" was read first; its NULL identifiers come back empty and its NULL version number as
  // 0.
  EXPECT_EQ(got[0].PatID, "");
  EXPECT_EQ(got[0].ImgID, "");
  EXPECT_EQ(got[0].ImgVNum, 0);
}

TEST_F(FirebirdLogMessages, EmptyTextsAreStoredAsEmptyStrings) {
  // The schema's texts are NOT NULL: an empty text that went as NULL would fail the insert.
  TDbLogMessage m = Msg(At(9, 0), "");
  m.FunctionID = 7;
  logs->InsertMessage(m);
  logs->InsertMessage(Msg(At(9, 1), "other"));
  // CLIENTNAME was never set, yet it is stored as '' like the two texts; the count of 1 also
  // excludes the "other" row.
  EXPECT_EQ(SqlValue("select count(*) from \"LOGMESSAGE\" where \"CLIENTNAME\"='' and "
                     "\"LOGMESSAGE\"='' and \"LOGPARAMETERS\"=''")
                .toInt(),
            1);
}

TEST_F(FirebirdLogMessages, InsertOfANonNumericIdentifierFailsAndStoresNothing) {
  TDbLogMessage m = Msg(At(9, 0), "bad");
  m.PatID = "v12";
  // Conversion fails before anything is sent, so no level stays open and no row is stored.
  EXPECT_EQ(ErrorOf([&] { logs->InsertMessage(m); }), "'v12' is not a valid integer value");
  m.PatID = "12";
  m.ImgID = "img";
  EXPECT_EQ(ErrorOf([&] { logs->InsertMessage(m); }), "'img' is not a valid integer value");
  EXPECT_FALSE(c->InTransaction());
  EXPECT_EQ(SqlValue("select count(*) from \"LOGMESSAGE\"").toInt(), 0);
}

// The rows are inserted with plain SQL, with only the time and LOGRESULT set; reading maps NULL to
// lrNone, 0 to lrFalse, 1 to lrTrue, and the unexpected 7 to lrFalse.
TEST_F(FirebirdLogMessages, RowsWrittenByOthersReadWithTheirNullsAndLogResults) {
  // LOGRESULT: NULL, 0, 1 and an unexpected 7; everything else NULL.
  const char* results[] = {"null", "0", "1", "7"};
  for (int i = 0; i < 4; ++i)
    Sql(std::string("insert into \"LOGMESSAGE\" (\"TIMEOFMESSAGE\", \"LOGRESULT\") values (?, ") +
            results[i] + ")",
        {QVariant(QDateTime(QDate(2024, 3, 1), QTime(10, i)))});
  auto got = Select(nullptr);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].LogResult, TDbLogMessage::lrNone);
  EXPECT_EQ(got[1].LogResult, TDbLogMessage::lrFalse);
  EXPECT_EQ(got[2].LogResult, TDbLogMessage::lrTrue);
  EXPECT_EQ(got[3].LogResult, TDbLogMessage::lrFalse);
  const TDbLogMessage& m = got[0];
  EXPECT_EQ(m.PatID, "");
  EXPECT_EQ(m.ImgID, "");
  // Columns left NULL read as zero or empty.
  EXPECT_EQ(m.FunctionID, 0);
  EXPECT_EQ(m.ClinicID, 0);
  EXPECT_EQ(m.ImgVNum, 0);
  EXPECT_EQ(m.ProcID, 0u);
  EXPECT_TRUE(m.Text.empty());
  EXPECT_TRUE(m.Parameters.empty());
  EXPECT_TRUE(m.PatLink.empty());
  EXPECT_TRUE(m.UserName.empty());
  EXPECT_EQ(m.TimeStamp, At(10, 0));
}

TEST_F(FirebirdLogMessages, APatientOrImageThatIsNoNumberFailsTheSelectAndEndsItsLevel) {
  logs->InsertMessage(Msg(At(10, 0), "m1"));
  TDbSelectFilters filters;
  filters.AddNew<TPatientSelectFilter>(0, "v 42");
  // The message shows "v42": blanks are removed from the patient value before conversion, while
  // the image value appears in its message with its blank kept.
  EXPECT_EQ(ErrorOf([&] { Select(&filters); }), "'v42' is not a valid integer value");
  EXPECT_FALSE(c->InTransaction());
  TDbSelectFilters images;
  images.AddNew<TImageSelectFilter>("", "IMG 7");
  EXPECT_EQ(ErrorOf([&] { Select(&images); }), "'IMG 7' is not a valid integer value");
  EXPECT_FALSE(c->InTransaction());
  // The connection still works.
  EXPECT_EQ(Texts(Select(nullptr)), "m1");
}

TEST_F(FirebirdLogMessages, AResultSetHoldsOneLevelUntilItIsReleased) {
  logs->InsertMessage(Msg(At(10, 0), "m1"));
  logs->InsertMessage(Msg(At(10, 1), "m2"));
  TIntf<IV3DbDataSet> ds = logs->SelectMessages(nullptr, 10);
  // The open data set keeps one level, and so one server transaction, open until it is released.
  EXPECT_EQ(c->TransactionDepth, 1);
  ASSERT_FALSE(ds->Eof());
  TDbLogMessage m;
  ds->ReadInto(&m);
  EXPECT_EQ(m.Text, "m1");
  // Other work nests inside the result set's level.
  logs->InsertMessage(Msg(At(10, 2), "m3"));
  // The insert nests inside that level and does not change the depth.
  EXPECT_EQ(c->TransactionDepth, 1);
  ds = nullptr;
  EXPECT_EQ(c->TransactionDepth, 0);
  EXPECT_EQ(SqlValue("select count(*) from \"LOGMESSAGE\"").toInt(), 3);
}

// Redefines the selection view without PROCID; the connection is closed around each change of the
// view.
TEST_F(FirebirdLogMessages, AMissingColumnFailsTheSelectAndReleasesTheLevel) {
  logs = nullptr;
  c.reset();
  Sql("create or alter view \"V_SELECTLOGMESSAGES\" as select \"LOGID\", \"FUNCTIONID\", "
      "\"CLINICID\", \"PATIENTID\", \"PATIENTLINK\", \"IMAGEID\", \"IMGVNUM\", \"LOGMESSAGE\", "
      "\"LOGPARAMETERS\", \"LOGRESULT\", \"ERRORTEXT\", \"OVVERSION\", \"LOGSOURCE\", "
      "\"USERNAME\", "
      "\"COMPUTERNAME\", \"CLIENTNAME\", \"LINKUSER\", \"LOCATIONNAME\", \"TIMEOFMESSAGE\" "
      "from \"LOGMESSAGE\"");
  c = NewConnection({});
  c->Activate(true);
  logs = c->GetInterface<IV3DbLogConnection>();
  // The missing column fails the select, and its level is released as well.
  EXPECT_EQ(ErrorOf([&] { Select(nullptr); }), "Field 'PROCID' not found");
  EXPECT_EQ(c->TransactionDepth, 0);
  logs = nullptr;
  c.reset();
  // Restores the full view, PROCID included, so later tests can select again.
  Sql("create or alter view \"V_SELECTLOGMESSAGES\" as select \"LOGID\", \"FUNCTIONID\", "
      "\"CLINICID\", \"PATIENTID\", \"PATIENTLINK\", \"IMAGEID\", \"IMGVNUM\", \"LOGMESSAGE\", "
      "\"LOGPARAMETERS\", \"LOGRESULT\", \"ERRORTEXT\", \"OVVERSION\", \"LOGSOURCE\", "
      "\"USERNAME\", "
      "\"COMPUTERNAME\", \"CLIENTNAME\", \"LINKUSER\", \"LOCATIONNAME\", \"TIMEOFMESSAGE\", "
      "\"PROCID\" from \"LOGMESSAGE\"");
}

// DeleteMessages removes rows with from <= time < to, and a bound of 0 leaves that side open.
// Trace: [10:01, 10:03) removes m1 and m2, (0, 10:03) removes m0, [10:04, 0) removes m4, and (0,
// 0) removes the rest.
TEST_F(FirebirdLogMessages, DeleteRemovesTheHalfOpenRange) {
  for (int minute = 0; minute < 5; ++minute)
    logs->InsertMessage(Msg(At(10, minute), ("m" + std::to_string(minute)).c_str()));
  logs->DeleteMessages(At(10, 1), At(10, 3));
  EXPECT_EQ(Texts(Select(nullptr)), "m0,m3,m4");
  logs->DeleteMessages(0, At(10, 3));
  EXPECT_EQ(Texts(Select(nullptr)), "m3,m4");
  logs->DeleteMessages(At(10, 4), 0);
  EXPECT_EQ(Texts(Select(nullptr)), "m3");
  EXPECT_FALSE(c->InTransaction());
  logs->DeleteMessages(0, 0);
  EXPECT_EQ(Texts(Select(nullptr)), "");
}

namespace {

// A database of an old suite version: texts of character set NONE holding Windows-1252 bytes,
// written by programs that knew no UTF-8.
class FirebirdLegacyDb : public FirebirdLogMessages {
 protected:
  // AdminDb is set before the base SetUp so the fixture's SQL works on the legacy file; this calls
  // FirebirdTest::SetUp directly and opens its own connection on that file with an otherwise empty
  // login.
  void SetUp() override {
    AdminDb = FirebirdTestServer::Instance().LegacyDbFile();
    FirebirdTest::SetUp();
    if (HasFatalFailure()) return;
    Sql("delete from \"LOGMESSAGE\"");
    TLogin login;
    login.DbFilename = AdminDb;
    c = NewConnection(login);
    c->Activate(true);
    logs = c->GetInterface<IV3DbLogConnection>();
  }
};

}  // namespace

TEST_F(FirebirdLegacyDb, Windows1252BytesReadAsTheLogFilesAreAndOurOwnTextsRoundTrip) {
  // "Zoë Müller", "WS-É", "Kü=1" and "Jörg" in Windows-1252.
  Sql("insert into \"LOGMESSAGE\" (\"TIMEOFMESSAGE\", \"FUNCTIONID\", \"LOGMESSAGE\", "
      "\"COMPUTERNAME\", \"LOGPARAMETERS\", \"USERNAME\") values (?, 20, "
      "cast(x'5A6FEB204DFC6C6C6572' as varchar(100) character set none), "
      "cast(x'57532DC9' as varchar(100) character set none), "
      "cast(x'4BFC3D31' as blob sub_type text character set none), "
      "cast(x'4AF6726720' as varchar(100) character set none))",
      {QVariant(QDateTime(QDate(2024, 3, 1), QTime(8, 0)))});
  TDbLogMessage ours = Msg(At(9, 0), "\xC5\x81ukasz M\xC3\xBCller \xE6\x97\xA5");
  ours.Parameters = "K\xC3\xBC=2";
  ours.ComputerName = "WS-\xC3\x89";
  logs->InsertMessage(ours);

  auto got = Select(nullptr);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Text, "Zo\xC3\xAB M\xC3\xBCller");
  EXPECT_EQ(got[0].ComputerName, "WS-\xC3\x89");
  EXPECT_EQ(got[0].Parameters, "K\xC3\xBC=1");
  // The trailing blank of the stored user name is kept on reading.
  EXPECT_EQ(got[0].UserName, "J\xC3\xB6rg ");
  EXPECT_EQ(got[1].Text, ours.Text);
  EXPECT_EQ(got[1].Parameters, ours.Parameters);
  EXPECT_EQ(got[1].ComputerName, ours.ComputerName);
  EXPECT_FALSE(c->InTransaction());
}

// BlobsRead rises only when a blob is opened on reading, so its change must equal the number of
// cases marked blob. The 20000 two-byte characters make 40000 bytes, past 32765, so that text is
// also written as a blob.
TEST_F(FirebirdLogMessages, TextsOfEveryLengthReadBackWholeAndOnlyLongOnesOpenTheirBlob) {
  // The parameters text is a blob: up to FirebirdShortTextChars characters it travels in the
  // row; beyond, it is read from its blob. Past 32765 bytes it is also written as a blob.
  struct Case {
    size_t chars;
    const char* unit;  // repeated: one to four bytes a character
    bool blob;
  };
  const size_t limit = FirebirdShortTextChars;
  const Case cases[] = {{0, "a", false},
                        {1, "\xC3\xBC", false},
                        {limit, "\xE6\x97\xA5", false},
                        {limit + 1, "a", true},
                        {limit + 1, "\xF0\x9F\xA6\xB7", true},
                        {20000, "\xC3\xBC", true}};
  int minute = 0;
  std::vector<std::string> texts;
  for (const Case& k : cases) {
    std::string text;
    for (size_t i = 0; i < k.chars; ++i) text += k.unit;
    TDbLogMessage m = Msg(At(8, minute++), "m");
    m.Parameters = text;
    logs->InsertMessage(m);
    texts.push_back(text);
  }
  const int before = c->Connection().BlobsRead;
  auto got = Select(nullptr);
  ASSERT_EQ(got.size(), std::size(cases));
  int blobs = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].Parameters.size(), texts[i].size());
    EXPECT_TRUE(got[i].Parameters == texts[i]);
    blobs += cases[i].blob;
  }
  EXPECT_EQ(c->Connection().BlobsRead - before, blobs);
}

TEST_F(FirebirdLogMessages, ReadsRunReadOnlyAndWritesWaitForLocksAsLongAsTheSettingSays) {
  // The kind's transactions as the server lists them.
  auto transaction = [&] {
    // Lists the transactions of the default user's attachments; while the helper runs, each test
    // step has exactly one such transaction open.
    return SqlValue(
               "select t.MON$READ_ONLY || ',' || t.MON$ISOLATION_MODE || ',' || "
               "t.MON$LOCK_TIMEOUT from MON$TRANSACTIONS t join MON$ATTACHMENTS a on "
               "a.MON$ATTACHMENT_ID = t.MON$ATTACHMENT_ID where a.MON$USER = 'ORVANTA'")
        .toString()
        .toStdString();
  };
  logs->InsertMessage(Msg(At(10, 0), "m1"));
  {
    TIntf<IV3DbDataSet> ds = logs->SelectMessages(nullptr, 10);
    // Read only, read committed with record versions (2), no wait.
    EXPECT_EQ(transaction(), "1,2,0");
  }
  c->StartTransaction();
  // With the settings as the fixture leaves them, a write level is read-write, read committed and
  // waits 10 s for locks.
  EXPECT_EQ(transaction(), "0,2,10");
  c->Commit();
  c->FbSettings()->LockTimeout = 3;
  // SettingsChanged applies the new lock wait from the next transaction on.
  c->SettingsChanged();
  c->StartTransaction();
  EXPECT_EQ(transaction(), "0,2,3");
  c->Commit();
}

// The insert cannot use the read-only transaction of the open data set: it gets a write
// transaction that is committed only when that level ends, so the helper sees 1 row before the
// release and 2 after.
TEST_F(FirebirdLogMessages, AWriteInsideAReadLevelGetsAWriteTransactionEndedWithTheLevel) {
  logs->InsertMessage(Msg(At(10, 0), "m1"));
  TIntf<IV3DbDataSet> ds = logs->SelectMessages(nullptr, 10);
  logs->InsertMessage(Msg(At(10, 1), "m2"));
  EXPECT_EQ(SqlValue("select count(*) from \"LOGMESSAGE\"").toInt(), 1);
  ds = nullptr;
  EXPECT_EQ(c->TransactionDepth, 0);
  EXPECT_EQ(SqlValue("select count(*) from \"LOGMESSAGE\"").toInt(), 2);
}

// Timestamps step 10 ms apart; for example, i = 130 gives 9:00:02.100. Only two messages are
// refused: index 3 on the client before sending, index 130 by the server. The rest are stored in
// order, so m200 is read at index 198 and m249 at index 247.
TEST_F(FirebirdLogMessages, AGroupStoresEveryMessageButThoseRefusedEachWithItsReason) {
  auto groups = c->GetInterface<IV3DbLogGroupInsert>();
  ASSERT_TRUE(groups);
  std::vector<TDbLogMessage> messages;
  for (int i = 0; i < 250; ++i) {
    TDbLogMessage m = Msg(At(9, 0, i / 60, i % 60 * 10), ("m" + std::to_string(i)).c_str());
    m.UserName = "Zo\xC3\xAB";
    messages.push_back(m);
  }
  messages[3].PatID = "v1";                           // refused before it is sent
  messages[130].Text = std::string(4001, 'x');        // longer than the column: the server refuses
  messages[200].Parameters = std::string(3000, 'p');  // long enough to go on its own
  std::vector<const TDbLogMessage*> all;
  for (const auto& m : messages) all.push_back(&m);
  auto refused = groups->InsertMessages(all);
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[0].Index, 3u);
  EXPECT_EQ(refused[0].Reason, "'v1' is not a valid integer value");
  EXPECT_EQ(refused[1].Index, 130u);
  EXPECT_NE(refused[1].Reason.find("truncation"), std::string::npos) << refused[1].Reason;
  EXPECT_FALSE(c->InTransaction());
  auto got = Select(nullptr, 1000);
  ASSERT_EQ(got.size(), 248u);
  EXPECT_EQ(got[2].Text, "m2");
  EXPECT_EQ(got[3].Text, "m4");
  EXPECT_EQ(got[198].Parameters.size(), 3000u);
  EXPECT_EQ(got[247].Text, "m249");
  EXPECT_EQ(got[247].UserName, "Zo\xC3\xAB");
}

// Each filter, and all three together, must match both the row with Windows-1252 bytes and the
// UTF-8 row, but not "other".
TEST_F(FirebirdLegacyDb, EveryTextFilterFindsTheValueStoredInEitherEncoding) {
  // "WS-É", "Cé" and "Jörg" as an old suite version wrote them (Windows-1252), then as UTF-8.
  Sql("insert into \"LOGMESSAGE\" (\"TIMEOFMESSAGE\", \"LOGMESSAGE\", \"COMPUTERNAME\", "
      "\"CLIENTNAME\", \"USERNAME\") values (?, 'old', "
      "cast(x'57532DC9' as varchar(100) character set none), "
      "cast(x'43E9' as varchar(100) character set none), "
      "cast(x'4AF67267' as varchar(100) character set none))",
      {QVariant(QDateTime(QDate(2024, 3, 1), QTime(8, 0)))});
  TDbLogMessage ours = Msg(At(9, 0), "new");
  ours.ComputerName = "WS-\xC3\x89";
  ours.ClientName = "C\xC3\xA9";
  ours.UserName = "J\xC3\xB6rg";
  logs->InsertMessage(ours);
  logs->InsertMessage(Msg(At(10, 0), "other"));

  using Make = std::function<void(TDbSelectFilters&)>;
  const std::pair<const char*, Make> cases[] = {
      {"computer", [](TDbSelectFilters& f) { f.AddNew<TComputerNameFilter>("WS-\xC3\x89"); }},
      {"client", [](TDbSelectFilters& f) { f.AddNew<TClientNameFilter>("C\xC3\xA9"); }},
      {"user", [](TDbSelectFilters& f) { f.AddNew<TUserNameFilter>("J\xC3\xB6rg"); }},
      {"all three",
       [](TDbSelectFilters& f) {
         f.AddNew<TComputerNameFilter>("WS-\xC3\x89");
         f.AddNew<TClientNameFilter>("C\xC3\xA9");
         f.AddNew<TUserNameFilter>("J\xC3\xB6rg");
       }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    TDbSelectFilters filters;
    make(filters);
    EXPECT_EQ(Texts(Select(&filters)), "old,new");
  }
}

// A child process holds a lock on the log table; with a 1 s lock wait, both a single insert and a
// group insert fail with the lock-conflict message, well within 6 s, and leave no level open.
TEST_F(FirebirdLogMessages, AWriteThatATableLockHoldsUpFailsWithinTheLockWaitNamingTheConflict) {
  c->FbSettings()->LockTimeout = 1;
  c->SettingsChanged();
  auto groups = c->GetInterface<IV3DbLogGroupInsert>();
  std::unique_ptr<ChildProcess> other = HoldLogTable();
  const TDbLogMessage m = Msg(At(10, 0), "held up");
  for (const char* how : {"one", "group"}) {
    SCOPED_TRACE(how);
    const auto start = std::chrono::steady_clock::now();
    const std::string error = ErrorOf([&] {
      if (std::string(how) == "one")
        logs->InsertMessage(m);
      else
        groups->InsertMessages({&m, &m});
    });
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(error.rfind("Lock conflict: another transaction holds a lock that this write needs, "
                          "and it was not released within the lock wait of 1 s (LockTimeout): ",
                          0),
              0u)
        << error;
    EXPECT_LT(took, std::chrono::seconds(6));
    EXPECT_FALSE(c->InTransaction());
  }
  // Once the lock is released, one insert succeeds, and the count of 1 shows that neither failed
  // attempt stored anything.
  other.reset();
  logs->InsertMessage(m);
  EXPECT_EQ(SqlValue("select count(*) from \"LOGMESSAGE\"").toInt(), 1);
}
