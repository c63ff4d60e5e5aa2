// The settings file as the program writes and reads it, the settings the program keeps in it,
// and the recent-files list.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSignalSpy>
#include <QStandardPaths>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <string>

#include "Kax/Options/optionsfrontend.h"
#include "Kax/Options/tolkoptions.h"
#include "Kax/Options/xmlsettings.h"
#include "Kax/errorhandler.h"
#include "Kax/error.h"
#include "Kax/errortexts.h"
#include "Kax/filesystem.h"
#include "Kax/messageslogger.h"
#include "Kax/recentfiles.h"
#include "engine/base/xml.h"
#include "tests/Kax/kaxtestenv.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {

namespace {

// Paths are handed to Qt as text decoded from UTF-8, because fromStdString reads the narrow bytes
// of the path that way.
QString SettingsQPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

// Puts the process's settings and recent files back as a fresh run has them.
class KaxSettingsTest : public ::testing::Test {
 protected:
  // OptionsFrontend and RecentFiles are single objects shared by the whole process, so what one
  // test leaves in them would reach the next. RecentFiles is destroyed rather than emptied: the
  // next call of Instance() makes a new one.
  void TearDown() override {
    OptionsFrontend::Instance().SetRecentFileList({});
    OptionsFrontend::Instance().SetConversionMSWordFormat(0);
    RecentFiles::Destroy();
  }
  // As a base-class member it is built before the members of a derived fixture, which may
  // therefore use its path in their initializers, and it outlives them.
  Velmora::Testing::ScratchFolder scratch_;
};

// Writes one value of each kind through one XmlSettings, reads them through a second one, then
// looks at the file twice more, as a raw key map and as plain text. The last two matter because
// the second XmlSettings may be answered from what Qt holds in memory for the path.
TEST_F(KaxSettingsTest, TypedValuesReadBackAsWritten) {
  const QString path = SettingsQPath(scratch_ / "typed.xml");
  // The rows cover a positive and a negative int, both bools, a fraction, text with characters
  // that XML must escape, and a key part that begins with a digit, which an XML element name may
  // not do.
  const std::pair<QString, QVariant> cases[] = {
      {"MainWindow/Width", 800},
      {"MainWindow/Left", -12},
      {"Balloons/Visible", false},
      {"Footer/Visible", true},
      {"AutoCAD/Scale", 0.25},
      {"FileOpenDialog/LastFileOpenedDir", QString("/home/a <b> & \"c\"")},
      {"Group/2nd/Value", QString("digit part")},
  };
  {
    // The writer lives only in this block, so it is destroyed, and its values are on disk, before
    // the file is opened below.
    XmlSettings file(path);
    for (const auto& [key, value] : cases) file.SetValue(key, value);
    // Kept out of the table because this key is not read back under the name it was written with.
    file.SetValue(QStringLiteral("Group/_number_7"), 7);
  }
  XmlSettings file(path);
  for (const auto& [key, value] : cases) {
    // The default is a string on purpose: if a number or a bool were not found, the type check
    // below would fail as well as the value check.
    const QVariant read = file.GetValue(key, QStringLiteral("default"));
    // The type needs a check of its own because QVariant compares numbers across types: an 800
    // read back as a double would still equal the int 800.
    EXPECT_EQ(read.typeId(), value.typeId()) << key.toStdString();
    EXPECT_EQ(read, value) << key.toStdString();
  }
  // A key written with "_number_" in front of a part comes back from the file without it.
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  QSettings::SettingsMap map;
  // The raw reader joins element names with slashes and leaves each value as text. The type and
  // the value of a setting are two separate entries here, so the int 7 shows up as the string "7"
  // under the key ending in _value_.
  ReadSettingsXmlFile(written, map);
  EXPECT_EQ(map.value(QStringLiteral("Group/7/_value_")), QVariant(QStringLiteral("7")));
  EXPECT_EQ(map.value(QStringLiteral("Group/2nd/Value/_value_")), QVariant(QStringLiteral("digit part")));
  // The caller's default comes back unchanged, with its own type, when the key is in neither the
  // file nor memory.
  EXPECT_EQ(file.GetValue(QStringLiteral("Absent/Key"), 5), QVariant(5));

  const std::string text = Velmora::Testing::ReadFile(scratch_ / "typed.xml");
  // rfind with start position 0 can match only at the very beginning, so this also shows that no
  // XML declaration stands before the root element.
  EXPECT_EQ(text.rfind("<KaxSettings>", 0), 0u) << text;
  EXPECT_NE(text.find("<_number_2nd>"), std::string::npos) << text;
  // Pins the layout exactly: four spaces for each level, so Width, two levels below the root, has
  // eight, and the type comes before the value. The int 800 carries type 2.
  EXPECT_NE(text.find("        <Width>\n            <_type_>2</_type_>\n            <_value_>800</_value_>"),
            std::string::npos)
      << text;
  // An outside parser confirms that the file is well-formed XML. On a machine without the tool
  // this check is skipped and the test can still pass.
  if (Velmora::Testing::HaveTool("xmllint")) {
    EXPECT_TRUE(Velmora::Testing::ExitsWith("xmllint --noout " +
                                            Velmora::Testing::ShellQuote(scratch_ / "typed.xml")));
  }
}

// Each row is a whole file and one key to ask for. The string default lets three outcomes be told
// apart: the default itself, an unset variant, and a zero of the stored type.
TEST_F(KaxSettingsTest, ReaderTakesWhatItFindsAndNothingElse) {
  const struct {
    const char* xml;
    const char* key;
    // An unset QVariant here means that the key was found but gave no typed value, which differs
    // from the key not being found.
    QVariant expected;
  } cases[] = {
      // another root name is read all the same; its name never enters a key
      {"<Other><A><_type_>2</_type_><_value_>5</_value_></A></Other>", "A", 5},
      // a value without a type reads as no value, not as the default
      {"<KaxSettings><A><_value_>5</_value_></A></KaxSettings>", "A", QVariant()},
      // empty or blank text is no value: the default
      {"<KaxSettings><A><_type_>10</_type_><_value_>   </_value_></A></KaxSettings>", "A",
       QStringLiteral("default")},
      // text that does not convert gives the type's zero
      {"<KaxSettings><A><_type_>2</_type_><_value_>many</_value_></A></KaxSettings>", "A", 0},
      // not XML at all: no keys
      {"this is not xml", "A", QStringLiteral("default")},
  };
  int number = 0;
  for (const auto& c : cases) {
    // A file of its own each: Qt's settings keep what they read of a path for the process.
    const std::filesystem::path file = scratch_ / ("read" + std::to_string(++number) + ".xml");
    Velmora::Testing::WriteFile(file, c.xml);
    XmlSettings settings(SettingsQPath(file));
    EXPECT_EQ(settings.GetValue(QString::fromLatin1(c.key), QStringLiteral("default")), c.expected) << c.xml;
  }

  // The same bytes are read into two maps, with a seek back to the start between them. Equal maps
  // show that the reader carries nothing over from one call to the next.
  QSettings::SettingsMap first;
  QSettings::SettingsMap second;
  // One document with the odd cases together: text directly in the root, a prefixed name, a
  // comment, and a CDATA section whose content looks like a tag.
  QByteArray bytes(
      "<KaxSettings>text<_number_1><X>a</X></_number_1><!-- c --><Y><![CDATA[<b>]]></Y></KaxSettings>");
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  ReadSettingsXmlFile(buffer, first);
  buffer.seek(0);
  ReadSettingsXmlFile(buffer, second);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.value(QStringLiteral("1/X")), QVariant(QStringLiteral("a")));
  EXPECT_EQ(first.value(QStringLiteral("Y")), QVariant(QStringLiteral("<b>")));
  // Text that stands directly in the root has no element name to form a key from, so it is filed
  // under the empty key.
  EXPECT_EQ(first.value(QString()), QVariant(QStringLiteral("text")));
  // Exactly the three keys above: neither the comment nor the _number_1 group, which has no text
  // of its own, adds an entry.
  EXPECT_EQ(first.size(), 3);
}

