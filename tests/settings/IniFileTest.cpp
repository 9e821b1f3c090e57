/*
 * Tests TIniFile on real files. It covers parsing files written on Windows, keeping untouched
 * lines, line ends and encodings when writing, reading numbers and booleans, erasing sections and
 * keys, and the error a refused write throws. Each test works on Cfg.ini in its own scratch
 * folder. It writes the file directly with WriteWholeFile and checks the exact bytes with
 * ReadWholeFile, so every added or dropped byte is visible.
 */
#include "settings/IniFile.h"

#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "core/KrnText.h"
#include "platform/Os.h"
#include "support/CodePageSamples.h"
#include "support/OsTestPlatform.h"

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  TScratchFolder folder;
  std::string name = folder.File("Cfg.ini");
};

// As a Windows workstation writes it: CR LF, blanks around "=", quotes and comments.
const char* kWindowsFile =
    "; Orvanta database configuration\r\n"
    "[LogFiles]\r\n"
    "  LogRoot = C:\\Logs\\Orvanta  \r\n"
    "Caption=\"  spaced  \"\r\n"
    "Single='quoted'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "not a key line\r\n"
    ";Commented=1\r\n"
    "\r\n"
    "; SQL Server below\r\n"
    "[ SqlServerDac ]\r\n"
    "Server=srv\\inst\r\n"
    "Eq=a=b\r\n";

// The file system's number of the file at path; another file that takes the name has another.
uint64_t FileIdentity(const std::string& path) {
  Os::TFile file;
  uint64_t id = 0;
  if (file.Open(path, Os::TFile::TMode::Read) != 0 || file.Identity(id) != 0)
    ADD_FAILURE() << "no identity of " << path;
  return id;
}

}  // namespace

// Reads, EraseSection and DeleteKey on an absent file leave it absent and clear the given lists;
// the first write creates it. A write with an empty key is ignored.
TEST_F(IniFileTest, AbsentFileReadsDefaultsAndNothingButAWriteCreatesIt) {
  TIniFile ini(name);
  std::vector<std::string> list = Lines({"stale"});
  EXPECT_EQ(ini.ReadString("S", "k", "def"), "def");
  EXPECT_EQ(ini.ReadInteger("S", "k", 7), 7);
  EXPECT_TRUE(ini.ReadBool("S", "k", true));
  EXPECT_FALSE(ini.ValueExists("S", "k"));
  ini.ReadSections(list);
  EXPECT_TRUE(list.empty());
  list = Lines({"stale"});
  ini.ReadSection("S", list);
  EXPECT_TRUE(list.empty());
  ini.EraseSection("S");
  ini.DeleteKey("S", "k");
  EXPECT_FALSE(std::filesystem::exists(name));

  ini.WriteString("S", "k", "v");
  EXPECT_EQ(ReadWholeFile(name), NewFileText("[S]\nk=v\n"));
  ini.WriteString("S", "", "ignored");
  EXPECT_EQ(ReadWholeFile(name), NewFileText("[S]\nk=v\n"));
}

// Blanks around = and around a value are dropped. A value in matching double or single quotes
// loses them but keeps its inner blanks, while a lone opening quote stays. Lines starting with ;
// and lines without = are not keys, a value may itself contain =, and the blanks inside [
// SqlServerDac ] are trimmed.
TEST_F(IniFileTest, ReadsAFileWrittenOnWindows) {
  WriteWholeFile(name, kWindowsFile);
  TIniFile ini(name);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"logfiles", "LOGROOT", "C:\\Logs\\Orvanta"},
      {"LogFiles", "Caption", "  spaced  "},
      {"LogFiles", "Single", "quoted"},
      {"LogFiles", "Half", "\"open"},
      {"LogFiles", "Empty", ""},
      {"LogFiles", "Commented", "<default>"},
      {"LogFiles", ";Commented", "<default>"},
      {"LogFiles", "not a key line", "<default>"},
      {"SqlServerDac", "Eq", "a=b"},
      {"SqlServerDac", "LogRoot", "<default>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected)
        << c.section << "/" << c.key;

  std::vector<std::string> list;
  ini.ReadSections(list);
  EXPECT_EQ(list, Lines({"LogFiles", "SqlServerDac"}));
  ini.ReadSection("LogFiles", list);
  // Keys come in file order and stop at the next section; neither the commented key nor the
  // non-key line is listed.
  EXPECT_EQ(list, Lines({"LogRoot", "Caption", "Single", "Half", "Empty"}));
  ini.ReadSectionValues("sqlserverdac", list);
  EXPECT_EQ(list, Lines({"Server=srv\\inst", "Eq=a=b"}));
  EXPECT_TRUE(ini.ValueExists("LogFiles", "empty"));
  EXPECT_FALSE(ini.ValueExists("LogFiles", "Commented"));
}

