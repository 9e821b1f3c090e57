#pragma once
// The password cipher of "DbCfg.ini": Triple DES (EDE, CBC, PKCS#7 padding, zero IV) with a
// 24-byte key taken from the SHA-256 of a key text, stored as Base64. The key texts are
// settings whose defaults are the built-in values; they are never logged or shown.

#include <string>
#include <string_view>

std::string EncryptPassword(std::string_view password, std::string_view keyText);
// Raises EKrnError "Invalid enciphered password" when the text is not one of ours.
std::string DecryptPassword(std::string_view base64, std::string_view keyText);
