// The SQL Server frame's connection test against the TDS test server, through the real ODBC
// driver, as the user runs it from the settings dialog.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "settings/KrnMemStorage.h"
#include "sqlserver/SqlServerTestSupport.h"
#include "sqlserver/ui/SqlServerDacCfgFrame.h"

namespace {

// Adds the SQL Server kind with the real frame class on top of SqlServerDbTest, which supplies the
// TDS server, NewDatabase, Admin and AdminValue.
class WindowSqlServerFrameOnServer : public SqlServerDbTest {
 protected:
  void SetUp() override {
    SqlServerDbTest::SetUp();
    frameFactory = RegisterSqlServerKind(list, FrameClassOf<TSqlServerDacCfgFrame>());
  }
  // The frame as the settings dialog shows it for a new record, the controls typed in by the
  // user.
  std::unique_ptr<TSqlServerDacCfgFrame> NewFrame(const std::string& database,
                                                  const std::string& password = kUserPassword) {
    // If the factory made another frame type, the cast yields null and the empty pointer is
    // returned for the caller's ASSERT_TRUE to catch.
    std::unique_ptr<TSqlServerDacCfgFrame> frame(
        dynamic_cast<TSqlServerDacCfgFrame*>(frameFactory->CreateFrame(nullptr)));
    if (!frame) return frame;
    // Loading an empty store first gives every control its default, such as encryption and
    // certificate settings, before the typed fields are set.
    frame->LoadFromStorage(*KrnNewIntf<ISettingsStorage, TMemStorage>());
    frame->ServerEdit->setText("127.0.0.1");
    frame->PortEdit->setValue(TdsPort());
    frame->DatabaseEdit->setText(QString::fromStdString(database));
    // Integrated security is off, so the user name and password below are the ones sent.
    frame->UseIntegratedSecurityCk->setChecked(false);
    frame->UserNameEdit->setText(kUser);
    frame->PasswordEdit->setText(QString::fromStdString(password));
    return frame;
  }
  // Presses the button; the one box it showed, or "(no box)" / "(several boxes)".
  std::string Test(TSqlServerDacCfgFrame& frame, TMsgDlgType expectedKind) {
    // Both lists are cleared together so that index 0 of texts and kinds refers to the same box
    // from this press only.
    dialogs.texts.clear();
    dialogs.kinds.clear();
    // A false return means the test had not finished, which is reported apart from a missing box.
    if (!RunConnectionTest(frame)) return "(still testing)";
    if (dialogs.texts.empty()) return "(no box)";
    if (dialogs.texts.size() > 1) return "(several boxes)";
    EXPECT_EQ(dialogs.kinds[0], expectedKind);
    return dialogs.texts[0];
  }

