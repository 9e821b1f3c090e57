// The password cipher's primitives on Windows: CryptoAPI (the AES provider has SHA-256 and
// Triple DES) and the Base64 of crypt32.

#include <windows.h>
// after windows.h, which it needs
#include <wincrypt.h>

#include <vector>

#include "platform/Os.h"

namespace Os {

namespace {

class TProvider {
 public:
  TProvider() {
    if (!CryptAcquireContextW(&h_, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) h_ = 0;
  }
  ~TProvider() {
    if (h_) CryptReleaseContext(h_, 0);
  }
  TProvider(const TProvider&) = delete;
  TProvider& operator=(const TProvider&) = delete;
  HCRYPTPROV get() const { return h_; }

 private:
  HCRYPTPROV h_ = 0;
};

// A plain-text key blob: the header, the key's length, the key.
struct TDes3KeyBlob {
  BLOBHEADER Header{PLAINTEXTKEYBLOB, CUR_BLOB_VERSION, 0, CALG_3DES};
  DWORD Size = 24;
  BYTE Key[24] = {};
};

}  // namespace

std::array<uint8_t, 32> Sha256(std::string_view data) {
  std::array<uint8_t, 32> digest{};
  TProvider provider;
  HCRYPTHASH hash = 0;
  if (!provider.get() || !CryptCreateHash(provider.get(), CALG_SHA_256, 0, 0, &hash)) return digest;
  DWORD size = static_cast<DWORD>(digest.size());
  if (!CryptHashData(hash, reinterpret_cast<const BYTE*>(data.data()),
                     static_cast<DWORD>(data.size()), 0) ||
      !CryptGetHashParam(hash, HP_HASHVAL, digest.data(), &size, 0))
    digest.fill(0);
  CryptDestroyHash(hash);
  return digest;
}

// The default of a block key: CBC with PKCS#5 padding; the vector is set to zeros.
bool TripleDesCbc(std::string_view key, std::string_view input, bool encrypt, std::string& out) {
  TProvider provider;
  if (key.size() != 24 || !provider.get()) return false;
  TDes3KeyBlob blob;
  std::copy(key.begin(), key.end(), blob.Key);
  HCRYPTKEY k = 0;
  if (!CryptImportKey(provider.get(), reinterpret_cast<const BYTE*>(&blob), sizeof blob, 0, 0, &k))
    return false;
  SecureZeroMemory(&blob, sizeof blob);
  BYTE iv[8] = {};
  DWORD mode = CRYPT_MODE_CBC;
  bool ok = CryptSetKeyParam(k, KP_IV, iv, 0) &&
            CryptSetKeyParam(k, KP_MODE, reinterpret_cast<const BYTE*>(&mode), 0);
  std::vector<BYTE> buf(input.begin(), input.end());
  buf.resize(input.size() + 8);
  DWORD n = static_cast<DWORD>(input.size());
  if (ok && encrypt)
    ok = CryptEncrypt(k, 0, TRUE, 0, buf.data(), &n, static_cast<DWORD>(buf.size()));
  else if (ok)
    ok = CryptDecrypt(k, 0, TRUE, 0, buf.data(), &n);
  CryptDestroyKey(k);
  if (!ok) return false;
  out.assign(reinterpret_cast<const char*>(buf.data()), n);
  return true;
}

std::string Base64Encode(std::string_view bytes) {
  if (bytes.empty()) return {};
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  DWORD n = 0;
  const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
  const auto size = static_cast<DWORD>(bytes.size());
  if (!CryptBinaryToStringA(data, size, flags, nullptr, &n)) return {};
  std::string text(n, '\0');
  if (!CryptBinaryToStringA(data, size, flags, text.data(), &n)) return {};
  text.resize(n);
  return text;
}

bool Base64Decode(std::string_view text, std::string& bytes) {
  if (text.empty() || text.size() % 4 != 0) return false;
  // crypt32 passes over blanks and line breaks; the stored text has none.
  for (char c : text)
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t') return false;
  DWORD n = static_cast<DWORD>(text.size());
  bytes.assign(n, '\0');
  if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                            reinterpret_cast<BYTE*>(bytes.data()), &n, nullptr, nullptr))
    return false;
  bytes.resize(n);
  return true;
}

}  // namespace Os
