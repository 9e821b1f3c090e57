// The editor frames of the SQL Server and Firebird kinds, made by the factories as the
// settings dialog makes them.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "core/KrnCipher.h"
#include "core/KrnError.h"
#include "core/KrnLang.h"
#include "firebird/FirebirdDbSettings.h"
#include "firebird/Ov3FirebirdConnection.h"
#include "firebird/ui/FirebirdDbCfgFrame.h"
#include "kinds/DatabaseKinds.h"
#include "settings/KrnMemStorage.h"
#include "settings/ui/KrnObjectSettingsEditDlg.h"
#include "settings/ui/KrnSettingsTestWorker.h"
#include "sqlserver/Ov3MsSqlDacConnection.h"
#include "sqlserver/SqlServerSettings.h"
#include "sqlserver/ui/SqlServerDacCfgFrame.h"
#include "support/SilentListener.h"
#include "support/TempDir.h"
#include "support/TestDoubles.h"

namespace {

// SetUp registers the language manager and both database kinds with their frame classes, so
// FindByTypeID in each test finds a factory. The tests read dialogs for the message boxes that
// were shown and set shell to answer the file dialogs.
class WindowDatabaseFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    registry.AddDependency("TKrnLangIntf", &KrnLangManager(), false);
    RegisterDatabaseKinds(
        registry, {FrameClassOf<TSqlServerDacCfgFrame>(), FrameClassOf<TFirebirdDbCfgFrame>(), {}});
  }
  template <class F>
  std::unique_ptr<F> NewFrame(const char* typeID) {
    // The factory hands over a base-class pointer, owned here. If the cast to F fails, base keeps
    // ownership and deletes the frame at the end of the scope, and the caller gets a null pointer
    // after the failed EXPECT.
    std::unique_ptr<TObjectSettingsFrameBase> base(
        registry.FindByTypeID(typeID)->CreateFrame(nullptr));
    auto* frame = dynamic_cast<F*>(base.get());
    EXPECT_NE(frame, nullptr);
    if (frame) base.release();
    return std::unique_ptr<F>(frame);
  }
  // Each call gives a fresh in-memory store, so no test sees keys written by another.
  static TIntf<ISettingsStorage> NewStore() { return KrnNewIntf<ISettingsStorage, TMemStorage>(); }
  // True when no key of the section holds text as its value or inside it.
  static bool NowhereInClear(ISettingsStorage& store, const std::string& section,
                             const std::string& text) {
    // Every line the store gives for the section is searched, so the text is found wherever it
    // sits in that line.
    std::vector<std::string> lines;
    store.ReadSectionValues(section, lines);
    for (const std::string& line : lines)
      if (line.find(text) != std::string::npos) return false;
    return true;
  }

  TSettingsObjectFactoryList registry{"Orvanta Database"};
  CapturedDialogs dialogs;
  FakeShell shell;
};

// KRB5CCNAME set to value for the scope's life, as it was before afterwards.
class TKerberosCacheName {
 public:
  // qgetenv gives an empty array for an unset variable. had_ is therefore read on its own, so an
  // unset variable is unset again instead of being restored as empty.
  explicit TKerberosCacheName(const QByteArray& value)
      : had_(qEnvironmentVariableIsSet("KRB5CCNAME")), old_(qgetenv("KRB5CCNAME")) {
    qputenv("KRB5CCNAME", value);
  }
  ~TKerberosCacheName() {
    if (had_)
      qputenv("KRB5CCNAME", old_);
    else
      qunsetenv("KRB5CCNAME");
  }

 private:
  bool had_;
  QByteArray old_;
};

using WindowSqlServerFrame = WindowDatabaseFrames;
using WindowFirebirdFrame = WindowDatabaseFrames;
using WindowFrameTests = WindowDatabaseFrames;

using TClock = std::chrono::steady_clock;

// Measured on the steady clock in fractional seconds, so the timing checks do not move when the
// system clock changes.
double SecondsSince(TClock::time_point t) {
  return std::chrono::duration<double>(TClock::now() - t).count();
}

