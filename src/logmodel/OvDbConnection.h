#pragma once
// Base of every database the analyser can open: created by a factory from its settings,
// activated with a version check, asked for its interfaces, destroyed by its owner.

#include <memory>
#include <string>

#include "core/KrnLangIntf.h"
#include "logmodel/LogFollower.h"
#include "settings/KrnObjectSettings.h"

class TDbSelectFilters;

class TOvDbConnection : public TObjectSettingsObject {
 public:
  // Takes the language manager registered as "TKrnLangIntf" (which must exist).
  explicit TOvDbConnection(TSettingsObjectDependencies* dependencies);

  // Opens or closes; opening also checks the database version (and closes again on failure).
  void Activate(bool active);

  // The operations a kind must supply fail with the run time's abstract-call error when it
  // does not.
  virtual bool IsConnected();
  virtual void SetActive(bool active);
  virtual void SetStreamOption(bool value) { StreamOption = value; }
  // Reads the database's version and fails when this program cannot work with it.
  virtual void CheckDbVersion(std::string& version);
  virtual bool InTransaction() { return false; }
  virtual void StartTransaction(const std::string& /*name*/ = {}) {}
  virtual void Commit() {}
  virtual void Rollback() {}
  virtual void GetSummary(std::string& summary);
  // True and an added reference in intf when the class implements the identifier.
  virtual bool GetInterface(const TGUID& iid, void** intf);
  virtual bool UsesPatientLink();
  // A follower of what is appended from now on that filters select (filters must outlive it);
  // none for a kind that cannot be followed. Used on the connection's thread only.
  virtual std::unique_ptr<ILogFollower> NewFollower(const TDbSelectFilters* filters);

  template <class I>
  TIntf<I> GetInterface() {
    void* p = nullptr;
    if (!GetInterface(I::IID, &p) || !p) return {};
    return TIntf<I>::Adopt(static_cast<I*>(p));
  }

  // Records a message that an insert dropped without raising (an insert that, for the suite's
  // callers, only logs a failure): counted, with the first reason, for callers that must know.
  void MessageNotStored(const std::string& reason) {
    if (NotStoredCount++ == 0) FirstNotStoredReason = reason;
  }

  bool StreamOption = false;
  int NotStoredCount = 0;
  std::string FirstNotStoredReason;
  bool CheckVersionOnActivate = true;
  bool PatientOption = false;
  TKrnLangIntf* Lang = nullptr;
};
