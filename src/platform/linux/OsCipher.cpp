// The password cipher's primitives on Linux: OpenSSL.

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <memory>

#include "platform/Os.h"

namespace Os {

std::array<uint8_t, 32> Sha256(std::string_view data) {
  std::array<uint8_t, 32> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data());
  return digest;
}

bool TripleDesCbc(std::string_view key, std::string_view input, bool encrypt, std::string& out) {
  using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  unsigned char iv[8] = {};
  // The key length is checked before OpenSSL sees it, and the all-zero iv gives CBC its zero
  // vector.
  if (key.size() != 24 || !ctx ||
      EVP_CipherInit_ex(ctx.get(), EVP_des_ede3_cbc(), nullptr,
                        reinterpret_cast<const unsigned char*>(key.data()), iv,
                        encrypt ? 1 : 0) != 1)
    return false;
  // Update and Final together write at most the input plus one 8-byte block, so 16 extra bytes are
  // enough.
  out.assign(input.size() + 16, '\0');
  int n1 = 0, n2 = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char*>(input.data()),
                       static_cast<int>(input.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1)
    return false;
  // Keeps only the bytes written. When deciphering, the padding has been removed, so out is
  // shorter than input.
  out.resize(static_cast<size_t>(n1 + n2));
  return true;
}

std::string Base64Encode(std::string_view bytes) {
  // Four characters for each started group of three bytes, plus the NUL that EVP_EncodeBlock
  // writes, which the resize drops. For example, 4 bytes give 8 characters.
  std::string b64(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  b64.resize(static_cast<size_t>(n));
  return b64;
}

bool Base64Decode(std::string_view text, std::string& bytes) {
  // EVP_DecodeBlock wants whole groups of four characters.
  if (text.empty() || text.size() % 4 != 0) return false;
  bytes.assign(text.size() / 4 * 3 + 1, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  // A negative count means a character outside Base64.
  if (n < 0) return false;
  size_t len = static_cast<size_t>(n);
  // EVP_DecodeBlock counts the padding characters as zero bytes.
  if (text[text.size() - 1] == '=') --len;
  // For example, "QQ==" counts 3 bytes, and the two '=' take away two, leaving one.
  if (text[text.size() - 2] == '=') --len;
  bytes.resize(len);
  return true;
}

}  // namespace Os
