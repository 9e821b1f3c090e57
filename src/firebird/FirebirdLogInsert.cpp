/*
 * Builds the parameter values of "P_INSERTLOGMESSAGE" from a log message and runs the procedure
 * either once per message or as several calls inside one EXECUTE BLOCK. At the first group,
 * ReadProcedure takes the parameter types that the server reports for the prepared single call,
 * turns each into a declaration the block can use, and derives the messages per block from their
 * summed byte sizes. InsertGroups sends through InsertAlone the messages with long texts, and
 * every message when grouping is off. The rest go in blocks. When a block fails, its messages are
 * sent again one by one, so that each refusal belongs to its own message.
 */
#include "firebird/FirebirdLogInsert.h"

#include <firebird/Interface.h>

#include <algorithm>

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnUtils.h"
#include "firebird/FirebirdClient.h"
#include "firebird/FirebirdDbComponent.h"
#include "firebird/Ov3FirebirdUtils.h"

namespace {

constexpr const char* kProcedure = "\"P_INSERTLOGMESSAGE\"";
// This must equal the number of values that InsertParams adds (19). ReadProcedure leaves grouping
// off when the server reports another count.
constexpr size_t kParameters = 19;
// A text parameter that the procedure takes as a blob travels in the block as a VARCHAR of
// this many characters; a longer text goes alone, as a blob.
constexpr int kBlobChars = 2000;
// The block's declared input stays below this (the server reserves it per statement).
constexpr size_t kMaxBlockBytes = 2 << 20;
// This is an upper bound on the messages per block, however small their declarations are.
constexpr size_t kMaxGroup = 100;

// For example, a count of 3 gives "?,?,?" and a count of 0 gives an empty string.
std::string Placeholders(size_t count) {
  std::string s;
  for (size_t i = 0; i < count; ++i) s += i ? ",?" : "?";
  return s;
}

std::string SingleInsert() {
  return std::string("EXECUTE PROCEDURE ") + kProcedure + " " + Placeholders(kParameters);
}

// This raises on text that is not an integer, so nothing is sent for that message.
int StrToInt(std::string_view text) {
  int value = 0;
  if (!TryStrToInt(text, value)) RaiseError(Format(SInvalidInteger, {text}));
  return value;
}

// The message's values in the order of the procedure's parameters.
TFbParams InsertParams(const TDbLogMessage& m) {
  // Values are added by position. The order must follow the procedure's parameters, because Block
  // pairs value k with declarations_[k].
  TFbParams p;
  p.AddInteger(m.FunctionID);
  p.AddInteger(m.ClinicID);
  // An empty identifier is sent as NULL. Any other identifier is compacted and must then parse as
  // an integer.
  if (m.PatID.empty())
    p.AddNull();
  else
    p.AddInteger(StrToInt(CompactID(m.PatID)));
  p.AddText(m.PatLink.view());
  if (m.ImgID.empty())
    p.AddNull();
  else
    p.AddInteger(StrToInt(CompactID(m.ImgID)));
  // An image version number of 0 is sent as NULL, not as 0.
  if (m.ImgVNum == 0)
    p.AddNull();
  else
    p.AddInteger(m.ImgVNum);
  p.AddInteger(m.Source);
  for (const TSharedText* t :
       {&m.Version, &m.LocationName, &m.ComputerName, &m.UserName, &m.ClientName, &m.LinkUser})
    p.AddText(t->view());
  p.AddInteger(m.ProcID);
  p.AddText(m.Text.view());
  p.AddText(m.Parameters.view());
  // LogResult maps to 0 or 1. Any other state becomes NULL.
  if (m.LogResult == TDbLogMessage::lrFalse)
    p.AddInteger(0);
  else if (m.LogResult == TDbLogMessage::lrTrue)
    p.AddInteger(1);
  else
    p.AddNull();
  p.AddText(m.ErrorText.view());
  // The timestamp is the 19th and last value.
  p.AddTime(m.TimeStamp);
  return p;
}

// A failure that says nothing about the message that was sent.
bool IsMessageFailure(const std::exception& e) {
  // Only Firebird errors count as the message's own failure, and not lock conflicts or lost
  // connections. Any other exception type gives false and is passed on to RaiseWriteError.
  auto* fb = dynamic_cast<const EFirebirdError*>(&e);
  return fb && !fb->IsLockConflict() && !fb->IsConnectionLost();
}

struct TDeclaration {
  std::string Text;  // empty: the block cannot declare it
  size_t Bytes = 0;
};

// Maps one reported parameter type to its text in the block's declaration and to its byte size in
// the input message. For example, an SQL_VARYING of Length 400 in a set of 4 bytes per character
// gives VARCHAR(100) and 402 bytes, counting the two length bytes. An unknown character set is
// declared as NONE, at 1 byte per character.
TDeclaration Declare(const TFbType& t,
                     const std::map<unsigned, TOv3FirebirdUtils::TCharSet>& sets) {
  auto set = sets.find(t.CharSet);
  const std::string charSet = set == sets.end() ? "NONE" : set->second.Name;
  // The max with 1 keeps a set that reports 0 bytes per character from dividing by zero.
  const unsigned perChar = set == sets.end() ? 1 : std::max(1, set->second.BytesPerCharacter);
  // A negative scale gives NUMERIC with the widest precision of that storage. For example,
  // SQL_LONG with scale -2 becomes NUMERIC(9,2).
  const bool scaled = t.Scale < 0;
  switch (t.Type) {
    case SQL_SHORT:
      return {scaled ? Format("NUMERIC(4,%d)", {-t.Scale}) : "SMALLINT", 2};
    case SQL_LONG:
      return {scaled ? Format("NUMERIC(9,%d)", {-t.Scale}) : "INTEGER", 4};
    case SQL_INT64:
      return {scaled ? Format("NUMERIC(18,%d)", {-t.Scale}) : "BIGINT", 8};
    case SQL_FLOAT:
      return {"FLOAT", 4};
    case SQL_DOUBLE:
      return {"DOUBLE PRECISION", 8};
    case SQL_BOOLEAN:
      return {"BOOLEAN", 1};
    case SQL_TIMESTAMP:
      return {"TIMESTAMP", 8};
    case SQL_TYPE_DATE:
      return {"DATE", 4};
    case SQL_TYPE_TIME:
      return {"TIME", 4};
    case SQL_VARYING:
      return {Format("VARCHAR(%d) CHARACTER SET %s", {t.Length / perChar, charSet}), t.Length + 2};
    case SQL_TEXT:
      return {Format("CHAR(%d) CHARACTER SET %s", {t.Length / perChar, charSet}), t.Length};
    // A text blob is declared as VARCHAR(2000), for example 8002 bytes at 4 bytes per character. A
    // binary blob gives an empty declaration, which turns grouping off.
    case SQL_BLOB:
      if (t.SubType != isc_blob_text) return {};
      return {Format("VARCHAR(%d) CHARACTER SET %s", {kBlobChars, charSet}),
              kBlobChars * perChar + 2};
    default:
      return {};
  }
}

}  // namespace