// The settings of kind typeID in a store, pointing at a server on port that gives up after
// seconds.
TIntf<ISettingsStorage> SilentSettings(const std::string& typeID, int port, int seconds) {
  TIntf<ISettingsStorage> store = KrnNewIntf<ISettingsStorage, TMemStorage>();
  // The two kinds keep their settings in different sections. Firebird puts host and port into one
  // Server value as host/port and needs a database file. SQL Server has a separate Port and is
  // given a user name with UseIntegratedSecurity set to false.
  if (typeID == Ov3FirebirdTypeID) {
    store->WriteString("FirebirdDb", "Server", "127.0.0.1/" + std::to_string(port));
    store->WriteString("FirebirdDb", "DbFilename", "/x.fdb");
    store->WriteInteger("FirebirdDb", "ConnectTimeout", seconds);
  } else {
    store->WriteString("SqlServerDac", "DataSource", "127.0.0.1");
    store->WriteInteger("SqlServerDac", "Port", port);
    store->WriteString("SqlServerDac", "InitialCatalog", "x");
    store->WriteBool("SqlServerDac", "UseIntegratedSecurity", false);
    store->WriteString("SqlServerDac", "UserName", "u");
    store->WriteInteger("SqlServerDac", "LoginTimeout", seconds);
  }
  return store;
}

// ---------------------------------------------------------------- SQL Server

TEST_F(WindowSqlServerFrame, CaptionsAndTheLaidOutRows) {
  // NewFrame goes through the registered factory, the same path the settings dialog takes. The
  // ASSERT stops the test if the cast failed.
  auto frame = NewFrame<TSqlServerDacCfgFrame>(Ov3DbSqlServerTypeID);
  ASSERT_TRUE(frame);
  // show() lets the layout place the controls before their geometries are compared below.
  frame->show();
  EXPECT_EQ(frame->ServerLabel->text(), "Server\\Instance:");
  EXPECT_EQ(frame->PortLabel->text(), "Port number:");
  EXPECT_EQ(frame->DatabaseLabel->text(), "&Database:");
  EXPECT_EQ(frame->UseIntegratedSecurityCk->text(), "Use Windows Authentication");
  EXPECT_EQ(frame->UsernameLabel->text(), "User name:");
  EXPECT_EQ(frame->PasswordLabel->text(), "Password:");
  EXPECT_EQ(frame->EncryptionLabel->text(), "Encryption:");
  EXPECT_EQ(frame->TrustServerCertificateCk->text(),
            "Trust the server's certificate without checking it");
  EXPECT_EQ(frame->CAFileLabel->text(), "CA certificate file:");
  EXPECT_EQ(frame->TestConnectionBtn->text(), "Test connection");
  std::vector<std::string> encryption;
  for (int i = 0; i < frame->EncryptionCombo->count(); ++i)
    encryption.push_back(frame->EncryptionCombo->itemText(i).toStdString());
  EXPECT_EQ(encryption, (std::vector<std::string>{"Off", "When the server offers it", "Required"}));
  // The accelerator of "&Database:" reaches its edit; every label names its control.
  EXPECT_EQ(frame->DatabaseLabel->buddy(), frame->DatabaseEdit);
  EXPECT_EQ(frame->PortLabel->buddy(), frame->PortEdit);
  EXPECT_EQ(frame->EncryptionLabel->buddy(), frame->EncryptionCombo);
  EXPECT_EQ(frame->CAFileLabel->buddy(), frame->CAFileEdit);
  EXPECT_EQ(frame->PasswordEdit->echoMode(), QLineEdit::Password);
  EXPECT_EQ(frame->PasswordEdit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                    frame->PasswordEdit),
            '*');

  // Rows top to bottom, each control inside the frame and clear of the others; the labels
  // right-aligned left of their controls; the login indented under the switch.
  const std::vector<QWidget*> rows = {frame->ServerEdit,      frame->PortEdit,
                                      frame->DatabaseEdit,    frame->UseIntegratedSecurityCk,
                                      frame->UserNameEdit,    frame->PasswordEdit,
                                      frame->EncryptionCombo, frame->TrustServerCertificateCk,
                                      frame->CAFileEdit,      frame->TestConnectionBtn};
  // Each row must start at or below the bottom of the row before it, so no two controls overlap
  // vertically.
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i]->objectName().toStdString());
    EXPECT_TRUE(frame->rect().contains(rows[i]->geometry()));
    if (i > 0) {
      EXPECT_GE(rows[i]->geometry().top(), rows[i - 1]->geometry().bottom());
    }
  }
  for (QLabel* label :
       {frame->ServerLabel, frame->PortLabel, frame->DatabaseLabel, frame->UsernameLabel,
        frame->PasswordLabel, frame->EncryptionLabel, frame->CAFileLabel}) {
    SCOPED_TRACE(label->objectName().toStdString());
    EXPECT_TRUE(label->alignment() & Qt::AlignRight);
    EXPECT_LE(label->geometry().right(), label->buddy()->geometry().left());
  }
  // The switch starts in the control column, and the login edits start further right. That offset
  // is the indentation under the switch.
  EXPECT_EQ(frame->UseIntegratedSecurityCk->x(), frame->ServerEdit->x());
  EXPECT_GT(frame->UserNameEdit->x(), frame->ServerEdit->x());
  EXPECT_EQ(frame->PasswordEdit->x(), frame->UserNameEdit->x());
  EXPECT_GT(frame->CAFileBtn->x(), frame->CAFileEdit->geometry().right());
  // A picture for the users' documentation, with the settings of a new record.
  frame->LoadFromStorage(*NewStore());
  // save succeeds only if the folder named by OV_WINDOW_SHOTS exists.
  EXPECT_TRUE(frame->grab().save(QString(OV_WINDOW_SHOTS) + "/sqlserver-frame.png"));
  // The plain frame keeps the switch across both columns.
  TSqlServerCfgFrame plain(nullptr);
  // This frame is built directly, not through the registry. Here the switch starts left of the
  // server edit, in the label column.
  plain.show();
  EXPECT_LT(plain.UseIntegratedSecurityCk->x(), plain.ServerEdit->x());
  EXPECT_EQ(plain.UserNameEdit->x(), plain.ServerEdit->x());
}

