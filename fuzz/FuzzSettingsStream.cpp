// The memory store's stream: any bytes load or fail with an error (never a crash, however
// deep the nesting or large the counts); what loads writes a stream that loads back the same.

#include <vector>

#include "FuzzTarget.h"
#include "core/KrnError.h"
#include "settings/KrnMemStorage.h"

namespace {

std::vector<uint8_t> Saved(TMemStorage& store) {
  TKrnMemoryStream stream;
  store.SaveToStream(stream);
  return stream.Data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TIntf<ISettingsStorage> keep(KrnNew<TMemStorage>());
  auto* store = dynamic_cast<TMemStorage*>(keep.get());
  TKrnMemoryStream in(std::vector<uint8_t>(data, data + size));
  try {
    store->LoadFromStream(in);
  } catch (const EKrnError&) {
    Check(Saved(*store) == std::vector<uint8_t>(8, 0), "a failed load leaves the store empty");
    return 0;
  }
  const std::vector<uint8_t> first = Saved(*store);
  TIntf<ISettingsStorage> copyKeep(KrnNew<TMemStorage>());
  auto* copy = dynamic_cast<TMemStorage*>(copyKeep.get());
  TKrnMemoryStream again(first);
  copy->LoadFromStream(again);
  Check(Saved(*copy) == first, "a saved store loads back the same");
  return 0;
}
