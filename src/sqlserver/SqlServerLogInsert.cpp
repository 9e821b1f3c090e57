/*
 * Inserts log messages through the kept, prepared statement of the database object, and separately
 * through a query of their own when a text is too long for the arrays. InsertGroup sorts each
 * message into one of two paths by its longest text in UTF-16 units. The long ones run one by one
 * through InsertLong with named parameters. The rest fill column-wise parameter arrays and run in
 * chunks of the bound row count, and each row the server marks as failed is run again alone. Every
 * execution goes through db_.Guarded, and IsMessageFailure decides by SQLSTATE whether an error
 * becomes a refusal or is raised.
 */
#include "sqlserver/SqlServerLogInsert.h"

#include <algorithm>
#include <functional>

#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "sqlserver/SqlServerDacDb.h"
#include "sqlserver/SqlServerOdbc.h"

namespace {

// Seventeen named parameters in the procedure's order. ToPositionalSql gives the positional text
// for the arrays and the names by position for InsertLong, so position n here is position n in
// kKinds, Texts and SetRow.
constexpr const char* kInsert =
    "EXEC InsertLogMessage :FunctionID,:ClinicID,:PatientID,:ImageID,:LogSource,:Version,"
    ":LocationName,:ComputerName,:UserName,:ClientName,:LinkUser,:ProcID,:Message,:Parameters,"
    ":LogResult,:ErrorText,:TimeOfMessage";
constexpr size_t kMaxRows = 1000;
// The arrays' texts of one parameter stay within this many UTF-16 units.
constexpr size_t kMaxArrayChars = 512 * 1024;
constexpr size_t kMaxTextChars = 4000;

using K = TOdbcColumnKind;
// One kind per parameter, seventeen in all, in kInsert's order. BindRows makes an integer, text or
// timestamp array from each one, so changing kInsert means changing this list and SetRow with it.
const std::vector<K> kKinds = {K::ckInteger, K::ckInteger, K::ckText, K::ckText, K::ckInteger,
                               K::ckText,    K::ckText,    K::ckText, K::ckText, K::ckText,
                               K::ckText,    K::ckInteger, K::ckText, K::ckText, K::ckInteger,
                               K::ckText,    K::ckDateTime};

// The texts of a message in the order of their parameters (3, 4, 6 to 11, 13, 14, 16).
std::vector<std::pair<int, std::string>> Texts(const TDbLogMessage& m) {
  return {{3, CompactID(m.PatID)},   {4, CompactID(m.ImgID)},   {6, m.Version.str()},
          {7, m.LocationName.str()}, {8, m.ComputerName.str()}, {9, m.UserName.str()},
          {10, m.ClientName.str()},  {11, m.LinkUser.str()},    {13, m.Text.str()},
          {14, m.Parameters.str()},  {16, m.ErrorText.str()}};
}

// Measured in UTF-16 units, as the arrays and the NVARCHAR(4000) limit count, not in UTF-8 bytes.
size_t LongestText(const TDbLogMessage& m) {
  size_t longest = 0;
  for (const auto& [position, text] : Texts(m))
    longest = std::max(longest, Utf8ToUtf16(text).size());
  return longest;
}

void SetRow(TOdbcStatement& s, size_t row, const TDbLogMessage& m) {
  s.SetRowInteger(row, 1, m.FunctionID);
  s.SetRowInteger(row, 2, m.ClinicID);
  s.SetRowInteger(row, 5, m.Source);
  s.SetRowInteger(row, 12, static_cast<int32_t>(m.ProcID));
  // Parameter 15: a LogResult that is neither lrFalse nor lrTrue goes as NULL.
  if (m.LogResult == TDbLogMessage::lrFalse)
    s.SetRowInteger(row, 15, 0);
  else if (m.LogResult == TDbLogMessage::lrTrue)
    s.SetRowInteger(row, 15, 1);
  else
    s.SetRowNull(row, 15);
  s.SetRowDateTime(row, 17, m.TimeStamp);
  for (const auto& [position, text] : Texts(m)) s.SetRowText(row, position, text);
}

// A power of two from 64 up, so that arrays are bound again seldom.
size_t RoundedChars(size_t chars) {
  // Examples: 300 units round to 512, 3000 round to 4096 and are cut to 4000, and 0 rounds to 64.
  size_t n = 64;
  while (n < chars) n *= 2;
  return std::min(n, kMaxTextChars);
}

// A failure of the message rather than of the request.
bool IsMessageFailure(const EOdbcError& e) {
  for (const TOdbcDiag& d : e.Records())
    if (d.State.rfind("08", 0) == 0 || d.State == "HYT00" || d.State == "HY008") return false;
  return true;
}

}  // namespace