TEST_F(WindowSqlServerFrame, CertificateFileOnlyWhenTheCertificateIsChecked) {
  auto frame = NewFrame<TSqlServerDacCfgFrame>(Ov3DbSqlServerTypeID);
  ASSERT_TRUE(frame);
  frame->show();
  // A new record's defaults tick TrustServerCertificate, so the CA file controls start disabled.
  // Clicking the box unticks it and enables them.
  frame->LoadFromStorage(*NewStore());
  EXPECT_TRUE(frame->TrustServerCertificateCk->isChecked());
  EXPECT_FALSE(frame->CAFileEdit->isEnabled());
  EXPECT_FALSE(frame->CAFileBtn->isEnabled());
  QTest::mouseClick(frame->TrustServerCertificateCk, Qt::LeftButton);
  EXPECT_TRUE(frame->CAFileEdit->isEnabled());
  // shell.answer is what the file dialog returns on the next click. With cancel set, the edit
  // keeps the path it had.
  shell.answer = "/etc/ssl/clinic-ca.pem";
  QTest::mouseClick(frame->CAFileBtn, Qt::LeftButton);
  EXPECT_EQ(frame->CAFileEdit->text(), "/etc/ssl/clinic-ca.pem");
  EXPECT_EQ(shell.filters.back(), "Certificates (*.pem *.crt *.cer);;All files (*)");
  shell.cancel = true;
  QTest::mouseClick(frame->CAFileBtn, Qt::LeftButton);
  EXPECT_EQ(frame->CAFileEdit->text(), "/etc/ssl/clinic-ca.pem");

  TIntf<ISettingsStorage> store = NewStore();
  frame->SaveToStorage(*store);
  // The default of true passed to ReadBool makes this check fail if the key was not written at
  // all.
  EXPECT_FALSE(store->ReadBool("SqlServerDac", "TrustServerCertificate", true));
  EXPECT_EQ(store->ReadString("SqlServerDac", "CAFile", ""), "/etc/ssl/clinic-ca.pem");
}

