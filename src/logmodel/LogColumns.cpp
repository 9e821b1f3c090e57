/*
 * Describes every log column in one compile-time table, kColumns, with one row per enumerator.
 * Plain text fields and numeric fields share template-made cells, while patient, image and time
 * have hand-written text, comparison and sort keys. Static assertions check the table's order and
 * detail places. The default visibility bits and the detail-pane order are derived from the rows
 * at compile time. The public functions look a row up by ordinal or persisted name, and caption
 * and width raise for unknown ordinals.
 */
#include "logmodel/LogColumns.h"

#include <algorithm>
#include <cmath>

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "logmodel/DbLogMessage.h"

namespace {

// TDateTime counts days, so one millisecond is 1/86,400,000 of a day; LogTimeKey uses the inverse
// factor.
constexpr double kOneMillisecond = 1.0 / 86400000.0;

template <class T>
int CompareValues(T a, T b) {
  // Needs only < and >, so it works for the integer and enum fields that NumberCells passes.
  return a < b ? -1 : (a > b ? 1 : 0);
}

// ---------------------------------------------------------------- kinds of columns

// A text shown, compared and ranked as the record holds it.
template <TLogTextField F>
std::string FieldText(const TDbLogMessage& m, bool, const TFormatSettings&) {
  return (m.*F).str();
}
template <TLogTextField F>
int CompareFieldTexts(const TDbLogMessage& a, const TDbLogMessage& b, bool) {
  return CompareStr(a.*F, b.*F);
}
template <TLogTextField F>
TLogSortText FieldSortText(bool) {
  return {F, nullptr};
}
template <TLogTextField F>
constexpr TLogColumnCells TextCells() {
  // PlainText is the field itself, and there is no numeric sort key, so sorts rank the held text
  // directly.
  return {FieldText<F>, CompareFieldTexts<F>, F, nullptr, FieldSortText<F>};
}

// A number ordered by its value and shown by text.
template <auto F>
int CompareNumbers(const TDbLogMessage& a, const TDbLogMessage& b, bool) {
  return CompareValues(a.*F, b.*F);
}
template <auto F>
int64_t NumberKey(const TDbLogMessage& m) {
  return static_cast<int64_t>(m.*F);
}
template <auto F>
std::string Decimal(const TDbLogMessage& m, bool, const TFormatSettings&) {
  return std::to_string(m.*F);
}
template <auto F>
constexpr TLogColumnCells NumberCells(std::string (*text)(const TDbLogMessage&, bool,
                                                          const TFormatSettings&) = Decimal<F>) {
  // Text defaults to the decimal value; the sort key is the same value widened to int64, so it
  // agrees with CompareNumbers.
  return {text, CompareNumbers<F>, nullptr, NumberKey<F>, nullptr};
}

// ---------------------------------------------------------------- columns of their own

std::string ActionText(const TDbLogMessage& m, bool, const TFormatSettings&) {
  return LogFunctionText(m.FunctionID);
}

std::string ClinicText(const TDbLogMessage& m, bool, const TFormatSettings&) {
  // Clinic 0 shows an empty cell, but it still orders numerically, so those rows sort before every
  // other clinic.
  return m.ClinicID == 0 ? std::string() : std::to_string(m.ClinicID);
}

std::string ResultText(const TDbLogMessage& m, bool, const TFormatSettings&) {
  // Any LogResult other than lrFalse or lrTrue shows an empty cell, while ordering still uses the
  // raw number.
  if (m.LogResult == TDbLogMessage::lrFalse) return "false";
  if (m.LogResult == TDbLogMessage::lrTrue) return "true";
  return std::string();
}

// Patient: the link in patient-link mode; otherwise the identifier, ordered by its expanded
// form and shown in its compact one.
std::string PatientText(const TDbLogMessage& m, bool patientLinkMode, const TFormatSettings&) {
  return patientLinkMode ? m.PatLink.str() : CompactID(m.PatID);
}
int ComparePatients(const TDbLogMessage& a, const TDbLogMessage& b, bool patientLinkMode) {
  if (patientLinkMode) return CompareStr(a.PatLink, b.PatLink);
  return CompareStr(ExpandPatientID(a.PatID), ExpandPatientID(b.PatID));
}
TLogSortText PatientSortText(bool patientLinkMode) {
  if (patientLinkMode) return {&TDbLogMessage::PatLink, nullptr};
  return {&TDbLogMessage::PatID, ExpandPatientID};
}

// Image: a version number where either message has one, the identifier otherwise.
std::string ImageText(const TDbLogMessage& m, bool, const TFormatSettings&) {
  // A message with version 3 shows "v3"; a message without a version number shows its compact
  // identifier.
  return m.ImgVNum != 0 ? Format("v%d", {m.ImgVNum}) : CompactID(m.ImgID);
}
int CompareImages(const TDbLogMessage& a, const TDbLogMessage& b, bool) {
  // When one image has version 3 and the other has 0, 3 is compared with 0 and the versionless one
  // sorts first. Only when both are 0 do the expanded identifiers decide, which matches SortNumber
  // ImgVNum plus SortText ImgID.
  if (a.ImgVNum != 0 || b.ImgVNum != 0) return CompareValues(a.ImgVNum, b.ImgVNum);
  return CompareStr(ExpandImageID(a.ImgID), ExpandImageID(b.ImgID));
}
TLogSortText ImageSortText(bool) {
  return {&TDbLogMessage::ImgID, ExpandImageID};
}

// Time: time stamps less than a millisecond apart are equal.
std::string TimeText(const TDbLogMessage& m, bool, const TFormatSettings& fs) {
  return DateTimeToStr(m.TimeStamp, fs);
}
int CompareTimes(const TDbLogMessage& a, const TDbLogMessage& b, bool) {
  // Stamps 0.4 ms apart compare equal here; sorts key on LogTimeKey instead.
  if (std::fabs(a.TimeStamp - b.TimeStamp) < kOneMillisecond) return 0;
  return a.TimeStamp < b.TimeStamp ? -1 : 1;
}
int64_t TimeSortKey(const TDbLogMessage& m) {
  return LogTimeKey(m.TimeStamp);
}

// ---------------------------------------------------------------- the table

constexpr int32_t kWide = 150, kMedium = 100, kNarrow = 70;

// Enumerator, persisted name, caption, default width, shown by default, place in the detail
// pane, cells.
// clang-format off
constexpr std::array<TLogColumnInfo, kLogColumnCount> kColumns = {{
    {lcFunctionID, "lcFunctionID", "Action", kWide, true, 10,
     NumberCells<&TDbLogMessage::FunctionID>(ActionText)},
    {lcClinicID, "lcClinicID", "Clinic", kNarrow, true, 80,
     NumberCells<&TDbLogMessage::ClinicID>(ClinicText)},
    {lcPatID, "lcPatID", "Patient", kNarrow, true, 90,
     {PatientText, ComparePatients, nullptr, nullptr, PatientSortText}},
    {lcImgID, "lcImgID", "Image", kNarrow, true, 100,
     {ImageText, CompareImages, nullptr, NumberKey<&TDbLogMessage::ImgVNum>, ImageSortText}},
    {lcText, "lcText", "Text", kNarrow, true, 140, TextCells<&TDbLogMessage::Text>()},
    {lcParameters, "lcParameters", "Parameters", kNarrow, false, 150,
     TextCells<&TDbLogMessage::Parameters>()},
    {lcLogResult, "lcLogResult", "Result", kNarrow, false, 20,
     NumberCells<&TDbLogMessage::LogResult>(ResultText)},
    {lcErrorText, "lcErrorText", "Error", kNarrow, false, 160,
     TextCells<&TDbLogMessage::ErrorText>()},
    {lcVersion, "lcVersion", "Version", kNarrow, false, 130, TextCells<&TDbLogMessage::Version>()},
    {lcSource, "lcSource", "Source", kNarrow, false, 120, NumberCells<&TDbLogMessage::Source>()},
    {lcUserName, "lcUserName", "User", kNarrow, false, 30, TextCells<&TDbLogMessage::UserName>()},
    {lcLinkUser, "lcLinkUser", "Link", kNarrow, false, 40, TextCells<&TDbLogMessage::LinkUser>()},
    {lcComputerName, "lcComputerName", "Computer", kMedium, true, 50,
     TextCells<&TDbLogMessage::ComputerName>()},
    {lcClientName, "lcClientName", "Client", kNarrow, false, 60,
     TextCells<&TDbLogMessage::ClientName>()},
    {lcTimeStamp, "lcTimeStamp", "Time", kWide, true, 0,
     {TimeText, CompareTimes, nullptr, TimeSortKey, nullptr}},
    {lcProcID, "lcProcID", "Process", kNarrow, false, 110, NumberCells<&TDbLogMessage::ProcID>()},
    {lcLocationName, "lcLocationName", "Location", kNarrow, false, 70,
     TextCells<&TDbLogMessage::LocationName>()},
}};
// clang-format on

constexpr bool EveryRowInItsPlace() {
  // Row i must hold enumerator i, because FindLogColumn indexes kColumns by ordinal. Each row also
  // needs a name, a caption, Text, Compare and at least one sort key.
  for (int i = 0; i < kLogColumnCount; ++i) {
    const TLogColumnInfo& c = kColumns[static_cast<size_t>(i)];
    if (c.Column != i || !c.Name || !c.Caption || !c.Cells.Text || !c.Cells.Compare ||
        (!c.Cells.SortNumber && !c.Cells.SortText))
      return false;
  }
  return true;
}
// GCC's sanitizer build cannot compare the function addresses at compile time; the plain
// build checks it.
#ifndef __SANITIZE_ADDRESS__
static_assert(EveryRowInItsPlace(), "a row for every column, in the order of the enumeration");
#endif

// Two columns sharing a place would leave their detail order unspecified, because std::sort is not
// stable.
constexpr bool DetailPlacesDiffer() {
  for (const TLogColumnInfo& a : kColumns)
    for (const TLogColumnInfo& b : kColumns)
      if (a.Column != b.Column && a.DetailPlace == b.DetailPlace) return false;
  return true;
}
static_assert(DetailPlacesDiffer(), "every column has a place of its own in the detail pane");

constexpr int32_t ShownByDefault() {
  // Bit n for ordinal n: Action 1, Clinic 2, Patient 4, Image 8, Text 16, Computer 4096 and Time
  // 16384 sum to 20511.
  int32_t bits = 0;
  for (const TLogColumnInfo& c : kColumns)
    if (c.ShownByDefault) bits |= int32_t{1} << c.Column;
  return bits;
}

// Sorts ordinals by DetailPlace at compile time: Time (0) first, then Action (10) and Result (20),
// with Error (160) last.
constexpr std::array<TLogColumn, kLogColumnCount> DetailOrder() {
  std::array<TLogColumn, kLogColumnCount> order{};
  for (size_t i = 0; i < order.size(); ++i) order[i] = kColumns[i].Column;
  std::sort(order.begin(), order.end(), [](TLogColumn a, TLogColumn b) {
    return kColumns[static_cast<size_t>(a)].DetailPlace <
           kColumns[static_cast<size_t>(b)].DetailPlace;
  });
  return order;
}
constexpr std::array<TLogColumn, kLogColumnCount> kDetailOrder = DetailOrder();

const TLogColumnInfo& CheckedColumn(int column) {
  const TLogColumnInfo* c = FindLogColumn(column);
  // Unknown ordinals are named by number, so 42 raises "Unknown column flag 42".
  if (!c) throw EKrnError(Format("Unknown column flag %s", {LogColumnName(column)}));
  return *c;
}

}  // namespace