// A full round trip: set values, write them, overwrite them in memory, then load. Unlike the store
// tests further down, it uses the process's own per-user settings file.
TEST_F(KaxSettingsTest, TheProgramsSettingsSurviveAWriteAndALoad) {
  const std::filesystem::path kept = scratch_ / "kept.pdf";
  Velmora::Testing::WriteFile(kept, "x");
  OptionsFrontend& options = OptionsFrontend::Instance();
  // One path exists and the other does not. The options must keep both as they were given;
  // dropping the dead one is left to RecentFiles::Load.
  options.SetRecentFileList({SettingsQPath(kept), QStringLiteral("/no/such/file.pdf")});
  options.SetConversionMSWordFormat(2);
  // With true the values held now become the saved ones and are written; with false the earlier
  // saved ones would be written instead.
  options.WriteSettings(true);
  ASSERT_TRUE(QFile::exists(options.GetUserSettingsPath()));
  const std::string text = Velmora::Testing::ReadFile(options.GetUserSettingsPath().toStdString());
  // List entries are numbered from 1, and each number gets the prefix because an element name
  // cannot begin with a digit.
  EXPECT_NE(text.find("<RecentFiles>\n        <_number_1>"), std::string::npos) << text;
  if (Velmora::Testing::HaveTool("xmllint")) {
    EXPECT_TRUE(Velmora::Testing::ExitsWith(
        "xmllint --noout " + Velmora::Testing::ShellQuote(options.GetUserSettingsPath().toStdString())));
  }

  // Both values are changed away from what was written, so the checks after the load can succeed
  // only if the load really brought them back.
  options.SetRecentFileList({});
  options.SetConversionMSWordFormat(0);
  options.Load(true);
  EXPECT_EQ(options.GetConversionMSWordFormat(), 2);
  EXPECT_EQ(options.GetRecentFileList(),
            QStringList({SettingsQPath(kept), QStringLiteral("/no/such/file.pdf")}));
  // The recent files keep only the files that still exist.
  RecentFiles::Instance().Load();
  // Of the two paths in the options only kept.pdf, created at the start of this test, is left.
  EXPECT_EQ(RecentFiles::Instance().GetList(), QStringList({SettingsQPath(kept)}));
  // The file lies outside the scratch folder, so nothing else here removes it, and later tests
  // would find its values.
  QFile::remove(options.GetUserSettingsPath());
}

