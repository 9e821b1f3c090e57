/*
 * Builds the SQL Server settings frame and moves values between its controls and a
 * TSqlServerSettings object. The constructor creates the controls, wires the two check boxes and
 * the CA button, lays everything out in a two-column grid, and only then sets the translated
 * captions. SettingsToControls fills every control and then recomputes which login and certificate
 * controls are enabled. ControlsToSettings writes every control back, disabled ones included. Both
 * reach the settings through SqlServerSettings, which raises an error when no settings object is
 * attached.
 */
#include "sqlserver/ui/SqlServerCfgFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>

#include <exception>
#include <iterator>

#include "core/KrnApp.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnLang.h"
#include "core/KrnText.h"
#include "settings/ui/KrnFrameWidgets.h"
#include "settings/ui/KrnShellDialogs.h"
#include "sqlserver/SqlServerSettings.h"
#include "sqlserver/ui/KerberosTicket.h"

namespace {

// Text ids read in the constructor; the captions they give replace the ones the labels and the
// check box were created with.
constexpr int kDatabaseText = 499;            // "&Database"
constexpr int kUserNameText = 1493;           // "User name"
constexpr int kPasswordText = 764;            // "Password:"
constexpr int kIntegratedSecurityText = 215;  // "Use Windows Authentication"
constexpr int kPortNumberText = 3210;         // "Port number"
// How far the login stands in under the authentication switch.
constexpr int kLoginIndent = 17;

// The encryption modes with their captions, in the order the list shows them.
struct TEncryptionItem {
  // Stored as the combo item's data, so it is what ControlsToSettings saves and what
  // SettingsToControls looks up; caption is only shown.
  const char* mode;
  const char* caption;
};
// SettingsToControls trims the combo back to this many items, so the count here marks where the
// fixed items end and an appended unknown mode begins.
constexpr TEncryptionItem kEncryptionItems[] = {
    {"off", "Off"}, {"request", "When the server offers it"}, {"require", "Required"}};

// Qt file-dialog filter syntax: each group is separated by ";;", and the dialog offers them in
// this order.
constexpr const char* kCertificateFilter = "Certificates (*.pem *.crt *.cer);;All files (*)";

}  // namespace

