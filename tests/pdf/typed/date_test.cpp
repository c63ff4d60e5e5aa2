// PDF dates: the PDF form and the written forms read, validated, set and written back,
// the loader, and the dates of real files against poppler's reading of them.
#include "pdf/typed/date.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/cos/dictionary.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/io/file.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/document.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/startup.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/testsupport.h"
#include "tests/pdf/typed/typedoracles.h"

namespace Velmora::Mosk::Sarn {

namespace Testing {

// A holder of two dates, declared as the library's dictionaries are.
class Dictionary_TestDates : public DictionaryBase {
  SARN_TYPED_CLASS_AS(Dictionary_TestDates, DictionaryBase,
                      "Velmora::Mosk::Sarn::Testing::Dictionary_TestDates")
 public:
  SwapablePtr<Date> CreationDate;
  SwapablePtr<Date> ModDate;
};

SARN_DEFINE_TYPED(Dictionary_TestDates, Key<&Self::CreationDate>("CreationDate"),
                  Key<&Self::ModDate>("ModDate", kCheck))

}  // namespace Testing

namespace {

using namespace std::string_view_literals;

using Testing::CodeOf;
using Testing::FakeStore;
using Testing::FunctionOf;
using Testing::Parse;
using Testing::Show;

namespace fs = std::filesystem;

COS::ObjectPtr Text(std::string_view bytes) { return COS::Object::NewString(bytes); }

// "2010-03-05 12:34:56 +05 30", offsets as stored (100 for none).
std::string Describe(const Date& date) {
  std::int32_t p[8];
  if (!date.Get(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7])) return "unset";
  char out[64];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d %+d %+d", p[0], p[1], p[2], p[3], p[4], p[5],
                p[6], p[7]);
  return out;
}

// Sets a locale whose number formats differ from "C" for the scope, when one is installed.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) : old_(std::setlocale(LC_ALL, nullptr)) {
    active_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~ScopedLocale() { std::setlocale(LC_ALL, old_.c_str()); }
  bool Active() const { return active_; }

 private:
  std::string old_;
  bool active_ = false;
};

