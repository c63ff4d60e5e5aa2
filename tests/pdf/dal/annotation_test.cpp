#include "pdf/dal/annotation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pdf/content/operators.h"
#include "pdf/dal/markupannotation.h"
#include "pdf/limits.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "tests/pdf/dal/annotationkit.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

using QuarlinTest::CodeOf;
using Testing::AnnotationHandleTest;
using Testing::AnnotationsPdf;
using Testing::AnnotUtf8;
using Testing::ClockAndZone;
using Testing::FormXObject;

// Entries of BaseAnnotationsPdf.
enum AnnotBaseEntry : std::size_t {
  kBaseSquare = 0,
  kBaseNote = 1,
  kBaseDamaged = 2,
  kBaseNested = 3,
  kBaseImages = 4,
  kBaseSelfForm = 5,
  kBaseRing = 6
};

std::string BaseAnnotationsPdf() {
  return AnnotationsPdf(
      {
          "<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] /P {P} /C [1 0 0] /F 4 /M "
          "(D:20200101000000Z) "
          "/AP << /N {X0} >> /Border [0 0 2] >>",
          "<< /Type /Annot /Subtype /Text /Rect [100 100 120 120] /NM (note-1) /P {P} >>",
          "<< /Type /Annot /Subtype /Circle /Rect [0 0 10 10] /C [0.5 0.5] /Border [0 0 1 [1 2 3 4]] >>",
          "<< /Type /Annot /Subtype /Highlight /Rect [0 0 10 10] /AP << /N {X3} >> >>",
          "<< /Type /Annot /Subtype /Ink /Rect [0 0 10 10] /InkList [[0 0 5 5]] /AP << /N {X5} >> >>",
          "<< /Type /Annot /Subtype /Stamp /Rect [0 0 10 10] /AP << /N {X6} >> >>",
          "<< /Type /Annot /Subtype /Stamp /Rect [0 0 10 10] /AP << /N {X7} >> >>",
      },
      {
          FormXObject("0 0 1 rg 0 0 20 20 re f"),                                                 // X0
          FormXObject("1 0 0 rg 0 0 5 5 re f"),                                                   // X1: Fm1
          FormXObject("0 1 0 rg 0 0 5 5 re f"),                                                   // X2: Fm2
          FormXObject("/Fm2 Do /Fm1 Do", "/Resources << /XObject << /Fm2 {X2} /Fm1 {X1} >> >>"),  // X3
          "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
          "/BitsPerComponent 8 /Length 1 >>\nstream\nA\nendstream",             // X4
          FormXObject("/Im1 Do", "/Resources << /XObject << /Im1 {X4} >> >>"),  // X5
          FormXObject("/Fm0 Do", "/Resources << /XObject << /Fm0 {X6} >> >>"),  // X6: itself
          FormXObject("/Fa Do", "/Resources << /XObject << /Fa {X8} >> >>"),    // X7 ring
          FormXObject("/Fb Do", "/Resources << /XObject << /Fb {X9} >> >>"),    // X8
          FormXObject("/Fc Do", "/Resources << /XObject << /Fc {X7} >> >>"),    // X9
      });
}

std::string BaseRawM(const AnnotationPtr& annotation) {
  DateFields fields;
  WString text;
  annotation->GetModificationDate(fields, text);
  return AnnotUtf8(text);
}

bool BaseHasAP(const AnnotationPtr& annotation) { return annotation->GetDictionary()->AP.IsNotNull(); }

