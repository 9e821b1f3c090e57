// The window's time presets and calendars, the timeline strip, saving the shown rows, and
// following a log folder, driven by key and mouse events on the real widgets, with pictures.

#include <QCalendarWidget>
#include <QComboBox>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <fstream>
#include <sstream>

#include "MainFormFixture.h"
#include "analyser/investigate/TimePresets.h"
#include "analyser/load/RequestInput.h"
#include "analyser/ui/CalendarButton.h"
#include "analyser/ui/FollowToggle.h"
#include "analyser/ui/SaveRowsButton.h"
#include "analyser/ui/TimePresetsButton.h"
#include "analyser/ui/TimelineChart.h"
#include "analyser/ui/TimelineStrip.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Runs handler on the next popup menu once it shows (handler closes it).
void OnNextMenu(std::function<void(QMenu*)> handler) {
  OnNextShown<QMenu>([] { return QApplication::activePopupWidget(); }, std::move(handler));
}

// Picks the menu's entry at index with the keyboard.
void PickEntry(QMenu* menu, int index) {
  for (int i = 0; i <= index; ++i) QTest::keyClick(menu, Qt::Key_Down);
  QTest::keyClick(menu, Qt::Key_Return);
}

// The window with its open popup drawn where it shows.
void SaveWindowWithPopup(QWidget* window, QWidget* popup, const std::string& name) {
  QApplication::processEvents();
  QImage image = window->grab().toImage();
  QPainter p(&image);
  p.drawPixmap(window->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
  p.end();
  ASSERT_TRUE(image.save(QString::fromStdString((kShots / name).string()))) << name;
}

TDateTime EditTime(QLineEdit* edit) {
  TDateTime t = 0;
  EXPECT_TRUE(ReadRegionalDateTime(edit->text().toStdString(), t)) << edit->text().toStdString();
  return t;
}

class WindowTimeAndFollow : public WindowMainForm {
 protected:
  // Drags over the chart from x0 to x1 in its middle height.
  void Drag(TTimelineChart* chart, int x0, int x1) {
    const int y = chart->height() / 2;
    QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(x0, y));
    QTest::mouseMove(chart, QPoint((x0 + x1) / 2, y));
    QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(x1, y));
  }
  void Append(const std::string& name, const std::string& lines) {
    std::ofstream(dir.path() / "logs" / name, std::ios::binary | std::ios::app) << lines;
  }
  static std::string Line(const char* time, const char* user, const char* text) {
    return std::string("TS=2020-02-01 ") + time + "\tCN=WS05\tUN=" + user +
           "\tOP=APPSTART\tTX=" + text + "\r\n";
  }
};

}  // namespace

// ---------------------------------------------------------------- presets and calendars

TEST_F(WindowTimeAndFollow, PresetsWriteBothEditsInTheRegionalForm) {
  auto form = NewForm();
  form->ToDateTimeEdit->setText("2020-01-01");
  struct Case {
    int entry;
    TTimePreset preset;
  };
  for (const Case& c : {Case{5, TTimePreset::PreviousMonth}, Case{0, TTimePreset::LastHour},
                        Case{4, TTimePreset::ThisMonth}}) {
    SCOPED_TRACE(TimePresetCaption(c.preset));
    bool seen = false;
    OnNextMenu([&](QMenu* menu) {
      seen = true;
      EXPECT_EQ(menu->actions().size(), 6);
      EXPECT_EQ(menu->actions()[c.entry]->text(), TimePresetCaption(c.preset));
      if (c.preset == TTimePreset::PreviousMonth)
        SaveWindowWithPopup(form.get(), menu, "time-presets-menu.png");
      PickEntry(menu, c.entry);
    });
    QTest::mouseClick(form->TimePresetsBtn, Qt::LeftButton);
    ASSERT_TRUE(seen);
    const TTimeRange want = TimePresetRange(c.preset, Now());
    // Written as DateTimeToStr writes: seconds at most apart, and readable again.
    EXPECT_NEAR(EditTime(form->FromDateTimeEdit), want.From, 2.0 / 86400);
    EXPECT_EQ(form->ToDateTimeEdit->text().toStdString(),
              want.To != 0 ? DateTimeToStr(want.To) : "");
  }
  EXPECT_EQ(form->ToDateTimeEdit->text(), "");
  ExpectLaidOut(form.get());
}