TEST(DateTest, ReadsPdfAndWrittenFormsAndWritesThePdfForm) {
  struct Case {
    std::string_view text;
    const char* parts;    // as Describe shows them; nullptr when the text is refused
    const char* written;  // the text SaveSerialize gives
  };
  const Case cases[] = {
      // The PDF form, with every zone form.
      {"D:20100305123456+05'30'", "2010-03-05 12:34:56 +5 +30", "D:20100305123456+05'30'"},
      {"D:20100305123456-08'00'", "2010-03-05 12:34:56 -8 +0", "D:20100305123456-08'00'"},
      {"D:20100305123456Z", "2010-03-05 12:34:56 +0 +0", "D:20100305123456Z"},
      {"D:20100305123456-00'30'", "2010-03-05 12:34:56 +0 -30", "D:20100305123456-00'30'"},
      {"D:20100305123456+0530", "2010-03-05 12:34:56 +5 +0", "D:20100305123456+05'00'"},
      {"d:20100305123456z", "2010-03-05 12:34:56 +0 +0", "D:20100305123456Z"},
      {"20100305123456+24'60'", "2010-03-05 12:34:56 +0 +0", "D:20100305123456Z"},
      // Parts missing, unreadable or out of range; no zone is written without suffix.
      {"D:2010030512Z", "2010-03-05 12:00:00 +100 +100", "D:20100305120000"},
      {"D:2010", "2010-01-01 00:00:00 +100 +100", "D:20100101000000"},
      {"D:2010AB05", "2010-01-01 00:00:00 +100 +100", "D:20100101000000"},
      {"D:20101305", "2010-01-05 00:00:00 +100 +100", "D:20100105000000"},
      {"D:20100332256161", "2010-03-01 00:00:00 +100 +100", "D:20100301000000"},
      {"D:2010\0"
       "0305"sv,
       "2010-01-01 00:00:00 +100 +100", "D:20100101000000"},
      {"D:201", nullptr, nullptr},
      {"D:-201", nullptr, nullptr},
      {"", nullptr, nullptr},
      // Written forms, in the order they are tried.
      {"03/05/2010 10:30:00", "2010-05-03 10:30:00 +100 +100", "D:20100503103000"},
      {"12/25/2010 10:30:00", "2010-12-25 10:30:00 +100 +100", "D:20101225103000"},
      {"03-05-2010 10:30:00.25 PM", "2010-05-03 22:30:00 +100 +100", "D:20100503223000"},
      {"03/05/2010 12:15:00AM", "2010-05-03 00:15:00 +100 +100", "D:20100503001500"},
      {"03/05/2010 13:15:00 PM", nullptr, nullptr},
      {"[2010:03:05 10:30:00]", "2010-03-05 10:30:00 +100 +100", "D:20100305103000"},
      // A text that begins with a year is a PDF date, however it goes on.
      {"2010:03:05 10:30:00", "2010-01-01 00:00:00 +100 +100", "D:20100101000000"},
      {"5 March, 2010 10:30", "2010-03-05 10:30:00 +100 +100", "D:20100305103000"},
      {"Friday, MAR 05, 2010", "2010-03-05 00:00:00 +100 +100", "D:20100305000000"},
      {"March 5, 2010 10:30:00", "2010-03-05 10:30:00 +100 +100", "D:20100305103000"},
      {"Mon Mar 05 10:30:00 2010", "2010-03-05 10:30:00 +100 +100", "D:20100305103000"},
      {"  (Mon\tMar  05\r\n10:30:00 2010)\n", "2010-03-05 10:30:00 +100 +100", "D:20100305103000"},
      {"10:30 3/5/2010", "2010-03-05 10:30:00 +100 +100", "D:20100305103000"},
      {"Monday, March 05, 2010 at 10:30 PM", "2010-03-05 22:30:00 +100 +100", "D:20100305223000"},
      {"5 Mar 2010 10:30", "2010-03-05 10:30:00 +100 +100", "D:20100305103000"},
      {"31/04/2010 10:00:00", nullptr, nullptr},
      {"mon Mar 05 10:30:00 2010", nullptr, nullptr},
      {"D:Mon Mar 05 10:30:00 2010", nullptr, nullptr},
      // Gregorian leap years in the written forms' calendar check.
      {"29/02/2000 10:00:00", "2000-02-29 10:00:00 +100 +100", "D:20000229100000"},
      {"29/02/2024 10:00:00", "2024-02-29 10:00:00 +100 +100", "D:20240229100000"},
      {"29/02/1900 10:00:00", nullptr, nullptr},
      {"29/02/2100 10:00:00", nullptr, nullptr},
  };
  // Numbers are read and written the same whatever the process locale.
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    ScopedLocale scoped(locale);
    if (!scoped.Active()) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + " in " + locale);
      if (c.parts == nullptr) {
        EXPECT_EQ(CodeOf([&] { Date(nullptr, Text(c.text)); }), ERR_PDF_SYNTAX);
        EXPECT_EQ(FunctionOf([&] { Date(nullptr, Text(c.text)); }), "Velmora::Mosk::Sarn::Date::Fill");
        continue;
      }
      const Date date(nullptr, Text(c.text));
      EXPECT_EQ(Describe(date), c.parts);
      EXPECT_EQ(date.SaveSerialize()->GetText(), c.written);
      // What is written reads back as the same date.
      EXPECT_EQ(Describe(Date(nullptr, date.SaveSerialize())), c.parts);
    }
  }
}