// The list holds at most four paths, newest first, and a path already in it is moved rather than
// repeated. Adding a, b, c, d gives d, c, b, a; adding b again takes it from third place to the
// head and gives b, d, c, a.
TEST_F(KaxSettingsTest, RecentFilesKeepTheNewestFour) {
  const struct {
    QStringList added;
    QStringList expected;
  } cases[] = {
      {{"a", "b", "c", "d"}, {"d", "c", "b", "a"}},
      {{"a", "b", "c", "d", "e"}, {"e", "d", "c", "b"}},                 // the oldest drops out
      {{"a", "b", "c", "d", "b"}, {"b", "d", "c", "a"}},                 // the third moves to the head
      {{"a", "b", "b"}, {"b", "a"}},                                     // the head again changes nothing
      {{"/x/File.pdf", "/x/file.pdf"}, {"/x/file.pdf", "/x/File.pdf"}},  // letter case counts
  };
  for (const auto& c : cases) {
    // Drops the previous row's list, so that each row starts from an empty one.
    RecentFiles::Destroy();
    // Paths such as "a" name no real file, and the list keeps them all the same: existence is not
    // checked when a path is added.
    for (const QString& path : c.added) RecentFiles::Instance().Add(path);
    EXPECT_EQ(RecentFiles::Instance().GetList(), c.expected) << c.added.join(',').toStdString();
    EXPECT_EQ(RecentFiles::Instance().Count(), c.expected.size());
  }
  // The loop leaves the last row's list in place, and that is what Save hands to the options. The
  // order is kept, newest first.
  RecentFiles::Instance().Save();
  EXPECT_EQ(OptionsFrontend::Instance().GetRecentFileList(), QStringList({"/x/file.pdf", "/x/File.pdf"}));
}

// LoadAtStartUp looks for two file names in the per-user folder. The rows pair up which of them
// exist and whether the current one can be read, then check the return value, the OCR mode and the
// reported error together.
TEST_F(KaxSettingsTest, EngineOptionsLoadFromTheUsersFileOrStayStandard) {
  const std::filesystem::path folder = GetUserDataDirPath(false).toStdString();
  const std::filesystem::path current = folder / TolkOptions::kCurrentFileName;
  const std::filesystem::path older = folder / TolkOptions::kOlderFileName;
  // Writes a real options file by saving an Options object under a versioned root node. Only the
  // OCR mode differs between the files, so a mode other than 1 after a load would have to come
  // from one of them.
  const auto writeOptions = [](const std::filesystem::path& path, std::int32_t ocrMode) {
    Tolk::Options options;
    options.SetOCRMode(ocrMode);
    Tolk::XML::Doc document(u"Tolk");
    document.GetRootNode().AddAttribute(u"Version", u"8.0");
    options.Save(document.GetRootNode(), false);
    Velmora::Testing::WriteFile(path, document.SaveToString());
  };
  // The OCR mode is 1 in every row, even where a file holds 2 or 3: loading does not carry the
  // stored mode over.
  const struct {
    int currentFile;  // 0 none, -1 not an options file, else the OCR mode in it
    int olderFile;
    bool loaded;
    std::int32_t ocrMode;
  } cases[] = {
      {0, 0, true, 1},    // no file: the standard set
      {0, 2, true, 1},    // the older file, whose OCR mode is not taken
      {3, 2, true, 1},    // the current file first
      {-1, 2, false, 1},  // an unreadable file is reported and the defaults stay
  };
  for (const auto& c : cases) {
    // Both files go first, since a row with 0 for a file means that it must not exist, whatever
    // the row before it wrote.
    std::filesystem::remove(current);
    std::filesystem::remove(older);
    if (c.currentFile > 0) writeOptions(current, c.currentFile);
    // An element that is never closed, so parsing fails. The older file beside it is not used as a
    // substitute: the load returns false.
    if (c.currentFile < 0) Velmora::Testing::WriteFile(current, "<not options");
    if (c.olderFile > 0) writeOptions(older, c.olderFile);
    // A new handler for each row, so that an error seen below belongs to this row's load.
    ErrorHandler handler;
    EXPECT_EQ(TolkOptions::LoadAtStartUp(handler), c.loaded) << c.currentFile << " " << c.olderFile;
    EXPECT_EQ(TolkOptions::Instance().GetOCRMode(), c.ocrMode) << c.currentFile << " " << c.olderFile;
    // The handler must hold an error exactly when the load returned false: neither a silent
    // failure nor an error beside a success passes.
    EXPECT_EQ(handler.GetLastError().GetCode() != 0, !c.loaded);
  }
  // These files and the options object belong to the process, not to the scratch folder, so they
  // are put back by hand.
  std::filesystem::remove(current);
  std::filesystem::remove(older);
  TolkOptions::Instance().SetDefaults();
}