TEST_F(WindowTimeAndFollow, CalendarsPickWholeDaysWithTheKeyboard) {
  auto form = NewForm();
  form->FromDateTimeEdit->setText("2020-02-03 10:30");
  QTest::mouseClick(form->FromCalendarBtn, Qt::LeftButton);
  QCalendarWidget* calendar = form->FromCalendarBtn->Calendar();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(calendar));
  EXPECT_EQ(calendar->selectedDate(), QDate(2020, 2, 3));
  // One day on, then Enter: the day's start.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(calendar->isVisible());
  EXPECT_EQ(form->FromDateTimeEdit->text(), "2020-02-04");

  // To: the day after the one picked, so the picked day is in the range whole; the calendar
  // opens on that day again.
  QTest::mouseClick(form->ToCalendarBtn, Qt::LeftButton);
  calendar = form->ToCalendarBtn->Calendar();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(calendar));
  calendar->setSelectedDate(QDate(2020, 2, 29));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(form->ToDateTimeEdit->text(), "2020-03-01");
  QTest::mouseClick(form->ToCalendarBtn, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(calendar));
  EXPECT_EQ(calendar->selectedDate(), QDate(2020, 2, 29));
  // Escape closes it and changes nothing.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(calendar->isVisible());
  EXPECT_EQ(form->ToDateTimeEdit->text(), "2020-03-01");
}

// ---------------------------------------------------------------- timeline

TEST_F(WindowTimeAndFollow, TimelineCountsTheShownRowsAndADragNarrowsThem) {
  WriteMessages(600, false);  // a second apart from 2020-02-01 00:00:00, WS02 WS01 WS00 ...
  SelectFolder(dir / "logs");
  auto form = NewForm();
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  ASSERT_EQ(Rows(*form), 600);
  form->Timeline->Rebuild();
  TTimelineChart* chart = form->Timeline->Chart();
  const TTimeline& t = chart->Timeline();
  ASSERT_GT(t.Buckets, 1);
  int total = 0;
  for (int b = 0; b < t.Buckets; ++b) total += t.Total(b);
  EXPECT_EQ(total, 600);

  // A drag over a third of the bars narrows the list to their whole buckets.
  const int x0 = chart->XOf(t.Start() + 60.0 / 86400), x1 = chart->XOf(t.Start() + 240.0 / 86400);
  Drag(chart, x0 + 1, x1 - 1);
  ASSERT_TRUE(form->Workspace()->TimeSpan());
  const TTimeSpan span = *form->Workspace()->TimeSpan();
  EXPECT_LE(span.From, t.Start() + 61.0 / 86400);
  EXPECT_GE(span.To, t.Start() + 239.0 / 86400);
  int inSpan = 0;
  for (const auto& m : form->Workspace()->Messages()) inSpan += span.Contains(m->TimeStamp);
  EXPECT_EQ(Rows(*form), inSpan);
  EXPECT_LT(inSpan, 600);
  EXPECT_EQ(form->ShownLabel->text().toStdString(), Format("%d of 600 shown", {inSpan}));
  EXPECT_TRUE(form->Timeline->SpanButton()->isVisible());
  EXPECT_TRUE(form->Timeline->SpanButton()->text().contains(
      QString::fromStdString(DateTimeToStr(span.From))));
  // A click hardly moves: no narrowing.
  Drag(chart, x0, x0 + 1);
  EXPECT_EQ(*form->Workspace()->TimeSpan(), span);
  // The timeline follows the rows: now only the span, and by computer when asked.
  QApplication::processEvents();
  form->Timeline->StackCombo()->setFocus();
  QTest::keyClick(form->Timeline->StackCombo(), Qt::Key_Down);
  QApplication::processEvents();
  EXPECT_EQ(chart->Timeline().Series, (std::vector<std::string>{"WS00", "WS01", "WS02"}));
  EXPECT_GE(chart->Timeline().Start(), span.From - chart->Timeline().Step());

  // The span's button removes it.
  QTest::mouseClick(form->Timeline->SpanButton(), Qt::LeftButton);
  EXPECT_FALSE(form->Workspace()->TimeSpan());
  EXPECT_EQ(Rows(*form), 600);
  EXPECT_FALSE(form->ShownLabel->isVisible());
}

