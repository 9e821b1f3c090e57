#include "firebird/ui/FirebirdDbCfgFrame.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include <exception>

#include "core/KrnApp.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnLang.h"
#include "core/KrnUtils.h"
#include "firebird/FirebirdDbSettings.h"
#include "settings/ui/KrnShellDialogs.h"

namespace {

constexpr int kServerText = 1999;      // "Server"
constexpr int kPortNumberText = 3210;  // "Port number"
constexpr int kUserNameText = 1493;    // "User name"
constexpr int kAutoDetectText = 1839;  // "Leave blank for auto detect"
constexpr int kPasswordText = 764;     // "Password:"
constexpr int kDatabaseText = 499;     // "&Database"
constexpr int kOrvantaFirebirdPort = 30500;

// Rows 27 pixels apart; labels in the left column, edits right of them.
constexpr int kLabelLeft = 6;
constexpr int kLabelWidth = 132;
constexpr int kEditLeft = 143;
constexpr int kEditWidth = 229;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

QLabel* NewLabel(QWidget* parent, const char* name, const char* caption, int y) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  label->setGeometry(kLabelLeft, y + 3, kLabelWidth, 17);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

QLineEdit* NewEdit(QWidget* parent, const char* name, int y, QLabel* label) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setGeometry(kEditLeft, y, kEditWidth, 21);
  label->setBuddy(edit);
  return edit;
}

// The grey text of an empty edit; also its tool tip, as the edit may be too narrow for it.
void SetHint(QLineEdit* edit, const std::string& hint) {
  edit->setPlaceholderText(Q(hint));
  edit->setToolTip(Q(hint));
}

}  // namespace

TFirebirdDbCfgFrame::TFirebirdDbCfgFrame(TFrameOwner owner) : TObjectSettingsFrame(owner) {
  setObjectName("FirebirdDbCfgFrame");
  resize(408, 195);

  ServerLabel = NewLabel(this, "ServerLabel", "Server/Port:", 11);
  ServerEdit = NewEdit(this, "ServerEdit", 11, ServerLabel);

  DbPathLabel = NewLabel(this, "DbPathLabel", "Database file:", 38);
  DbPathEdit = NewEdit(this, "DbPathEdit", 38, DbPathLabel);
  SetHint(DbPathEdit, "Local path to the database");
  SelectDbPathBtn = new QToolButton(this);
  SelectDbPathBtn->setObjectName("SelectDbPathBtn");
  SelectDbPathBtn->setGeometry(kEditLeft + kEditWidth + 4, 37, 23, 23);
  SelectDbPathBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  SelectDbPathBtn->setAutoRaise(true);
  connect(SelectDbPathBtn, &QToolButton::clicked, this, [this] {
    try {
      SelectDbPathBtnClick();
    } catch (const std::exception& e) {
      ShowMessageDialog(e.what(), TMsgDlgType::mtError);
    }
  });

  UsernameLabel = NewLabel(this, "UsernameLabel", "?User name:", 65);
  UserNameEdit = NewEdit(this, "UserNameEdit", 65, UsernameLabel);
  PasswordLabel = NewLabel(this, "PasswordLabel", "?Password:", 92);
  PasswordEdit = NewEdit(this, "PasswordEdit", 92, PasswordLabel);
  PasswordEdit->setEchoMode(QLineEdit::Password);
  PasswordEdit->setStyleSheet("lineedit-password-character: 42");  // "*"

  ServerLabel->setText(Q(Format("%s/%s", {GetText(kServerText), GetText(kPortNumberText)})));
  SetHint(ServerEdit, Format("fe: server/%d (%d (Orvanta default), 3050 (Firebird default)",
                             {kOrvantaFirebirdPort, kOrvantaFirebirdPort}));
  UsernameLabel->setText(Q(GetLabelText(kUserNameText)));
  SetHint(UserNameEdit, GetText(kAutoDetectText));
  PasswordLabel->setText(Q(GetText(kPasswordText)));
  SetHint(PasswordEdit, GetText(kAutoDetectText));
  DbPathLabel->setText(Q(GetLabelText(kDatabaseText)));
}

TFirebirdDbSettings& TFirebirdDbCfgFrame::FirebirdSettings() const {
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
  if (!OpenFileDialog(this, "", FirebirdDbFilter, path)) return;
  // The server opens the file itself, so the path must be one on the server's own disks.
  if (IsNetworkPath(path)) RaiseError(SDbPathNotLocal);
  DbPathEdit->setText(Q(path));
}
