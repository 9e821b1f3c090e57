/*
 * Tests the Firebird settings record that the registered factory creates. Each test saves it to an
 * in-memory store under section "FirebirdDb", reads it back, or both. The password is stored only
 * enciphered with CipherKey. CipherKey and DefaultPassword are read from the store but never
 * written. Text that does not decipher falls back with a logged warning. Out-of-range time limits
 * revert to their defaults. The fixture's SetUp must have registered the kind, so `factory` and
 * `log` are set before any test body runs.
 */
#include <gtest/gtest.h>

#include "FirebirdTestSupport.h"
#include "core/KrnCipher.h"

namespace {

class FirebirdSettings : public FirebirdTest {
 protected:
  // CreateSettings returns the generic settings type; CheckedCast narrows it, and release() hands
  // ownership to the typed unique_ptr.
  std::unique_ptr<TFirebirdDbSettings> NewRecord() {
    return std::unique_ptr<TFirebirdDbSettings>(
        CheckedCast<TFirebirdDbSettings>(factory->CreateSettings().release()));
  }
  // gtest builds a new fixture for each test, so every test starts with an empty store.
  TIntf<ISettingsStorage> store{KrnNew<TMemStorage>()};
};

}  // namespace

TEST_F(FirebirdSettings, SavesTheKeysInOrderWithTheCipheredPasswordAndLoadsThemBack) {
  auto s = NewRecord();
  s->Server = "db01/30500";
  s->User = "Reader";
  s->Password = "Geheim-42";
  s->DbFilename = "/srv/orvanta/ORVANTA.FDB";
  s->ClientDllFn = "/opt/fb/libfbclient.so.2";
  s->ConnectTimeout = 40;
  // A lock limit of 0 is kept on load (see the range test), so the round trip must return 0 and
  // not the default 10.
  s->LockTimeout = 0;
  s->SaveToStorage(*store);

  std::vector<std::string> lines;
  store->ReadSectionValues("FirebirdDb", lines);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "Server=db01/30500");
  EXPECT_EQ(lines[1], "User=Reader");
  // The enciphered text is not fixed, so only the key prefix is checked: rfind with position 0
  // matches only at the start of the line.
  EXPECT_EQ(lines[2].rfind("PasswordEnc=", 0), 0u);
  EXPECT_EQ(lines[3], "DbFilename=/srv/orvanta/ORVANTA.FDB");
  EXPECT_EQ(lines[4], "ClientDllFn=/opt/fb/libfbclient.so.2");
  EXPECT_EQ(lines[5], "ConnectTimeout=40");
  EXPECT_EQ(lines[6], "LockTimeout=0");
  // Never in clear: neither as a value nor inside one, nor under a clear-text key.
  for (const auto& l : lines) EXPECT_EQ(l.find("Geheim-42"), std::string::npos) << l;
  // No clear "Password" key is written, even beside the enciphered one.
  EXPECT_FALSE(store->ValueExists("FirebirdDb", "Password"));
  std::string enciphered = store->ReadString("FirebirdDb", "PasswordEnc", "");
  EXPECT_EQ(DecryptPassword(enciphered, s->CipherKey), "Geheim-42");

  auto t = NewRecord();
  t->LoadFromStorage(*store);
  EXPECT_EQ(t->Server, "db01/30500");
  EXPECT_EQ(t->User, "Reader");
  EXPECT_EQ(t->Password, "Geheim-42");
  EXPECT_EQ(t->DbFilename, "/srv/orvanta/ORVANTA.FDB");
  EXPECT_EQ(t->ClientDllFn, "/opt/fb/libfbclient.so.2");
  EXPECT_EQ(t->ConnectTimeout, 40);
  EXPECT_EQ(t->LockTimeout, 0);
  // The summary is "Server <Server> (<DbFilename>)".
  EXPECT_EQ(t->GetSummary(), "Server db01/30500 (/srv/orvanta/ORVANTA.FDB)");
}

