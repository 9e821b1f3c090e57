#pragma once
// The fields of a log message, described once: each field's stored name (the JSON Lines
// names), its member, and (by the member's type) its kind: a text, a whole number, the
// result or the time stamp. ForEachLogField walks the table at compile time, so a writer
// written over it is as fast as one written out field by field.
//
// A new field is a member of TDbLogMessageFields (DbLogMessage.h) and a row here; the build
// fails while the row is missing (a static check in DbLogMessageFields.cpp counts the members).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "logmodel/DbLogMessage.h"

// What the readable form of a message (JsonLines.h) adds beside a field.
enum class TLogFieldNote { None, Action, Result, Time };

// One field: its stored name and its member. T is the member's type, which gives the kind.
template <class T, TLogFieldNote N = TLogFieldNote::None>
struct TLogField {
  using Type = T;
  static constexpr TLogFieldNote Note = N;
  std::string_view Name;
  T TDbLogMessageFields::*Member;

  constexpr T& Of(TDbLogMessage& m) const { return m.*Member; }
  constexpr const T& Of(const TDbLogMessage& m) const { return m.*Member; }
};

// Every field, in the order of the JSON Lines form.
inline constexpr auto kLogFields = std::make_tuple(
    TLogField<int32_t>{"LogID", &TDbLogMessageFields::LogID},
    TLogField<int32_t, TLogFieldNote::Action>{"FunctionID", &TDbLogMessageFields::FunctionID},
    TLogField<int32_t>{"ClinicID", &TDbLogMessageFields::ClinicID},
    TLogField<TSharedText>{"PatID", &TDbLogMessageFields::PatID},
    TLogField<TSharedText>{"PatLink", &TDbLogMessageFields::PatLink},
    TLogField<TSharedText>{"ImgID", &TDbLogMessageFields::ImgID},
    TLogField<int32_t>{"ImgVNum", &TDbLogMessageFields::ImgVNum},
    TLogField<TSharedText>{"Text", &TDbLogMessageFields::Text},
    TLogField<TSharedText>{"Parameters", &TDbLogMessageFields::Parameters},
    TLogField<uint8_t, TLogFieldNote::Result>{"LogResult", &TDbLogMessageFields::LogResult},
    TLogField<TSharedText>{"ErrorText", &TDbLogMessageFields::ErrorText},
    TLogField<TSharedText>{"Version", &TDbLogMessageFields::Version},
    TLogField<int32_t>{"Source", &TDbLogMessageFields::Source},
    TLogField<TSharedText>{"UserName", &TDbLogMessageFields::UserName},
    TLogField<TSharedText>{"LinkUser", &TDbLogMessageFields::LinkUser},
    TLogField<TSharedText>{"ComputerName", &TDbLogMessageFields::ComputerName},
    TLogField<TSharedText>{"ClientName", &TDbLogMessageFields::ClientName},
    TLogField<TDateTime, TLogFieldNote::Time>{"TimeStamp", &TDbLogMessageFields::TimeStamp},
    TLogField<uint32_t>{"ProcID", &TDbLogMessageFields::ProcID},
    TLogField<TSharedText>{"LocationName", &TDbLogMessageFields::LocationName});

inline constexpr size_t kLogFieldCount = std::tuple_size_v<decltype(kLogFields)>;

// Calls f(field) for every field in the table's order.
template <class F>
constexpr void ForEachLogField(F&& f) {
  std::apply([&](const auto&... field) { (f(field), ...); }, kLogFields);
}

// Calls f(field, index) for every field in the table's order; index is a
// std::integral_constant, so f can look up what it made of the table at compile time.
template <class F>
constexpr void ForEachLogFieldAt(F&& f) {
  [&]<size_t... I>(std::index_sequence<I...>) {
    (f(std::get<I>(kLogFields), std::integral_constant<size_t, I>{}), ...);
  }
  (std::make_index_sequence<kLogFieldCount>{});
}

// Whether f(field) holds for every field, stopping at the first that does not.
template <class F>
constexpr bool AllLogFields(F&& f) {
  return std::apply([&](const auto&... field) { return (f(field) && ...); }, kLogFields);
}

// The number of texts among the fields.
inline constexpr size_t kLogTextFieldCount = [] {
  size_t n = 0;
  ForEachLogField([&](const auto& field) {
    n += std::is_same_v<typename std::decay_t<decltype(field)>::Type, TSharedText>;
  });
  return n;
}();

// Whether name is the stored name of a field.
bool IsLogFieldName(std::string_view name);
