#pragma once
// The one exception type of the system: every failure carries its message text.

#include <stdexcept>
#include <string>

// A NUL byte in the message (a field that held one) is shown as "<NUL>", so that readers of
// what() see the whole text.
class EKrnError : public std::runtime_error {
 public:
  explicit EKrnError(const std::string& message);
  explicit EKrnError(const char* message) : std::runtime_error(message) {}
};

// Texts of the run time's own errors, which several units raise.
inline constexpr const char* SInvalidCast = "Invalid class typecast";
inline constexpr const char* SInvalidPointer = "Invalid pointer operation";
inline constexpr const char* SAbstractError = "Abstract Error";
inline constexpr const char* SInvalidInteger = "'%s' is not a valid integer value";

[[noreturn]] void RaiseError(const std::string& message);
[[noreturn]] void RaiseAbstractError();
[[noreturn]] void RaiseInvalidCast();

// Checked downcast that fails like the run time's "as" operator.
template <class T, class S>
T* CheckedCast(S* obj) {
  if (obj == nullptr) return nullptr;
  T* result = dynamic_cast<T*>(obj);
  if (result == nullptr) RaiseInvalidCast();
  return result;
}
