#pragma once
// Reference-counted base object whose counting can be switched off.

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "core/KrnIntf.h"

class TKrnInterfacedObject : public virtual IInterface {
 public:
  // The count stands at 1 while constructors run, so references taken and dropped during
  // construction do not free the object; AfterConstruction brings it back to 0.
  TKrnInterfacedObject();
  TKrnInterfacedObject(const TKrnInterfacedObject&) = delete;
  TKrnInterfacedObject& operator=(const TKrnInterfacedObject&) = delete;
  ~TKrnInterfacedObject() noexcept(false) override;

  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  int32_t AddRef() override;
  int32_t Release() override;

  // Runs once the most derived constructor has finished (KrnNew calls it).
  virtual void AfterConstruction();
  // Explicit destruction by an owner; refused while interface references exist.
  void Free();

  bool RefCounted() const { return refCounted_; }
  int32_t RefCount() const { return refCount_.load(); }
  std::string ClassName() const;

 protected:
  void SetRefCounted(bool on) { refCounted_ = on; }

 private:
  bool refCounted_ = true;
  std::atomic<int32_t> refCount_{1};
};

// Creates a reference-counted object and finishes its construction.
template <class T, class... A>
T* KrnNew(A&&... args) {
  T* p = new T(std::forward<A>(args)...);
  try {
    p->AfterConstruction();
  } catch (...) {
    delete p;  // nobody holds it yet
    throw;
  }
  return p;
}

// Creates an object and hands it out as interface I.
template <class I, class T, class... A>
TIntf<I> KrnNewIntf(A&&... args) {
  return TIntf<I>(static_cast<I*>(KrnNew<T>(std::forward<A>(args)...)));
}

std::string DemangledClassName(const char* mangled);