// The values are built outside the try, so an invalid identifier raises its own error and never
// reaches RaiseWriteError.
void TFirebirdLogInsert::Insert(const TDbLogMessage& message) {
  const TFbParams params = InsertParams(message);
  try {
    connection_.Prepared(SingleInsert()).Execute(connection_.WriteTransaction(), params);
  } catch (const std::exception& e) {
    connection_.RaiseWriteError(e);
  }
}

void TFirebirdLogInsert::ReadProcedure() {
  // This is set first, so a failed prepare or an undeclarable type is not tried again at the next
  // group. groupSize_ then stays 1 on every early return.
  procedureRead_ = true;
  const std::vector<TFbType> types = connection_.Prepared(SingleInsert()).ParameterTypes();
  const auto sets = TOv3FirebirdUtils(connection_).CharacterSets();
  size_t bytes = 0;
  declarations_.clear();
  for (const TFbType& t : types) {
    TDeclaration d = Declare(t, sets);
    // A procedure the block cannot call with its own types gets one message at a time.
    if (d.Text.empty()) return;
    declarations_.push_back(d.Text);
    bytes += d.Bytes;
  }
  // A parameter count other than 19 keeps single inserts.
  if (declarations_.size() != kParameters) return;
  // For example, a sum of 10,000 bytes gives 2,097,152 / 10,000 = 209, which is clamped to 100. A
  // sum of 50,000 bytes gives 41.
  groupSize_ = std::clamp<size_t>(kMaxBlockBytes / std::max<size_t>(bytes, 1), 1, kMaxGroup);
}