  TSettingsObjectFactory* frameFactory = nullptr;
  CapturedDialogs dialogs;
};

TEST_F(WindowSqlServerFrameOnServer, ReportsCountsAndTheDataFolder) {
  const std::string db = NewDatabase();
  // The query selects the file of type 0 of the current database, so that the expected data folder
  // comes from the server itself.
  const std::string file =
      AdminValue(db,
                 "select physical_name from sys.master_files f join sys.databases d on "
                 "f.database_id=d.database_id where d.name=DB_NAME() and f.type=0");
  ASSERT_NE(file, "(no row)");
  // The folder is everything before the last '/', so "/data/x.mdf" gives "/data". A path starting
  // with its only '/' gives an empty folder, which the next assertion rejects.
  const std::string folder = file.substr(0, file.find_last_of('/'));
  ASSERT_FALSE(folder.empty());

  auto frame = NewFrame(db);
  ASSERT_TRUE(frame);
  const std::string allRights = "\r\nThe login may read, write and delete log messages.";
  EXPECT_EQ(Test(*frame, TMsgDlgType::mtInformation),
            "The database connection tested successfully. There are 0 patients and 0 images."
            "\r\nDatabase folder: " +
                folder + allRights);

  // Two patients and one image added to the same database turn the counts from 0 and 0 into 2 and
  // 1 on the next press of the same frame.
  Admin(db,
        "INSERT INTO Patients VALUES('P1', 'A'); INSERT INTO Patients VALUES('P2', 'B'); "
        "INSERT INTO ImageInfo VALUES('I1', 'P1')");
  EXPECT_EQ(Test(*frame, TMsgDlgType::mtInformation),
            "The database connection tested successfully. There are 2 patients and 1 images."
            "\r\nDatabase folder: " +
                folder + allRights);
}

TEST_F(WindowSqlServerFrameOnServer, AViewersLoginPassesAndHearsWhatItMayNotDo) {
  const std::string db = NewDatabase(TSettingsLayout::slScoped, "6.0", false);
  // The login is granted SELECT on only these two objects on top of what NewDatabase gives it, so
  // the box's last line must name the EXECUTE and DELETE rights it lacks.
  Admin(db, "GRANT SELECT ON SelectLogMessages TO orvanta; GRANT SELECT ON Settings TO orvanta");
  auto frame = NewFrame(db);
  ASSERT_TRUE(frame);
  const std::string text = Test(*frame, TMsgDlgType::mtInformation);
  // Only the first line, up to '\r', and the last, after the final '\n', are compared; the lines
  // between are not checked.
  EXPECT_EQ(text.substr(0, text.find('\r')), STestedWithoutCounts);
  EXPECT_EQ(text.substr(text.rfind('\n') + 1),
            "The login may read log messages; to write them it needs EXECUTE ON "
            "InsertLogMessage and to delete them it needs DELETE ON LogMessages.");
}

TEST_F(WindowSqlServerFrameOnServer, FailuresGoToTheErrorBox) {
  const std::string old = NewDatabase(TSettingsLayout::slScoped, "5.0");
  auto frame = NewFrame(old);
  ASSERT_TRUE(frame);
  // A database at version 5.0 is refused before any counts are read, and the box asks for the
  // upgrade.
  EXPECT_EQ(Test(*frame, TMsgDlgType::mtError), "Please upgrade the database (5.0 ==>6.0)");

  const std::string db = NewDatabase();
  // The wrong password holds ';' and '}', which have meaning in ODBC connection strings; it must
  // still end in a login failure, and the message must not repeat it.
  frame = NewFrame(db, "Wr;ong}");
  ASSERT_TRUE(frame);
  const std::string refused = Test(*frame, TMsgDlgType::mtError);
  EXPECT_EQ(refused.rfind("Error connecting to SQL server DB: ", 0), 0u) << refused;
  EXPECT_NE(refused.find("Login failed for user 'orvanta'."), std::string::npos) << refused;
  EXPECT_EQ(refused.find("Wr;ong"), std::string::npos) << refused;

  // Corrected in the frame, the same settings test successfully.
  frame->PasswordEdit->setText(kUserPassword);
  // The same frame object tests again with only the password changed, so nothing of the failed
  // attempt may carry over.
  EXPECT_EQ(Test(*frame, TMsgDlgType::mtInformation)
                .rfind("The database connection tested successfully. There are 0 patients", 0),
            0u);
}

TEST_F(WindowSqlServerFrameOnServer, FailedTestsSayWhatToCheck) {
  const std::string db = NewDatabase();
  // Servers are named as "address,port", the form the expected messages quote.
  const std::string server = "127.0.0.1," + std::to_string(TdsPort());
  struct Case {
    const char* what;
    std::function<void(TSqlServerDacCfgFrame&)> edit;
    std::string expected;  // a part of the message
  } cases[] = {
      {"address", [](auto& f) { f.PortEdit->setValue(1); },
       "No SQL Server answers at 127.0.0.1,1: check the server name and the port"},
      {"encryption", [](auto& f) { f.EncryptionCombo->setCurrentIndex(0); },
       "The server " + server + " requires encryption, and Encryption is off"},
      {"certificate", [](auto& f) { f.TrustServerCertificateCk->setChecked(false); },
       "The certificate of the server " + server + " was refused"},
      {"login", [](auto& f) { f.UserNameEdit->setText("nobody"); },
       "The server refused the login: Login failed for user 'nobody'."},
      {"integrated security", [](auto& f) { f.UseIntegratedSecurityCk->setChecked(true); },
       "Windows authentication to " + server + " failed"},
  };
  // Each case starts from a fresh frame that would pass and changes one control, so each message
  // is caused by that one change.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto frame = NewFrame(db);
    ASSERT_TRUE(frame);
    c.edit(*frame);
    const std::string text = Test(*frame, TMsgDlgType::mtError);
    EXPECT_EQ(text.rfind("Error connecting to SQL server DB: ", 0), 0u) << text;
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
  }
}

}  // namespace