TEST(DateTest, RefusesValuesThatAreNotStringsAndLongTexts) {
  EXPECT_EQ(CodeOf([] { Date(nullptr, Parse("/D:2010")); }), ERR_PDF_SYNTAX);
  EXPECT_EQ(FunctionOf([] { Date(nullptr, Parse("20100305")); }), "Velmora::Mosk::Sarn::Date::Date");
  EXPECT_EQ(CodeOf([] { Date(nullptr, nullptr); }), ERR_WRONG_PARAM);

  // A written form has at most 15 tokens; a long text is refused without being split up.
  std::string longText = "Mon Mar 05 10:30:00 2010";
  for (int i = 0; i < 100'000; ++i) longText += " 1";
  EXPECT_EQ(CodeOf([&] { Date(nullptr, Text(longText)); }), ERR_PDF_SYNTAX);

  // A failed Fill leaves the date as it was.
  Date date(nullptr, Text("D:20100305"));
  EXPECT_EQ(CodeOf([&] { date.Fill(nullptr, Text("D:20")); }), ERR_PDF_SYNTAX);
  EXPECT_EQ(Describe(date), "2010-03-05 00:00:00 +100 +100");
}

TEST(DateTest, SetValidatesWithTheGregorianCalendar) {
  Date date;
  std::int32_t year = -1;
  std::int32_t unused = 0;
  EXPECT_FALSE(date.Get(year, unused, unused, unused, unused, unused, unused, unused));
  EXPECT_EQ(year, -1);
  EXPECT_EQ(date.SaveSerialize()->GetText(), "D:19000101000000");

  struct Case {
    std::int32_t parts[8];
    bool valid;
  };
  const Case cases[] = {
      {{2000, 2, 29, 0, 0, 0, 100, 100}, true},  {{2024, 2, 29, 0, 0, 0, 100, 100}, true},
      {{1900, 2, 29, 0, 0, 0, 100, 100}, false}, {{2100, 2, 29, 0, 0, 0, 100, 100}, false},
      {{2010, 4, 31, 0, 0, 0, 0, 0}, false},     {{2010, 4, 30, 23, 59, 59, -23, -59}, true},
      {{2010, 3, 5, 24, 0, 0, 0, 0}, false},     {{2010, 3, 5, 0, 60, 0, 0, 0}, false},
      {{2010, 3, 5, 0, 0, 60, 0, 0}, false},     {{2010, 3, 5, 0, 0, 0, 24, 0}, false},
      {{2010, 3, 5, 0, 0, 0, 0, -60}, false},    {{10000, 1, 1, 0, 0, 0, 0, 0}, false},
      {{-1, 1, 1, 0, 0, 0, 0, 0}, false},        {{2010, 0, 1, 0, 0, 0, 0, 0}, false},
      {{2010, 3, 5, 0, 0, 0, 5, -30}, false},    {{2010, 3, 5, 0, 0, 0, 100, 0}, false},
  };
  for (const Case& c : cases) {
    const std::int32_t* p = c.parts;
    SCOPED_TRACE(std::to_string(p[0]) + "-" + std::to_string(p[1]) + "-" + std::to_string(p[2]));
    Date target(nullptr, Text("D:20100305123456Z"));
    EXPECT_EQ(target.Set(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]), c.valid);
    if (!c.valid) {
      EXPECT_EQ(Describe(target), "2010-03-05 12:34:56 +0 +0");
    }
  }

  ASSERT_TRUE(date.Set(2010, 3, 5, 12, 34, 56, 0, -30));
  EXPECT_EQ(date.SaveSerialize()->GetText(), "D:20100305123456-00'30'");
  ASSERT_TRUE(date.Set(999, 12, 31, 1, 2, 3, 100, 100));
  EXPECT_EQ(date.SaveSerialize()->GetText(), "D:09991231010203");
}