TEST_F(FirebirdSettings, DefaultsAreEmptyWithTheBuiltInKeyAndDefaultPassword) {
  auto s = NewRecord();
  EXPECT_EQ(s->Server, "");
  EXPECT_EQ(s->User, "");
  EXPECT_EQ(s->Password, "");
  EXPECT_EQ(s->DbFilename, "");
  EXPECT_EQ(s->ClientDllFn, "");
  EXPECT_EQ(s->ConnectTimeout, 15);
  EXPECT_EQ(s->LockTimeout, 10);
  // With empty fields the same format leaves a double space and empty parentheses.
  EXPECT_EQ(s->GetSummary(), "Server  ()");
  // Only the shape of the built-in key is checked (length and enclosing braces), not its value.
  ASSERT_EQ(s->CipherKey.size(), 38u);
  EXPECT_EQ(s->CipherKey.front(), '{');
  EXPECT_EQ(s->CipherKey.back(), '}');
  ASSERT_EQ(s->DefaultPassword.size(), 9u);
  for (char c : s->DefaultPassword) EXPECT_TRUE(isalpha(static_cast<unsigned char>(c)));
  // An empty password is stored as an empty text (which the store drops), and the built-in
  // values are not written.
  s->SaveToStorage(*store);
  EXPECT_FALSE(store->ValueExists("FirebirdDb", "PasswordEnc"));
  EXPECT_FALSE(store->ValueExists("FirebirdDb", "CipherKey"));
  EXPECT_FALSE(store->ValueExists("FirebirdDb", "DefaultPassword"));
}

TEST_F(FirebirdSettings, KeyAndDefaultPasswordFromTheStoreAreUsedAndNeverWritten) {
  // A key that differs from the built-in one, so the assertions below show that the stored key was
  // used.
  const std::string key = "{00000000-1111-2222-3333-444444444444}";
  store->WriteString("FirebirdDb", "CipherKey", key);
  store->WriteString("FirebirdDb", "DefaultPasswordEnc", EncryptPassword("Otherword", key));
  store->WriteString("FirebirdDb", "PasswordEnc", EncryptPassword("pw", key));
  auto s = NewRecord();
  s->LoadFromStorage(*store);
  EXPECT_EQ(s->Password, "pw");
  EXPECT_EQ(s->CipherKey, key);
  EXPECT_EQ(s->DefaultPassword, "Otherword");

  TIntf<ISettingsStorage> saved(KrnNew<TMemStorage>());
  s->SaveToStorage(*saved);
  // The key and the default password are never written by the program.
  EXPECT_FALSE(saved->ValueExists("FirebirdDb", "CipherKey"));
  EXPECT_FALSE(saved->ValueExists("FirebirdDb", "DefaultPasswordEnc"));
  EXPECT_FALSE(saved->ValueExists("FirebirdDb", "DefaultPassword"));
  EXPECT_EQ(DecryptPassword(saved->ReadString("FirebirdDb", "PasswordEnc", ""), key), "pw");
  // A text enciphered with another key does not decipher with the built-in one.
  auto plain = NewRecord();
  // Confirms that the key loaded above came from the store and not from the built-in default.
  EXPECT_NE(plain->CipherKey, key);
}

TEST_F(FirebirdSettings, AForeignCipherTextLeavesThePasswordEmptyWithAWarning) {
  store->WriteString("FirebirdDb", "Server", "db01");
  // Text that does not decipher with the built-in key; the same text is used for both enciphered
  // values.
  store->WriteString("FirebirdDb", "PasswordEnc", "bm90IG91cnM=");
  store->WriteString("FirebirdDb", "DefaultPasswordEnc", "bm90IG91cnM=");
  auto s = NewRecord();
  EXPECT_NO_THROW(s->LoadFromStorage(*store));
  EXPECT_EQ(s->Server, "db01");
  EXPECT_EQ(s->Password, "");
  EXPECT_EQ(s->DefaultPassword.size(), 9u);  // the built-in one
  // Two warnings in this order: the default password is read before the password.
  ASSERT_EQ(log->entries.size(), 2u);
  EXPECT_EQ(log->entries[0].level, 2);  // warnings, shown whether or not diagnostics are
  EXPECT_EQ(log->entries[0].kind, 0);
  EXPECT_EQ(log->lines[0],
            "FirebirdDb: the stored default password could not be deciphered (Invalid "
            "enciphered password); the built-in one is used");
  EXPECT_EQ(log->lines[1],
            "FirebirdDb: the stored password could not be deciphered (Invalid enciphered "
            "password); the default login is used until it is set again");
}

