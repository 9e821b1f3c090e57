// The Firebird frame's connection test against the private Firebird server, as the user runs
// it from the settings dialog.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

#include "WindowTestSupport.h"
#include "firebird/FirebirdTestSupport.h"
#include "firebird/ui/FirebirdDbCfgFrame.h"

namespace {

// One server for the program, its default login's password the built-in one.
const auto* const kServer = ::testing::AddGlobalTestEnvironment(new FirebirdTestServer(
    std::unique_ptr<TFirebirdDbSettings>(NewSettings<TFirebirdDbSettings>(nullptr))
        ->DefaultPassword));

class WindowFirebirdFrameOnServer : public FirebirdTest {
 protected:
  void SetUp() override {
    FirebirdTest::SetUp();
    frameFactory = RegisterFirebirdKind(list, FrameClassOf<TFirebirdDbCfgFrame>());
  }
  // The frame as the settings dialog shows it for a new record, typed in by the user.
  std::unique_ptr<TFirebirdDbCfgFrame> NewFrame(const std::string& user,
                                                const std::string& password) {
    std::unique_ptr<TFirebirdDbCfgFrame> frame(
        dynamic_cast<TFirebirdDbCfgFrame*>(frameFactory->CreateFrame(nullptr)));
    if (!frame) return frame;
    frame->LoadFromStorage(*KrnNewIntf<ISettingsStorage, TMemStorage>());
    frame->ServerEdit->setText(QString::fromStdString(FirebirdTestServer::Instance().Server()));
    frame->DbPathEdit->setText(QString::fromStdString(FirebirdTestServer::Instance().DbFile()));
    frame->UserNameEdit->setText(QString::fromStdString(user));
    frame->PasswordEdit->setText(QString::fromStdString(password));
    return frame;
  }
  // Presses the button; the one box it showed, of the kind expected.
  std::string Test(TFirebirdDbCfgFrame& frame, TMsgDlgType expectedKind) {
    dialogs.texts.clear();
    dialogs.kinds.clear();
    if (!RunConnectionTest(frame)) return "still testing";
    if (dialogs.texts.size() != 1) return std::to_string(dialogs.texts.size()) + " boxes";
    EXPECT_EQ(dialogs.kinds[0], expectedKind);
    return dialogs.texts[0];
  }

  TSettingsObjectFactory* frameFactory = nullptr;
  CapturedDialogs dialogs;
};

}  // namespace

TEST_F(WindowFirebirdFrameOnServer, SaysWhichOperationsTheLoginMayDo) {
  (void)kServer;
  const std::string password = FirebirdTestServer::Instance().OrvantaPassword();
  struct Case {
    const char* user;
    const char* rights;
  } cases[] = {
      {"Orvanta", "The login may read, write and delete log messages."},
      {FirebirdTestServer::ViewerUser,
       "The login may read log messages; to write them it needs EXECUTE ON P_INSERTLOGMESSAGE "
       "and to delete them it needs DELETE ON LOGMESSAGE."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.user);
    auto frame = NewFrame(k.user, password);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->TestConnectionBtn->text(), "Test connection");
    EXPECT_EQ(Test(*frame, TMsgDlgType::mtInformation),
              std::string(SFirebirdTested) + "\r\n" + k.rights);
  }
}

TEST_F(WindowFirebirdFrameOnServer, AFailureGoesToTheErrorBox) {
  auto frame = NewFrame("Orvanta", "wrong");
  ASSERT_TRUE(frame);
  const std::string text = Test(*frame, TMsgDlgType::mtError);
  EXPECT_NE(text.find("Your user name and password are not defined"), std::string::npos) << text;
  EXPECT_EQ(text.find("wrong"), std::string::npos) << text;
}