TSqlServerCfgFrame::TSqlServerCfgFrame(TFrameOwner owner, bool loginUnderSwitch)
    : TObjectSettingsFrame(owner) {
  setObjectName("SqlServerCfgFrame");

  ServerLabel = NewLabel(this, "ServerLabel", "Server\\Instance:");
  ServerEdit = NewEdit(this, "ServerEdit", ServerLabel);
  PortLabel = NewLabel(this, "PortLabel", "?Port number:");
  // The spin box clamps a stored port outside 0..65535 when it is shown, and ControlsToSettings
  // then saves the clamped value.
  PortEdit = new QSpinBox(this);
  PortEdit->setObjectName("PortEdit");
  PortEdit->setRange(0, 65535);
  PortEdit->setToolTip(
      "1433 is SQL Server's default port. For a named instance (server\\instance) leave 1433 "
      "to ask the SQL Server Browser for the instance's port.");
  PortLabel->setBuddy(PortEdit);
  DatabaseLabel = NewLabel(this, "DatabaseLabel", "?Database:");
  DatabaseEdit = NewEdit(this, "DatabaseEdit", DatabaseLabel);

  UseIntegratedSecurityCk =
      NewCheckBox(this, "UseIntegratedSecurityCk", "?Use Windows Authentication");
  // A programmatic change counts as a click, so the login controls always follow the box.
  connect(UseIntegratedSecurityCk, &QCheckBox::toggled, this,
          &TSqlServerCfgFrame::UseIntegratedSecurityCkClick);
  UsernameLabel = NewLabel(this, "UsernameLabel", "?User name:");
  UserNameEdit = NewEdit(this, "UserNameEdit", UsernameLabel);
  PasswordLabel = NewLabel(this, "PasswordLabel", "?Password:");
  PasswordEdit = NewEdit(this, "PasswordEdit", PasswordLabel);
  PasswordEdit->setEchoMode(QLineEdit::Password);
  PasswordEdit->setStyleSheet("lineedit-password-character: 42");  // "*"

  EncryptionLabel = NewLabel(this, "EncryptionLabel", "Encryption:");
  EncryptionCombo = new QComboBox(this);
  EncryptionCombo->setObjectName("EncryptionCombo");
  // Each item carries its mode as data; SettingsToControls matches on that data, never on the
  // caption.
  for (const TEncryptionItem& item : kEncryptionItems)
    EncryptionCombo->addItem(item.caption, QString(item.mode));
  EncryptionLabel->setBuddy(EncryptionCombo);
  TrustServerCertificateCk = NewCheckBox(this, "TrustServerCertificateCk",
                                         "Trust the server's certificate without checking it");
  connect(TrustServerCertificateCk, &QCheckBox::toggled, this,
          &TSqlServerCfgFrame::TrustServerCertificateCkClick);
  CAFileLabel = NewLabel(this, "CAFileLabel", "CA certificate file:");
  CAFileEdit = NewEdit(this, "CAFileEdit", CAFileLabel);
  CAFileEdit->setPlaceholderText("The system's trusted certificate authorities");
  CAFileBtn = new QToolButton(this);
  CAFileBtn->setObjectName("CAFileBtn");
  CAFileBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  CAFileBtn->setAutoRaise(true);
  // Exceptions from the file dialog become an error box here, so none propagates into Qt's event
  // loop from the slot.
  connect(CAFileBtn, &QToolButton::clicked, this, [this] {
    try {
      CAFileBtnClick();
    } catch (const std::exception& e) {
      ShowMessageDialog(e.what(), TMsgDlgType::mtError);
    }
  });

  Grid = new QGridLayout(this);
  Grid->setColumnStretch(1, 1);
  Grid->addWidget(ServerLabel, 0, 0);
  Grid->addWidget(ServerEdit, 0, 1);
  Grid->addWidget(PortLabel, 1, 0);
  Grid->addWidget(PortEdit, 1, 1, Qt::AlignLeft);
  Grid->addWidget(DatabaseLabel, 2, 0);
  Grid->addWidget(DatabaseEdit, 2, 1);
  // With loginUnderSwitch, the check box sits in column 1 and the login edits are indented by
  // kLoginIndent. Otherwise the check box spans both columns, indented, and the edits stay flush.
  const int indent = loginUnderSwitch ? kLoginIndent : 0;
  if (loginUnderSwitch)
    Grid->addWidget(UseIntegratedSecurityCk, 3, 1);
  else
    Grid->addLayout(Row(kLoginIndent, {UseIntegratedSecurityCk}), 3, 0, 1, 2);
  Grid->addWidget(UsernameLabel, 4, 0);
  Grid->addLayout(Row(indent, {UserNameEdit}), 4, 1);
  Grid->addWidget(PasswordLabel, 5, 0);
  Grid->addLayout(Row(indent, {PasswordEdit}), 5, 1);
  Grid->addWidget(EncryptionLabel, 6, 0);
  Grid->addWidget(EncryptionCombo, 6, 1, Qt::AlignLeft);
  Grid->addWidget(TrustServerCertificateCk, 7, 1);
  Grid->addWidget(CAFileLabel, 8, 0);
  // The CA edit and its browse button share the single edit-column cell of row 8.
  Grid->addLayout(Row(0, {CAFileEdit, CAFileBtn}), 8, 1);

  // The final captions are set after the layout is built.
  PortLabel->setText(Q(GetLabelText(kPortNumberText)));
  DatabaseLabel->setText(Q(GetLabelText(kDatabaseText)));
  UsernameLabel->setText(Q(GetLabelText(kUserNameText)));
  PasswordLabel->setText(Q(GetText(kPasswordText)));
  UseIntegratedSecurityCk->setText(Q(GetText(kIntegratedSecurityText)));
  // Sets the CA controls for the initially unchecked Trust box. The login controls need no call:
  // the unchecked switch already matches their default enabled state.
  UpdateCertificateControls();
  // The frame grows to its content's size hint but is kept at least that wide.
  resize(sizeHint().expandedTo(QSize(371, 0)));
}