// A changed key is rewritten as plain key=value, losing its blanks. A new key goes after the last
// key of its section, before the non-key line and the comments. A new section goes at the end
// after a blank line, and every other line keeps its bytes and CR LF.
TEST_F(IniFileTest, WritesKeepEveryOtherLineAndItsLineEnd) {
  WriteWholeFile(name, kWindowsFile);
  TIniFile ini(name);
  ini.WriteString("logfiles", "LOGROOT", "D:\\New");
  ini.WriteString("LogFiles", "Added", "x");
  ini.WriteString("SqlServerDac", "Port", "1433");
  ini.WriteString("New", "k", "v");
  EXPECT_EQ(ReadWholeFile(name),
            "; Orvanta database configuration\r\n"
            "[LogFiles]\r\n"
            "LogRoot=D:\\New\r\n"
            "Caption=\"  spaced  \"\r\n"
            "Single='quoted'\r\n"
            "Half=\"open\r\n"
            "Empty=\r\n"
            "Added=x\r\n"
            "not a key line\r\n"
            ";Commented=1\r\n"
            "\r\n"
            "; SQL Server below\r\n"
            "[ SqlServerDac ]\r\n"
            "Server=srv\\inst\r\n"
            "Eq=a=b\r\n"
            "Port=1433\r\n"
            "\r\n"
            "[New]\r\n"
            "k=v\r\n");
}

TEST_F(IniFileTest, LastLineWithoutLineEndGetsOneBeforeANewLine) {
  WriteWholeFile(name, "[A]\r\nx=1");
  TIniFile(name).WriteString("A", "y", "2");
  // The last line had no line end, so it gets CR LF before the appended key, which uses CR LF as
  // well.
  EXPECT_EQ(ReadWholeFile(name), "[A]\r\nx=1\r\ny=2\r\n");
}

TEST_F(IniFileTest, ValuesReadBackAsWritten) {
  TIniFile ini(name);
  const char* values[] = {" lead",        "trail ",        "\"quoted\"", "'single'", "a=b",
                          "; no comment", "x\"",           "\"",         "Café ü €", "",
                          "  ",           "[NotASection]", "0x1F 'a'"};
  int i = 0;
  for (const char* v : values) ini.WriteString("S", "k" + std::to_string(i++), v);
  i = 0;
  // Each value, with its blanks, quotes, =, ; or brackets, comes back exactly as written.
  for (const char* v : values) EXPECT_EQ(ini.ReadString("S", "k" + std::to_string(i++), "?"), v);

  // A line break would split the line and could plant sections: the value ends before it.
  ini.WriteString("S", "multi", "one\r\n[Evil]\r\nk=v");
  // Only the text before the first line break was stored.
  EXPECT_EQ(ini.ReadString("S", "multi", "?"), "one");
  std::vector<std::string> sections;
  ini.ReadSections(sections);
  EXPECT_EQ(sections, Lines({"S"}));
}

TEST_F(IniFileTest, RewritingTheSameValueLeavesTheFileAlone) {
  WriteWholeFile(name, "[A]\nk = v\n");
  TIniFile(name).WriteString("a", "K", "v");
  // The same value still rewrites a line written with blanks, k = v, into the plain k=v.
  EXPECT_EQ(ReadWholeFile(name), "[A]\nk=v\n");
  // Every rewrite replaces the file, so an unchanged identity shows that none happened.
  const uint64_t before = FileIdentity(name);
  TIniFile(name).WriteString("a", "K", "v");
  // The line now already reads k=v, so the same value changes nothing.
  EXPECT_EQ(FileIdentity(name), before);
  TIniFile(name).WriteString("a", "K", "w");
  EXPECT_NE(FileIdentity(name), before);
}