TFbStatement& TFirebirdLogInsert::Block(size_t count) {
  if (count == 1) return connection_.Prepared(SingleInsert());
  std::string params, calls;
  for (size_t m = 0; m < count; ++m) {
    calls += std::string("EXECUTE PROCEDURE ") + kProcedure;
    for (size_t k = 0; k < kParameters; ++k) {
      const std::string name = Format("P%d_%d", {static_cast<int>(m), static_cast<int>(k)});
      params += (params.empty() ? "" : ", ") + name + " " + declarations_[k] + " = ?";
      calls += (k ? ", :" : " :") + name;
    }
    calls += ";\n";
  }
  return connection_.Prepared("EXECUTE BLOCK (" + params + ") AS BEGIN\n" + calls + "END");
}

bool TFirebirdLogInsert::GoesAlone(const TDbLogMessage& m) const {
  // A message goes alone when any of its ten texts has a size() above kBlobChars.
  for (const TSharedText* t :
       {&m.PatLink, &m.Version, &m.LocationName, &m.ComputerName, &m.UserName, &m.ClientName,
        &m.LinkUser, &m.Text, &m.Parameters, &m.ErrorText})
    if (t->size() > static_cast<size_t>(kBlobChars)) return true;
  return false;
}

void TFirebirdLogInsert::InsertAlone(size_t index, const TFbParams& params,
                                     std::vector<IV3DbLogGroupInsert::TRefusal>& refused) {
  try {
    connection_.Prepared(SingleInsert()).Execute(connection_.WriteTransaction(), params);
  } catch (const std::exception& e) {
    // A message failure is recorded with its index and the server's text, and the loop goes on.
    // Any other failure stops the whole call.
    if (!IsMessageFailure(e)) connection_.RaiseWriteError(e);
    refused.push_back({index, e.what()});
  }
}

std::vector<IV3DbLogGroupInsert::TRefusal> TFirebirdLogInsert::InsertGroups(
    const std::vector<const TDbLogMessage*>& messages) {
  // The procedure is read lazily, at the first call only.
  if (!procedureRead_) ReadProcedure();
  std::vector<IV3DbLogGroupInsert::TRefusal> refused;
  // The values are indexed by message position, so that grouped can refer back to them and
  // refusals keep the caller's indexes.
  std::vector<TFbParams> params(messages.size());
  std::vector<size_t> grouped;
  for (size_t i = 0; i < messages.size(); ++i) {
    try {
      params[i] = InsertParams(*messages[i]);
    } catch (const EKrnError& e) {
      refused.push_back({i, e.what()});
      continue;
    }
    // With groupSize_ at 1, every message is inserted alone in this first loop.
    if (groupSize_ > 1 && !GoesAlone(*messages[i]))
      grouped.push_back(i);
    else
      InsertAlone(i, params[i], refused);
  }
  for (size_t at = 0; at < grouped.size();) {
    // Full groups, then what is left in sizes of powers of two: few statements to prepare.
    size_t count = std::min(groupSize_, grouped.size() - at);
    // This clears low bits until one is left, giving the largest power of two that is not above
    // count. For example, with 100 per group and 237 messages, the blocks hold 100, 100, 32, 4 and
    // 1.
    if (count < groupSize_)
      while (count & (count - 1)) count &= count - 1;
    TFbParams all;
    // The values are concatenated in the same message order that Block declares.
    for (size_t k = at; k < at + count; ++k) all.Append(params[grouped[k]]);
    try {
      Block(count).Execute(connection_.WriteTransaction(), all);
    } catch (const std::exception& e) {
      // A lock conflict or a lost connection raises here, and the later groups are not sent.
      if (!IsMessageFailure(e)) connection_.RaiseWriteError(e);
      // The block stored none of them: one at a time, each refusal is a message's own.
      for (size_t k = at; k < at + count; ++k) InsertAlone(grouped[k], params[grouped[k]], refused);
    }
    at += count;
  }
  // Refusals from single inserts come before those from failed blocks. Sorting them returns them
  // in message order.
  std::sort(refused.begin(), refused.end(),
            [](const auto& a, const auto& b) { return a.Index < b.Index; });
  return refused;
}