// constinit makes the value constant-initialised, so other static initialisers can read it without
// initialisation-order problems.
constinit const int32_t kDefaultVisibleColumns = ShownByDefault();

int64_t LogTimeKey(TDateTime t) {
  // One day is 86,400,000 ms: a stamp of 1.5 gives 129,600,000.
  const double ms = t * 86400000.0;
  // NaN maps to 0, and magnitudes beyond ±9e18 clamp, because llround of a value outside int64 has
  // no defined result.
  if (std::isnan(ms)) return 0;
  if (ms >= 9e18) return INT64_MAX;
  if (ms <= -9e18) return INT64_MIN;
  return std::llround(ms);
}

const std::array<TLogColumnInfo, kLogColumnCount>& LogColumns() {
  return kColumns;
}

const TLogColumnInfo* FindLogColumn(int tag) {
  // Negative tags and tags at or above kLogColumnCount give nullptr.
  return tag >= 0 && tag < kLogColumnCount ? &kColumns[static_cast<size_t>(tag)] : nullptr;
}

const std::array<TLogColumn, kLogColumnCount>& LogColumnsInDetailOrder() {
  return kDetailOrder;
}

std::string LogColumnName(int column) {
  const TLogColumnInfo* c = FindLogColumn(column);
  // A value outside the enumeration, such as 17, yields "17".
  return c ? c->Name : std::to_string(column);
}

std::optional<TLogColumn> LogColumnFromName(std::string_view name) {
  for (const TLogColumnInfo& c : kColumns)
    if (SameText(name, c.Name)) return c.Column;
  return std::nullopt;
}

std::string LogColumnCaption(int column) {
  return CheckedColumn(column).Caption;
}

int32_t DefaultColumnWidth(int column) {
  return CheckedColumn(column).DefaultWidth;
}