TEST_F(IniFileTest, FilesKeepTheirEncoding) {
  // Windows-1252 stays Windows-1252 while the texts fit, then the whole file becomes UTF-8.
  WriteWholeFile(name, "\xEF\xBB\xBF[Caf\xE9]\nName=Gr\xFC\xDF \x80\n");
  TIniFile ini(name);
  EXPECT_EQ(ini.ReadString("Café", "Name", "?"), "Grüß €");
  ini.WriteString("Café", "Other", "é");
  // The new value is stored in the file's single-byte encoding, and the other lines keep their
  // bytes.
  EXPECT_EQ(ReadWholeFile(name), "\xEF\xBB\xBF[Caf\xE9]\nName=Gr\xFC\xDF \x80\nOther=\xE9\n");
  ini.WriteString("Café", "Far", "日本");
  // A text outside that encoding turns the whole file to UTF-8. The three leading bytes are kept,
  // and reads give the same texts as before.
  EXPECT_EQ(ReadWholeFile(name), "\xEF\xBB\xBF[Café]\nName=Grüß €\nOther=é\nFar=日本\n");
  EXPECT_EQ(ini.ReadString("Café", "Name", "?"), "Grüß €");

  // UTF-16 (Notepad's "Unicode", PowerShell 5 redirection) is read and written as UTF-16.
  for (bool bigEndian : {false, true}) {
    const std::string bom = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    WriteWholeFile(
        name,
        bom + Utf8ToUtf16Bytes("[DB]\r\nTypeID=OvLogFiles\r\n[Caf\xC3\xA9]\r\nx=1\r\n", bigEndian));
    EXPECT_EQ(ini.ReadString("DB", "TypeID", "?"), "OvLogFiles");
    EXPECT_EQ(ini.ReadString("Café", "x", "?"), "1");
    ini.WriteString("DB", "TypeID", "Ov3Firebird");
    ini.WriteString("DB", "Name", "日本");
    // Changed and added keys are written in UTF-16 with the file's own mark and byte order.
    EXPECT_EQ(ReadWholeFile(name),
              bom + Utf8ToUtf16Bytes("[DB]\r\nTypeID=Ov3Firebird\r\nName=日本\r\n[Café]\r\nx=1\r\n",
                                     bigEndian));
  }
}

// A file that Notepad saved on a workstation of the reader's language ("ANSI").
TEST_F(IniFileTest, SystemCodePageFilesStayInItWhileTheTextsFit) {
  // The sample gives one text both as bytes of the system code page and as UTF-8; the file holds
  // the bytes.
  const TCodePageSample* s = SystemCodePageSample();
  ASSERT_NE(s, nullptr);
  WriteWholeFile(name, "[LogFiles]\nPath=C:\\" + s->Bytes + "\n");
  TIniFile ini(name);
  EXPECT_EQ(ini.ReadString("LogFiles", "Path", "?"), "C:\\" + s->Utf8);
  ini.WriteString("LogFiles", "User", s->Utf8);
  // A text that fits the code page is written in it, so the whole file keeps its bytes.
  EXPECT_EQ(ReadWholeFile(name), "[LogFiles]\nPath=C:\\" + s->Bytes + "\nUser=" + s->Bytes + "\n");
  ini.WriteString("LogFiles", "Other", "\xC4\x81");  // in none of the code pages
  EXPECT_EQ(ReadWholeFile(name),
            "[LogFiles]\nPath=C:\\" + s->Utf8 + "\nUser=" + s->Utf8 + "\nOther=\xC4\x81\n");
}

// A lone CR ends a line just as LF and CR LF do, and a last line without an end still counts.
TEST_F(IniFileTest, LinesEndAtCrLfLfOrALoneCr) {
  WriteWholeFile(name, "[A]\rx=1\r[B]\ny=2\r\nz=3");
  TIniFile ini(name);
  EXPECT_EQ(ini.ReadString("A", "x", "?"), "1");
  EXPECT_EQ(ini.ReadString("B", "y", "?"), "2");
  EXPECT_EQ(ini.ReadString("B", "z", "?"), "3");
  std::vector<std::string> list;
  ini.ReadSections(list);
  EXPECT_EQ(list, Lines({"A", "B"}));
  // New lines take the file's first line end; the others keep theirs.
  ini.WriteString("A", "w", "0");
  ini.WriteString("B", "v", "4");
  // w=0 follows x=1, so it takes CR, the first line end. z=3 had no end, so it gets CR before v=4,
  // which takes CR too.
  EXPECT_EQ(ReadWholeFile(name), "[A]\rx=1\rw=0\r[B]\ny=2\r\nz=3\rv=4\r");
}

