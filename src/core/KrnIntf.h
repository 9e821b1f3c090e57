#pragma once
// Interfaces with identifiers and reference counting, and the one smart pointer that
// holds interface references.

#include <cstdint>
#include <string_view>
#include <utility>

struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {};

  friend constexpr bool operator==(const TGUID& a, const TGUID& b) {
    if (a.D1 != b.D1 || a.D2 != b.D2 || a.D3 != b.D3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.D4[i] != b.D4[i]) return false;
    return true;
  }
};

namespace krn_detail {
constexpr uint32_t Hex(std::string_view s) {
  uint32_t v = 0;
  for (char c : s) {
    v <<= 4;
    if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
    else if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
    else throw "bad GUID digit";
  }
  return v;
}
}  // namespace krn_detail

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" to a TGUID, at compile time.
constexpr TGUID StringToGUID(std::string_view s) {
  if (s.size() != 38 || s[0] != '{' || s[37] != '}') throw "bad GUID";
  TGUID g;
  g.D1 = krn_detail::Hex(s.substr(1, 8));
  g.D2 = static_cast<uint16_t>(krn_detail::Hex(s.substr(10, 4)));
  g.D3 = static_cast<uint16_t>(krn_detail::Hex(s.substr(15, 4)));
  g.D4[0] = static_cast<uint8_t>(krn_detail::Hex(s.substr(20, 2)));
  g.D4[1] = static_cast<uint8_t>(krn_detail::Hex(s.substr(22, 2)));
  for (int i = 0; i < 6; ++i) g.D4[2 + i] = static_cast<uint8_t>(krn_detail::Hex(s.substr(25 + 2 * i, 2)));
  return g;
}

inline constexpr int32_t S_OK = 0;
inline constexpr int32_t E_NOINTERFACE = static_cast<int32_t>(0x80004002u);

// Root of every reference-counted interface. Interfaces derive from it virtually, so an
// object that implements several of them holds one counter.
class IInterface {
 public:
  static constexpr TGUID IID = StringToGUID("{00000000-0000-0000-C000-000000000046}");
  // Returns S_OK and an added reference in obj, or E_NOINTERFACE and nullptr.
  virtual int32_t QueryInterface(const TGUID& iid, void** obj) = 0;
  virtual int32_t AddRef() = 0;
  virtual int32_t Release() = 0;

 protected:
  virtual ~IInterface() noexcept(false) = default;
};

// Intrusive reference to an interface: AddRef on copy, Release on drop.
template <class T>
class TIntf {
 public:
  TIntf() = default;
  TIntf(std::nullptr_t) {}
  explicit TIntf(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  TIntf(const TIntf& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  TIntf(TIntf&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  TIntf(const TIntf<U>& o) : TIntf(static_cast<T*>(o.get())) {}
  // A failure while releasing the last reference surfaces from reset() or an assignment;
  // from the destructor it cannot.
  ~TIntf() { reset(); }

  TIntf& operator=(const TIntf& o) {
    TIntf(o).swap(*this);
    return *this;
  }
  TIntf& operator=(TIntf&& o) noexcept(false) {
    TIntf(std::move(o)).swap(*this);
    return *this;
  }
  TIntf& operator=(std::nullptr_t) {
    reset();
    return *this;
  }

  // Takes over a reference that was already added (as QueryInterface hands out).
  static TIntf Adopt(T* p) {
    TIntf r;
    r.p_ = p;
    return r;
  }

  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  void swap(TIntf& o) noexcept { std::swap(p_, o.p_); }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const TIntf& a, const TIntf& b) { return a.p_ == b.p_; }
  friend bool operator==(const TIntf& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

// Asks obj for interface T by its identifier; an empty reference when it is not offered.
template <class T>
TIntf<T> Supports(IInterface* obj) {
  if (!obj) return {};
  void* p = nullptr;
  if (obj->QueryInterface(T::IID, &p) != S_OK || !p) return {};
  return TIntf<T>::Adopt(static_cast<T*>(p));
}

template <class T, class U>
TIntf<T> Supports(const TIntf<U>& obj) {
  return Supports<T>(static_cast<IInterface*>(obj.get()));
}

// QueryInterface over a fixed list of interfaces that Self implements.
template <class... Intfs, class Self>
int32_t QueryInterfaceOf(Self* self, const TGUID& iid, void** obj) {
  void* found = nullptr;
  ((found == nullptr && iid == Intfs::IID ? (found = static_cast<Intfs*>(self)) : nullptr), ...);
  if (!found && iid == IInterface::IID) found = static_cast<IInterface*>(self);
  if (!found) {
    *obj = nullptr;
    return E_NOINTERFACE;
  }
  static_cast<IInterface*>(self)->AddRef();
  *obj = found;
  return S_OK;
}