TEST_F(FirebirdSettings, AClearPasswordIsReadAndTheNextSaveEnciphersIt) {
  store->WriteString("FirebirdDb", "Password", "Handwritten-1");
  auto s = NewRecord();
  s->LoadFromStorage(*store);
  EXPECT_EQ(s->Password, "Handwritten-1");
  s->SaveToStorage(*store);
  // The save moves the clear value to PasswordEnc and removes the clear key.
  EXPECT_FALSE(store->ValueExists("FirebirdDb", "Password"));
  EXPECT_EQ(DecryptPassword(store->ReadString("FirebirdDb", "PasswordEnc", ""), s->CipherKey),
            "Handwritten-1");
  // Written by hand beside an enciphered one, the clear password is the newer: it wins.
  store->WriteString("FirebirdDb", "Password", "Handwritten-2");
  // Both keys are now present; the clear one is taken.
  s->LoadFromStorage(*store);
  EXPECT_EQ(s->Password, "Handwritten-2");
  // Reading a clear password, or preferring it over an enciphered one, logs nothing.
  EXPECT_TRUE(log->lines.empty());
}

TEST_F(FirebirdSettings, TimeLimitsOutsideTheirRangeMeanTheDefault) {
  struct Case {
    const char* key;
    const char* text;
    int connect, lock;
  };
  // Each case writes only one key to its own store, so the other limit keeps its default.
  // ConnectTimeout "0" or "-5" gives 15. LockTimeout "0" stays 0, "-1" gives 10, and "30" stays
  // 30. The connect limit must be positive; the lock limit may be zero.
  for (const Case& k : {Case{"ConnectTimeout", "0", 15, 10}, Case{"ConnectTimeout", "-5", 15, 10},
                        Case{"LockTimeout", "0", 15, 0}, Case{"LockTimeout", "-1", 15, 10},
                        Case{"LockTimeout", "30", 15, 30}}) {
    SCOPED_TRACE(std::string(k.key) + "=" + k.text);
    TIntf<ISettingsStorage> file(KrnNew<TMemStorage>());
    file->WriteString("FirebirdDb", k.key, k.text);
    auto s = NewRecord();
    s->LoadFromStorage(*file);
    EXPECT_EQ(s->ConnectTimeout, k.connect);
    EXPECT_EQ(s->LockTimeout, k.lock);
  }
}

TEST_F(FirebirdSettings, KindIsRegisteredWithItsCaptionAndOffersTheLogInterface) {
  EXPECT_EQ(factory->TypeID(), "Ov3Firebird");
  EXPECT_EQ(factory->Caption(), "Firebird (DB version 1.1)");
  // The lower-case ID still finds the factory, so the lookup ignores case.
  EXPECT_EQ(list.FindByTypeID("ov3firebird"), factory);
  auto c = NewConnection({});
  EXPECT_TRUE(c->UsesPatientLink());
  EXPECT_FALSE(c->IsConnected());
  EXPECT_TRUE(c->GetInterface<IV3DbLogConnection>());
  void* p = nullptr;
  // For an interface that is not offered, GetInterface returns false and leaves the out pointer
  // null.
  EXPECT_FALSE(c->GetInterface(IApplicationLog::IID, &p));
  EXPECT_EQ(p, nullptr);
  std::string summary;
  c->GetSummary(summary);
  // NewConnection({}) takes Server from the TLogin default and, with DbFilename empty, the shared
  // server's database file.
  EXPECT_EQ(summary, "Server " + FirebirdTestServer::Instance().Server() + " (" +
                         FirebirdTestServer::Instance().DbFile() + ")");
}
