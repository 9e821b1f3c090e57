#pragma once
// The password cipher of "DbCfg.ini": Triple DES (EDE, CBC, PKCS#7 padding, zero IV) with a
// 24-byte key taken from the SHA-256 of a key text, stored as Base64. The key texts are
// settings whose defaults are the built-in values; they are never logged or shown.

#include <string>
#include <string_view>

// Called before a password is held in clear: from then on the process stays out of core dumps
// (Os::KeepOutOfDumps; the client libraries that get the password keep copies of their own,
// which no wipe reaches). The cipher calls it for every password it handles; settings that
// read a password written in clear call it themselves.
void GuardPasswordMemory();

std::string EncryptPassword(std::string_view password, std::string_view keyText);
// Raises EKrnError "Invalid enciphered password" when the text is not one of ours.
std::string DecryptPassword(std::string_view base64, std::string_view keyText);
// The deciphered text, or fallback after a warning naming the settings section and what was
// stored: a damaged or foreign value must not pass unnoticed, but the rest of the
// configuration still loads. consequence says what the program does instead.
std::string DecryptPasswordOrWarn(std::string_view base64, std::string_view keyText,
                                  std::string_view section, std::string_view what,
                                  const std::string& fallback, std::string_view consequence);