TEST_F(WindowSqlServerFrame, IntegratedSecuritySwitchKeepsTheLoginTexts) {
  // A cache that may hold a ticket.
  TKerberosCacheName cache("KEYRING:persistent:1000");
  auto frame = NewFrame<TSqlServerDacCfgFrame>(Ov3DbSqlServerTypeID);
  ASSERT_TRUE(frame);
  frame->show();
  // A new record uses integrated security: the login is disabled.
  frame->LoadFromStorage(*NewStore());
  EXPECT_TRUE(frame->UseIntegratedSecurityCk->isChecked());
  EXPECT_FALSE(frame->UserNameEdit->isEnabled());
  EXPECT_FALSE(frame->PasswordEdit->isEnabled());

  // Each click toggles the box. The login edits are enabled or disabled with it but keep their
  // text.
  QTest::mouseClick(frame->UseIntegratedSecurityCk, Qt::LeftButton);
  ASSERT_FALSE(frame->UseIntegratedSecurityCk->isChecked());
  EXPECT_TRUE(frame->UserNameEdit->isEnabled());
  EXPECT_TRUE(frame->PasswordEdit->isEnabled());
  frame->UserNameEdit->setText("reader");
  frame->PasswordEdit->setText("pw;1");

  QTest::mouseClick(frame->UseIntegratedSecurityCk, Qt::LeftButton);
  EXPECT_FALSE(frame->UserNameEdit->isEnabled());
  EXPECT_FALSE(frame->PasswordEdit->isEnabled());
  EXPECT_EQ(frame->UserNameEdit->text(), "reader");
  EXPECT_EQ(frame->PasswordEdit->text(), "pw;1");

  // Disabled texts are saved all the same.
  TIntf<ISettingsStorage> store = NewStore();
  frame->SaveToStorage(*store);
  EXPECT_TRUE(store->ReadBool("SqlServerDac", "UseIntegratedSecurity", false));
  EXPECT_EQ(store->ReadString("SqlServerDac", "UserName", ""), "reader");
  // Reading the store back through the kind's settings class shows that the password survives the
  // save, even though the store keeps it enciphered.
  std::unique_ptr<TObjectSettings> back =
      registry.FindByTypeID(Ov3DbSqlServerTypeID)->CreateSettings();
  back->LoadFromStorage(*store);
  EXPECT_EQ(dynamic_cast<TSqlServerSettings&>(*back).Password, "pw;1");

  QTest::mouseClick(frame->UseIntegratedSecurityCk, Qt::LeftButton);
  EXPECT_TRUE(frame->UserNameEdit->isEnabled());
  EXPECT_EQ(frame->PasswordEdit->text(), "pw;1");
}

TEST_F(WindowSqlServerFrame, WindowsAuthenticationIsTheDefaultOnlyWhereATicketCanBeHad) {
  // A real, readable file plays the ticket cache, next to a name that does not exist.
  TempDir dir;
  dir.Write("krb5cc_test", "ticket");
  const std::string readable = dir / "krb5cc_test";
  const std::string missing = dir / "krb5cc_none";
  struct Case {
    std::string cacheName;
    const char* storedIntegrated;  // nullptr: the section does not say
    bool ticked;
  } cases[] = {
      {"FILE:" + readable, nullptr, true},
      {readable, nullptr, true},
      {"FILE:" + missing, nullptr, false},
      {missing, nullptr, false},
      {"KEYRING:persistent:1000", nullptr, true},
      {"KCM:", nullptr, true},
      // What the section says stays, ticket or not.
      {"FILE:" + missing, "1", true},
      {"FILE:" + readable, "0", false},
  };
  // The cases show that a FILE cache, with or without the prefix, ticks the box only when the file
  // exists. KEYRING and KCM caches tick it without any check. A stored UseIntegratedSecurity value
  // wins either way.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cacheName + " " + (c.storedIntegrated ? c.storedIntegrated : "-"));
    // A new scope on each pass restores KRB5CCNAME at the end of that case.
    TKerberosCacheName cache(QByteArray::fromStdString(c.cacheName));
    TIntf<ISettingsStorage> store = NewStore();
    // The value is written as a string, so the frame has to parse "1" and "0" itself.
    if (c.storedIntegrated)
      store->WriteString("SqlServerDac", "UseIntegratedSecurity", c.storedIntegrated);
    auto frame = NewFrame<TSqlServerDacCfgFrame>(Ov3DbSqlServerTypeID);
    ASSERT_TRUE(frame);
    frame->LoadFromStorage(*store);
    EXPECT_EQ(frame->UseIntegratedSecurityCk->isChecked(), c.ticked);
    EXPECT_EQ(frame->UserNameEdit->isEnabled(), !c.ticked);
  }
}