TEST_F(WindowTimeAndFollow, PictureOfTheTimelineOnTheDemoFolder) {
  SelectFolder(DemoFolder());
  auto form = NewForm();
  form->resize(1000, 700);
  form->FromDateTimeEdit->setText(QString::fromStdString(DateTimeToStr(IncMonth(Now(), -1))));
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  ASSERT_TRUE(dialogs.texts.empty()) << dialogs.texts[0];
  ASSERT_GT(Rows(*form), 1000);
  form->Timeline->Rebuild();
  TTimelineChart* chart = form->Timeline->Chart();
  Drag(chart, chart->width() / 3, chart->width() / 2);
  ASSERT_TRUE(form->Workspace()->TimeSpan());
  form->Timeline->Rebuild();
  EXPECT_EQ(chart->Timeline().Series,
            (std::vector<std::string>{"failed", "succeeded", "no result"}));
  SavePicture(form.get(), "timeline.png");
}

TEST_F(WindowTimeAndFollow, DoubleClickingABarLoadsItsTimeFromTheDatabase) {
  WriteMessages(600, false);
  SelectFolder(dir / "logs");
  auto form = NewForm();
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  form->Timeline->Rebuild();
  TTimelineChart* chart = form->Timeline->Chart();
  const TTimeline t = chart->Timeline();
  const int bar = t.Buckets / 2;
  const TTimeSpan span = t.BucketSpan(bar);
  QTest::mouseDClick(
      chart, Qt::LeftButton, {},
      QPoint((chart->XOf(span.From) + chart->XOf(span.To)) / 2, chart->height() / 2));
  EXPECT_EQ(form->FromDateTimeEdit->text().toStdString(), DateTimeToStr(span.From));
  EXPECT_EQ(form->ToDateTimeEdit->text().toStdString(), DateTimeToStr(span.To));
  EXPECT_EQ(Rows(*form), t.Total(bar));
  EXPECT_EQ(Status(*form), Format("Loaded %d items", {t.Total(bar)}));
  EXPECT_TRUE(dialogs.texts.empty());
}

// ---------------------------------------------------------------- saving the shown rows

TEST_F(WindowTimeAndFollow, SaveRowsWritesTheShownRowsAsCsvOrJsonLines) {
  WriteMessages(10, false);
  SelectFolder(dir / "logs");
  auto form = NewForm();
  EXPECT_FALSE(form->SaveRowsBtn->isEnabled());
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  ASSERT_TRUE(form->SaveRowsBtn->isEnabled());
  form->TextFilterEdit->setText("Smith");
  QTest::keyClick(form->TextFilterEdit, Qt::Key_Return);
  ASSERT_EQ(Rows(*form), 5);
  auto save = [&](int entry, const fs::path& file) {
    shell.answer = file.string();
    bool seen = false;
    OnNextMenu([&](QMenu* menu) {
      seen = true;
      PickEntry(menu, entry);
    });
    QTest::mouseClick(form->SaveRowsBtn, Qt::LeftButton);
    EXPECT_TRUE(seen);
  };
  const fs::path csv = dir.path() / "shown.csv";
  save(0, csv);
  EXPECT_EQ(shell.filters.back(), "CSV files (*.csv)");
  const std::string text = ReadWholeFile(csv);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6) << text;  // a header and five rows
  EXPECT_EQ(text.find("jones"), std::string::npos);
  EXPECT_EQ(Status(*form), "Saved 5 rows to " + csv.string());

  const fs::path jsonl = dir.path() / "shown.jsonl";
  save(1, jsonl);
  const std::string json = ReadWholeFile(jsonl);
  EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 5) << json;
  EXPECT_EQ(json.rfind("{", 0), 0u);

  // A file that cannot be written is named in a message box; the status stays.
  save(0, dir.path() / "missing" / "x.csv");
  ASSERT_EQ(dialogs.texts.size(), 1u);
  EXPECT_EQ(dialogs.texts[0].rfind(
                "Could not save the rows to " + (dir.path() / "missing" / "x.csv").string(), 0),
            0u)
      << dialogs.texts[0];
  EXPECT_EQ(Status(*form), "Saved 5 rows to " + jsonl.string());
}

