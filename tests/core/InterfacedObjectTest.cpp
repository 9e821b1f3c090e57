/*
 * Checks reference counting of TKrnInterfacedObject through TIntf handles. The object is freed
 * when the last handle drops it, and Free refuses an object that is still referenced. Counting can
 * be switched off, QueryInterface finds interfaces by GUID, and an exception thrown from a
 * destructor reached through Release comes back as an EKrnError. TProbe counts its destructions
 * through the caller's integer, so each test can see exactly when the object dies.
 */
#include "core/KrnInterfacedObject.h"

#include <gtest/gtest.h>

#include "core/KrnError.h"

namespace {

class IProbe : public virtual IInterface {
 public:
  // A compile-time GUID that QueryInterfaceOf compares against. IOther's GUID differs only in its
  // first group, so asking for IOther fails.
  static constexpr TGUID IID = StringToGUID("{11111111-2222-3333-4444-555555555555}");
  virtual int Value() = 0;
};

class IOther : public virtual IInterface {
 public:
  static constexpr TGUID IID = StringToGUID("{AAAAAAAA-2222-3333-4444-555555555555}");
};

class TProbe : public TKrnInterfacedObject, public IProbe {
 public:
  explicit TProbe(int* destroyed, bool counted = true) : destroyed_(destroyed) {
    SetRefCounted(counted);
    // A reference taken and dropped while constructing must not free the object.
    TIntf<IProbe> self(this);
  }
  // Increments the caller's counter so tests can see when, and how often, the object is destroyed.
  ~TProbe() noexcept(false) override { ++*destroyed_; }
  int32_t QueryInterface(const TGUID& iid, void** obj) override {
    return QueryInterfaceOf<IProbe>(this, iid, obj);
  }
  int Value() override { return 42; }

 private:
  int* destroyed_;
};

class TFailingProbe : public TKrnInterfacedObject {
 public:
  // Throws from the destructor so the test can see how Release reports it.
  ~TFailingProbe() noexcept(false) override { throw EKrnError("X"); }
};

}  // namespace

TEST(KrnInterfacedObject, LastReleaseFreesExactlyOnce) {
  int destroyed = 0;
  {
    TIntf<IProbe> ref(KrnNew<TProbe>(&destroyed));
    EXPECT_EQ(destroyed, 0);
    TIntf<IProbe> copy = ref;
    // Two handles give a count of 2. Leaving the block drops both, and destroyed becomes 1, not 2.
    EXPECT_EQ(dynamic_cast<TProbe*>(ref.get())->RefCount(), 2);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(KrnInterfacedObject, FreeWhileReferencedRaisesInvalidPointer) {
  int destroyed = 0;
  TProbe* obj = KrnNew<TProbe>(&destroyed);
  TIntf<IProbe> ref(obj);
  try {
    // Free on an object with a live reference raises and leaves it alive; dropping the handle
    // afterwards frees it.
    obj->Free();
    FAIL() << "expected an error";
  } catch (const EKrnError& e) {
    EXPECT_STREQ(e.what(), "Invalid pointer operation");
  }
  EXPECT_EQ(destroyed, 0);
  ref = nullptr;
  EXPECT_EQ(destroyed, 1);
}

TEST(KrnInterfacedObject, CountingSwitchedOffNeverFrees) {
  int destroyed = 0;
  TProbe* obj = KrnNew<TProbe>(&destroyed, false);
  // With counting off, AddRef and Release return -1 and never free the object, so Free must be
  // called explicitly.
  EXPECT_EQ(obj->AddRef(), -1);
  EXPECT_EQ(obj->Release(), -1);
  { TIntf<IProbe> ref(obj); }
  EXPECT_EQ(destroyed, 0);
  obj->Free();
  EXPECT_EQ(destroyed, 1);
}

TEST(KrnInterfacedObject, QueryInterfaceByIdentifier) {
  int destroyed = 0;
  TIntf<IInterface> any(static_cast<IInterface*>(KrnNew<TProbe>(&destroyed)));
  TIntf<IProbe> probe = Supports<IProbe>(any);
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->Value(), 42);
  // raw starts non-null so the check can show that a failed QueryInterface clears it.
  void* raw = reinterpret_cast<void*>(1);
  EXPECT_EQ(any->QueryInterface(IOther::IID, &raw), E_NOINTERFACE);
  EXPECT_EQ(raw, nullptr);
  EXPECT_FALSE(Supports<IOther>(any));
}

TEST(KrnInterfacedObject, FailingDestructorThroughReleaseIsWrapped) {
  TIntf<IInterface> ref(static_cast<IInterface*>(KrnNew<TFailingProbe>()));
  try {
    ref = nullptr;
    FAIL() << "expected an error";
  } catch (const EKrnError& e) {
    std::string msg = e.what();
    // The wrapped message starts with a fixed prefix and then carries the type name, a blank line
    // and the original message "X".
    EXPECT_EQ(msg.rfind("Exception destroying object of type ", 0), 0u) << msg;
    EXPECT_NE(msg.find("TFailingProbe\r\n\r\nX"), std::string::npos) << msg;
  }
}
