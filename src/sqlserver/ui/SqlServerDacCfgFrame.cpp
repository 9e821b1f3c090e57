/*
 * Extends the base SQL Server frame with a connection test. The constructor builds the base with
 * the login under the switch, adds the test row below the base grid's rows, and widens the frame.
 * A click hands TestEnteredSettings a callback that receives the object built from the entered
 * settings. The callback activates it as a TOv3MsSqlDacConnection, runs TestConnection and
 * composes the report text.
 */
#include "sqlserver/ui/SqlServerDacCfgFrame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/KrnApp.h"
#include "core/KrnFormat.h"
#include "core/KrnLang.h"
#include "sqlserver/Ov3MsSqlDacConnection.h"
#include "sqlserver/SqlServerSettings.h"

namespace {

// Format fills the placeholders in order: patients first, then images.
constexpr int kTestedText = 1872;          // "... There are %d patients and %d images."
constexpr int kDatabaseFolderText = 1873;  // "Database folder: %s"

}  // namespace

TSqlServerDacCfgFrame::TSqlServerDacCfgFrame(TFrameOwner owner) : TSqlServerCfgFrame(owner, true) {
  setObjectName("SqlServerDacCfgFrame");

  // rowCount is the first free row (9 after the base's rows 0..8), so the test row always follows
  // the base layout.
  Grid->addLayout(NewTestConnection(), Grid->rowCount(), 1);
  connect(TestConnectionBtn, &QPushButton::clicked, this,
          &TSqlServerDacCfgFrame::TestConnectionBtnClick);
  // The settings dialog takes the frame's size as it is made.
  resize(sizeHint().expandedTo(QSize(391, 0)));
}

void TSqlServerDacCfgFrame::TestConnectionBtnClick() {
  TestEnteredSettings([](TObjectSettingsObject& object) {
    // An object of any other kind gives an empty report rather than an error.
    auto* connection = dynamic_cast<TOv3MsSqlDacConnection*>(&object);
    if (!connection) return std::string();
    connection->Activate(true);
    const TSqlServerTestResult result = TestConnection(*connection);
    // When the counts were not taken, STestedWithoutCounts replaces the count sentence. The
    // report's lines are joined with CRLF.
    const std::string tested = result.Counted
                                   ? Format(GetText(kTestedText), {result.Patients, result.Images})
                                   : std::string(STestedWithoutCounts);
    return tested + "\r\n" + Format(GetText(kDatabaseFolderText), {result.DataFolder}) + "\r\n" +
           result.Rights;
  });
}