// The error names this class. Otherwise the attached object is cast to TSqlServerSettings on every
// call.
TSqlServerSettings& TSqlServerCfgFrame::SqlServerSettings() const {
  if (!Settings()) RaiseError(Format(SNoSettingsAttached, {"TSqlServerCfgFrame"}));
  return *CheckedCast<TSqlServerSettings>(Settings());
}

void TSqlServerCfgFrame::SettingsToControls() {
  const TSqlServerSettings& s = SqlServerSettings();
  ServerEdit->setText(Q(s.DataSource));
  PortEdit->setValue(s.Port);
  DatabaseEdit->setText(Q(s.InitialCatalog));
  // Windows Authentication by default only where a Kerberos ticket can be had.
  UseIntegratedSecurityCk->setChecked(s.UseIntegratedSecurity &&
                                      (s.IntegratedSecurityStored() || KerberosTicketLikely()));
  UserNameEdit->setText(Q(s.UserName));
  PasswordEdit->setText(Q(s.Password));
  // A value the list does not know is kept, so saving does not change it behind the user.
  while (EncryptionCombo->count() > static_cast<int>(std::size(kEncryptionItems)))
    EncryptionCombo->removeItem(EncryptionCombo->count() - 1);
  // The stored value is lowered before matching, so "Require" selects the "require" item and is
  // saved back as "require".
  int index = EncryptionCombo->findData(Q(LowerCase(s.Encryption)));
  // An unknown value such as "strict" becomes a fourth item, with itself as caption and data. The
  // trim above removes it again on the next call.
  if (index < 0) {
    EncryptionCombo->addItem(Q(s.Encryption), Q(s.Encryption));
    index = EncryptionCombo->count() - 1;
  }
  EncryptionCombo->setCurrentIndex(index);
  TrustServerCertificateCk->setChecked(s.TrustServerCertificate);
  CAFileEdit->setText(Q(s.CAFile));
  // Recomputed after all values are set: setChecked emits toggled only when the state changes, so
  // these calls cover an unchanged box.
  UpdateLoginControls();
  UpdateCertificateControls();
}

void TSqlServerCfgFrame::ControlsToSettings() {
  TSqlServerSettings& s = SqlServerSettings();
  s.DataSource = ServerEdit->text().toStdString();
  s.Port = PortEdit->value();
  s.InitialCatalog = DatabaseEdit->text().toStdString();
  s.UseIntegratedSecurity = UseIntegratedSecurityCk->isChecked();
  s.UserName = UserNameEdit->text().toStdString();
  s.Password = PasswordEdit->text().toStdString();
  // This is the mode of a fixed item or, for an appended unknown item, the stored text exactly as
  // it was read.
  s.Encryption = EncryptionCombo->currentData().toString().toStdString();
  s.TrustServerCertificate = TrustServerCertificateCk->isChecked();
  s.CAFile = CAFileEdit->text().toStdString();
}

void TSqlServerCfgFrame::UpdateLoginControls() {
  const bool serverLogin = !UseIntegratedSecurityCk->isChecked();
  UserNameEdit->setEnabled(serverLogin);
  PasswordEdit->setEnabled(serverLogin);
}

// Reached through the toggled signal, so it runs for programmatic changes as well as for clicks.
void TSqlServerCfgFrame::UseIntegratedSecurityCkClick() {
  UpdateLoginControls();
}

void TSqlServerCfgFrame::UpdateCertificateControls() {
  // True when the Trust box is unchecked, that is when the server's certificate will be checked
  // and a CA file matters.
  const bool checked = !TrustServerCertificateCk->isChecked();
  CAFileEdit->setEnabled(checked);
  CAFileBtn->setEnabled(checked);
}

void TSqlServerCfgFrame::TrustServerCertificateCkClick() {
  UpdateCertificateControls();
}

void TSqlServerCfgFrame::CAFileBtnClick() {
  // The current text is the dialog's starting path. The edit changes only when the dialog reports
  // a choice; on cancel the old path stays.
  std::string path = CAFileEdit->text().toStdString();
  if (OpenFileDialog(this, CAFileLabel->text().toStdString(), kCertificateFilter, path))
    CAFileEdit->setText(Q(path));
}
