#pragma once
// What the message list shows and how it orders, by the columns' table (logmodel/LogColumns.h):
// the text of every cell, the comparison of two records for a column, and the text filter's
// test of one record.

#include <string>
#include <string_view>

#include "core/KrnDateUtils.h"
#include "logmodel/DbLogMessage.h"

// The tag that stands for no column at all: an empty cell, and every pair compares equal.
inline constexpr int kNoLogColumn = -1;

// Text of the cell of `m` in the column with tag `tag` (a TLogColumn ordinal); empty for no
// column and for tags outside the enumeration. The Time cell uses DateTimeToStr with `fs`.
std::string LogCellText(const TDbLogMessage& m, int tag, bool patientLinkMode,
                        const TFormatSettings& fs = RegionalSettings());

// The column alone, without the tie-break of CompareLogMessages.
int CompareLogColumn(const TDbLogMessage& a, const TDbLogMessage& b, int tag, bool patientLinkMode);
// Ascending comparison of a and b for the column with tag `tag`: <0 when a comes first, 0, >0.
// Ties of every column but lcTimeStamp are broken by the time stamps; time stamps less than one
// millisecond apart are equal.
int CompareLogMessages(const TDbLogMessage& a, const TDbLogMessage& b, int tag,
                       bool patientLinkMode);

// The field of a column that shows and compares as plain text (Text, User, Computer...);
// nullptr for the other columns.
TLogTextField LogColumnTextField(int tag);

// Whether the text filter selects `m`: filterFolded (the filter text passed through FoldCase
// once by the caller) occurs, ignoring case, in ProcID as an unsigned decimal, ComputerName,
// PatLink (patient-link mode) or PatID as held, UserName, ClientName or Version. An empty
// filter selects every record.
bool MatchesTextFilter(const TDbLogMessage& m, std::string_view filterFolded, bool patientLinkMode);