// A leading blank before -7 is skipped, and $ marks hex. 2147483648 is one past the largest
// int32_t, so it falls back to the default, -1, as do trailing junk, an empty value and an absent
// key.
TEST_F(IniFileTest, IntegerAndBooleanTexts) {
  WriteWholeFile(name,
                 "[N]\nhex=0x1F\nbad=12abc\nneg= -7\ndollar=$ff\nbig=2147483648\nempty=\n"
                 "two=2\nzero=0\nyes=yes\n");
  TIniFile ini(name);
  struct IntCase {
    const char* key;
    int32_t expected;
  } ints[] = {{"hex", 31}, {"bad", -1},   {"neg", -7},   {"dollar", 255},
              {"big", -1}, {"empty", -1}, {"absent", -1}};
  for (const IntCase& c : ints) EXPECT_EQ(ini.ReadInteger("N", c.key, -1), c.expected) << c.key;

  EXPECT_TRUE(ini.ReadBool("N", "two", false));
  EXPECT_FALSE(ini.ReadBool("N", "zero", true));
  // yes reads true whatever the default, and an empty value always gives the default.
  for (bool def : {false, true}) {
    EXPECT_TRUE(ini.ReadBool("N", "yes", def));
    EXPECT_EQ(ini.ReadBool("N", "empty", def), def);
  }

  ini.WriteInteger("W", "i", -42);
  ini.WriteBool("W", "t", true);
  ini.WriteBool("W", "f", false);
  std::vector<std::string> list;
  ini.ReadSectionValues("W", list);
  // Booleans are written as 1 and 0.
  EXPECT_EQ(list, Lines({"i=-42", "t=1", "f=0"}));
}

// Erasing a section takes its header, its keys, and the comments and blank lines inside it. The
// comment just above the next section stays with that section, and the blank line after z=1
// remains.
TEST_F(IniFileTest, EraseSectionKeepsNeighboursAndTheirComments) {
  const std::string original =
      "[Z]\nz=1\n\n[A]\nx=1\n; about y\ny=2\n\n; settings of B\n[B]\nb=1\n";
  WriteWholeFile(name, original);
  TIniFile ini(name);
  ini.EraseSection("a");
  EXPECT_EQ(ReadWholeFile(name), "[Z]\nz=1\n\n; settings of B\n[B]\nb=1\n");
  ini.EraseSection("Absent");
  EXPECT_EQ(ReadWholeFile(name), "[Z]\nz=1\n\n; settings of B\n[B]\nb=1\n");

  // A section added and erased again leaves the file as it was.
  WriteWholeFile(name, "[Z]\r\nz=1\r\n");
  ini.WriteString("A", "x", "1");
  EXPECT_EQ(ReadWholeFile(name), "[Z]\r\nz=1\r\n\r\n[A]\r\nx=1\r\n");
  ini.EraseSection("A");
  // The erase also removes the blank line that the write added before [A], giving back the exact
  // bytes.
  EXPECT_EQ(ReadWholeFile(name), "[Z]\r\nz=1\r\n");
}