// Follows the format through everything that touches it: values set through XmlSettings and
// through plain QSettings calls, a read from a copy, an outside XML parser, a renamed root, a
// truncated file and a device that refuses writes.
TEST_F(KaxSettingsTest, TheFormatThroughQtsSettings) {
  const std::filesystem::path file = scratch_ / "format.xml";
  const std::pair<QString, QVariant> cases[] = {
      {"MainWindow/Width", 800},
      {"1abc/x", QString("first part begins with a digit")},
      {"Group/_number_5", QString("prefix written by the caller")},
      {"Text/Markup", QString("a < b > c & d")},
      {"Numbers/Negative", -5},
      {"Numbers/Real", 2.5},
      {"Flags/Off", false},
      {"Text/Empty", QString("")},
      {"Text/Blank", QString("   ")},
  };
  {
    XmlSettings settings(SettingsQPath(file));
    for (const auto& [key, value] : cases) settings.SetValue(key, value);
    QSettings& qt = settings.Settings();
    // The array is opened on the underlying QSettings while its entries go through SetValue, which
    // shows that SetValue respects the group that is currently open.
    qt.beginWriteArray(QStringLiteral("RecentFiles"));
    for (int i = 0; i < 2; ++i) {
      // QSettings counts array entries from 0 in code but from 1 in keys: index 0 with
      // "/files/1.pdf" ends up under RecentFiles/1/FilePath.
      qt.setArrayIndex(i);
      settings.SetValue(QStringLiteral("FilePath"), QStringLiteral("/files/%1.pdf").arg(i + 1));
    }
    // Closing the array writes its size entry, 2 here, and leaves the group; without it the key
    // set next would land inside RecentFiles.
    qt.endArray();
    // Bypasses SetValue, so only the value entry exists and no type goes with it. The read below
    // depends on that.
    qt.setValue(QStringLiteral("Untyped/_value_"), QStringLiteral("5"));
  }
  // Read from a copy: Qt's settings answer a path they have open from memory, not from the file.
  const std::filesystem::path copy = scratch_ / "format-copy.xml";
  // The writer's block has ended, so the file is complete when it is copied.
  std::filesystem::copy_file(file, copy);
  {
    XmlSettings settings(SettingsQPath(copy));
    for (const auto& [key, value] : cases) {
      // Empty and blank texts are no value; "_number_5" is read back as "5" (below).
      const bool absent = (key.startsWith("Text/") && value.toString().trimmed().isEmpty()) ||
                          key.contains(QLatin1String(kXmlSettingsNumberPrefix));
      // The two empty texts and the prefixed key are expected to give the default; the other rows
      // must give what was written.
      const QVariant expected = absent ? QVariant(QStringLiteral("default")) : value;
      EXPECT_EQ(settings.GetValue(key, QStringLiteral("default")), expected) << key.toStdString();
    }
    // "_number_5" comes back as "5"; a value without a type is an unset variant, not the default.
    EXPECT_EQ(settings.GetValue(QStringLiteral("Group/5")),
              QVariant(QStringLiteral("prefix written by the caller")));
    // The default 7 is not used, because something is stored under the key even though it has no
    // type.
    EXPECT_EQ(settings.GetValue(QStringLiteral("Untyped"), 7), QVariant());
  }
  // The elements as another XML reader finds them.
  if (Velmora::Testing::HaveTool("python3")) {
    // The script prints the root name, the type and the presence of the value of a key that begins
    // with a digit, both array entries, and the array size. The size is read straight from its
    // element, with no _value_ below it, because Qt writes that key itself.
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "r = E.parse(sys.argv[1]).getroot()\n"
        "print(r.tag, r.find('_number_1abc/x/_type_').text, r.find('_number_1abc/x/_value_') is not None,\n"
        "      r.find('RecentFiles/_number_1/FilePath/_value_').text,\n"
        "      r.find('RecentFiles/_number_2/FilePath/_value_').text, r.find('RecentFiles/size').text)\n";
    Velmora::Testing::WriteFile(scratch_ / "find.py", script);
    EXPECT_EQ(Velmora::Testing::RunCommand("python3 " + Velmora::Testing::ShellQuote(scratch_ / "find.py") +
                                           " " + Velmora::Testing::ShellQuote(file)),
              "KaxSettings 10 True /files/1.pdf /files/2.pdf 2\n");
  }

  // Another root name reads the same; a file cut in the middle gives the keys before the cut.
  std::string text = Velmora::Testing::ReadFile(file);
  // The first closing bracket ends the root's start tag. Everything from there up to the root's
  // end tag is kept, and only the name on either side of it is exchanged.
  const std::size_t root = text.find('>');
  const std::string renamed =
      "<Other" + text.substr(root, text.rfind("</KaxSettings>") - root) + "</Other>\n";
  // The cut falls 20 characters after the start of the Text group's tag. That tag takes 6 of them,
  // so the file breaks off 14 characters into the group, before any of its values.
  const std::string cut = text.substr(0, text.find("<Text>") + 20);
  for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"renamed", renamed}, {"cut", cut}}) {
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QSettings::SettingsMap map;
    // The reader reports success for the truncated bytes too, so a true result does not mean that
    // the document was complete.
    EXPECT_TRUE(ReadSettingsXmlFile(buffer, map));
    EXPECT_EQ(map.value(QStringLiteral("MainWindow/Width/_value_")), QVariant(QStringLiteral("800"))) << name;
    EXPECT_EQ(map.value(QStringLiteral("Numbers/Real/_value_")), QVariant(QStringLiteral("2.5"))) << name;
    // Markup lies in the Text group, behind the cut, so only the renamed document can still have
    // it. MainWindow and Numbers come before the cut and are found in both.
    EXPECT_EQ(map.contains(QStringLiteral("Text/Markup/_value_")), std::string(name) == "renamed") << name;
  }

  // A device that takes nothing: the write fails.
  QByteArray none;
  QBuffer readOnly(&none);
  // A buffer opened only for reading rejects every write, which stands in for a disk that cannot
  // be written.
  readOnly.open(QIODevice::ReadOnly);
  EXPECT_FALSE(WriteSettingsXmlFile(readOnly, {{QStringLiteral("A"), 1}}));
}