TEST_F(WindowSqlServerFrame, SettingsRoundTripThroughAStore) {
  auto frame = NewFrame<TSqlServerDacCfgFrame>(Ov3DbSqlServerTypeID);
  ASSERT_TRUE(frame);
  TIntf<ISettingsStorage> store = NewStore();
  store->WriteString("SqlServerDac", "DataSource", "imaging\\ORVANTA");
  store->WriteString("SqlServerDac", "InitialCatalog", "OrvantaDb");
  store->WriteString("SqlServerDac", "UserName", "reader");
  // The password is stored enciphered with the kind's default key, which is how the frame reads it
  // back.
  store->WriteString("SqlServerDac", "PasswordEnc",
                     EncryptPassword("old secret", SqlServerDefaultCipherKey));
  store->WriteBool("SqlServerDac", "UseIntegratedSecurity", false);
  store->WriteInteger("SqlServerDac", "Port", 1533);
  // "require" in the store shows as "Required" in the combo. Combo index 0 is saved below as
  // "off".
  store->WriteString("SqlServerDac", "Encryption", "require");

  frame->LoadFromStorage(*store);
  EXPECT_EQ(frame->ServerEdit->text(), "imaging\\ORVANTA");
  EXPECT_EQ(frame->PortEdit->value(), 1533);
  EXPECT_EQ(frame->EncryptionCombo->currentText(), "Required");
  EXPECT_EQ(frame->DatabaseEdit->text(), "OrvantaDb");
  EXPECT_FALSE(frame->UseIntegratedSecurityCk->isChecked());
  EXPECT_TRUE(frame->UserNameEdit->isEnabled());
  EXPECT_EQ(frame->UserNameEdit->text(), "reader");
  EXPECT_EQ(frame->PasswordEdit->text(), "old secret");

  frame->ServerEdit->setText("10.0.0.7");
  frame->DatabaseEdit->setText("Imaging2");
  frame->UserNameEdit->setText("writer");
  frame->PasswordEdit->setText("N3w;pass}");
  frame->PortEdit->setValue(49731);
  frame->EncryptionCombo->setCurrentIndex(0);
  frame->SaveToStorage(*store);
  EXPECT_EQ(store->ReadString("SqlServerDac", "DataSource", ""), "10.0.0.7");
  EXPECT_EQ(store->ReadString("SqlServerDac", "InitialCatalog", ""), "Imaging2");
  EXPECT_EQ(store->ReadString("SqlServerDac", "UserName", ""), "writer");
  EXPECT_FALSE(store->ReadBool("SqlServerDac", "UseIntegratedSecurity", true));
  EXPECT_EQ(store->ReadInteger("SqlServerDac", "Port", 0), 49731);
  EXPECT_EQ(store->ReadString("SqlServerDac", "Encryption", ""), "off");
  // The password is stored enciphered only.
  EXPECT_FALSE(store->ValueExists("SqlServerDac", "Password"));
  EXPECT_TRUE(NowhereInClear(*store, "SqlServerDac", "N3w;pass}"));
  EXPECT_EQ(DecryptPassword(store->ReadString("SqlServerDac", "PasswordEnc", ""),
                            SqlServerDefaultCipherKey),
            "N3w;pass}");

  // A second frame shows what the first one saved.
  auto again = NewFrame<TSqlServerDacCfgFrame>(Ov3DbSqlServerTypeID);
  ASSERT_TRUE(again);
  again->LoadFromStorage(*store);
  EXPECT_EQ(again->ServerEdit->text(), "10.0.0.7");
  EXPECT_EQ(again->PasswordEdit->text(), "N3w;pass}");
}

TEST_F(WindowSqlServerFrame, TestWithoutAServerShowsTheErrorBox) {
  auto frame = NewFrame<TSqlServerDacCfgFrame>(Ov3DbSqlServerTypeID);
  ASSERT_TRUE(frame);
  frame->LoadFromStorage(*NewStore());
  // An empty server leads to the single error text checked below.
  frame->ServerEdit->clear();
  frame->DatabaseEdit->setText("OrvantaDb");
  ASSERT_TRUE(RunConnectionTest(*frame));
  ASSERT_EQ(dialogs.texts, std::vector<std::string>{"Hostname SQL server not defined"});
  EXPECT_EQ(dialogs.kinds[0], TMsgDlgType::mtError);
  // The test ran on a thread of its own: no hourglass over the dialog; its status line is
  // cleared.
  EXPECT_EQ(dialogs.cursors[0], crDefault);
  EXPECT_EQ(frame->TestStatusLabel->text(), "");
  // The test used its own copy of the settings: the frame's controls are as they were.
  EXPECT_EQ(frame->ServerEdit->text(), "");
  EXPECT_EQ(frame->DatabaseEdit->text(), "OrvantaDb");
}

