// The settings file as the program writes and reads it, the settings the program keeps in it,
// and the recent-files list.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <filesystem>
#include <string>

#include "Kax/Options/optionsfrontend.h"
#include "Kax/Options/tolkoptions.h"
#include "Kax/Options/xmlsettings.h"
#include "Kax/errorhandler.h"
#include "Kax/filesystem.h"
#include "Kax/recentfiles.h"
#include "engine/base/xml.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {

namespace {

QString SettingsQPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

// Puts the process's settings and recent files back as a fresh run has them.
class KaxSettingsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    OptionsFrontend::Instance().SetRecentFileList({});
    OptionsFrontend::Instance().SetConversionMSWordFormat(0);
    RecentFiles::Destroy();
  }
  Velmora::Testing::ScratchFolder scratch_;
};

TEST_F(KaxSettingsTest, TypedValuesReadBackAsWritten) {
  const QString path = SettingsQPath(scratch_ / "typed.xml");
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
    XmlSettings file(path);
    for (const auto& [key, value] : cases) file.SetValue(key, value);
    file.SetValue(QStringLiteral("Group/_number_7"), 7);
  }
  XmlSettings file(path);
  for (const auto& [key, value] : cases) {
    const QVariant read = file.GetValue(key, QStringLiteral("default"));
    EXPECT_EQ(read.typeId(), value.typeId()) << key.toStdString();
    EXPECT_EQ(read, value) << key.toStdString();
  }
  // A key written with "_number_" in front of a part comes back from the file without it.
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  QSettings::SettingsMap map;
  ReadSettingsXmlFile(written, map);
  EXPECT_EQ(map.value(QStringLiteral("Group/7/_value_")), QVariant(QStringLiteral("7")));
  EXPECT_EQ(map.value(QStringLiteral("Group/2nd/Value/_value_")), QVariant(QStringLiteral("digit part")));
  EXPECT_EQ(file.GetValue(QStringLiteral("Absent/Key"), 5), QVariant(5));

  const std::string text = Velmora::Testing::ReadFile(scratch_ / "typed.xml");
  EXPECT_EQ(text.rfind("<KaxSettings>", 0), 0u) << text;
  EXPECT_NE(text.find("<_number_2nd>"), std::string::npos) << text;
  EXPECT_NE(text.find("        <Width>\n            <_type_>2</_type_>\n            <_value_>800</_value_>"),
            std::string::npos)
      << text;
  if (Velmora::Testing::HaveTool("xmllint")) {
    EXPECT_TRUE(Velmora::Testing::ExitsWith("xmllint --noout " +
                                            Velmora::Testing::ShellQuote(scratch_ / "typed.xml")));
  }
}

TEST_F(KaxSettingsTest, ReaderTakesWhatItFindsAndNothingElse) {
  const struct {
    const char* xml;
    const char* key;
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

  QSettings::SettingsMap first;
  QSettings::SettingsMap second;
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
  EXPECT_EQ(first.value(QString()), QVariant(QStringLiteral("text")));
  EXPECT_EQ(first.size(), 3);
}

TEST_F(KaxSettingsTest, TheProgramsSettingsSurviveAWriteAndALoad) {
  const std::filesystem::path kept = scratch_ / "kept.pdf";
  Velmora::Testing::WriteFile(kept, "x");
  OptionsFrontend& options = OptionsFrontend::Instance();
  options.SetRecentFileList({SettingsQPath(kept), QStringLiteral("/no/such/file.pdf")});
  options.SetConversionMSWordFormat(2);
  options.WriteSettings(true);
  ASSERT_TRUE(QFile::exists(options.GetUserSettingsPath()));
  const std::string text = Velmora::Testing::ReadFile(options.GetUserSettingsPath().toStdString());
  EXPECT_NE(text.find("<RecentFiles>\n        <_number_1>"), std::string::npos) << text;
  if (Velmora::Testing::HaveTool("xmllint")) {
    EXPECT_TRUE(Velmora::Testing::ExitsWith(
        "xmllint --noout " + Velmora::Testing::ShellQuote(options.GetUserSettingsPath().toStdString())));
  }

  options.SetRecentFileList({});
  options.SetConversionMSWordFormat(0);
  options.Load(true);
  EXPECT_EQ(options.GetConversionMSWordFormat(), 2);
  EXPECT_EQ(options.GetRecentFileList(),
            QStringList({SettingsQPath(kept), QStringLiteral("/no/such/file.pdf")}));
  // The recent files keep only the files that still exist.
  RecentFiles::Instance().Load();
  EXPECT_EQ(RecentFiles::Instance().GetList(), QStringList({SettingsQPath(kept)}));
  QFile::remove(options.GetUserSettingsPath());
}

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
    RecentFiles::Destroy();
    for (const QString& path : c.added) RecentFiles::Instance().Add(path);
    EXPECT_EQ(RecentFiles::Instance().GetList(), c.expected) << c.added.join(',').toStdString();
    EXPECT_EQ(RecentFiles::Instance().Count(), c.expected.size());
  }
  RecentFiles::Instance().Save();
  EXPECT_EQ(OptionsFrontend::Instance().GetRecentFileList(), QStringList({"/x/file.pdf", "/x/File.pdf"}));
}

TEST_F(KaxSettingsTest, EngineOptionsLoadFromTheUsersFileOrStayStandard) {
  const std::filesystem::path folder = GetUserDataDirPath(false).toStdString();
  const std::filesystem::path current = folder / TolkOptions::kCurrentFileName;
  const std::filesystem::path older = folder / TolkOptions::kOlderFileName;
  const auto writeOptions = [](const std::filesystem::path& path, std::int32_t ocrMode) {
    Tolk::Options options;
    options.SetOCRMode(ocrMode);
    Tolk::XML::Doc document(u"Tolk");
    document.GetRootNode().AddAttribute(u"Version", u"8.0");
    options.Save(document.GetRootNode(), false);
    Velmora::Testing::WriteFile(path, document.SaveToString());
  };
  const struct {
    int currentFile;  // 0 none, -1 not an options file, else the OCR mode in it
    int olderFile;
    bool loaded;
    std::int32_t ocrMode;
  } cases[] = {
      {0, 0, true, 1},    // no file: the standard set
      {0, 2, true, 2},    // the older file
      {3, 2, true, 3},    // the current file first
      {-1, 2, false, 1},  // an unreadable file is reported and the standard set stays
  };
  for (const auto& c : cases) {
    std::filesystem::remove(current);
    std::filesystem::remove(older);
    if (c.currentFile > 0) writeOptions(current, c.currentFile);
    if (c.currentFile < 0) Velmora::Testing::WriteFile(current, "<not options");
    if (c.olderFile > 0) writeOptions(older, c.olderFile);
    ErrorHandler handler;
    EXPECT_EQ(TolkOptions::LoadAtStartUp(handler), c.loaded) << c.currentFile << " " << c.olderFile;
    EXPECT_EQ(TolkOptions::Instance().GetOCRMode(), c.ocrMode) << c.currentFile << " " << c.olderFile;
    EXPECT_EQ(handler.GetLastError().GetCode() != 0, !c.loaded);
  }
  std::filesystem::remove(current);
  std::filesystem::remove(older);
  TolkOptions::Instance().SetDefaults();
}

}  // namespace Velmora::Kax::Testing
