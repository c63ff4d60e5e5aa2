// Conversion requests: the format names and extensions of the target codes, the automation
// queries' fallbacks with their messages, and what new requests hold.
#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kax/Conversion/conversioncontroller.h"
#include "Kax/Conversion/conversionoptions.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/conversions.h"
#include "Kax/errortexts.h"
#include "engine/base/error.h"
#include "engine/document/document.h"
#include "engine/document/writerentries.h"
#include "tests/Kax/guikit.h"

namespace Velmora::Kax::Testing {

namespace {

// The automation extension entries replaced, the engine's kept answers and the Office-missing
// flag forgotten; everything put back at the end.
class ConvReqExtensionEntries {
 public:
  // Starts from a copy of the entries in force, so everything but the three extension queries
  // keeps working as before. The lambdas capture `this`, so they may run only while this object
  // lives; the destructor takes them out again.
  ConvReqExtensionEntries() {
    Tolk::WriterEntries entries = Tolk::GetWriterEntries();
    entries.wordExtension = [this] {
      ++wordCalls;
      // The call is counted before it can throw, so a failed query shows up in `wordCalls` just
      // like an answered one.
      if (wordThrows) wordThrows();
      return std::u16string(u"docx");
    };
    entries.excelExtension = [this] {
      ++excelCalls;
      // Differs on purpose from the package extension "xlsx" that the fallback gives, so a test
      // can tell from the result whether this entry was asked. The same holds for "ppt" against
      // "pptx" below.
      return std::u16string(u"xls");
    };
    entries.powerPointExtension = [this] {
      ++powerPointCalls;
      return std::u16string(u"ppt");
    };
    // The call hands back the entries it replaces; they are held for the destructor.
    saved_ = Tolk::SetWriterEntries(std::move(entries));
    // Needed after the swap: an extension kept from an earlier query would be returned without
    // reaching the lambdas, and the call counts would stay at 0.
    Tolk::ClearDefaultExtensionsForTesting();
    ConversionController::ClearOfficeMissingForTesting();
  }
  // The old entries go back first, which removes the lambdas pointing into this object. Then the
  // answers and the flag that arose while they were installed are dropped, so that later tests do
  // not inherit them.
  ~ConvReqExtensionEntries() {
    Tolk::SetWriterEntries(std::move(saved_));
    Tolk::ClearDefaultExtensionsForTesting();
    ConversionController::ClearOfficeMissingForTesting();
  }
  // A copy would leave the lambdas bound to the first object and would put the saved entries back
  // twice.
  ConvReqExtensionEntries(const ConvReqExtensionEntries&) = delete;
  ConvReqExtensionEntries& operator=(const ConvReqExtensionEntries&) = delete;

  // Run by the Word query when set, in order to throw; while empty, the query simply answers
  // "docx".
  std::function<void()> wordThrows;
  int wordCalls = 0;
  int excelCalls = 0;
  int powerPointCalls = 0;