// ---------------------------------------------------------------- both

TEST_F(WindowFrameTests, ASilentServerKeepsTheDialogUsableAndCancelOrEscapeAbandonTheTest) {
  // The listener counts accepted connections and gives no answer, so each connection test stays
  // pending until its timeout.
  SilentListener silent;
  enum How { kCancel, kEscape };
  for (const char* typeID : {Ov3DbSqlServerTypeID, Ov3FirebirdTypeID}) {
    for (How how : {kCancel, kEscape}) {
      SCOPED_TRACE(std::string(typeID) + (how == kCancel ? " Cancel" : " Escape"));
      // Three seconds keeps the abandoned test running after the dialog closes, while the checks
      // below require the dialog to close within 2.5 s.
      TIntf<ISettingsStorage> store = SilentSettings(typeID, silent.Port(), 3);
      // This is the accept count before this round. A rise means the test has reached the server.
      const int clientsBefore = silent.Accepted();
      TObjectSettingsEditForm dlg(nullptr);
      double clickTook = -1;
      bool testing = false, typed = false;
      std::string status;
      TClock::time_point asked{};
      // Once the dialog shows: the test is started, and once the server holds its connection,
      // a field takes typing and the dialog is closed.
      QTimer watch;
      // The timer fires inside the dialog's event loop. It returns early until the frame is
      // visible and stops acting once asked is set, so each step happens once per round.
      QObject::connect(&watch, &QTimer::timeout, [&] {
        TObjectSettingsFrame* frame = dlg.Frame();
        if (!frame || !dlg.isVisible() || asked != TClock::time_point{}) return;
        // On the first tick with the dialog visible, the click must return within 0.5 s and the
        // status line must already read "Testing...". Together these show the test runs off the
        // GUI thread.
        if (clickTook < 0) {
          const TClock::time_point click = TClock::now();
          QTest::mouseClick(frame->TestConnectionBtn, Qt::LeftButton);
          clickTook = SecondsSince(click);
          status = frame->TestStatusLabel->text().toStdString();
          return;
        }
        // It waits until the server has accepted, so the test is still in progress when the field
        // is typed into and the dialog closed.
        if (silent.Accepted() == clientsBefore) return;
        testing = frame->Testing();
        auto* edit = frame->findChild<QLineEdit*>("ServerEdit");
        edit->setFocus();
        // The typed character arriving while the test runs shows that the event loop is not
        // blocked.
        QTest::keyClicks(edit, "x");
        typed = edit->text().endsWith("x");
        asked = TClock::now();
        if (how == kCancel)
          QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
        else
          QTest::keyClick(edit, Qt::Key_Escape);
      });
      // Polls every 10 ms.
      watch.start(10);
      const TClock::time_point start = TClock::now();
      // Execute returns false for both Cancel and Escape, and it must return while the test is
      // still waiting on the silent server.
      EXPECT_FALSE(dlg.Execute(registry.FindByTypeID(typeID), *store));
      ASSERT_NE(asked, TClock::time_point{}) << "the server saw no connect";
      EXPECT_LT(SecondsSince(asked), 0.5);
      EXPECT_LT(SecondsSince(start), 2.5);  // well before the 3 s the server is given
      EXPECT_GE(clickTook, 0);
      EXPECT_LT(clickTook, 0.5);
      EXPECT_EQ(status, "Testing...");
      EXPECT_TRUE(testing);
      EXPECT_TRUE(typed);
      // After closing, the frame reports no test running and no message box has appeared.
      EXPECT_FALSE(dlg.Frame()->Testing());
      // The streamed dialogs.texts[0] is evaluated only when the check fails, that is, when the
      // vector is not empty.
      EXPECT_TRUE(dialogs.texts.empty()) << dialogs.texts[0];
    }
  }
  // The abandoned tests end by their own timeout, and nothing of them reaches the user.
  EXPECT_TRUE(TSettingsTestWorker::WaitForAllThreads(std::chrono::seconds(15)));
  // Queued results from the finished threads are delivered here, so the check after it would see
  // any message box they raised.
  QApplication::processEvents();
  EXPECT_TRUE(dialogs.texts.empty()) << dialogs.texts[0];
}

