/*
 * A reference-counted, immutable text held as one pointer. The pointer is to a single heap block
 * with an atomic count, a 32-bit length and the bytes followed by a NUL. Empty text never
 * allocates and is kept as a null pointer. A copy raises the count, a move takes the pointer over,
 * and Drop frees the block when the last holder lets go. Assignments build a temporary and swap it
 * in.
 */
#pragma once
// An immutable text that copies by sharing its buffer: 8 bytes per field, so a million
// loaded messages stay small, and copying a record (ReadInto, Assign) allocates nothing.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

class TSharedText {
 public:
  TSharedText() = default;
  TSharedText(std::string_view s) : rep_(Make(s)) {}
  TSharedText(const std::string& s) : rep_(Make(s)) {}
  TSharedText(const char* s) : rep_(Make(s)) {}
  TSharedText(const TSharedText& o) : rep_(o.rep_) {
    // A relaxed increment is enough because the source already holds a reference, so the block
    // cannot be freed meanwhile.
    if (rep_) rep_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  TSharedText(TSharedText&& o) noexcept : rep_(std::exchange(o.rep_, nullptr)) {}
  ~TSharedText() { Drop(); }

  TSharedText& operator=(const TSharedText& o) {
    // When both already share one block, nothing is done, which avoids a needless count up and
    // down.
    if (rep_ != o.rep_) {
      TSharedText(o).swap(*this);
    }
    return *this;
  }
  TSharedText& operator=(TSharedText&& o) noexcept {
    TSharedText(std::move(o)).swap(*this);
    return *this;
  }
  TSharedText& operator=(std::string_view s) {
    // Keeps the buffer when the text is the same (readers assign the same values often).
    if (view() != s) TSharedText(s).swap(*this);
    return *this;
  }
  TSharedText& operator=(const std::string& s) { return *this = std::string_view(s); }
  TSharedText& operator=(const char* s) { return *this = std::string_view(s); }

  void swap(TSharedText& o) noexcept { std::swap(rep_, o.rep_); }
  void clear() { Drop(); }

  std::string_view view() const {
    return rep_ ? std::string_view(rep_->data, rep_->size) : std::string_view();
  }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }
  // Returns a literal "" for empty text, so c_str never gives null.
  const char* data() const { return rep_ ? rep_->data : ""; }
  const char* c_str() const { return data(); }
  size_t size() const { return rep_ ? rep_->size : 0; }
  // Make returns null for empty input, so a null pointer and empty text are the same thing.
  bool empty() const { return rep_ == nullptr; }

  friend bool operator==(const TSharedText& a, const TSharedText& b) {
    // The pointer test catches shared blocks and two empty texts; otherwise the bytes are
    // compared.
    return a.rep_ == b.rep_ || a.view() == b.view();
  }
  friend bool operator==(const TSharedText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const TSharedText& a, const char* b) { return a.view() == b; }
  friend bool operator==(const TSharedText& a, const std::string& b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& os, const TSharedText& t) { return os << t.view(); }

 private:
  struct Rep {
    std::atomic<uint32_t> refs;
    uint32_t size;
    char data[1];
  };

  static Rep* Make(std::string_view s) {
    if (s.empty()) return nullptr;
    // The header up to data, then the bytes, then a NUL; "abc" takes offsetof(Rep, data) + 4
    // bytes.
    void* mem = ::operator new(offsetof(Rep, data) + s.size() + 1);
    Rep* r = static_cast<Rep*>(mem);
    new (&r->refs) std::atomic<uint32_t>(1);
    r->size = static_cast<uint32_t>(s.size());
    std::memcpy(r->data, s.data(), s.size());
    r->data[s.size()] = '\0';
    return r;
  }
  void Drop() {
    if (Rep* r = std::exchange(rep_, nullptr)) {
      // fetch_sub returns the count before the decrement, so 1 means this was the last holder.
      // acq_rel makes the other holders' earlier use visible before the free.
      if (r->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // The atomic was built with placement new on raw memory, so it is destroyed by hand before
        // the raw delete.
        r->refs.~atomic();
        ::operator delete(r);
      }
    }
  }

  Rep* rep_ = nullptr;
};

inline std::string operator+(const std::string& a, const TSharedText& b) {
  return a + std::string(b.view());
}
inline std::string operator+(const TSharedText& a, const std::string& b) {
  return std::string(a.view()) + b;
}
