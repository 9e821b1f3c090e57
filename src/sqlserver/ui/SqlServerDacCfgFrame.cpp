#include "sqlserver/ui/SqlServerDacCfgFrame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <exception>
#include <memory>

#include "core/KrnApp.h"
#include "core/KrnCursor.h"
#include "core/KrnFormat.h"
#include "core/KrnLang.h"
#include "settings/KrnMemStorage.h"
#include "sqlserver/Ov3MsSqlDacConnection.h"
#include "sqlserver/SqlServerSettings.h"

namespace {

constexpr int kTestConnectionText = 1853;  // "Test connection"
constexpr int kTestedText = 1872;          // "... There are %d patients and %d images."
constexpr int kDatabaseFolderText = 1873;  // "Database folder: %s"

}  // namespace

TSqlServerDacCfgFrame::TSqlServerDacCfgFrame(TFrameOwner owner) : TSqlServerCfgFrame(owner, true) {
  setObjectName("SqlServerDacCfgFrame");

  TestConnectionBtn = new QPushButton("?Test connection", this);
  TestConnectionBtn->setObjectName("TestConnectionBtn");
  TestConnectionBtn->setAutoDefault(false);
  Grid->addWidget(TestConnectionBtn, Grid->rowCount(), 1, Qt::AlignLeft);
  connect(TestConnectionBtn, &QPushButton::clicked, this,
          &TSqlServerDacCfgFrame::TestConnectionBtnClick);

  TestConnectionBtn->setText(QString::fromStdString(GetText(kTestConnectionText)));
  // The settings dialog takes the frame's size as it is made.
  resize(sizeHint().expandedTo(QSize(391, 0)));
}

void TSqlServerDacCfgFrame::TestConnectionBtnClick() {
  TIntf<IInterface> busy = BusyCursor();
  try {
    RunConnectionTest();
  } catch (const std::exception& e) {
    // The test reports every failure itself; the dialog stays open.
    ShowMessageDialog(e.what(), TMsgDlgType::mtError);
  }
}

void TSqlServerDacCfgFrame::RunConnectionTest() {
  TIntf<ISettingsStorage> store = KrnNewIntf<ISettingsStorage, TMemStorage>();
  SaveToStorage(*store);
  // A separate connection with exactly the entered settings; the analyser's stays untouched.
  std::unique_ptr<TObjectSettingsObject> object =
      SqlServerSettings().Factory()->CreateObjectFromStorage(*store);
  auto* connection = dynamic_cast<TOv3MsSqlDacConnection*>(object.get());
  if (!connection) return;
  connection->Activate(true);
  const TSqlServerTestResult result = TestConnection(*connection);
  const std::string tested = result.Counted
                                 ? Format(GetText(kTestedText), {result.Patients, result.Images})
                                 : std::string(STestedWithoutCounts);
  ShowMessageDialog(tested + "\r\n" + Format(GetText(kDatabaseFolderText), {result.DataFolder}) +
                        "\r\n" + result.Rights,
                    TMsgDlgType::mtInformation);
}
