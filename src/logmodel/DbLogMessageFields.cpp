#include "logmodel/DbLogMessageFields.h"

namespace {

// Stands for a value of any type in a brace initialiser.
struct TAnyValue {
  template <class T>
  requires(!std::is_same_v<T, TAnyValue>) operator T() const;
};

// The number of members of an aggregate: the most values a brace initialiser takes.
template <class T, class... A>
constexpr size_t MemberCount() {
  if constexpr (requires { T{A{}..., TAnyValue{}}; })
    return MemberCount<T, A..., TAnyValue>();
  else
    return sizeof...(A);
}

// No member twice in the table.
constexpr bool MembersDistinct() {
  size_t same = 0;
  ForEachLogField([&](const auto& a) {
    ForEachLogField([&](const auto& b) {
      using A = std::decay_t<decltype(a)>;
      using B = std::decay_t<decltype(b)>;
      if constexpr (std::is_same_v<typename A::Type, typename B::Type>)
        same += a.Member == b.Member;
    });
  });
  return same == kLogFieldCount;
}

static_assert(MemberCount<TDbLogMessageFields>() == kLogFieldCount,
              "a member of TDbLogMessageFields has no row in kLogFields");
static_assert(MembersDistinct(), "a row of kLogFields repeats a member");

}  // namespace

bool IsLogFieldName(std::string_view name) {
  return !AllLogFields([&](const auto& field) { return field.Name != name; });
}
