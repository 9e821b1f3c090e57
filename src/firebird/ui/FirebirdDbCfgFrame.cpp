/*
 * Qt settings frame for a Firebird database. It builds labelled edits for server/port, database
 * file, user name and password, a file-picker button and a test-connection button.
 * SettingsToControls and ControlsToSettings copy the four fields between the edits and the
 * attached TFirebirdDbSettings; both raise when no settings are attached. The file picker rejects
 * network paths. The test runs through TestEnteredSettings and reports the log rights of a freshly
 * activated connection.
 */
#include "firebird/ui/FirebirdDbCfgFrame.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "core/KrnApp.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnLang.h"
#include "core/KrnUtils.h"
#include "firebird/FirebirdDbSettings.h"
#include "firebird/Ov3FirebirdConnection.h"
#include "settings/ui/KrnFrameWidgets.h"
#include "settings/ui/KrnShellDialogs.h"

namespace {

constexpr int kServerText = 1999;      // "Server"
constexpr int kPortNumberText = 3210;  // "Port number"
constexpr int kUserNameText = 1493;    // "User name"
constexpr int kAutoDetectText = 1839;  // "Leave blank for auto detect"
constexpr int kPasswordText = 764;     // "Password:"
constexpr int kDatabaseText = 499;     // "&Database"
constexpr int kOrvantaFirebirdPort = 30500;

}  // namespace

TFirebirdDbCfgFrame::TFirebirdDbCfgFrame(TFrameOwner owner) : TObjectSettingsFrame(owner) {
  setObjectName("FirebirdDbCfgFrame");

  // These captions are only initial values; the texts set further down replace the labels'
  // captions.
  ServerLabel = NewLabel(this, "ServerLabel", "Server/Port:");
  ServerEdit = NewEdit(this, "ServerEdit", ServerLabel);

  DbPathLabel = NewLabel(this, "DbPathLabel", "Database file:");
  DbPathEdit = NewEdit(this, "DbPathEdit", DbPathLabel);
  SetHint(DbPathEdit, "Local path to the database");
  SelectDbPathBtn = new QToolButton(this);
  SelectDbPathBtn->setObjectName("SelectDbPathBtn");
  SelectDbPathBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  SelectDbPathBtn->setAutoRaise(true);
  // The handler is a Qt slot, so exceptions are caught here and shown in an error dialog rather
  // than escaping into the event loop.
  connect(SelectDbPathBtn, &QToolButton::clicked, this, [this] {
    try {
      SelectDbPathBtnClick();
    } catch (const std::exception& e) {
      ShowMessageDialog(e.what(), TMsgDlgType::mtError);
    }
  });

  UsernameLabel = NewLabel(this, "UsernameLabel", "?User name:");
  UserNameEdit = NewEdit(this, "UserNameEdit", UsernameLabel);
  PasswordLabel = NewLabel(this, "PasswordLabel", "?Password:");
  PasswordEdit = NewEdit(this, "PasswordEdit", PasswordLabel);
  PasswordEdit->setEchoMode(QLineEdit::Password);
  PasswordEdit->setStyleSheet("lineedit-password-character: 42");  // "*"

  // Example: with the texts "Server" and "Port number", the label becomes "Server/Port number:".
  ServerLabel->setText(Q(Format("%s/%s:", {GetText(kServerText), GetText(kPortNumberText)})));
  SetHint(ServerEdit, Format("fe: server/%d (%d (Orvanta default), 3050 (Firebird default)",
                             {kOrvantaFirebirdPort, kOrvantaFirebirdPort}));
  UsernameLabel->setText(Q(GetLabelText(kUserNameText)));
  SetHint(UserNameEdit, GetText(kAutoDetectText));
  PasswordLabel->setText(Q(GetText(kPasswordText)));
  SetHint(PasswordEdit, GetText(kAutoDetectText));
  DbPathLabel->setText(Q(GetLabelText(kDatabaseText)));

  // Labels on the left, edits beside them; the file button beside the database file.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  const std::pair<QLabel*, QLineEdit*> rows[] = {{ServerLabel, ServerEdit},
                                                 {DbPathLabel, DbPathEdit},
                                                 {UsernameLabel, UserNameEdit},
                                                 {PasswordLabel, PasswordEdit}};
  int row = 0;
  // Each pair takes one row, label in column 0 and edit in column 1, so row ends at 4.
  for (auto [label, edit] : rows) {
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row++, 1);
  }
  // Row 1 is the database file row, so the picker sits right of DbPathEdit.
  grid->addWidget(SelectDbPathBtn, 1, 2);
  grid->addLayout(NewTestConnection(), row++, 1);
  connect(TestConnectionBtn, &QPushButton::clicked, this,
          &TFirebirdDbCfgFrame::TestConnectionBtnClick);
  grid->setColumnStretch(1, 1);
  // The test row takes row 4, and the empty stretch row 5 below it keeps the controls packed at
  // the top.
  grid->setRowStretch(row, 1);
}

TFirebirdDbSettings& TFirebirdDbCfgFrame::FirebirdSettings() const {
  // Raises a formatted error before the cast when nothing is attached; CheckedCast then checks the
  // settings' type.
  if (!Settings()) RaiseError(Format(SNoSettingsAttached, {"TFirebirdDbCfgFrame"}));
  return *CheckedCast<TFirebirdDbSettings>(Settings());
}

void TFirebirdDbCfgFrame::SettingsToControls() {
  const TFirebirdDbSettings& s = FirebirdSettings();
  ServerEdit->setText(Q(s.Server));
  DbPathEdit->setText(Q(s.DbFilename));
  UserNameEdit->setText(Q(s.User));
  PasswordEdit->setText(Q(s.Password));
}

void TFirebirdDbCfgFrame::ControlsToSettings() {
  // Nothing is checked: an empty user name and password mean the default login.
  TFirebirdDbSettings& s = FirebirdSettings();
  s.Server = ServerEdit->text().toStdString();
  s.DbFilename = DbPathEdit->text().toStdString();
  s.User = UserNameEdit->text().toStdString();
  s.Password = PasswordEdit->text().toStdString();
}

void TFirebirdDbCfgFrame::SelectDbPathBtnClick() {
  std::string path = DbPathEdit->text().toStdString();
  // A cancelled dialog leaves the edit unchanged; path starts as the edit's current text.
  if (!OpenFileDialog(this, "", FirebirdDbFilter, path)) return;
  // The server opens the file itself, so the path must be one on the server's own disks.
  if (IsNetworkPath(path)) RaiseError(SDbPathNotLocal);
  // Reached only when the chosen path is local, so a rejected path never reaches the edit.
  DbPathEdit->setText(Q(path));
}

void TFirebirdDbCfgFrame::TestConnectionBtnClick() {
  TestEnteredSettings([](TObjectSettingsObject& object) {
    auto* connection = dynamic_cast<TOv3FirebirdConnection*>(&object);
    // Objects of any other kind return an empty text instead of a report.
    if (!connection) return std::string();
    // Activate connects and checks the version; LogRights then runs the privilege query on this
    // fresh connection, and the report lists its result below the success line.
    connection->Activate(true);
    return std::string(SFirebirdTested) + "\r\n" + LogRightsText(connection->LogRights());
  });
}