void TSqlServerLogInsert::InsertLong(const TDbLogMessage& m) {
  auto q = db_.NewQuery();
  q->SQL = kInsert;
  q->Prepare();
  q->SetInteger("FunctionID", m.FunctionID);
  q->SetInteger("ClinicID", m.ClinicID);
  q->SetInteger("LogSource", m.Source);
  q->SetInteger("ProcID", static_cast<int32_t>(m.ProcID));
  if (m.LogResult == TDbLogMessage::lrFalse)
    q->SetInteger("LogResult", 0);
  else if (m.LogResult == TDbLogMessage::lrTrue)
    q->SetInteger("LogResult", 1);
  else
    q->SetNull("LogResult", TSqlParamType::ptInteger);
  q->SetDateTime("TimeOfMessage", m.TimeStamp);
  const TPositionalSql names = ToPositionalSql(kInsert);
  // Names are counted from 0 and positions from 1, hence the minus one.
  for (const auto& [position, text] : Texts(m)) q->SetText(names.Names[position - 1], text);
  q->Execute();
}

void TSqlServerLogInsert::Insert(const TDbLogMessage& message) {
  // A group of one, so that a single message takes the same path as a group; the first refusal
  // becomes the exception.
  const std::vector<const TDbLogMessage*> one = {&message};
  std::vector<IV3DbLogGroupInsert::TRefusal> refused = InsertGroup(one);
  if (!refused.empty()) throw EKrnError(refused.front().Reason);
}

std::vector<IV3DbLogGroupInsert::TRefusal> TSqlServerLogInsert::InsertGroup(
    const std::vector<const TDbLogMessage*>& messages) {
  std::vector<IV3DbLogGroupInsert::TRefusal> refused;
  // Runs one insert and records its failure under the message's index; a failure of the request is
  // raised instead.
  auto alone = [&](size_t index, const std::function<void()>& insert) {
    try {
      db_.Guarded(insert);
    } catch (const EOdbcError& e) {
      if (!IsMessageFailure(e)) throw;
      refused.push_back({index, e.what()});
    }
  };
  std::vector<size_t> rows;
  size_t chars = 0;
  for (size_t i = 0; i < messages.size(); ++i) {
    const size_t longest = LongestText(*messages[i]);
    if (longest > kMaxTextChars) {
      // Long messages are inserted here at once, before any array row is executed.
      alone(i, [&] { InsertLong(*messages[i]); });
    } else {
      rows.push_back(i);
      chars = std::max(chars, longest);
    }
  }
  if (rows.empty()) return refused;
  const std::string sql = ToPositionalSql(kInsert).Text;
  bool fresh = false;
  TOdbcStatement& s = db_.KeptStatement(sql, fresh);
  // The arrays are bound again only when the statement is new or too narrow, and they never
  // shrink. Example: rounded 512 gives 524288 / 512 = 1024 rows, clamped to 1000; rounded 4000
  // gives 131 rows.
  if (fresh || s.BoundChars() < chars) {
    const size_t rounded = RoundedChars(std::max(chars, s.BoundChars()));
    s.BindRows(kKinds, std::clamp<size_t>(kMaxArrayChars / rounded, 1, kMaxRows), rounded);
  }
  for (size_t at = 0; at < rows.size(); at += s.BoundRows()) {
    const size_t count = std::min(s.BoundRows(), rows.size() - at);
    for (size_t k = 0; k < count; ++k) SetRow(s, k, *messages[rows[at + k]]);
    std::vector<size_t> failed;
    if (count == 1) {
      // With one row, ExecuteRows raises that row's own error, which alone then records.
      alone(rows[at], [&] { s.ExecuteRows(1); });
      continue;
    }
    // Not wrapped in alone: an error of the whole array execution leaves InsertGroup.
    db_.Guarded([&] { failed = s.ExecuteRows(count); });
    // Each refused message again on its own, for its own reason.
    for (size_t k : failed) {
      const size_t index = rows[at + k];
      alone(index, [&] {
        // Row 0 can be overwritten because the chunk has already run; the array is executed with a
        // size of one.
        SetRow(s, 0, *messages[index]);
        s.ExecuteRows(1);
      });
    }
  }
  // Long messages and rerun rows are recorded out of index order.
  std::sort(refused.begin(), refused.end(),
            [](const auto& a, const auto& b) { return a.Index < b.Index; });
  return refused;
}
