/*
 * Turns the selection filters into one select on the log view together with its parameter values.
 * LogSelectPlan lists the terms. Each term adds a clause to TWhere along with the slots that its
 * "?" marks take, in order. The values are then taken from the plan slot by slot, so the parameter
 * order follows the clause text. A text filter on a column of character set NONE compares against
 * both a UTF-8 and an ANSI form of the value. The column list adds, for each text blob, a short
 * cut of its text and a flag telling whether the text is longer than that cut.
 */
#include "firebird/FirebirdLogSelect.h"

#include <algorithm>

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "firebird/FirebirdDbDataset.h"
#include "logmodel/LogSelectPlan.h"

namespace {

// This raises SInvalidInteger for a patient or image identifier that is not a number.
int StrToInt(std::string_view text) {
  int value = 0;
  if (!TryStrToInt(text, value)) RaiseError(Format(SInvalidInteger, {text}));
  return value;
}

// A name between double quotes: its own double quotes doubled.
std::string Quoted(const std::string& name) {
  // For example, a"b becomes "a""b".
  std::string r = "\"";
  for (char c : name) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + '"';
}

// What a "?" of the where text takes; its value comes from the plan.
enum class TSlot {
  FromDt,
  ToDt,
  ClinicID,
  PatientID,
  ImageID,
  ImagePatientID,
  Computer,
  ComputerAnsi,
  Client,
  ClientAnsi,
  User,
  UserAnsi,
  Function
};

class TWhere {
 public:
  explicit TWhere(const std::vector<TOv3FirebirdUtils::TTextColumn>& viewTexts)
      : viewTexts_(viewTexts) {}

  // The first clause opens with " where " and later ones with " and ". The slots must be listed in
  // the order that their "?" marks appear in the clause.
  void Add(const char* clause, std::initializer_list<TSlot> slots) {
    text_ += text_.empty() ? " where " : " and ";
    text_ += clause;
    slots_.insert(slots_.end(), slots);
  }
  // column=value; on a column of character set NONE, either encoding of the value.
  void AddText(const char* column, TSlot utf8, TSlot ansi) {
    // A column that is absent from viewTexts counts as not NONE and gets a single comparison.
    if (!IsNone(column)) return Add(Format("\"%s\"=?", {column}).c_str(), {utf8});
    Add(Format("(\"%s\"=? or \"%s\"=?)", {column, column}).c_str(), {utf8, ansi});
    // The UTF-8 slot is recorded so that its value is sent as raw bytes, which the NONE column
    // compares byte for byte.
    none_.push_back(utf8);
  }
  const std::string& Text() const { return text_; }
  const std::vector<TSlot>& Slots() const { return slots_; }
  bool SentAsBytes(TSlot slot) const {
    return std::find(none_.begin(), none_.end(), slot) != none_.end();
  }

 private:
  // The first entry with exactly this name decides.
  bool IsNone(const char* column) const {
    for (const auto& c : viewTexts_)
      if (c.Name == column) return c.CharSet == "NONE";
    return false;
  }