TEST_F(WindowFrameTests, ASilentServerLeftToItsTimeoutIsNamedInTheErrorBox) {
  SilentListener silent;
  const std::string port = std::to_string(silent.Port());
  // The text each kind's error must contain. For SQL Server it is host,port; for Firebird it is
  // host, port and the one-second timeout.
  struct Case {
    const char* typeID;
    std::string named;
  } cases[] = {{Ov3DbSqlServerTypeID, "127.0.0.1," + port},
               {Ov3FirebirdTypeID, "127.0.0.1, port " + port + ", did not answer within 1 s"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typeID);
    dialogs.texts.clear();
    std::unique_ptr<TObjectSettingsFrameBase> base(
        registry.FindByTypeID(c.typeID)->CreateFrame(nullptr));
    auto* frame = dynamic_cast<TObjectSettingsFrame*>(base.get());
    ASSERT_NE(frame, nullptr);
    // A one-second timeout lets the test end on its own, well inside the 10 s given to
    // RunConnectionTest and the 5 s checked below.
    frame->LoadFromStorage(*SilentSettings(c.typeID, silent.Port(), 1));
    const TClock::time_point start = TClock::now();
    ASSERT_TRUE(RunConnectionTest(*frame, std::chrono::seconds(10)));
    EXPECT_LT(SecondsSince(start), 5.0);
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_EQ(dialogs.kinds[0], TMsgDlgType::mtError);
    EXPECT_NE(dialogs.texts[0].find(c.named), std::string::npos) << dialogs.texts[0];
    // The status line is cleared once the failed test has reported.
    EXPECT_EQ(frame->TestStatusLabel->text(), "");
  }
}

// ---------------------------------------------------------------- Firebird

TEST_F(WindowFirebirdFrame, CaptionsAndHints) {
  auto frame = NewFrame<TFirebirdDbCfgFrame>(Ov3FirebirdTypeID);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->ServerLabel->text(), "Server/Port number:");
  EXPECT_EQ(frame->ServerEdit->placeholderText(),
            "fe: server/30500 (30500 (Orvanta default), 3050 (Firebird default)");
  EXPECT_EQ(frame->DbPathLabel->text(), "&Database:");
  EXPECT_EQ(frame->DbPathLabel->buddy(), frame->DbPathEdit);
  EXPECT_EQ(frame->DbPathEdit->placeholderText(), "Local path to the database");
  EXPECT_EQ(frame->UsernameLabel->text(), "User name:");
  EXPECT_EQ(frame->UserNameEdit->placeholderText(), "Leave blank for auto detect");
  EXPECT_EQ(frame->PasswordLabel->text(), "Password:");
  EXPECT_EQ(frame->PasswordEdit->placeholderText(), "Leave blank for auto detect");
  EXPECT_EQ(frame->PasswordEdit->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(frame->SelectDbPathBtn->icon().isNull());
  // Laid out with room for the whole hints.
  frame->resize(frame->sizeHint());
  ExpectLaidOut(frame.get());
}