TEST(DateTest, LoaderTakesPdfDatesAndBindsReferences) {
  FakeStore store;
  store.Put(1, Text("D:20100305"));
  store.Put(2, Text("Mon Mar 05 10:30:00 2010"));
  store.Put(3, Parse("/D:2010"));

  SwapablePtr<Date> direct = GetObject<Date>(&store, Text("d:20100305"), false);
  ASSERT_FALSE(direct.IsNull());
  EXPECT_EQ(Describe(*direct), "2010-03-05 00:00:00 +100 +100");
  for (const char* text : {"20100305", "Mon Mar 05 10:30:00 2010"})
    EXPECT_TRUE(GetObject<Date>(&store, Text(text), false).IsNull()) << text;
  EXPECT_TRUE(GetObject<Date>(&store, Parse("/D:2010"), false).IsNull());
  EXPECT_TRUE(GetObject<Date>(&store, nullptr, false).IsNull());
  EXPECT_EQ(CodeOf([&] { GetObject<Date>(&store, Text("D:201"), false); }), ERR_PDF_SYNTAX);

  // Unchecked, a reference is bound unread; a written date behind it is read when used.
  SwapablePtr<Date> written = GetObject<Date>(&store, store.Ref(2));
  EXPECT_EQ(store.loads, 0);
  EXPECT_EQ(Describe(*written), "2010-03-05 10:30:00 +100 +100");
  EXPECT_TRUE(GetSwapablePtr<Date>(&store, store.Ref(3), false).IsNotNull());

  // Checked, only a PDF date behind the reference is bound.
  SwapablePtr<Date> checked = GetSwapablePtr<Date>(&store, store.Ref(1), true);
  ASSERT_TRUE(checked.IsNotNull());
  EXPECT_TRUE(checked.IsIndirect());
  EXPECT_EQ(Describe(*checked), "2010-03-05 00:00:00 +100 +100");
  for (const std::int64_t objNum : {2, 3, 99})
    EXPECT_TRUE(GetObject<Date>(&store, store.Ref(objNum), true).IsNull());
}

TEST(DateTest, HoldersReadAndWriteDateMembers) {
  using Testing::Dictionary_TestDates;
  FakeStore store;
  store.Put(3, Text("D:20100305123456-08'00'"));
  store.Put(4, Text("Mon Mar 05 10:30:00 2010"));
  const Dictionary_TestDates dates(&store, Parse("<< /CreationDate (d:20100305123456z) /ModDate 3 0 R >>"));
  EXPECT_EQ(Describe(*dates.CreationDate), "2010-03-05 12:34:56 +0 +0");
  EXPECT_EQ(Describe(*dates.ModDate), "2010-03-05 12:34:56 -8 +0");
  EXPECT_EQ(Show(dates.SaveSerialize()), "<< /CreationDate (D:20100305123456Z) /ModDate 3 0 R >>");

  // A checked member refuses a written date behind a reference; a plain one reads it.
  const Dictionary_TestDates written(&store, Parse("<< /CreationDate 4 0 R /ModDate 4 0 R >>"));
  EXPECT_EQ(Describe(*written.CreationDate), "2010-03-05 10:30:00 +100 +100");
  EXPECT_TRUE(written.ModDate.IsNull());
}

// ---- Real files ----

// The date, time and zone poppler shows for an ISO date ("2010-03-05T12:34:56+05:30"),
// in the form of Iso below; empty when it shows the text as it stands (a date it refuses).
std::string PopplerDate(const std::string& shown) {
  const auto digitsAt = [&](std::size_t at, std::size_t count) {
    if (at + count > shown.size()) return false;
    for (std::size_t i = at; i < at + count; ++i)
      if (shown[i] < '0' || shown[i] > '9') return false;
    return true;
  };
  const std::string_view layout = "0000-00-00T00:00:00";
  if (shown.size() <= layout.size()) return {};
  for (std::size_t i = 0; i < layout.size(); ++i)
    if (layout[i] == '0' ? !digitsAt(i, 1) : shown[i] != layout[i]) return {};
  const std::size_t zone = layout.size();
  // Whatever follows a "Z" is shown as read, yet the date is in universal time.
  if (shown[zone] == 'Z') return shown.substr(0, zone + 1);
  if ((shown[zone] != '+' && shown[zone] != '-') || !digitsAt(zone + 1, 2)) return {};
  if (shown.size() == zone + 3) return shown;
  if (shown.size() == zone + 6 && shown[zone + 3] == ':' && digitsAt(zone + 4, 2)) return shown;
  return {};
}

