#pragma once
// The analyser's columns, described once: the persisted name, the caption, the default width
// and visibility, the place in the detail pane, the cell text and the order of every column.
// A new column is an enumerator here and a row in LogColumns.cpp; the build fails while the
// row is missing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/KrnDateUtils.h"
#include "core/KrnSharedText.h"

class TDbLogMessage;
struct TDbLogMessageFields;

enum TLogColumn : int {
  lcFunctionID,
  lcClinicID,
  lcPatID,
  lcImgID,
  lcText,
  lcParameters,
  lcLogResult,
  lcErrorText,
  lcVersion,
  lcSource,
  lcUserName,
  lcLinkUser,
  lcComputerName,
  lcClientName,
  lcTimeStamp,
  lcProcID,
  lcLocationName,
};
// One past the last enumerator: a column added at the end moves it along.
inline constexpr int kLogColumnCount = lcLocationName + 1;

// A text field of the record.
using TLogTextField = TSharedText TDbLogMessageFields::*;
// The form in which a sort ranks texts (the expanded identifier); nullptr: the text itself.
using TLogSortForm = std::string (*)(std::string_view);

// The text that the sort ranks for a column, and the form it ranks it in.
struct TLogSortText {
  TLogTextField Field = nullptr;
  TLogSortForm Form = nullptr;
};

// How a column shows and orders messages.
struct TLogColumnCells {
  // The cell's text (the Time cell in the date and time forms of fs).
  std::string (*Text)(const TDbLogMessage& m, bool patientLinkMode, const TFormatSettings& fs);
  // Ascending order of two messages by this column alone: <0, 0, >0.
  int (*Compare)(const TDbLogMessage& a, const TDbLogMessage& b, bool patientLinkMode);
  // The field of a column that shows and compares a text as it is held; else nullptr.
  TLogTextField PlainText;
  // The keys a sort reads once per row, agreeing with Compare: a number (nullptr: none) and a
  // text whose rank orders the rows (nullptr: none). With both, a row's number decides where
  // it is not 0, and the rows whose number is 0 stand where 0 would, ordered by their texts.
  int64_t (*SortNumber)(const TDbLogMessage& m);
  TLogSortText (*SortText)(bool patientLinkMode);
};

struct TLogColumnInfo {
  TLogColumn Column;
  const char* Name;  // persisted ("lcTimeStamp"): settings files, ovlog --columns
  const char* Caption;
  int32_t DefaultWidth;
  bool ShownByDefault;
  // Where the detail pane lists the column: lower places first.
  int DetailPlace;
  TLogColumnCells Cells;
};

// Every column, in the order of the enumeration.
const std::array<TLogColumnInfo, kLogColumnCount>& LogColumns();
// The column of a tag (a TLogColumn ordinal); nullptr for a tag outside the enumeration.
const TLogColumnInfo* FindLogColumn(int tag);
// The columns in the order the detail pane lists them.
const std::array<TLogColumn, kLogColumnCount>& LogColumnsInDetailOrder();

// Persisted enumerator names ("lcTimeStamp"); values outside the enumeration give their number.
std::string LogColumnName(int column);
std::optional<TLogColumn> LogColumnFromName(std::string_view name);
// Caption of a column; a value outside the enumeration raises "Unknown column flag %s".
std::string LogColumnCaption(int column);
// Width of a column that the settings do not hold; raises "Unknown column flag %s" as above.
int32_t DefaultColumnWidth(int column);
// The columns shown by default, bit n for the column of ordinal n (20511, as settings files
// written by every version hold it).
extern const int32_t kDefaultVisibleColumns;

// A time stamp in whole milliseconds, rounded to the nearest: how sorts key time. "Less than
// one millisecond apart is equal" is no equivalence relation (a~b and b~c while a<c), and a
// sort needs one; for stamps on whole milliseconds, which is what the sources hold, both
// orders are the same.
int64_t LogTimeKey(TDateTime t);
