#include "sqlserver/ui/SqlServerCfgFrame.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnLang.h"
#include "sqlserver/SqlServerSettings.h"

namespace {

constexpr int kDatabaseText = 499;            // "&Database"
constexpr int kUserNameText = 1493;           // "User name"
constexpr int kPasswordText = 764;            // "Password:"
constexpr int kIntegratedSecurityText = 215;  // "Use Windows Authentication"

QLabel* NewLabel(QWidget* parent, const char* name, const char* caption, int y) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  label->setGeometry(6, y, 132, 17);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

QLineEdit* NewEdit(QWidget* parent, const char* name, int y, QLabel* label) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setGeometry(143, y, 219, 21);
  label->setBuddy(edit);
  return edit;
}

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

TSqlServerCfgFrame::TSqlServerCfgFrame(TFrameOwner owner) : TObjectSettingsFrame(owner) {
  setObjectName("SqlServerCfgFrame");
  resize(371, 141);

  ServerLabel = NewLabel(this, "ServerLabel", "Server\\Instance:", 14);
  ServerEdit = NewEdit(this, "ServerEdit", 11, ServerLabel);
  DatabaseLabel = NewLabel(this, "DatabaseLabel", "?Database:", 41);
  DatabaseEdit = NewEdit(this, "DatabaseEdit", 38, DatabaseLabel);

  UseIntegratedSecurityCk = new QCheckBox("?Use Windows Authentication", this);
  UseIntegratedSecurityCk->setObjectName("UseIntegratedSecurityCk");
  UseIntegratedSecurityCk->setGeometry(31, 62, 290, 17);
  // A programmatic change counts as a click, so the login controls always follow the box.
  connect(UseIntegratedSecurityCk, &QCheckBox::toggled, this,
          &TSqlServerCfgFrame::UseIntegratedSecurityCkClick);

  UsernameLabel = NewLabel(this, "UsernameLabel", "?User name:", 88);
  UserNameEdit = NewEdit(this, "UserNameEdit", 85, UsernameLabel);
  PasswordLabel = NewLabel(this, "PasswordLabel", "?Password:", 114);
  PasswordEdit = NewEdit(this, "PasswordEdit", 111, PasswordLabel);
  PasswordEdit->setEchoMode(QLineEdit::Password);
  PasswordEdit->setStyleSheet("lineedit-password-character: 42");  // "*"

  DatabaseLabel->setText(Q(GetLabelText(kDatabaseText)));
  UsernameLabel->setText(Q(GetLabelText(kUserNameText)));
  PasswordLabel->setText(Q(GetText(kPasswordText)));
  UseIntegratedSecurityCk->setText(Q(GetText(kIntegratedSecurityText)));
}

TSqlServerSettings& TSqlServerCfgFrame::SqlServerSettings() const {
  if (!Settings()) RaiseError(Format(SNoSettingsAttached, {"TSqlServerCfgFrame"}));
  return *CheckedCast<TSqlServerSettings>(Settings());
}

void TSqlServerCfgFrame::SettingsToControls() {
  const TSqlServerSettings& s = SqlServerSettings();
  ServerEdit->setText(Q(s.DataSource));
  DatabaseEdit->setText(Q(s.InitialCatalog));
  UseIntegratedSecurityCk->setChecked(s.UseIntegratedSecurity);
  UserNameEdit->setText(Q(s.UserName));
  PasswordEdit->setText(Q(s.Password));
  UpdateLoginControls();
}

void TSqlServerCfgFrame::ControlsToSettings() {
  TSqlServerSettings& s = SqlServerSettings();
  s.DataSource = ServerEdit->text().toStdString();
  s.InitialCatalog = DatabaseEdit->text().toStdString();
  s.UseIntegratedSecurity = UseIntegratedSecurityCk->isChecked();
  s.UserName = UserNameEdit->text().toStdString();
  s.Password = PasswordEdit->text().toStdString();
}

void TSqlServerCfgFrame::UpdateLoginControls() {
  const bool serverLogin = !UseIntegratedSecurityCk->isChecked();
  UserNameEdit->setEnabled(serverLogin);
  PasswordEdit->setEnabled(serverLogin);
}

void TSqlServerCfgFrame::UseIntegratedSecurityCkClick() {
  UpdateLoginControls();
}
