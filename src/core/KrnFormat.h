#pragma once
// Fills the system's message patterns, which use the Delphi format letters:
// %s %d %u %x (upper-case digits) %f %g %e %%, with optional "-", width and precision
// ("%0.2d", "%4.4x", "%*d"). A mismatched argument raises EKrnError.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

class FormatArg {
 public:
  enum class Kind { Int, UInt, Float, Text };

  template <class T>
    requires std::is_integral_v<T> && std::is_signed_v<T>
  FormatArg(T v) : kind_(Kind::Int), i_(v) {}
  template <class T>
    requires std::is_integral_v<T> && std::is_unsigned_v<T> && (!std::is_same_v<T, bool>)
  FormatArg(T v) : kind_(Kind::UInt), u_(v) {}
  FormatArg(double v) : kind_(Kind::Float), f_(v) {}
  FormatArg(std::string_view v) : kind_(Kind::Text), s_(v) {}
  FormatArg(const std::string& v) : kind_(Kind::Text), s_(v) {}
  FormatArg(const char* v) : kind_(Kind::Text), s_(v) {}

  Kind kind() const { return kind_; }
  int64_t AsInt() const { return kind_ == Kind::UInt ? static_cast<int64_t>(u_) : i_; }
  uint64_t AsUInt() const { return kind_ == Kind::Int ? static_cast<uint64_t>(i_) : u_; }
  double AsFloat() const { return f_; }
  std::string_view AsText() const { return s_; }

 private:
  Kind kind_;
  int64_t i_ = 0;
  uint64_t u_ = 0;
  double f_ = 0;
  std::string_view s_;
};

std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args);
