/*
 * Enciphers and deciphers stored passwords. Run derives the key from the key text and calls the
 * platform's Triple DES; the public functions wrap that with Base64 and the core-dump guard.
 * DecryptPasswordOrWarn turns any EKrnError into a warning and returns the caller's fallback.
 */
#include "core/KrnCipher.h"

#include <array>

#include "core/KrnApp.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "platform/Os.h"

namespace {

// The key is the first 24 bytes of the SHA-256 of the key text.
std::string Run(std::string_view input, std::string_view keyText, bool encrypt) {
  const std::array<uint8_t, 32> digest = Os::Sha256(keyText);
  const std::string key(reinterpret_cast<const char*>(digest.data()), 24);
  std::string out;
  if (!Os::TripleDesCbc(key, input, encrypt, out))
    RaiseError(encrypt ? "Triple DES is not available" : "Invalid enciphered password");
  return out;
}

}  // namespace

void GuardPasswordMemory() {
  Os::KeepOutOfDumps();
}

std::string EncryptPassword(std::string_view password, std::string_view keyText) {
  // Only a non-empty password switches the guard on.
  if (!password.empty()) GuardPasswordMemory();
  return Os::Base64Encode(Run(password, keyText, true));
}

std::string DecryptPassword(std::string_view base64, std::string_view keyText) {
  std::string raw;
  // The ciphertext must be whole 8-byte blocks, the Triple DES block size; an empty or ragged text
  // is rejected before Run.
  if (!Os::Base64Decode(base64, raw) || raw.empty() || raw.size() % 8 != 0)
    RaiseError("Invalid enciphered password");
  GuardPasswordMemory();
  return Run(raw, keyText, false);
}

std::string DecryptPasswordOrWarn(std::string_view base64, std::string_view keyText,
                                  std::string_view section, std::string_view what,
                                  const std::string& fallback, std::string_view consequence) {
  try {
    return DecryptPassword(base64, keyText);
  } catch (const EKrnError& e) {
    WarningReport(Format("%s: the stored %s could not be deciphered (%s); %s",
                         {std::string(section), std::string(what), std::string(e.what()),
                          std::string(consequence)}));
    return fallback;
  }
}
