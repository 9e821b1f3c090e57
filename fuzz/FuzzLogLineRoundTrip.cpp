// Every message the program writes reads back with the same fields, apart from the
// differences that WriteMessageLine documents: the property test's check on fuzzer-made
// messages.

#include "FuzzTarget.h"
#include "core/KrnDateUtils.h"
#include "support/LogLineRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFunctionCodeMap codes;
  static TOvLogLineReader reader(codes);
  static const bool iso = [] {
    SetRegionalSettings(TFormatSettings::Iso());
    return true;
  }();
  (void)iso;
  TByteSource source(data, size);
  const std::string failure = RoundTripFailure(MessageFromBytes(source), reader);
  Check(failure.empty(), "a written message reads back as documented", failure);
  return 0;
}
