#pragma once
// Stand-ins that many tests share: a language manager, an application log that records
// what reaches it, and the message of a failing call.

#include <functional>
#include <string>
#include <vector>

#include "core/KrnApp.h"
#include "core/KrnInterfacedObject.h"
#include "core/KrnLangIntf.h"

class TFakeLang : public TKrnLangIntf {
 public:
  std::string GetText(int) override { return {}; }
  uint32_t GetLanguageID() override { return 0x409; }
};

class TRecordingLog : public TKrnInterfacedObject, public IApplicationLog {
 public:
  struct Entry {
    std::string text;
    int kind, category, level;
  };
  std::vector<Entry> entries;
  std::vector<std::string> lines;  // the texts alone

  int32_t QueryInterface(const TGUID& iid, void** obj) override {
    return QueryInterfaceOf<IApplicationLog>(this, iid, obj);
  }
  int32_t AddLogEntry(const std::string& text, int32_t kind, int32_t category,
                      int32_t level) override {
    entries.push_back({text, kind, category, level});
    lines.push_back(text);
    return 0;
  }
  void Flush() override {}
  void Clear() override {}
};

// The message of the error f raises, or "(no error)".
inline std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}