TEST_F(WindowFirebirdFrame, SettingsRoundTripThroughAStore) {
  auto frame = NewFrame<TFirebirdDbCfgFrame>(Ov3FirebirdTypeID);
  ASSERT_TRUE(frame);
  TIntf<ISettingsStorage> store = NewStore();
  // A new database: every edit empty, so the hints show.
  store->WriteString("FirebirdDb", "ClientDllFn", "/opt/fb/libfbclient.so");
  frame->LoadFromStorage(*store);
  for (QLineEdit* e :
       {frame->ServerEdit, frame->DbPathEdit, frame->UserNameEdit, frame->PasswordEdit})
    EXPECT_EQ(e->text(), "") << e->objectName().toStdString();

  frame->ServerEdit->setText("imaging/30500");
  frame->DbPathEdit->setText("/var/lib/firebird/orvanta.fdb");
  frame->UserNameEdit->setText("SYSDBA");
  frame->PasswordEdit->setText("fb secret");
  frame->SaveToStorage(*store);
  EXPECT_EQ(store->ReadString("FirebirdDb", "Server", ""), "imaging/30500");
  EXPECT_EQ(store->ReadString("FirebirdDb", "DbFilename", ""), "/var/lib/firebird/orvanta.fdb");
  EXPECT_EQ(store->ReadString("FirebirdDb", "User", ""), "SYSDBA");
  // The password must not appear as plain text anywhere in the section; it is present only in
  // enciphered form under PasswordEnc.
  EXPECT_TRUE(NowhereInClear(*store, "FirebirdDb", "fb secret"));
  EXPECT_FALSE(store->ReadString("FirebirdDb", "PasswordEnc", "").empty());
  // The client library has no control: it stays as the store had it.
  EXPECT_EQ(store->ReadString("FirebirdDb", "ClientDllFn", ""), "/opt/fb/libfbclient.so");

  auto again = NewFrame<TFirebirdDbCfgFrame>(Ov3FirebirdTypeID);
  ASSERT_TRUE(again);
  again->LoadFromStorage(*store);
  EXPECT_EQ(again->ServerEdit->text(), "imaging/30500");
  EXPECT_EQ(again->DbPathEdit->text(), "/var/lib/firebird/orvanta.fdb");
  EXPECT_EQ(again->UserNameEdit->text(), "SYSDBA");
  EXPECT_EQ(again->PasswordEdit->text(), "fb secret");

  // Empty login fields are allowed: they mean the default login.
  again->UserNameEdit->clear();
  again->PasswordEdit->clear();
  again->SaveToStorage(*store);
  // The empty login is loaded into the first frame, which still shows the old login, so the check
  // proves the empty values overwrite it.
  frame->LoadFromStorage(*store);
  EXPECT_EQ(frame->UserNameEdit->text(), "");
  EXPECT_EQ(frame->PasswordEdit->text(), "");
}

TEST_F(WindowFirebirdFrame, DatabaseFilePicker) {
  auto frame = NewFrame<TFirebirdDbCfgFrame>(Ov3FirebirdTypeID);
  ASSERT_TRUE(frame);
  // The error for a network path. The picker refuses the path and leaves the edit as it was.
  const std::string refused = "Path to the database must be a local path on the database computer";
  struct Case {
    const char* answer;
    bool cancel;
    const char* text;   // the edit afterwards
    const char* error;  // the error box, or nullptr
  } cases[] = {
      {"/srv/firebird/orvanta.fdb", false, "/srv/firebird/orvanta.fdb", nullptr},
      {"\\\\server\\share\\x.fdb", false, "/srv/firebird/orvanta.fdb", refused.c_str()},
      {"/other.fdb", true, "/srv/firebird/orvanta.fdb", nullptr},
  };
  // The first dialog must open on this path. Each later case starts on the text the previous case
  // left.
  frame->DbPathEdit->setText("/start/here.fdb");
  std::string before = "/start/here.fdb";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    dialogs.texts.clear();
    shell.answer = c.answer;
    shell.cancel = c.cancel;
    // The click runs the file dialog through shell, which records its start path and filter.
    QTest::mouseClick(frame->SelectDbPathBtn, Qt::LeftButton);
    EXPECT_EQ(frame->DbPathEdit->text().toStdString(), c.text);
    // The dialog starts on the edit's path, with the Firebird filter.
    EXPECT_EQ(shell.starts.back(), before);
    EXPECT_EQ(shell.filters.back(), "Firebird databases (*.fdb)");
    if (c.error) {
      EXPECT_EQ(dialogs.texts, std::vector<std::string>{c.error});
      EXPECT_EQ(dialogs.kinds.back(), TMsgDlgType::mtError);
    } else {
      EXPECT_TRUE(dialogs.texts.empty());
    }
    // The edit's text after this case is where the next dialog must open.
    before = c.text;
  }

  // Called directly, the handler fails with the message, which the button shows.
  shell.cancel = false;
  shell.answer = "\\\\nas\\db\\orvanta.fdb";
  // Called directly, SelectDbPathBtnClick throws on a network path. ErrorOf catches it and returns
  // its message, the same text the button shows in the box.
  EXPECT_EQ(ErrorOf([&] { frame->SelectDbPathBtnClick(); }), refused);
  EXPECT_EQ(frame->DbPathEdit->text().toStdString(), before);
}

}  // namespace