// For repeated names, the first [A] and the first k answer reads, and the later [a] is hidden, so
// m reads as absent.
TEST_F(IniFileTest, RepeatedNamesCountOnceAndEraseTakesThemAll) {
  WriteWholeFile(name, "[A]\nk=1\nK=2\n[B]\nb=1\n[a]\nk=3\nm=4\n");
  TIniFile ini(name);
  std::vector<std::string> list;
  EXPECT_EQ(ini.ReadString("A", "k", "?"), "1");
  ini.ReadSection("A", list);
  EXPECT_EQ(list, Lines({"k"}));
  ini.ReadSectionValues("A", list);
  EXPECT_EQ(list, Lines({"k=1"}));
  ini.ReadSections(list);
  EXPECT_EQ(list, Lines({"A", "B"}));
  EXPECT_FALSE(ini.ValueExists("A", "m"));

  // A write goes to the first one, a delete takes every copy.
  ini.WriteString("a", "K", "5");
  EXPECT_EQ(ReadWholeFile(name), "[A]\nk=5\nK=2\n[B]\nb=1\n[a]\nk=3\nm=4\n");
  ini.DeleteKey("a", "K");
  EXPECT_FALSE(ini.ValueExists("A", "k"));
  // k and K went from the first section, and k from the later [a] as well.
  EXPECT_EQ(ReadWholeFile(name), "[A]\n[B]\nb=1\n[a]\nm=4\n");
  ini.EraseSection("A");
  // Both A sections went.
  EXPECT_EQ(ReadWholeFile(name), "[B]\nb=1\n");
}

TEST_F(IniFileTest, TwoObjectsOnOneFileSeeEachOthersWrites) {
  TIniFile a(name);
  TIniFile b(name);
  a.WriteString("S", "k", "1");
  // b sees a's write without being reopened.
  EXPECT_EQ(b.ReadString("S", "k", "?"), "1");
  b.WriteString("S", "k", "2");
  EXPECT_EQ(a.ReadString("S", "k", "?"), "2");
  WriteWholeFile(name, "[S]\nk=3\n");
  // A change written straight to the file is seen as well.
  EXPECT_EQ(a.ReadString("S", "k", "?"), "3");
}

// Both write paths fail the same way when the folder is missing.
TEST_F(IniFileTest, EraseSectionWhereTheFolderIsMissingFailsLikeTheOtherWrites) {
  const std::string inMissing = folder.File("missing") + "/Cfg.ini";
  TIniFile ini(inMissing);
  EXPECT_EQ(ErrorText([&] { ini.EraseSection("S"); }), "Unable to write to " + inMissing);
  EXPECT_EQ(ErrorText([&] { ini.WriteString("S", "k", "v"); }), "Unable to write to " + inMissing);
  // With the folder there, erasing from an absent file has nothing to do.
  TIniFile absent(name);
  // Erasing from an absent file in an existing folder throws nothing and creates nothing.
  EXPECT_EQ(ErrorText([&] { absent.EraseSection("S"); }), "<no error>");
  EXPECT_FALSE(std::filesystem::exists(name));
}

TEST_F(IniFileTest, RefusedWritesNameTheFile) {
  // Running as root, permissions refuse nothing: a folder that is a regular file does.
  WriteWholeFile(folder.File("plain"), "x");
  std::string inside = folder.File("plain") + "/Cfg.ini";
  TIniFile ini(inside);
  EXPECT_EQ(ErrorText([&] { ini.WriteString("S", "k", "v"); }), "Unable to write to " + inside);
  // After the refused write, reads still give the defaults.
  EXPECT_EQ(ini.ReadString("S", "k", "def"), "def");

  // A directory where the file should be: refused, and it reads as absent.
  std::filesystem::create_directory(name);
  TIniFile dir(name);
  EXPECT_EQ(ErrorText([&] { dir.WriteString("S", "k", "v"); }), "Unable to write to " + name);
  std::vector<std::string> list = Lines({"stale"});
  dir.ReadSections(list);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(std::filesystem::is_directory(name));
  // No other file remains after the refused writes.
  EXPECT_EQ(folder.Listing(), "Cfg.ini;plain;");
}

// Blanks at both ends of section and key names are dropped on writes and on every lookup. The
// second write therefore replaces the first, and each spelling finds it.
TEST_F(IniFileTest, NamesWithBlanksAtTheEndsAreFoundAgain) {
  TIniFile ini(name);
  ini.WriteString(" A ", " k ", "1");
  ini.WriteString(" A ", " k ", "2");
  EXPECT_EQ(ReadWholeFile(name), NewFileText("[A]\nk=2\n"));
  EXPECT_EQ(ini.ReadString("A", "k", ""), "2");
  EXPECT_EQ(ini.ReadString(" A", "k ", ""), "2");
  ini.DeleteKey(" A ", " k ");
  EXPECT_FALSE(ini.ValueExists("A", "k"));
}