// German writes 2.5 with a comma. Both the C locale and Qt's default locale are switched while one
// value is written and read, and the file must still contain a point.
TEST_F(KaxSettingsTest, NumbersIgnoreTheProcessLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // The text is copied at once because the pointer from setlocale may refer to storage that the
  // next setlocale call overwrites.
  const std::string saved = old ? old : "C";
  // False when the system lacks this locale. The test then goes on with Qt's locale alone and says
  // so if the check fails.
  const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  // A default-constructed QLocale is the current default, so it has to be taken before setDefault
  // changes it.
  const QLocale qtLocale;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const std::filesystem::path file = scratch_ / "german.xml";
  {
    XmlSettings settings(SettingsQPath(file));
    settings.SetValue(QStringLiteral("AutoCAD/Scale"), 2.5);
  }
  QVariant read;
  {
    XmlSettings settings(SettingsQPath(file));
    read = settings.GetValue(QStringLiteral("AutoCAD/Scale"));
  }
  // Both locales are restored before the checks, so neither their outcome nor the tests that
  // follow depend on the German ones.
  QLocale::setDefault(qtLocale);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_NE(Velmora::Testing::ReadFile(file).find("<_value_>2.5</_value_>"), std::string::npos)
      << (german ? "" : "(de_DE.UTF-8 is not generated; Qt's German locale only)");
  EXPECT_EQ(read, QVariant(2.5));
}

// Each case gets a per-user data folder and a data root of its own and a store made over them;
// the process's store is made again afterwards.
class KaxSettingsStoreTest : public KaxSettingsTest {
 protected:
  // The environment already points at these folders, since the members below are initialized
  // before SetUp runs; here the folders themselves are made.
  void SetUp() override {
    std::filesystem::create_directories(UserFolder());
    std::filesystem::create_directories(scratch_ / "data");
  }
  // The order matters. The case's store goes first, then the two environment settings end, and
  // only then is a store made, so that it is built over the process's own folders. The base class
  // comes last because it needs an existing store.
  void TearDown() override {
    OptionsFrontend::Destroy();
    data_.reset();
    home_.reset();
    OptionsFrontend::Init();
    KaxSettingsTest::TearDown();
  }
  // Has to match the folder that the program derives from XDG_DATA_HOME. Otherwise the tests would
  // prepare a file that the store never reads.
  std::filesystem::path UserFolder() const { return scratch_ / "home" / "Velmora Inc" / "Qelt" / "7.0"; }
  std::filesystem::path UserFile() const { return UserFolder() / OptionsFrontend::kSettingsFileName; }
  // A new store over the case's folders, loaded from the per-user file.
  OptionsFrontend& Remake() {
    // Init throws when a store already exists, so the old one must be destroyed first. References
    // obtained from an earlier Instance() or Remake() are invalid from here on.
    OptionsFrontend::Destroy();
    OptionsFrontend::Init();
    OptionsFrontend::Instance().Load(true);
    return OptionsFrontend::Instance();
  }
  // The per-user file's keys as they are on disk.
  QSettings::SettingsMap OnDisk() const {
    // Reads the file directly rather than through XmlSettings, which could answer from Qt's
    // memory. If the file cannot be opened the map is simply empty.
    QFile file(SettingsQPath(UserFile()));
    QSettings::SettingsMap map;
    if (file.open(QIODevice::ReadOnly)) ReadSettingsXmlFile(file, map);
    return map;
  }

  // The process's log, opened before the case's data folder takes the place of the process's:
  // the log stays there whatever the case writes, and is read there.
  const std::string log_ = [] {
    // Members are initialized in the order of their declaration, so this runs before home_ changes
    // the environment. Moving it below home_ would change where the log is opened.
    MessagesLogger::Instance().Start();
    return MessagesLogger::GetLogFilePath().toStdString();
  }();
  // Held in an optional so that TearDown can end the setting at a chosen moment, before the
  // process's store is made again, instead of when the fixture is destroyed.
  std::optional<Velmora::Testing::KaxEnvSetting> home_{std::in_place, "XDG_DATA_HOME",
                                                       (scratch_ / "home").string()};
  std::optional<Velmora::Testing::KaxEnvSetting> data_{std::in_place, "QUARLIN_DATA_DIR",
                                                       (scratch_ / "data").string()};
};

