// How the window and its dialogs look: laid out in the desktop's font at any size and in a
// longer language, a sort tint that follows the theme, Qt's own texts in the user's language,
// and pictures of the window, its dialogs and an error box, written under the build tree.

#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include "MainFormFixture.h"
#include "analyser/ui/DbCfgView.h"
#include "analyser/ui/LogAnalyserCfgDlg.h"
#include "analyser/ui/LogSearchBar.h"
#include "analyser/ui/ValueFilterChips.h"
#include "core/KrnFormat.h"
#include "core/KrnLang.h"
#include "firebird/ui/FirebirdDbCfgFrame.h"
#include "logfiles/ui/LogFilesConnectionCfgFrame.h"
#include "settings/ui/KrnObjectSettingsEditDlg.h"
#include "settings/ui/KrnQtPlatform.h"
#include "sqlserver/ui/SqlServerDacCfgFrame.h"

namespace fs = std::filesystem;

namespace {

// Adds to the main-window fixture a way to reach the edit dialog of each database-selector kind,
// which both the German layout test and the pictures test use.
class WindowLooks : public WindowMainForm {
 protected:
  // Opens the selector's edit dialog of kind (its index in the selector) and runs check on it.
  void WithEditDialog(TLogAnalyserMainForm& form, int kind,
                      const std::function<void(TObjectSettingsEditForm*)>& check) {
    // The kind is chosen through the selector's activated signal, as a user's pick would be,
    // before the Select button opens the dialog for it.
    emit form.DbCfgFrame->DbSelector->activated(kind);
    bool seen = false;
    // The handler is registered before the click because the dialog's modal loop runs inside
    // mouseClick; the poll timer fires from that loop, and reject ends it so the click returns.
    OnNextModal<TObjectSettingsEditForm>([&](TObjectSettingsEditForm* dlg) {
      seen = true;
      check(dlg);
      dlg->reject();
    });
    QTest::mouseClick(form.DbCfgFrame->SelectDbBtn, Qt::LeftButton);
    // Stays false when no modal of that class showed, so a kind that opens nothing fails here
    // rather than hanging.
    EXPECT_TRUE(seen);
  }
};

// Runs the test with another language for the program's own texts.
class InLanguage {
 public:
  // The active ID is recorded before switching, so the destructor can put back whatever was
  // active, English as main sets it, for the tests that follow.
  explicit InLanguage(uint32_t id) : before_(KrnLangManager().GetLanguageID()) { Switch(id); }
  ~InLanguage() { Switch(before_); }

 private:
  // The manager is made inactive before the ID changes and active again after, the same sequence
  // for switching and restoring.
  static void Switch(uint32_t id) {
    TKrnLangImpl& lang = KrnLangManager();
    lang.SetActive(false);
    lang.SetLanguageID(id);
    lang.SetActive(true);
  }

  uint32_t before_;
};

}  // namespace

// The form is built after the application font is set, so it inherits that size; the loop covers
// the current size and 14 points.
TEST_F(WindowLooks, TheWindowIsLaidOutInTheDesktopsFontAtEverySize) {
  const QFont before = QApplication::font();
  for (int points : {before.pointSize(), 14}) {
    SCOPED_TRACE(points);
    QFont font = before;
    font.setPointSize(points);
    QApplication::setFont(font);
    auto form = NewForm();
    // No font of its own: the desktop's.
    EXPECT_EQ(form->font().pointSize(), points);
    // A full date and time gives the From edit its longest usual text, which the width check below
    // measures.
    form->FromDateTimeEdit->setText(QString::fromStdString(DateTimeToStr(Now())));
    for (QSize size : {form->minimumSizeHint(), QSize(768, 560), QSize(1400, 900)}) {
      SCOPED_TRACE(size.width());
      // expandedTo never shrinks below the minimum: a 768 px request on a form whose minimum hint
      // is wider becomes the hint's width.
      form->resize(size.expandedTo(form->minimumSizeHint()));
      ExpectLaidOut(form.get());
      // The From edit shows its whole value.
      QLineEdit* from = form->FromDateTimeEdit;
      EXPECT_GE(from->contentsRect().width(), from->fontMetrics().horizontalAdvance(from->text()));
    }
  }
  // Restores the font so later tests do not inherit 14 points.
  QApplication::setFont(before);
}