// The same form for a date of ours. Poppler shows a date without zone in universal time.
std::string Iso(const Date& date) {
  std::int32_t p[8];
  if (!date.Get(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7])) return "unset";
  char out[64];
  std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d", p[0], p[1], p[2], p[3], p[4], p[5]);
  std::string text = out;
  if (p[6] == Date::kNoZone || (p[6] == 0 && p[7] == 0)) return text + "Z";
  std::snprintf(out, sizeof out, "%c%02d", p[6] < 0 || (p[6] == 0 && p[7] < 0) ? '-' : '+', std::abs(p[6]));
  text += out;
  if (p[7] != 0) {
    std::snprintf(out, sizeof out, ":%02d", std::abs(p[7]));
    text += out;
  }
  return text;
}

// The value poppler shows for `key` ("CreationDate") in pdfinfo's output; nullopt when it
// shows none.
std::optional<std::string> Shown(const std::string& output, const std::string& key) {
  const std::string label = "\n" + key + ":";
  const std::size_t at = ("\n" + output).find(label);
  if (at == std::string::npos) return std::nullopt;
  std::size_t begin = at + label.size() - 1;
  const std::size_t end = output.find('\n', begin);
  while (begin < output.size() && output[begin] == ' ') ++begin;
  return output.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

class DateFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Initialize(Testing::LayerFolder()).IsEmpty()); }
  void TearDown() override { EXPECT_TRUE(UnInitialize().IsEmpty()); }

  // The file opened as poppler opens it: without password (the store the file's checks
  // share), else with the empty one (kept in `own`).
  static Document* Open(const Velmora::Testing::CorpusFile& file, std::unique_ptr<Document>& own) {
    if (Document* shared = Testing::SharedStore(file, "")) return shared;
    try {
      own = std::make_unique<Document>(std::make_shared<IO::File>(file.Path().string(), false, true),
                                       std::make_shared<COS::StandardSecurityHandler>(Mosk::String()), nullptr, 0);
    } catch (const Error&) {
    }
    return own.get();
  }
};

QUARLIN_CORPUS_CHECK_F(DateFilesTest, InfoDatesReadAsPopplerReadsThem, "samples", "pdfium", "text", "pdfminer",
                       "qpdf", "jbig2", "encrypted") {
  if (!Velmora::Testing::HaveTool("pdfinfo")) GTEST_SKIP() << "no pdfinfo";
  const fs::path& path = file.Path();
  int compared = 0;
  SCOPED_TRACE(path.string());
  std::unique_ptr<Document> own;
  Document* doc = Open(file, own);
  if (!doc || doc->GetInfoPtr().IsNull()) return;
  const Memory::SwapablePtrBase& info = doc->GetInfoPtr();
  COS::ObjectPtr dictionary;
  if (!doc->GetCOSObject(COS::Object::NewReference(info.GetObjNum(), info.GetGenNum()), dictionary).IsEmpty() ||
      !dictionary || !dictionary->IsDictionary())
    return;
  std::string output;
  for (const char* key : {"CreationDate", "ModDate"}) {
    SCOPED_TRACE(key);
    COS::ObjectPtr value = dictionary->GetDictionary().Get(key);
    if (value && value->IsReference()) {
      COS::ObjectPtr target;
      if (!doc->GetCOSObject(value, target).IsEmpty()) continue;
      value = target;
    }
    if (!value || !value->IsString()) continue;
    std::unique_ptr<Date> date;
    try {
      date = std::make_unique<Date>(doc, value);
    } catch (const Error&) {
      continue;  // neither reader takes it
    }
    if (output.empty()) output = Testing::PdfInfo(file, "");
    const std::optional<std::string> shown = Shown(output, key);
    if (!shown) continue;
    const std::string expected = PopplerDate(*shown);
    if (expected.empty()) {
      // Poppler refuses a year 0, which the PDF form allows.
      EXPECT_EQ(Iso(*date).substr(0, 4), "0000") << *shown;
      continue;
    }
    EXPECT_EQ(Iso(*date), expected) << value->GetText();
    ++compared;
  }
  Velmora::Testing::CorpusTally("compared", compared);
}

QUARLIN_CORPUS_TOTALS(DateFiles) {
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "no corpus";
  EXPECT_GT(totals.Get("DateFilesTest.InfoDatesReadAsPopplerReadsThem", "compared"), 0);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
