#pragma once
// The select of log messages from "V_SELECTLOGMESSAGES": the filters' clauses with their
// values, and a column list that lets a row arrive whole in the fetch's round trips. Internal
// to the firebird library.

#include <cstdint>
#include <string>
#include <vector>

#include "firebird/FirebirdStatement.h"
#include "firebird/Ov3FirebirdUtils.h"
#include "logmodel/DbSelectFilters.h"
#include "logmodel/V3DbLogConnection.h"

inline constexpr const char* FirebirdLogView = "V_SELECTLOGMESSAGES";
// The characters of a text blob that travel in the row (see FbShortColumnPrefix).
inline constexpr int FirebirdShortTextChars = 2000;

struct TFirebirdLogSelect {
  std::string Sql;
  TFbParams Params;
};

// The statement for the filters (see LogSelectPlan), the maximum count and its end. viewTexts: the
// view's text columns; a text filter on a column of character set NONE matches the value stored as
// UTF-8 or in the ANSI code page. Fails with "'%s' is not a valid integer value" for a patient or
// image identifier that is no number.
TFirebirdLogSelect FirebirdLogSelect(const TDbSelectFilters* filters, int32_t maxCount,
                                     const std::vector<TOv3FirebirdUtils::TTextColumn>& viewTexts,
                                     TSelectEnd end = TSelectEnd::Earliest);