  const std::vector<TOv3FirebirdUtils::TTextColumn>& viewTexts_;
  std::string text_;
  std::vector<TSlot> slots_;
  std::vector<TSlot> none_;
};

// Each case returns. A value outside the enumeration falls through to RaiseUnknownSelectTerm.
void AddTerm(TWhere& where, TLogSelectTerm term) {
  switch (term) {
    case TLogSelectTerm::TimeRange:
      return where.Add("\"TIMEOFMESSAGE\">=? and TimeOfMessage<?", {TSlot::FromDt, TSlot::ToDt});
    case TLogSelectTerm::TimeFrom:
      return where.Add("\"TIMEOFMESSAGE\">=?", {TSlot::FromDt});
    case TLogSelectTerm::TimeTo:
      return where.Add("\"TIMEOFMESSAGE\"<?", {TSlot::ToDt});
    case TLogSelectTerm::ClinicID:
      return where.Add("\"CLINICID\"=?", {TSlot::ClinicID});
    case TLogSelectTerm::PatientID:
      return where.Add("\"PATIENTID\"=?", {TSlot::PatientID});
    case TLogSelectTerm::ImageID:
      return where.Add("\"IMAGEID\"=?", {TSlot::ImageID});
    case TLogSelectTerm::ImagePatientID:
      // This compares the same PATIENTID column, but its value comes from plan.ImagePatient.
      return where.Add("\"PATIENTID\"=?", {TSlot::ImagePatientID});
    case TLogSelectTerm::ComputerName:
      return where.AddText("COMPUTERNAME", TSlot::Computer, TSlot::ComputerAnsi);
    case TLogSelectTerm::ClientName:
      return where.AddText("CLIENTNAME", TSlot::Client, TSlot::ClientAnsi);
    case TLogSelectTerm::UserName:
      return where.AddText("USERNAME", TSlot::User, TSlot::UserAnsi);
    case TLogSelectTerm::FunctionID:
      return where.Add("\"FUNCTIONID\"=?", {TSlot::Function});
  }
  RaiseUnknownSelectTerm(term);
}

// The text as the ANSI code page holds it; as it is when that cannot hold it.
std::string AnsiBytes(const std::string& utf8) {
  std::string ansi;
  // When the code page cannot hold the text, both alternatives of the clause compare the same
  // UTF-8 bytes.
  return TryUtf8ToAnsi(utf8, ansi) ? ansi : utf8;
}

// The code dereferences the plan part that belongs to the slot. It relies on LogSelectPlan having
// set that part for every term it lists.
void AddValue(TFbParams& p, TSlot slot, const TLogSelectPlan& plan, bool asBytes) {
  // AddBytes sends the value with character set NONE and AddText sends it as UTF-8, as
  // TFbStatement::Input declares them.
  auto text = [&](const std::string& value) {
    if (asBytes)
      p.AddBytes(value);
    else
      p.AddText(value);
  };
  switch (slot) {
    case TSlot::FromDt:
      return p.AddTime(plan.Time->FromDateTime);
    case TSlot::ToDt:
      return p.AddTime(plan.Time->ToDateTime);
    case TSlot::ClinicID:
      return p.AddInteger(plan.Patient->ClinicID);
    case TSlot::PatientID:
      return p.AddInteger(StrToInt(CompactID(plan.Patient->PatientID)));
    case TSlot::ImageID:
      return p.AddInteger(StrToInt(CompactID(plan.Image->ImageID)));
    case TSlot::ImagePatientID:
      return p.AddInteger(StrToInt(CompactID(plan.ImagePatient->PatientID)));
    case TSlot::Computer:
      return text(plan.Computer->ComputerName);
    case TSlot::ComputerAnsi:
      return p.AddBytes(AnsiBytes(plan.Computer->ComputerName));
    case TSlot::Client:
      return text(plan.Client->ClientName);
    case TSlot::ClientAnsi:
      return p.AddBytes(AnsiBytes(plan.Client->ClientName));
    case TSlot::User:
      return text(plan.User->UserName);
    case TSlot::UserAnsi:
      return p.AddBytes(AnsiBytes(plan.User->UserName));
    case TSlot::Function:
      return p.AddInteger(plan.Function->FunctionID);
  }
}

// Every column of the view; beside each text blob, its text when it is short (see
// FbShortColumnPrefix), so that most rows need no round trips of their own.
std::string ColumnList(const std::vector<TOv3FirebirdUtils::TTextColumn>& viewTexts) {
  // The view's own columns come first through .*, and the extra columns for the blobs are appended
  // after them.
  std::string list = Quoted(FirebirdLogView) + ".*";
  for (const auto& c : viewTexts) {
    // Non-blob columns already arrive whole through the .* part.
    if (!c.Blob) continue;
    // For example, a UTF8 blob named TEXT adds a VARCHAR(2000) of its first 2000 characters under
    // the short prefix name. It also adds 1 or 0 under the long prefix name, telling whether
    // CHAR_LENGTH is above 2000.
    list += Format(
        ", CAST(SUBSTRING(%s FROM 1 FOR %d) AS VARCHAR(%d) CHARACTER SET %s) AS %s, "
        "IIF(CHAR_LENGTH(%s) > %d, 1, 0) AS %s",
        {Quoted(c.Name), FirebirdShortTextChars, FirebirdShortTextChars, c.CharSet,
         Quoted(FbShortColumnPrefix + c.Name), Quoted(c.Name), FirebirdShortTextChars,
         Quoted(FbLongColumnPrefix + c.Name)});
  }
  return list;
}

}  // namespace

TFirebirdLogSelect FirebirdLogSelect(const TDbSelectFilters* filters, int32_t maxCount,
                                     const std::vector<TOv3FirebirdUtils::TTextColumn>& viewTexts,
                                     TSelectEnd end) {
  const TLogSelectPlan plan = LogSelectPlan(filters);
  TWhere where(viewTexts);
  for (TLogSelectTerm term : plan.Terms) AddTerm(where, term);
  TFirebirdLogSelect select;
  // first %d limits the rows that the inner query takes, before the outer query orders them.
  const std::string first = Format("select first %d ", {maxCount}) + ColumnList(viewTexts) +
                            " from " + Quoted(FirebirdLogView) + where.Text();
  // The newest end: the rows still come oldest first; LogID decides between equal times, so
  // that the same rows are chosen every time.
  select.Sql = end == TSelectEnd::Earliest
                   ? first + " Order by \"TIMEOFMESSAGE\" Asc"
                   : "select * from (" + first +
                         " Order by \"TIMEOFMESSAGE\" Desc, \"LOGID\" Desc) Order by "
                         "\"TIMEOFMESSAGE\" Asc, \"LOGID\" Asc";
  // The values are added in slot order, which is the order of the "?" marks in where.Text().
  for (TSlot slot : where.Slots()) AddValue(select.Params, slot, plan, where.SentAsBytes(slot));
  return select;
}
