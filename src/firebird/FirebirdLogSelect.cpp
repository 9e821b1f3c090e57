#include "firebird/FirebirdLogSelect.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "firebird/FirebirdDbDataset.h"

namespace {

// The empty date-time stands for an open end.
bool IsZeroTime(TDateTime t) {
  return std::fabs(t) <= 1e-12;
}

int StrToInt(std::string_view text) {
  int value = 0;
  if (!TryStrToInt(text, value)) RaiseError(Format(SInvalidInteger, {text}));
  return value;
}

// A name between double quotes: its own double quotes doubled.
std::string Quoted(const std::string& name) {
  std::string r = "\"";
  for (char c : name) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + '"';
}

// What a "?" of the where text takes: the value of the last filter of its class.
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

// The last filter of each class, whose values the parameters take.
struct TLastFilters {
  const TCreatedDateTimeFilter* Time = nullptr;
  const TPatientSelectFilter* Patient = nullptr;
  const TImageSelectFilter* Image = nullptr;
  const TImageSelectFilter* ImagePatient = nullptr;  // the last image filter naming a patient
  const TComputerNameFilter* Computer = nullptr;
  const TClientNameFilter* Client = nullptr;
  const TUserNameFilter* User = nullptr;
  const TLogFunctionIDFilter* Function = nullptr;
};

class TWhere {
 public:
  explicit TWhere(const std::vector<TOv3FirebirdUtils::TTextColumn>& viewTexts)
      : viewTexts_(viewTexts) {}

  void Add(const char* clause, std::initializer_list<TSlot> slots) {
    text_ += text_.empty() ? " where " : " and ";
    text_ += clause;
    slots_.insert(slots_.end(), slots);
  }
  // column=value; on a column of character set NONE, either encoding of the value.
  void AddText(const char* column, TSlot utf8, TSlot ansi) {
    if (!IsNone(column)) return Add(Format("\"%s\"=?", {column}).c_str(), {utf8});
    Add(Format("(\"%s\"=? or \"%s\"=?)", {column, column}).c_str(), {utf8, ansi});
    none_.push_back(utf8);
  }
  const std::string& Text() const { return text_; }
  const std::vector<TSlot>& Slots() const { return slots_; }
  bool SentAsBytes(TSlot slot) const {
    return std::find(none_.begin(), none_.end(), slot) != none_.end();
  }

 private:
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

void AddClauses(const TDbSelectFilters* filters, TWhere& where, TLastFilters& last) {
  for (int i = 0; filters && i < filters->Count(); ++i) {
    const TDbSelectFilter* f = filters->Items(i);
    const std::type_info& t = typeid(*f);
    if (t == typeid(TCreatedDateTimeFilter)) {
      last.Time = static_cast<const TCreatedDateTimeFilter*>(f);
      bool from = !IsZeroTime(last.Time->FromDateTime), to = !IsZeroTime(last.Time->ToDateTime);
      if (from && to)
        where.Add("\"TIMEOFMESSAGE\">=? and TimeOfMessage<?", {TSlot::FromDt, TSlot::ToDt});
      else if (from)
        where.Add("\"TIMEOFMESSAGE\">=?", {TSlot::FromDt});
      else if (to)
        where.Add("\"TIMEOFMESSAGE\"<?", {TSlot::ToDt});
    } else if (t == typeid(TPatientSelectFilter)) {
      last.Patient = static_cast<const TPatientSelectFilter*>(f);
      if (last.Patient->ClinicID != 0) where.Add("\"CLINICID\"=?", {TSlot::ClinicID});
      where.Add("\"PATIENTID\"=?", {TSlot::PatientID});
    } else if (t == typeid(TImageSelectFilter)) {
      // An image of any patient unless the filter names its patient as well.
      last.Image = static_cast<const TImageSelectFilter*>(f);
      where.Add("\"IMAGEID\"=?", {TSlot::ImageID});
      if (!last.Image->PatientID.empty()) {
        where.Add("\"PATIENTID\"=?", {TSlot::ImagePatientID});
        last.ImagePatient = last.Image;
      }
    } else if (t == typeid(TComputerNameFilter)) {
      last.Computer = static_cast<const TComputerNameFilter*>(f);
      where.AddText("COMPUTERNAME", TSlot::Computer, TSlot::ComputerAnsi);
    } else if (t == typeid(TClientNameFilter)) {
      last.Client = static_cast<const TClientNameFilter*>(f);
      where.AddText("CLIENTNAME", TSlot::Client, TSlot::ClientAnsi);
    } else if (t == typeid(TUserNameFilter)) {
      last.User = static_cast<const TUserNameFilter*>(f);
      where.AddText("USERNAME", TSlot::User, TSlot::UserAnsi);
    } else if (t == typeid(TLogFunctionIDFilter)) {
      last.Function = static_cast<const TLogFunctionIDFilter*>(f);
      where.Add("\"FUNCTIONID\"=?", {TSlot::Function});
    }
  }
}

// The text as the ANSI code page holds it; as it is when that cannot hold it.
std::string AnsiBytes(const std::string& utf8) {
  std::string ansi;
  return TryUtf8ToAnsi(utf8, ansi) ? ansi : utf8;
}

void AddValue(TFbParams& p, TSlot slot, const TLastFilters& last, bool asBytes) {
  auto text = [&](const std::string& value) {
    if (asBytes)
      p.AddBytes(value);
    else
      p.AddText(value);
  };
  switch (slot) {
    case TSlot::FromDt:
      return p.AddTime(last.Time->FromDateTime);
    case TSlot::ToDt:
      return p.AddTime(last.Time->ToDateTime);
    case TSlot::ClinicID:
      return p.AddInteger(last.Patient->ClinicID);
    case TSlot::PatientID:
      return p.AddInteger(StrToInt(CompactID(last.Patient->PatientID)));
    case TSlot::ImageID:
      return p.AddInteger(StrToInt(CompactID(last.Image->ImageID)));
    case TSlot::ImagePatientID:
      return p.AddInteger(StrToInt(CompactID(last.ImagePatient->PatientID)));
    case TSlot::Computer:
      return text(last.Computer->ComputerName);
    case TSlot::ComputerAnsi:
      return p.AddBytes(AnsiBytes(last.Computer->ComputerName));
    case TSlot::Client:
      return text(last.Client->ClientName);
    case TSlot::ClientAnsi:
      return p.AddBytes(AnsiBytes(last.Client->ClientName));
    case TSlot::User:
      return text(last.User->UserName);
    case TSlot::UserAnsi:
      return p.AddBytes(AnsiBytes(last.User->UserName));
    case TSlot::Function:
      return p.AddInteger(last.Function->FunctionID);
  }
}

// Every column of the view; beside each text blob, its text when it is short (see
// FbShortColumnPrefix), so that most rows need no round trips of their own.
std::string ColumnList(const std::vector<TOv3FirebirdUtils::TTextColumn>& viewTexts) {
  std::string list = Quoted(FirebirdLogView) + ".*";
  for (const auto& c : viewTexts) {
    if (!c.Blob) continue;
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
                                     const std::vector<TOv3FirebirdUtils::TTextColumn>& viewTexts) {
  TWhere where(viewTexts);
  TLastFilters last;
  AddClauses(filters, where, last);
  TFirebirdLogSelect select;
  select.Sql = Format("select first %d ", {maxCount}) + ColumnList(viewTexts) + " from " +
               Quoted(FirebirdLogView) + where.Text() + " Order by \"TIMEOFMESSAGE\" Asc";
  for (TSlot slot : where.Slots()) AddValue(select.Params, slot, last, where.SentAsBytes(slot));
  return select;
}