TEST_F(WindowLooks, DialogsAndFramesFitTheirGermanTexts) {
  // For the object's lifetime the program's own texts use language 0x0407, and the Cancel caption
  // is expected as Abbrechen.
  InLanguage german(0x0407);
  auto form = NewForm();
  for (int kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    WithEditDialog(*form, kind, [](TObjectSettingsEditForm* dlg) {
      EXPECT_EQ(dlg->CancelBtn->text(), "Abbrechen");
      ExpectLaidOut(dlg);
      // Larger is fine too.
      dlg->resize(dlg->size() + QSize(200, 100));
      ExpectLaidOut(dlg);
    });
  }
  bool seen = false;
  OnNextModal<TLogAnalyserCfgForm>([&](TLogAnalyserCfgForm* dlg) {
    seen = true;
    ExpectLaidOut(dlg);
    dlg->reject();
  });
  QTest::mouseClick(form->SettingsBtn, Qt::LeftButton);
  EXPECT_TRUE(seen);
}

TEST_F(WindowLooks, TheSortTintFollowsTheTheme) {
  struct Theme {
    QColor base, text, tint;
  };
  // Both expected tints lie about 3% of the way from Base toward Text: 255 toward 0 gives 247, and
  // 30 toward 230 gives 36.
  for (const Theme& t : {Theme{Qt::white, Qt::black, QColor(247, 247, 247)},
                         Theme{QColor(30, 30, 30), QColor(230, 230, 230), QColor(36, 36, 36)}}) {
    QPalette p;
    p.setColor(QPalette::Base, t.base);
    p.setColor(QPalette::Text, t.text);
    EXPECT_EQ(TLogMessagesTreeview::SortTintOf(p), t.tint);
  }
  // The list follows a palette change.
  auto form = NewForm();
  // Setting the view's palette must reach the model's tint; this is the dark case from the table
  // above.
  QPalette dark = form->LogMessagesTreeview->palette();
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  form->LogMessagesTreeview->setPalette(dark);
  EXPECT_EQ(form->LogMessagesTreeview->Model()->SortTint(), QColor(36, 36, 36));
}

TEST_F(WindowLooks, QtsOwnDialogsSpeakTheUsersLanguage) {
  ASSERT_TRUE(InstallQtTranslations(QLocale(QLocale::German, QLocale::Germany)))
      << "Qt's translations are missing (Debian: qt6-translations-l10n)";
  auto box = NewMessageBox("Fehler", TMsgDlgType::mtError, nullptr);
  // Captions are read while German is installed; "OK" reads the same in both, so Cancel carries
  // the check.
  const QString ok = box->button(QMessageBox::Ok)->text();
  QMessageBox question;
  question.setStandardButtons(QMessageBox::Cancel);
  const QString cancel = question.button(QMessageBox::Cancel)->text();
  // Switching back before the checks leaves Qt in English for later tests, and the new english box
  // proves the switch took effect.
  InstallQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(ok, "OK");
  EXPECT_EQ(cancel, "Abbrechen");
  QMessageBox english;
  english.setStandardButtons(QMessageBox::Cancel);
  EXPECT_EQ(english.button(QMessageBox::Cancel)->text(), "Cancel");
}