// ---------------------------------------------------------------- follow

TEST_F(WindowTimeAndFollow, FollowShowsAppendedLinesKeepingSortAndFilter) {
  const std::string file = "[WS05] 2020-02.log";
  dir.Write("logs/" + file, "Log file created: 2020-02-01\r\n" + Line("09:10:00", "anna", "a") +
                                Line("09:20:00", "carl", "b"));
  SelectFolder(dir / "logs");
  auto form = NewForm();
  QTest::mouseClick(form->FollowBtn, Qt::LeftButton);
  ASSERT_TRUE(dialogs.texts.empty()) << dialogs.texts[0];
  ASSERT_TRUE(form->FollowBtn->Following());
  EXPECT_TRUE(form->FollowBtn->isChecked());
  EXPECT_EQ(Rows(*form), 2);
  // Sorted by text descending, filtered to user names with an "a".
  QHeaderView* header = form->LogMessagesTreeview->horizontalHeader();
  const int text = static_cast<int>(Captions(List(*form)).indexOf("Text"));
  ASSERT_GE(text, 0);
  for (int i = 0; i < 2; ++i)
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, SectionCentre(header, text));
  form->TextFilterEdit->setText("a");
  QTest::keyClick(form->TextFilterEdit, Qt::Key_Return);
  Append(file, Line("09:30:00", "bert", "c") + Line("09:40:00", "dana", "d") +
                   Line("09:50:00", "zack", "e"));
  // The watcher sees the write; the next poll, within about a second, shows it.
  QTRY_COMPARE_WITH_TIMEOUT(Rows(*form), 4, 5000);
  auto cell = [&](int row) {
    QAbstractItemModel* model = form->LogMessagesTreeview->model();
    return model->data(model->index(row, text)).toString().toStdString();
  };
  EXPECT_EQ(cell(0), "e");  // zack
  EXPECT_EQ(cell(1), "d");  // dana
  EXPECT_EQ(cell(3), "a");  // anna
  EXPECT_EQ(form->Workspace()->Messages().size(), 5u);
  EXPECT_EQ(Status(*form), "Following: 2 new messages shown");
  EXPECT_EQ(form->ShownLabel->text(), "4 of 5 shown");
  SavePicture(form.get(), "follow.png");

  // Load while following: following goes on from the new load, nothing twice.
  form->TextFilterEdit->clear();
  QTest::keyClick(form.get(), Qt::Key_F5);
  EXPECT_EQ(Rows(*form), 5);
  Append(file, Line("09:55:00", "emil", "f"));
  QTRY_COMPARE_WITH_TIMEOUT(Rows(*form), 6, 5000);
  EXPECT_TRUE(form->FollowBtn->Following());

  // Off again: the poll stops.
  QTest::mouseClick(form->FollowBtn, Qt::LeftButton);
  EXPECT_FALSE(form->FollowBtn->Following());
  EXPECT_FALSE(form->FollowBtn->PollTimer().isActive());
  EXPECT_FALSE(form->FollowBtn->isChecked());
}

TEST_F(WindowTimeAndFollow, FollowNeedsALogFolderAndStopsWhenAnotherLoadReplacesTheList) {
  auto form = NewForm();
  // No kind chosen yet.
  QTest::mouseClick(form->FollowBtn, Qt::LeftButton);
  ASSERT_EQ(dialogs.texts.size(), 1u);
  EXPECT_EQ(dialogs.texts[0], SFollowNeedsLogFiles);
  EXPECT_FALSE(form->FollowBtn->isChecked());
  EXPECT_FALSE(form->FollowBtn->Following());

  WriteMessages(5, false);
  SelectFolder(dir / "logs");
  auto folder = NewForm();
  QTest::mouseClick(folder->FollowBtn, Qt::LeftButton);
  ASSERT_TRUE(folder->FollowBtn->Following());
  // A load that is not the window's Load (a history) replaces the list: following ends.
  folder->Workspace()->Load(TLoadRequest());
  folder->FollowBtn->Poll();
  EXPECT_FALSE(folder->FollowBtn->Following());
  EXPECT_FALSE(folder->FollowBtn->isChecked());
  EXPECT_EQ(Status(*folder), SFollowReplaced);
}