// First checks the life cycle of the store: Instance() throws before Init, and a second Init
// throws while a store exists. Then it loads with no file present and compares the getters with
// the standard values.
TEST_F(KaxSettingsStoreTest, WithoutASettingsFileEverySettingHasItsDefault) {
  // Turns a thrown Error into its code and a normal return into 0, so both outcomes can be
  // compared in one expression.
  const auto thrown = [](const auto& call) {
    try {
      call();
    } catch (const Error& error) {
      return error.GetCode();
    }
    return 0;
  };
  OptionsFrontend::Destroy();
  EXPECT_EQ(thrown([] { OptionsFrontend::Instance(); }), ERR_NOT_INITIALIZED);
  OptionsFrontend::Init();
  EXPECT_EQ(thrown([] { OptionsFrontend::Init(); }), ERR_INCONSISTENCY);
  const OptionsFrontend& options = Remake();
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The documents folder is the default only where it really exists; on a machine without one it
  // is the home folder.
  EXPECT_EQ(options.GetLastFileOpenedDir(), QFileInfo(documents).isDir() ? documents : QDir::homePath());
  const struct {
    const char* name;
    QVariant value;
    QVariant expected;
  } cases[] = {
      {"footer toolbar", options.GetFooterToolbarVisible(), true},
      {"main toolbar", options.GetMainToolbarVisible(), true},
      {"balloons", options.GetBalloonsVisible(), true},
      {"open after conversion", options.GetConversionOpenFileAfterConversion(), true},
      {"Word format", options.GetConversionMSWordFormat(), 2},
      {"Excel format", options.GetConversionMSExcelFormat(), 1},
      {"PowerPoint format", options.GetConversionMSPowerPointFormat(), 1},
      {"common unit", options.GetConversionOptionsCommonUnit(), 0},
      {"view mode", options.GetMainDocViewViewMode(), 0},
      {"zoom", options.GetMainDocViewZoom(), QVariant()},
      {"drawing format", options.GetAutoCADFormat(), 1},
      {"drawing palette", options.GetAutoCADColorPalette(), 0},
      {"drawing merge", options.GetAutoCADMerge(), false},
      {"drawing scale", options.GetAutoCADScale(), 1.0},
      {"drawing X", options.GetAutoCADX(), 0.0},
      {"drawing Y", options.GetAutoCADY(), 0.0},
      {"recent files", options.GetRecentFileList(), QStringList()},
      {"geometry", options.GetMainWindowGeometry(), QByteArray()},
      {"paper", options.GetPrintPaperSize().id(), QPageSize::Letter},
      {"orientation", options.GetPrintPageOrientation(), QPageLayout::Portrait},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
}

// The limits themselves are accepted: a scale from 0.00001 to 1000000, and X and Y up to 100000000
// either way. One step outside, such as X at -100000001, gives 0.
TEST_F(KaxSettingsStoreTest, LoadingChecksTheDrawingSettingsAndTheLastFolder) {
  const std::filesystem::path gone = scratch_ / "gone";
  const struct {
    const char* key;
    QVariant stored;
    double expected;  // the getter's value after the load; the value held before is 0 or true
  } cases[] = {
      {"AutoCAD/Scale", 0.0, 1.0},       {"AutoCAD/Scale", 0.00001, 0.00001},
      {"AutoCAD/Scale", 1000000.0, 1e6}, {"AutoCAD/Scale", 2000000.0, 1.0},
      {"AutoCAD/Format", 7, 0},          {"AutoCAD/Format", 1, 1},
      {"AutoCAD/X", -100000000.0, -1e8}, {"AutoCAD/X", -100000001.0, 0.0},
      {"AutoCAD/Y", 100000000.0, 1e8},   {"AutoCAD/Merge", 2, 1},
      {"AutoCAD/Merge", 0, 0},           {"AutoCAD/Units", 5, 0},
  };
  for (const auto& c : cases) {
    // Removes the previous row's file, so that the key under test and the last folder are the only
    // settings stored.
    std::filesystem::remove_all(scratch_ / "home");
    std::filesystem::create_directories(UserFolder());
    {
      XmlSettings file(SettingsQPath(UserFile()));
      file.SetValue(QString::fromLatin1(c.key), c.stored);
      file.SetValue(QStringLiteral("FileOpenDialog/LastFileOpenedDir"), SettingsQPath(gone));
    }
    // Remake() is not used here because values have to be set between Init and Load.
    OptionsFrontend::Destroy();
    OptionsFrontend::Init();
    OptionsFrontend& options = OptionsFrontend::Instance();
    // Setting 0, where the standard is 1, tells two results apart: a stored format of 7 is refused
    // and the 0 held before stays, while a stored 1 replaces it.
    options.SetAutoCADFormat(0);
    options.SetAutoCADMerge(true);
    options.Load(true);
    // The getters return ints, a bool and doubles. All become double here, so one column of
    // expected values serves them all; Units is what remains at the end of the chain.
    const double got = QString(c.key) == "AutoCAD/Scale"    ? options.GetAutoCADScale()
                       : QString(c.key) == "AutoCAD/Format" ? options.GetAutoCADFormat()
                       : QString(c.key) == "AutoCAD/X"      ? options.GetAutoCADX()
                       : QString(c.key) == "AutoCAD/Y"      ? options.GetAutoCADY()
                       : QString(c.key) == "AutoCAD/Merge"  ? options.GetAutoCADMerge()
                                                            : options.GetAutoCADUnits();
    EXPECT_EQ(got, c.expected) << c.key << " " << c.stored.toString().toStdString();
    // The stored folder no longer exists: the documents folder (or home) instead.
    EXPECT_NE(options.GetLastFileOpenedDir(), SettingsQPath(gone));
    EXPECT_FALSE(options.GetLastFileOpenedDir().isEmpty());
  }
  // An empty folder is never given out: the getter answers with the home folder.
  OptionsFrontend::Instance().SetLastFileOpenedDir(QString());
  EXPECT_EQ(OptionsFrontend::Instance().GetLastFileOpenedDir(), QDir::homePath());
  // The setters ignore what the load would refuse.
  OptionsFrontend::Instance().SetAutoCADScale(0);
  // The last row stored no format, so its load gave the standard 1, and the refused 5 leaves that
  // 1 in place.
  OptionsFrontend::Instance().SetAutoCADFormat(5);
  OptionsFrontend::Instance().SetAutoCADX(-100000001.0);
  EXPECT_EQ(OptionsFrontend::Instance().GetAutoCADScale(), 1.0);
  EXPECT_EQ(OptionsFrontend::Instance().GetAutoCADFormat(), 1);
  EXPECT_EQ(OptionsFrontend::Instance().GetAutoCADX(), 0.0);
}

// The store keeps the values in use apart from the saved ones. WriteSettings(false) writes the
// saved ones, and WriteSettings(true) first makes the current ones the saved ones.
TEST_F(KaxSettingsStoreTest, SavingWritesTheSavedChoicesAndOnlyTheTablesKeys) {
  {
    XmlSettings file(SettingsQPath(UserFile()));
    file.SetValue(QStringLiteral("Conversion/MSWordFormat"), 2);
    file.SetValue(QStringLiteral("Old/Extra"), QStringLiteral("from an older version"));
  }
  OptionsFrontend& options = Remake();
  // Now 1 is in use while 2 is still the saved choice. The first write must therefore put 2 in the
  // file, and the second 1.
  options.SetConversionMSWordFormat(1);
  ASSERT_TRUE(options.WriteSettings(false));
  EXPECT_EQ(OnDisk().value(QStringLiteral("Conversion/MSWordFormat/_value_")), QVariant(QStringLiteral("2")));
  // The file is rewritten from the keys that the store knows, not merged with what it held, so an
  // unknown key is gone after one save.
  EXPECT_FALSE(OnDisk().contains(QStringLiteral("Old/Extra/_value_")));
  // Writing the saved choice does not bring it back into use.
  EXPECT_EQ(options.GetConversionMSWordFormat(), 1);
  ASSERT_TRUE(options.WriteSettings(true));
  EXPECT_EQ(OnDisk().value(QStringLiteral("Conversion/MSWordFormat/_value_")), QVariant(QStringLiteral("1")));
  // An empty list is still written, as a size of 0.
  EXPECT_EQ(OnDisk().value(QStringLiteral("RecentFiles/size")), QVariant(QStringLiteral("0")));
  if (Velmora::Testing::HaveTool("xmllint")) {
    EXPECT_TRUE(Velmora::Testing::ExitsWith("xmllint --noout " + Velmora::Testing::ShellQuote(UserFile())));
  }

  // The signal follows a change, not a call: setting the value already held emits nothing, and
  // setting its opposite emits once.
  QSignalSpy changed(&options, &OptionsFrontend::FooterToolbarVisibleChanged);
  options.SetFooterToolbarVisible(options.GetFooterToolbarVisible());
  EXPECT_EQ(changed.count(), 0);
  options.SetFooterToolbarVisible(!options.GetFooterToolbarVisible());
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(KaxSettingsStoreTest, AFileThatCannotBeWrittenIsLogged) {
  const std::string& log = log_;
  OptionsFrontend& options = Remake();
  // Made after Remake(), so that the load has not met it. A folder under the file's name makes the
  // write fail whatever rights the user running the test has.
  std::filesystem::create_directories(UserFile());  // a folder where the file goes
  // Counts how often the settings file's path occurs in the log. The log is shared by the process,
  // so only the difference between two counts says something about one save.
  const auto mentions = [&] {
    const std::string text = Velmora::Testing::ReadFile(log);
    std::size_t count = 0;
    for (std::size_t at = text.find(UserFile().string()); at != std::string::npos;
         at = text.find(UserFile().string(), at + 1))
      ++count;
    return count;
  };
  const std::size_t before = mentions();
  options.SetConversionMSWordFormat(1);
  EXPECT_FALSE(options.WriteSettings(true));
  EXPECT_EQ(mentions(), before + 1);
  // The failed save neither removed nor replaced what stood in its way.
  EXPECT_TRUE(std::filesystem::is_directory(UserFile()));
  // Once the way is clear, the next save succeeds.
  std::filesystem::remove(UserFile());
  // The failed save had already made 1 the saved choice, so a write with false is enough to bring
  // it to disk.
  EXPECT_TRUE(options.WriteSettings(false));
  EXPECT_EQ(OnDisk().value(QStringLiteral("Conversion/MSWordFormat/_value_")), QVariant(QStringLiteral("1")));
  // The save that succeeded adds no further mention of the path.
  EXPECT_EQ(mentions(), before + 1);
}

// Values no control of the program offers (a hand-edited or damaged file) take the standard
// value, each with a log line naming its key, and the next save writes the standard value; the
// values at the controls' ends stay as they are.
TEST_F(KaxSettingsStoreTest, ValuesTheControlsDoNotOfferTakeTheStandardOne) {
  // A zoom is either a fraction or an int, and the two are checked differently: 4.0 and 0.05 are
  // kept and 50.0 and 0.01 are not, while among ints 15 is kept and 17 is not. Text is not
  // converted, so "1.5" is refused although the number lies within the range.
  const struct {
    const char* key;
    QVariant stored;
    QVariant loaded;  // what the getter gives and the next save writes
  } cases[] = {
      {"MainDocView/Zoom", 1e308, QVariant()},
      {"MainDocView/Zoom", 50.0, QVariant()},
      {"MainDocView/Zoom", 0.01, QVariant()},
      {"MainDocView/Zoom", std::nan(""), QVariant()},
      {"MainDocView/Zoom", 17, QVariant()},
      {"MainDocView/Zoom", QStringLiteral("1.5"), QVariant()},
      {"MainDocView/Zoom", 4.0, 4.0},
      {"MainDocView/Zoom", 0.05, 0.05},
      {"MainDocView/Zoom", 15, 15},
      {"MainDocView/ViewMode", 99999, 0},
      {"MainDocView/ViewMode", -1, 0},
      {"MainDocView/ViewMode", 4, 4},
      {"Conversion/MSWordFormat", 2147483647, 2},
      {"Conversion/MSWordFormat", 1, 1},
      {"Conversion/OptionsCommonUnit", -77, 0},
      {"Conversion/OptionsCommonUnit", 3, 3},
      {"Conversion/MSExcelFormat", 9, 1},
      {"Conversion/MSPowerPointFormat", -2, 1},
      {"MainDocView/SelectionForcing", 40, 0},
      {"MainWindow/Width", -5, 0},
      {"MenuBar/Height", 1 << 30, 0},
  };
  for (const auto& c : cases) {
    const QString key = QString::fromLatin1(c.key);
    SCOPED_TRACE(std::string(c.key) + " " + c.stored.toString().toStdString());
    std::filesystem::remove_all(scratch_ / "home");
    std::filesystem::create_directories(UserFolder());
    {
      XmlSettings file(SettingsQPath(UserFile()));
      file.SetValue(key, c.stored);
    }
    // The log grows through the whole run. Its size before the load marks where this row's lines
    // begin.
    const std::size_t logged = Velmora::Testing::ReadFile(log_).size();
    OptionsFrontend& options = Remake();
    const std::string added = Velmora::Testing::ReadFile(log_).substr(logged);
    // The key must be named exactly when the value was replaced, so an accepted value that is
    // logged fails as well.
    EXPECT_EQ(added.find(c.key) != std::string::npos, c.loaded != c.stored) << added;
    // Keys without a getter in this chain, such as MenuBar/Height, give an unset variant and are
    // judged by the saved file alone.
    const QVariant got = key == "MainDocView/Zoom"               ? options.GetMainDocViewZoom()
                         : key == "MainDocView/ViewMode"         ? QVariant(options.GetMainDocViewViewMode())
                         : key == "Conversion/MSWordFormat"      ? QVariant(options.GetConversionMSWordFormat())
                         : key == "Conversion/OptionsCommonUnit" ? QVariant(options.GetConversionOptionsCommonUnit())
                         : key == "Conversion/MSExcelFormat"     ? QVariant(options.GetConversionMSExcelFormat())
                         : key == "Conversion/MSPowerPointFormat"
                             ? QVariant(options.GetConversionMSPowerPointFormat())
                             : QVariant();
    // For the zoom an unset variant is a real answer, meaning no zoom, so it is compared; for the
    // other keys it means that there is nothing to compare.
    if (got.isValid() || key == "MainDocView/Zoom") EXPECT_EQ(got, c.loaded);
    // Nothing was set since the load, so writing with false shows that the replacement values
    // count as the saved ones.
    ASSERT_TRUE(options.WriteSettings(false));
    // The file written holds the standard value (no zoom at all when the standard is none).
    const QVariant written = OnDisk().value(key + QStringLiteral("/_value_"));
    // The map from disk holds text, so both sides are compared as strings.
    if (c.loaded.isValid())
      EXPECT_EQ(written.toString(), c.loaded.toString());
    else
      EXPECT_TRUE(written.toString().isEmpty()) << written.toString().toStdString();
  }
}

// Passing means that each load returns and leaves the standard values, whatever is in the file.
TEST_F(KaxSettingsStoreTest, HostileFilesGiveDefaultsNotCrashesOrHangs) {
  // The entities each repeat the one before, so a short file stands for a very long value. The
  // binary text gives its length, 16, because it begins with a zero byte at which a plain string
  // would end; three bytes and the 13 of the tag make up that number.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"huge array size", "<KaxSettings><RecentFiles><size>2000000000</size></RecentFiles></KaxSettings>"},
      {"deep nesting", ""},  // made below
      {"entities",
       "<!DOCTYPE a [<!ENTITY x \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">"
       "<!ENTITY y \"&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;\">"
       "<!ENTITY z \"&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;\">"
       "<!ENTITY w \"&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;\">]>"
       "<KaxSettings><Balloons><Visible><_type_>1</_type_><_value_>&w;&w;&w;&w;&w;&w;</_value_>"
       "</Visible></Balloons></KaxSettings>"},
      {"binary", std::string("\0\xff\xfe<KaxSettings>", 16)},
  };
  // Twenty thousand start tags with no end tag, 60000 bytes in all. A reader that called itself
  // for each level would go just as deep.
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "<a>";
  for (const auto& c : cases) {
    std::filesystem::remove_all(scratch_ / "home");
    std::filesystem::create_directories(UserFolder());
    Velmora::Testing::WriteFile(UserFile(), std::string(c.name) == "deep nesting" ? deep : c.text);
    const OptionsFrontend& options = Remake();
    // The stored size of 2000000000 has no entries behind it, so the list must come out empty
    // rather than be filled up to that count.
    EXPECT_EQ(options.GetRecentFileList(), QStringList()) << c.name;
    EXPECT_EQ(options.GetConversionMSWordFormat(), 2) << c.name;
  }
}

}  // namespace Velmora::Kax::Testing
