#include "core/KrnCipher.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <memory>
#include <vector>

#include "core/KrnApp.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"

namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::vector<unsigned char> KeyOf(std::string_view keyText) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(keyText.data()), keyText.size(), digest);
  return std::vector<unsigned char>(digest, digest + 24);
}

std::string Run(std::string_view input, std::string_view keyText, bool encrypt) {
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  std::vector<unsigned char> key = KeyOf(keyText);
  unsigned char iv[8] = {};
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_des_ede3_cbc(), nullptr, key.data(), iv,
                                encrypt ? 1 : 0) != 1)
    RaiseError("Triple DES is not available");
  std::string out(input.size() + 16, '\0');
  int n1 = 0, n2 = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char*>(input.data()),
                       static_cast<int>(input.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1)
    RaiseError("Invalid enciphered password");
  out.resize(static_cast<size_t>(n1 + n2));
  return out;
}

}  // namespace

std::string EncryptPassword(std::string_view password, std::string_view keyText) {
  std::string raw = Run(password, keyText, true);
  std::string b64(4 * ((raw.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                          reinterpret_cast<const unsigned char*>(raw.data()),
                          static_cast<int>(raw.size()));
  b64.resize(static_cast<size_t>(n));
  return b64;
}

std::string DecryptPassword(std::string_view base64, std::string_view keyText) {
  if (base64.empty() || base64.size() % 4 != 0) RaiseError("Invalid enciphered password");
  std::string raw(base64.size() / 4 * 3 + 1, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(raw.data()),
                          reinterpret_cast<const unsigned char*>(base64.data()),
                          static_cast<int>(base64.size()));
  if (n < 0) RaiseError("Invalid enciphered password");
  size_t len = static_cast<size_t>(n);
  // EVP_DecodeBlock counts the padding characters as zero bytes.
  if (base64.size() >= 1 && base64[base64.size() - 1] == '=') --len;
  if (base64.size() >= 2 && base64[base64.size() - 2] == '=') --len;
  raw.resize(len);
  if (raw.empty() || raw.size() % 8 != 0) RaiseError("Invalid enciphered password");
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