TEST_F(WindowLooks, PicturesOfTheWindowItsDialogsAndAnErrorBox) {
  SelectFolder(DemoFolder());
  auto form = NewForm();
  form->FromDateTimeEdit->setText(QString::fromStdString(DateTimeToStr(IncMonth(Now(), -1))));
  SavePicture(form.get(), "main-window-before-load.png");
  // Caps the load at 1000 messages, so the picture stays the same size however large the demo
  // folder grows.
  form->MaxMessagesEdit->setText("1000");
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  ASSERT_TRUE(dialogs.texts.empty()) << dialogs.texts[0];
  EXPECT_GT(Rows(*form), 0);
  QHeaderView* header = form->LogMessagesTreeview->horizontalHeader();
  // One click on section 6 sorts by that column, and the filter and selected row then give the
  // picture a tint, a filter and a selection.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, SectionCentre(header, 6));
  form->TextFilterEdit->setText("WS02");
  QTest::keyClick(form->TextFilterEdit, Qt::Key_Return);
  form->LogMessagesTreeview->selectRow(3);
  SavePicture(form.get(), "main-window-after-load.png");

  // Indexed by kind, so this order must match the selector's order of kinds.
  const char* names[] = {"edit-dialog-sqlserver.png", "edit-dialog-firebird.png",
                         "edit-dialog-logfiles.png"};
  for (int kind : {0, 1, 2})
    WithEditDialog(*form, kind,
                   [&](TObjectSettingsEditForm* dlg) { SavePicture(dlg, names[kind]); });
  OnNextModal<TLogAnalyserCfgForm>([](TLogAnalyserCfgForm* dlg) {
    SavePicture(dlg, "columns-dialog.png");
    dlg->reject();
  });
  QTest::mouseClick(form->SettingsBtn, Qt::LeftButton);

  auto box = NewMessageBox(
      "Cannot connect to the Firebird server imaging, port 30500: Unable to complete network "
      "request to host \"imaging\". Failed to establish a connection.",
      TMsgDlgType::mtError, form.get());
  // Shown without a modal loop so the test can grab it at once.
  box->show();
  SavePicture(box.get(), "error-box.png");
  for (const char* name : {"main-window-before-load.png", "main-window-after-load.png",
                           "edit-dialog-firebird.png", "columns-dialog.png", "error-box.png"})
    EXPECT_TRUE(fs::exists(kShots / name)) << name;
}

TEST_F(WindowLooks, PicturesOfTheDetailPaneTheChipsAndTheSearchHits) {
  SelectFolder(DemoFolder());
  auto form = NewForm();
  form->resize(1100, 640);
  form->FromDateTimeEdit->setText(QString::fromStdString(DateTimeToStr(IncMonth(Now(), -1))));
  form->MaxMessagesEdit->setText("1000");
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  ASSERT_TRUE(dialogs.texts.empty()) << dialogs.texts[0];
  ASSERT_GT(Rows(*form), 10);
  auto* view = form->LogMessagesTreeview;
  // The message with the most to say, made current.
  int longest = 0;
  // The strict comparison keeps the first of equally long rows, and row 0 is taken when none has
  // more parameters.
  for (int r = 0; r < Rows(*form); ++r)
    if (List(*form).Row(r)->Parameters.size() > List(*form).Row(longest)->Parameters.size())
      longest = r;
  view->selectRow(longest);
  view->scrollTo(view->model()->index(longest, 0), QAbstractItemView::PositionAtCenter);
  SavePicture(form.get(), "window-detail-pane.png");

  const TDbLogMessage* m = view->CurrentMessage();
  ASSERT_NE(m, nullptr);
  form->Workspace()->AddValueFilter({lcComputerName, m->ComputerName.str(), false});
  form->Workspace()->AddValueFilter({lcFunctionID, LogFunctionText(m->FunctionID), true});
  // The chips are shown from the workspace's filter list so they appear before the picture is
  // taken.
  form->FilterChips->Show(form->Workspace()->ValueFilters());
  ExpectLaidOut(form.get());
  SavePicture(form.get(), "window-chips.png");

  // Ctrl+F on the list opens the search bar, and Return after typing runs the search whose hits
  // are drawn.
  QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
  QTest::keyClicks(form->SearchBar->SearchEdit, "image");
  QTest::keyClick(form->SearchBar->SearchEdit, Qt::Key_Return);
  EXPECT_GT(form->SearchBar->Search().HitCount(), 0);
  ExpectLaidOut(form.get());
  SavePicture(form.get(), "window-search-hits.png");
}
