/*
 * Implements the counting for objects that start at a count of 1, drop to 0 in AfterConstruction,
 * and are deleted by the Release that brings the count back to 0. Free deletes explicitly, but
 * only when no references are outstanding. With counting switched off, AddRef and Release do
 * nothing and return -1.
 */
#include "core/KrnInterfacedObject.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "core/KrnError.h"
#include "core/KrnFormat.h"

TKrnInterfacedObject::TKrnInterfacedObject() = default;

TKrnInterfacedObject::~TKrnInterfacedObject() noexcept(false) = default;

int32_t TKrnInterfacedObject::QueryInterface(const TGUID& iid, void** obj) {
  return QueryInterfaceOf<>(this, iid, obj);
}

int32_t TKrnInterfacedObject::AddRef() {
  if (!refCounted_) return -1;
  return ++refCount_;
}

int32_t TKrnInterfacedObject::Release() {
  if (!refCounted_) return -1;
  int32_t n = --refCount_;
  if (n > 0) return n;
  // The name is taken before the delete because the object can't be asked once destroyed. An
  // exception from the destructor is rethrown as EKrnError carrying that name.
  std::string name = ClassName();
  try {
    delete this;
  } catch (const std::exception& e) {
    throw EKrnError(Format("Exception destroying object of type %s", {name}) + "\r\n\r\n" +
                    e.what());
  }
  return 0;
}

void TKrnInterfacedObject::AfterConstruction() {
  if (refCounted_) --refCount_;
}

void TKrnInterfacedObject::Free() {
  if (refCounted_ && refCount_.load() != 0) RaiseError(SInvalidPointer);
  delete this;
}

std::string TKrnInterfacedObject::ClassName() const { return DemangledClassName(typeid(*this).name()); }

std::string DemangledClassName(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                              std::free);
  // When demangling fails, the mangled name is returned unchanged.
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}