 private:
  Tolk::WriterEntries saved_;
};

// Runs through the codes from one below the first to one above the last. Code 19 lies inside the
// range but has neither name nor extension: it is the code that TextToClipboardConversionOptions
// carries in the request table further down.
TEST(ConversionLookupsTest, NamesAndExtensionsOfEveryCode) {
  ConversionController::ClearOfficeMissingForTesting();
  // The automatic codes 4, 6, 15 and 20 have no fixed extension, so the table takes the engine's
  // own answers. The three checks after the table pin those answers down; without them the loop
  // would only show that controller and engine agree.
  const QString word = QStringFromWString(Tolk::Document::GetMSWordAutoDefDocExtension());
  const QString excel = QStringFromWString(Tolk::Document::GetMSExcelAutoDefDocExtension());
  const QString powerPoint = QStringFromWString(Tolk::Document::GetMSPowerPointAutoDefDocExtension());
  const struct {
    int code;
    const char* name;
    QString extension;
  } cases[] = {
      {-1, "", ""},
      {0, "AutoCAD DWG", "dwg"},
      {1, "AutoCAD DXF", "dxf"},
      {2, "OpenOffice Calc Spreadsheet", "ods"},
      {3, "CSV file", "txt"},
      {4, "Excel Spreadsheet", excel},
      {5, "Excel 2007 Spreadsheet", "xlsx"},
      {6, "Excel Spreadsheet", excel},
      {7, "Excel 2007 Spreadsheet", "xlsx"},
      {8, "HTML file", "html"},
      {9, "BMP file", "bmp"},
      {10, "JPEG file", "jpg"},
      {11, "GIF file", "gif"},
      {12, "TIFF file", "tif"},
      {13, "PNG file", "png"},
      {14, "OpenOffice Impress Presentation", "odp"},
      {15, "PowerPoint Presentation", powerPoint},
      {16, "PowerPoint 2007 Presentation", "pptx"},
      {17, "Publisher Document", "pub"},
      {18, "Text file", "txt"},
      {19, "", ""},
      {20, "Word Document", word},
      {21, "Word 2007 Document", "docx"},
      {22, "Rich Text Format Document (Word flavor)", "rtf"},
      {23, "OpenOffice Writer Document", "odt"},
      {24, "", ""},
  };
  // Without Office the engine answers the package formats' extensions.
  EXPECT_EQ(word, QStringLiteral("docx"));
  EXPECT_EQ(excel, QStringLiteral("xlsx"));
  EXPECT_EQ(powerPoint, QStringLiteral("pptx"));
  for (const auto& c : cases) {
    // Adds the code to the message of a failed check, as the checks in the loop share the same
    // source lines.
    SCOPED_TRACE(c.code);
    EXPECT_EQ(ConversionController::GetFileFormatName(c.code), QString::fromUtf8(c.name));
    EXPECT_EQ(ConversionController::GetFileFormatExtension(c.code), c.extension);
  }
}

// The first Word query fails with the missing-Office code, which brings one information message
// and the fallback "docx". That single failure then settles the Excel and PowerPoint lookups as
// well.
TEST(ConversionLookupsTest, OfficeMissingIsToldOnceAndThenNotAskedAgain) {
  ConvReqExtensionEntries entries;
  entries.wordThrows = [] {
    throw Tolk::Error("Velmora::Tolk::PDF2Document::GetMSWordAutoDefDocExtension",
                      Tolk::ERR_MS_OFFICE_MISSING, 7);
  };
  QString shown;
  {
    // Has to be in place before the lookup, which shows its message before it returns. The
    // enclosing block ends this answerer before the one for stray dialogs is set up.
    AnswerModal answer(IsA<KaxInfoMessageDialog>, [&](QWidget* dialog) {
      shown = MessageText(dialog);
      ClickButton(dialog, QStringLiteral("m_okButton"));
    });
    EXPECT_EQ(ConversionController::GetFileFormatExtension(20), QStringLiteral("docx"));
    EXPECT_TRUE(answer.Answered());
  }
  EXPECT_EQ(shown, QStringLiteral("Missing MS Office installation on this PC"));
  EXPECT_EQ(entries.wordCalls, 1);

  // From now on the package extensions, without asking and without a message.
  bool unexpected = false;
  // Accepts any dialog and closes it, so an unwanted message fails the check on `unexpected`
  // instead of holding up the test.
  AnswerModal stray(Any(), [&](QWidget* dialog) {
    unexpected = true;
    dialog->close();
  });
  // Excel was never asked, yet the package extension comes back; the entry would have said "xls".
  EXPECT_EQ(ConversionController::GetFileFormatExtension(4), QStringLiteral("xlsx"));
  EXPECT_EQ(ConversionController::GetFileFormatExtension(6), QStringLiteral("xlsx"));
  EXPECT_EQ(ConversionController::GetFileFormatExtension(15), QStringLiteral("pptx"));
  // `wordThrows` is still set, so asking again would throw and raise the count to 2.
  EXPECT_EQ(ConversionController::GetFileFormatExtension(20), QStringLiteral("docx"));
  EXPECT_EQ(entries.wordCalls, 1);
  EXPECT_EQ(entries.excelCalls, 0);
  EXPECT_EQ(entries.powerPointCalls, 0);
  EXPECT_FALSE(unexpected);
}

// Failures other than missing Office also fall back to "docx", but they bring up the error dialog
// and are not remembered.
TEST(ConversionLookupsTest, OtherFailuresShowTheErrorDialog) {
  const struct {
    const char* name;
    std::function<void()> raise;
    const char* shows;  // the start of the dialog's text
  } cases[] = {
      {"engine error",
       [] {
         throw Tolk::Error("Velmora::Tolk::PDF2Document::GetMSWordAutoDefDocExtension", Tolk::ERR_FILE_OPEN,
                           7);
       },
       "Tolk error\n"},
      // A foreign exception: the application's code 1 naming the lookup.
      {"int", [] { throw 3; },
       "Kax "
       "error\nCode:\tERR_UNKNOWN\nFunction:\tVelmora::Kax::ConversionController::GetFileFormatExtension\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so the counts start at 0 and nothing kept from the previous case
    // can answer.
    ConvReqExtensionEntries entries;
    entries.wordThrows = c.raise;
    QString text;
    AnswerModal answer(IsA<KaxErrorMessageDialog>, [&](QWidget* dialog) {
      // The cast relies on the IsA filter above, which lets only this dialog type through.
      text = static_cast<KaxErrorMessageDialog*>(dialog)->GetErrorText();
      ClickButton(dialog, QStringLiteral("OK"));
    });
    EXPECT_EQ(ConversionController::GetFileFormatExtension(20), QStringLiteral("docx"));
    EXPECT_TRUE(answer.Answered());
    EXPECT_TRUE(text.startsWith(QLatin1String(c.shows))) << text.toStdString();
    // Not the missing-Office fallback: the next query asks again.
    entries.wordThrows = nullptr;
    EXPECT_EQ(ConversionController::GetFileFormatExtension(20), QStringLiteral("docx"));
    // The count is the real proof here, because fallback and entry both give "docx": one call that
    // threw and one that answered make 2. A remembered failure would have left it at 1.
    EXPECT_EQ(entries.wordCalls, 2);
  }
}

// Each row makes one request type and writes its own fields as text, so that types with different
// members can share one loop and one table of expected strings.
TEST(ConversionRequestsTest, NewRequestsHoldTheirDefaults) {
  struct Case {
    const char* name;
    // Returns a raw pointer that the caller owns; the loop puts it into a unique_ptr at once.
    std::function<ConversionOptions*()> make;
    int code;
    std::function<std::string(const ConversionOptions&)> fields;
  };
  const auto word = [](const ConversionOptions& r) {
    // A cast to a reference throws std::bad_cast if the request is not of that type, so the row
    // also checks the class it derives from.
    return std::to_string(dynamic_cast<const WordConversionOptions&>(r).layoutMode);
  };
  const auto image = [](const ConversionOptions& r) {
    const auto& i = dynamic_cast<const ImagesConversionOptions&>(r);
    // The two flags stand together, then resolution, height and width: "00 0 0 0" means both flags
    // off and all three numbers 0.
    return std::to_string(i.blackAndWhite) + std::to_string(i.createGallery) + " " +
           std::to_string(i.resolution) + " " + std::to_string(i.height) + " " + std::to_string(i.width);
  };
  const auto drawing = [](const ConversionOptions& r) {
    const auto& d = dynamic_cast<const AutoCADConversionOptions&>(r);
    // The doubles go through QString::number because std::to_string would write 2.5 as "2.500000".
    // The DWG row, made with (1, 0, 1, 2.5, -3.25, true, 4), thus gives "1 0 1 2.5 -3.25 1 4",
    // which also shows that each constructor argument lands in its own field.
    return std::to_string(d.colorPalette) + " " + std::to_string(d.units) + " " +
           std::to_string(d.polylineWidth) + " " + QString::number(d.insertionX).toStdString() + " " +
           QString::number(d.insertionY).toStdString() + " " + std::to_string(d.mergeSegments) + " " +
           QString::number(d.scale).toStdString();
  };
  // For types without fields to compare; its empty string matches a name that is absent from
  // `expected`.
  const auto none = [](const ConversionOptions&) { return std::string(); };
  const std::vector<Case> cases = {
      {"WordAuto", [] { return new WordAutoConversionOptions; }, 20, word},
      {"Word2007", [] { return new Word2007ConversionOptions; }, 21, word},
      {"WordRTF", [] { return new WordRTFConversionOptions; }, 22, word},
      {"Publisher", [] { return new PublisherConversionOptions; }, 17,
       [](const ConversionOptions& r) {
         return std::to_string(dynamic_cast<const PublisherConversionOptions&>(r).frameMode);
       }},
      {"BMP", [] { return new BMPConversionOptions; }, 9, image},
      {"PNG", [] { return new PNGConversionOptions; }, 13, image},
      {"JPEG", [] { return new JPEGConversionOptions; }, 10,
       [&](const ConversionOptions& r) {
         return image(r) + " q" + std::to_string(dynamic_cast<const JPEGConversionOptions&>(r).quality);
       }},
      {"GIF", [] { return new GIFConversionOptions; }, 11,
       [&](const ConversionOptions& r) {
         const auto& g = dynamic_cast<const GIFConversionOptions&>(r);
         return image(r) + " m" + std::to_string(g.multipage) + " d" + std::to_string(g.animationDelay);
       }},
      {"TIFF", [] { return new TIFFConversionOptions; }, 12,
       [&](const ConversionOptions& r) {
         return image(r) + " m" + std::to_string(dynamic_cast<const TIFFConversionOptions&>(r).multipage);
       }},
      {"DWG", [] { return new AutoCADDWGConversionOptions(1, 0, 1, 2.5, -3.25, true, 4); }, 0, drawing},
      {"DXF", [] { return new AutoCADDXFConversionOptions(0, 1, 0, 7, 8, false, 0.5); }, 1, drawing},
      {"CSV", [] { return new ConversionOptions(ConversionOptions::CSV); }, 3, none},
      {"Calc", [] { return new CalcConversionOptions; }, 2, none},
      {"ExcelAuto", [] { return new ExcelAutoConversionOptions; }, 4, none},
      {"Excel2007", [] { return new Excel2007ConversionOptions; }, 5, none},
      {"CustomExcelAuto", [] { return new CustomExcelAutoConversionOptions; }, 6, none},
      {"CustomExcel2007", [] { return new CustomExcel2007ConversionOptions; }, 7, none},
      {"Html", [] { return new HtmlConversionOptions; }, 8, none},
      {"Impress", [] { return new ImpressConversionOptions; }, 14, none},
      {"PowerPointAuto", [] { return new PowerPointAutoConversionOptions; }, 15, none},
      {"PowerPoint2007", [] { return new PowerPoint2007ConversionOptions; }, 16, none},
      {"Text", [] { return new TextConversionOptions; }, 18, none},
      {"TextToClipboard", [] { return new TextToClipboardConversionOptions; }, 19, none},
      {"Writer", [] { return new WriterConversionOptions; }, 23, none},
  };
  // Holds only the types with fields of their own. The layout mode is not the same for all Word
  // types: 1 for the automatic and RTF requests, 0 for Word 2007.
  const std::map<std::string, std::string> expected = {
      {"WordAuto", "1"},          {"Word2007", "0"},
      {"WordRTF", "1"},           {"Publisher", "0"},
      {"BMP", "00 0 0 0"},        {"PNG", "00 0 0 0"},
      {"JPEG", "00 0 0 0 q0"},    {"GIF", "00 0 0 0 m0 d0"},
      {"TIFF", "00 0 0 0 m0"},    {"DWG", "1 0 1 2.5 -3.25 1 4"},
      {"DXF", "0 1 0 7 8 0 0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Deleted through the base, as the result handlers delete them.
    const std::unique_ptr<ConversionOptions> request(c.make());
    EXPECT_EQ(request->targetFormat, c.code);
    EXPECT_TRUE(request->outputPath.isEmpty());
    EXPECT_TRUE(request->error.IsEmpty());
    EXPECT_FALSE(request->HasFailed());
    const auto found = expected.find(c.name);
    // A name missing from the map stands for an empty string, so a type that does write fields
    // cannot pass unnoticed when its entry is forgotten.
    EXPECT_EQ(c.fields(*request), found == expected.end() ? std::string() : found->second);
  }
}

// An error that is not empty is not yet a failure: with code 0 the request holds an entry but has
// not failed, and only the nonzero ERR_ABORTED makes HasFailed true. Code that asks whether a
// conversion failed must therefore not rely on IsEmpty.
TEST(ConversionRequestsTest, FailedMeansAFirstEntryWithACode) {
  ConversionOptions request(ConversionOptions::Text);
  request.error = Error(0, "Velmora::Kax::Somewhere", 3);
  EXPECT_FALSE(request.error.IsEmpty());
  EXPECT_FALSE(request.HasFailed());
  request.error = Error(ERR_ABORTED, "Velmora::Kax::Somewhere", 3);
  EXPECT_TRUE(request.HasFailed());
}

}  // namespace

}  // namespace Velmora::Kax::Testing