// Rect, AP removal, names, flags, widths and radii, dash patterns and colours, with M
// watched where the setters must leave it.
TEST_F(AnnotationHandleTest, BaseSettersFollowTheirRules) {
  const auto document = OpenBytes("base.pdf", BaseAnnotationsPdf());
  const PageHandle pageHandle = FirstPage(*document);
  Page& page = *pageHandle;
  const AnnotationPtr square = At(page, kBaseSquare);
  const AnnotationPtr note = At(page, kBaseNote);
  ASSERT_TRUE(square && note);

  // Flags: only the ten single bits; a flag already set changes nothing, M included.
  EXPECT_EQ(CodeOf([&] { square->GetFlag(3); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { square->SetFlag(0, true); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { square->SetFlag(1024, true); }), ERR_WRONG_PARAM);
  EXPECT_TRUE(square->GetFlag(Annotation::FLAG_PRINT));
  square->SetFlag(Annotation::FLAG_PRINT, true);
  EXPECT_EQ(BaseRawM(square), "D:20200101000000Z");
  // Widths and radii never touch M; negative values are refused.
  square->SetBorderLineWidth(0);
  EXPECT_EQ(square->GetBorderLineWidth(), 0);
  EXPECT_EQ(CodeOf([&] { square->SetBorderLineWidth(-0.5); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { square->SetBorderHorizontalRadii(-1); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { square->SetBorderVerticalRadii(-1); }), ERR_WRONG_PARAM);
  square->SetBorderHorizontalRadii(3);
  square->SetBorderVerticalRadii(4);
  EXPECT_EQ(square->GetBorderHorizontalRadii(), 3);
  EXPECT_EQ(square->GetBorderVerticalRadii(), 4);
  EXPECT_EQ(BaseRawM(square), "D:20200101000000Z");

  // A same-colour SetColor drops AP and leaves C and M; a refused one changes nothing.
  ASSERT_TRUE(BaseHasAP(square));
  EXPECT_EQ(CodeOf([&] { square->SetColor(30, 3, {0.5, 0.5}); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { square->SetColor(30, 1, {1, 0, 0}); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { square->SetColor(20, 1, {1, 0, 0}); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { square->SetColor(50, 3, {1, 0, 0}); }), ERR_WRONG_PARAM);
  EXPECT_TRUE(BaseHasAP(square));
  square->SetColor(30, 3, {1, 0, 0});
  EXPECT_FALSE(BaseHasAP(square));
  EXPECT_EQ(BaseRawM(square), "D:20200101000000Z");
  EXPECT_EQ(square->GetColor(30, 3), (Annotation::RealList{1, 0, 0}));
  square->SetColor(30, 3, {0, 0, 1});
  EXPECT_EQ(BaseRawM(square), "");  // M is now a date of this run, held as a date only
  EXPECT_EQ(square->GetColor(30, 3), (Annotation::RealList{0, 0, 1}));

  // The rectangle is stored as passed; the note had no appearance to lose.
  note->SetCoordinates({50, 60, 5, 6});
  EXPECT_EQ(note->GetCoordinates(), (Annotation::Rectangle{50, 60, 5, 6}));
  EXPECT_TRUE(note->GetColor(30, 3).empty());
  // Without M: every field unset and no text.
  DateFields fields;
  WString text;
  EXPECT_TRUE(At(page, kBaseNested)->GetModificationDate(fields, text));
  EXPECT_EQ(fields.year, 0);
  EXPECT_EQ(fields.month, 255);
  EXPECT_EQ(fields.zoneHour, 255);
  EXPECT_TRUE(text.empty());

  // Contents: absent reads empty; an empty text stores an empty entry.
  EXPECT_TRUE(note->GetContents().empty());
  note->SetContents(WString());
  ASSERT_TRUE(note->GetDictionary()->Contents.IsNotNull());
  EXPECT_TRUE(note->GetContents().empty());

  // Names: the own name and an empty one are refused; a new one is stored.
  EXPECT_EQ(CodeOf([&] { note->SetName(u"note-1"); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { note->SetName(u""); }), ERR_WRONG_PARAM);
  note->SetName(u"note-2");
  EXPECT_EQ(AnnotUtf8(note->GetName()), "note-2");
  EXPECT_EQ(CodeOf([&] { square->SetName(u"note-2"); }), ERR_WRONG_PARAM);

  // The damaged circle: C of two numbers, a dash pattern of four.
  const AnnotationPtr damaged = At(page, kBaseDamaged);
  EXPECT_EQ(CodeOf([&] { damaged->GetColor(30, 3); }), ERR_PDF_OBJECT_DAMAGED);
  EXPECT_EQ(CodeOf([&] { damaged->GetBorderDashPattern(); }), ERR_PDF_SYNTAX);
  damaged->SetColor(30, 3, {});
  EXPECT_TRUE(damaged->GetDictionary()->C.empty());
}

// SetBorderDashPattern: refused lists, lists that change nothing and stored ones.
TEST_F(AnnotationHandleTest, DashPatternRows) {
  struct Row {
    std::vector<double> dashes;
    std::int32_t code;
    std::vector<double> stored;  // the pattern afterwards
  };
  const Row rows[] = {
      {{}, ERR_WRONG_PARAM, {}}, {{1, 2, 3, 4}, ERR_WRONG_PARAM, {}}, {{0, 3}, 0, {}},     {{3, 0}, 0, {}},
      {{2, -1}, 0, {2, -1}},     {{2, 1, -1}, ERR_WRONG_PARAM, {}},   {{4, 2}, 0, {4, 2}}, {{5}, 0, {5}},
      {{1, 2, 3}, 0, {1, 2, 3}},
  };
  for (const Row& row : rows) {
    const auto document = OpenBytes("dash.pdf", BaseAnnotationsPdf());
    const AnnotationPtr square = At(*FirstPage(*document), kBaseSquare);
    EXPECT_EQ(CodeOf([&] { square->SetBorderDashPattern(row.dashes); }), row.code) << row.dashes.size();
    EXPECT_EQ(square->GetBorderDashPattern(), row.stored) << row.dashes.size();
    if (row.stored.empty()) {
      EXPECT_EQ(BaseRawM(square), "D:20200101000000Z");
    }
  }
  // Set twice, [4 2] stays [4 2].
  const auto document = OpenBytes("dash.pdf", BaseAnnotationsPdf());
  const AnnotationPtr square = At(*FirstPage(*document), kBaseSquare);
  square->SetBorderDashPattern({4, 2});
  square->SetBorderDashPattern({4, 2});
  EXPECT_EQ(square->GetBorderDashPattern(), (std::vector<double>{4, 2}));
}

// The normal appearance: the first nested form by name, a form of images only, and forms
// that name themselves or each other, or nest a thousand deep.
TEST_F(AnnotationHandleTest, NormalAppearanceFormDescends) {
  const auto document = OpenBytes("forms.pdf", BaseAnnotationsPdf());
  const PageHandle pageHandle = FirstPage(*document);
  Page& page = *pageHandle;
  const auto refOf = [](const FormPtr& form) { return form.IsNull() ? -1 : form.GetObjNum(); };
  // Objects: 4 + 7 annotations = 11 is X0, so X1 (Fm1) is 12.
  EXPECT_EQ(refOf(At(page, kBaseNested)->GetNormalAppearanceForm()), 12);
  EXPECT_EQ(refOf(At(page, kBaseImages)->GetNormalAppearanceForm()), 16);  // X5 itself
  EXPECT_EQ(refOf(At(page, kBaseSelfForm)->GetNormalAppearanceForm()), 17);
  EXPECT_EQ(refOf(At(page, kBaseRing)->GetNormalAppearanceForm()), 20);  // X7 → X8 → X9, then X7 again
  EXPECT_EQ(refOf(At(page, kBaseNote)->GetNormalAppearanceForm()), -1);

  const auto operators =
      At(page, kBaseNested)->LoadOperatorsFromApStream(At(page, kBaseNested)->GetNormalAppearanceForm());
  ASSERT_TRUE(operators);
  EXPECT_EQ(operators->operators.size(), 3u);  // rg re f
  EXPECT_FALSE(At(page, kBaseNote)->LoadOperatorsFromApStream({}));
  EXPECT_EQ(CodeOf([&] { At(page, kBaseNote)->SaveOperatorsToApStream({}, operators); }),
            ERR_OBJECT_NOT_FOUND);

  // An N of appearance states has no normal form.
  const auto states =
      OpenBytes("states-ap.pdf", AnnotationsPdf({"<< /Subtype /Square /Rect [0 0 1 1] /AP << /N << "
                                                 "/On {X0} >> >> >>"},
                                                {FormXObject("0 g")}));
  EXPECT_TRUE(At(*FirstPage(*states), 0)->GetNormalAppearanceForm().IsNull());

  // A chain of 1,000 forms stops at the depth limit.
  std::vector<std::string> extras;
  for (int i = 0; i < 1000; ++i)
    extras.push_back(i + 1 < 1000 ? FormXObject("/F Do", "/Resources << /XObject << /F {X" +
                                                             std::to_string(i + 1) + "} >> >>")
                                  : FormXObject("0 g"));
  const auto deep = OpenBytes(
      "deep.pdf", AnnotationsPdf({"<< /Subtype /Stamp /Rect [0 0 1 1] /AP << /N {X0} >> >>"}, extras));
  const FormPtr reached = At(*FirstPage(*deep), 0)->GetNormalAppearanceForm();
  EXPECT_EQ(refOf(reached), 5 + Limits::kMaxResourceDepth - 1);
}

// Operators written back into an appearance form keep its BBox and Matrix and reach the
// saved file.
TEST_F(AnnotationHandleTest, OperatorsSavedIntoTheAppearanceForm) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const auto document = OpenBytes(
      "ops.pdf",
      AnnotationsPdf({"<< /Subtype /Stamp /Rect [0 0 20 20] /M (D:20200101000000Z) /AP << /N {X0} >> >>"},
                     {FormXObject("0 0 1 rg 0 0 20 20 re f", "/Matrix [1 0 0 1 5 5]")}));
  const AnnotationPtr stamp = At(*FirstPage(*document), 0);
  const FormPtr form = stamp->GetNormalAppearanceForm();
  const auto operators = stamp->LoadOperatorsFromApStream(form);
  delete operators->operators.back();  // drop the fill: "0 0 1 rg 0 0 20 20 re"
  operators->operators.pop_back();
  stamp->SaveOperatorsToApStream(form, operators);
  EXPECT_EQ(BaseRawM(stamp), "D:20200101000000Z");
  const auto out = scratch_ / "ops-saved.pdf";
  document->SaveTo(std::make_shared<IO::File>(out.string(), true, false));
  EXPECT_TRUE(QpdfCheckClean(out));
  EXPECT_EQ(Pike(out, "n = annots[0].AP.N\nprint(list(n.BBox), list(n.Matrix), b'f' in n.read_bytes())"),
            "[0, 0, 20, 20] [1, 0, 0, 1, 5, 5] False\n");
}

// M as the clock and the time zone give it, read back by pikepdf.
TEST_F(AnnotationHandleTest, ModificationDateCarriesTheZone) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  struct Row {
    const char* zone;
    std::time_t now;
    const char* expected;  // pikepdf's reading of M
  };
  // 2026-01-16 01:00:00 UT: 20:00 of the day before in New York.
  constexpr std::time_t kNight = 1768525200;
  const Row rows[] = {
      {"UTC", kNight, "2026-01-16 01:00:00+00:00"},
      {"Asia/Kolkata", kNight, "2026-01-16 06:30:00+05:30"},
      {"America/St_Johns", kNight, "2026-01-15 21:30:00-03:30"},
      {"America/New_York", kNight, "2026-01-15 20:00:00-05:00"},
  };
  int run = 0;
  for (const Row& row : rows) {
    const ClockAndZone clock(row.zone, row.now);
    const auto document = OpenBytes("m.pdf", BaseAnnotationsPdf());
    const AnnotationPtr note = At(*FirstPage(*document), kBaseNote);
    note->SetModificationDate();
    DateFields fields;
    WString text;
    note->GetModificationDate(fields, text);
    EXPECT_TRUE(text.empty());
    const auto out = scratch_ / ("m-saved-" + std::to_string(++run) + ".pdf");
    document->SaveTo(std::make_shared<IO::File>(out.string(), true, false));
    EXPECT_EQ(Pike(out, "print(decode_pdf_date(str(annots[1].M)))"), std::string(row.expected) + "\n")
        << row.zone;
  }
}

// Contents, colour, flags, border and dashes set, undone and redone, then saved
// incrementally and in full: qpdf finds nothing wrong and the values read back.
TEST_F(AnnotationHandleTest, ChangesSurviveSavingAndUndo) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const auto path = WriteScratch("save.pdf", BaseAnnotationsPdf());
  {
    const auto document = Open(path, true);
    const PageHandle pageHandle = FirstPage(*document);
    Page& page = *pageHandle;
    const AnnotationPtr square = At(page, kBaseSquare);
    struct Step {
      std::function<void()> change;
      std::function<bool()> changed;
    };
    const std::vector<Step> steps = {
        {[&] { square->SetContents(u"New contents \u00e9"); },
         [&] { return AnnotUtf8(square->GetContents()) == "New contents \xc3\xa9"; }},
        {[&] {
           square->SetColor(30, 3, {0, 1, 0});
         },
         [&] {
           return square->GetColor(30, 3) == Annotation::RealList{0, 1, 0};
         }},
        {[&] { square->SetFlag(Annotation::FLAG_LOCKED, true); }, [&] { return square->GetFlag(128); }},
        {[&] { square->SetBorderLineWidth(1); }, [&] { return square->GetBorderLineWidth() == 1; }},
        {[&] {
           square->SetBorderDashPattern({3, 1});
         },
         [&] {
           return square->GetBorderDashPattern() == Annotation::RealList{3, 1};
         }},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
      document->TakeSnapshot();
      steps[i].change();
      EXPECT_TRUE(steps[i].changed()) << i;
      document->Undo(true);
      EXPECT_FALSE(steps[i].changed()) << i;
      document->Redo();
      EXPECT_TRUE(steps[i].changed()) << i;
    }
    document->Save();
    const auto full = scratch_ / "save-full.pdf";
    document->SaveTo(std::make_shared<IO::File>(full.string(), true, false));
  }
  for (const char* name : {"save.pdf", "save-full.pdf"}) {
    const auto saved = scratch_ / name;
    EXPECT_TRUE(QpdfCheckClean(saved)) << name;
    const auto reopened = Open(saved);
    const AnnotationPtr square = At(*FirstPage(*reopened), kBaseSquare);
    EXPECT_EQ(AnnotUtf8(square->GetContents()), "New contents \xc3\xa9") << name;
    EXPECT_EQ(square->GetColor(30, 3), (Annotation::RealList{0, 1, 0})) << name;
    EXPECT_TRUE(square->GetFlag(Annotation::FLAG_LOCKED)) << name;
    EXPECT_EQ(square->GetBorderLineWidth(), 1) << name;
    EXPECT_EQ(square->GetBorderDashPattern(), (Annotation::RealList{3, 1})) << name;
    EXPECT_EQ(Pike(saved, "print(annots[0].Border.unparse().decode(), '/AP' in annots[0])"),
              "[ 0 0 1 [ 3 1 ] ] False\n")
        << name;
  }
  // Width 1, no radii and no dashes: Border goes.
  const auto document = Open(scratch_ / "save-full.pdf", true);
  const AnnotationPtr square = At(*FirstPage(*document), kBaseSquare);
  AnnotationDictPtr dictionary = square->GetDictionary();
  dictionary.MakeWritable();
  dictionary->Border.Dash.clear();
  const auto plain = scratch_ / "save-plain.pdf";
  document->SaveTo(std::make_shared<IO::File>(plain.string(), true, false));
  EXPECT_EQ(Pike(plain, "print('/Border' in annots[0])"), "False\n");
}

// The page number, and an annotation whose page the page tree does not hold.
TEST_F(AnnotationHandleTest, PageNumberOfAPageOutsideTheTree) {
  const auto document =
      OpenBytes("pages.pdf", AnnotationsPdf({"<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>"},
                                            {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"}));
  const AnnotationPtr note = At(*FirstPage(*document), 0);
  EXPECT_EQ(note->GetPageNumber(), 0);
  // Object 5: a page dictionary the page tree does not list.
  const PagePtr stray(&document->GetCore()->GetDocument(), 5, 0);
  const auto outside = std::make_shared<Annotation>(note->GetDictionary(), stray, document->GetCore());
  EXPECT_EQ(CodeOf([&] { outside->GetPageNumber(); }), ERR_OBJECT_NOT_FOUND);
  // Constructor checks, in order.
  EXPECT_EQ(CodeOf([&] { Annotation({}, stray, document->GetCore()); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { Annotation(note->GetDictionary(), {}, document->GetCore()); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { Annotation(note->GetDictionary(), stray, {}); }), ERR_INCONSISTENCY);
  AnnotationDictPtr direct(new Sarn::Dictionary_Annotation());
  EXPECT_EQ(CodeOf([&] { Annotation(direct, stray, document->GetCore()); }), ERR_WRONG_PARAM);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
