// The annotation writers the editors use (pen, interior colour, line endings, icons, caret
// symbol, link highlighting, style and action, a stamp's appearance matrix, moving with the
// appearance kept) through incremental and full saves, their refusals, what readers draw from
// the written entries, and the sound stream's parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "pdf/dal/action.h"
#include "pdf/dal/caret.h"
#include "pdf/dal/circle.h"
#include "pdf/dal/fileattachment.h"
#include "pdf/dal/freetext.h"
#include "pdf/dal/ink.h"
#include "pdf/dal/line.h"
#include "pdf/dal/link.h"
#include "pdf/dal/polygon.h"
#include "pdf/dal/polyline.h"
#include "pdf/dal/screen.h"
#include "pdf/dal/sound.h"
#include "pdf/dal/square.h"
#include "pdf/dal/stamp.h"
#include "pdf/dal/stickynote.h"
#include "pdf/io/file.h"
#include "tests/pdf/dal/annotationkit.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
using QuarlinTest::CodeOf;
using Testing::AnnotationHandleTest;
using Testing::AnnotationsPdf;
using Velmora::Testing::ReadFile;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// 2030-01-01 00:00:00 UT: newer than every M of the fixtures.
constexpr std::time_t kWritersNow = 1893456000;

class AnnotationWritersTest : public AnnotationHandleTest {
 protected:
  static bool HaveRenderer() { return Velmora::Testing::HaveTool("pdftoppm"); }
};

// One writer: the entry it changes (page and Annots position), the change, what the getter
// reads back, whether AP stays, and the entry as pikepdf prints it from the saved file.
struct WriterRow {
  const char* name;
  std::size_t page;
  std::size_t index;
  std::function<void(Annotation&)> change;
  std::function<bool(Annotation&)> readBack;
  bool keepsAppearance;
  const char* pikeExpression;
  const char* pikeText;
};

template <class T>
T& As(Annotation& annotation) {
  return dynamic_cast<T&>(annotation);
}

std::vector<WriterRow> WriterRows() {
  using Reals = std::vector<double>;
  return {
      {"square width", 1, 1, [](Annotation& a) { As<Square>(a).SetLineWidth(4); },
       [](Annotation& a) { return As<Square>(a).GetLineWidth() == 4; }, false, "float(a.BS.W)", "4.0"},
      {"square interior", 1, 1, [](Annotation& a) { As<Square>(a).SetInteriorColor(30, 3, {0, 0, 1}); },
       [](Annotation& a) { return As<Square>(a).GetInteriorColor(30, 3) == Reals{0, 0, 1}; }, false,
       "[float(x) for x in a.IC]", "[0.0, 0.0, 1.0]"},
      {"circle dashes", 1, 2, [](Annotation& a) { As<Circle>(a).SetLineDashPattern({3, 2}, 1); },
       [](Annotation& a) { return As<Circle>(a).GetLineDashPattern().dashes == Reals{3, 2}; }, false,
       "str(a.BS.S), [float(x) for x in a.BS.D]", "/D [3.0, 2.0]"},
      {"circle grey interior", 1, 2, [](Annotation& a) { As<Circle>(a).SetInteriorColor(20, 1, {0.25}); },
       [](Annotation& a) { return As<Circle>(a).GetInteriorColor(20, 1) == Reals{0.25}; }, false,
       "[float(x) for x in a.IC]", "[0.25]"},
      {"polygon interior", 1, 4, [](Annotation& a) { As<Polygon>(a).SetInteriorColor(30, 3, {}); },
       [](Annotation& a) { return As<Polygon>(a).GetInteriorColor(30, 3).empty(); }, false, "'/IC' in a",
       "False"},
      {"polygon width", 1, 4, [](Annotation& a) { As<Polygon>(a).SetLineWidth(0); },
       [](Annotation& a) { return As<Polygon>(a).GetLineWidth() == 0; }, false, "float(a.BS.W)", "0.0"},
      {"line endings", 1, 3, [](Annotation& a) { As<Line>(a).SetLineEnding(4, 5); },
       [](Annotation& a) {
         std::int32_t start = -1, end = -1;
         As<Line>(a).GetLineEnding(start, end);
         return start == 4 && end == 5;
       },
       false, "[str(x) for x in a.LE]", "['/ClosedArrow', '/None']"},
      {"line dashes", 1, 3, [](Annotation& a) { As<Line>(a).SetLineDashPattern({2}, 0); },
       [](Annotation& a) { return As<Line>(a).GetBorderStyle() == 1; }, false, "str(a.BS.S), float(a.BS.W)",
       "/D 1.5"},
      {"polyline solid", 1, 5, [](Annotation& a) { As<PolyLine>(a).SetLineDashPattern({1, 0}, 0); },
       [](Annotation& a) { return As<PolyLine>(a).GetBorderStyle() == 0; }, false, "str(a.BS.get('/S', '/S')), '/D' in a.BS",
       "/S False"},
      {"polyline endings", 1, 5, [](Annotation& a) { As<PolyLine>(a).SetLineEnding(9, 0); },
       [](Annotation& a) {
         std::int32_t start = -1, end = -1;
         As<PolyLine>(a).GetLineEnding(start, end);
         return start == 9 && end == 0;
       },
       false, "[str(x) for x in a.LE]", "['/Slash', '/Square']"},
      {"ink width", 1, 0, [](Annotation& a) { As<Ink>(a).SetLineWidth(2.5); },
       [](Annotation& a) { return As<Ink>(a).GetLineWidth() == 2.5; }, false, "float(a.BS.W), str(a.BS.S)",
       "2.5 /D"},
      {"screen dashes", 1, 8, [](Annotation& a) { As<Screen>(a).SetLineDashPattern({5}, 0); },
       [](Annotation& a) { return As<Screen>(a).GetLineDashPattern().dashes == Reals{5}; }, false,
       "str(a.BS.S), [float(x) for x in a.BS.D]", "/D [5.0]"},
      {"note icon", 0, 0, [](Annotation& a) { As<StickyNote>(a).SetIconName("Key"); },
       [](Annotation& a) { return As<StickyNote>(a).GetIconName() == "Key"; }, false, "str(a.Name)", "/Key"},
      {"attachment icon", 1, 9, [](Annotation& a) { As<FileAttachment>(a).SetIconName("Paperclip"); },
       [](Annotation& a) { return As<FileAttachment>(a).GetIcon() == "Paperclip"; }, false, "str(a.Name)",
       "/Paperclip"},
      {"sound icon", 1, 10, [](Annotation& a) { As<Sound>(a).SetIconName("Mic"); },
       [](Annotation& a) { return As<Sound>(a).GetIcon() == "Mic"; }, false, "str(a.Name)", "/Mic"},
      {"caret symbol", 0, 3, [](Annotation& a) { As<Caret>(a).SetParagraphSymbol(false); },
       [](Annotation& a) { return !As<Caret>(a).IsParagraphSymbol(); }, false, "str(a.Sy)", "/None"},
      {"link highlight", 1, 7, [](Annotation& a) { As<Link>(a).SetHighlightMode(3); },
       [](Annotation& a) { return As<Link>(a).GetHighlightMode() == 3; }, true, "str(a.H)", "/P"},
      {"link action", 1, 7,
       [](Annotation& a) { As<Link>(a).SetAction(std::make_shared<URIAction>("https://example.org/new", false)); },
       [](Annotation& a) {
         const auto action = std::dynamic_pointer_cast<URIAction>(As<Link>(a).GetAction());
         return action && action->GetURI() == "https://example.org/new";
       },
       true, "str(a.A.S), str(a.A.URI), a.A.is_indirect, '/Dest' in a", "/URI https://example.org/new True False"},
      {"link style", 1, 7, [](Annotation& a) { As<Link>(a).SetBorderStyle(4); },
       [](Annotation& a) { return As<Link>(a).GetBorderStyle() == 4; }, false, "str(a.BS.S), float(a.BS.W)",
       "/U 2.0"},
      {"free text ending", 0, 8, [](Annotation& a) { As<FreeText>(a).SetLineEndingStyle(4); },
       [](Annotation& a) { return As<FreeText>(a).GetLineEndingStyle() == 4; }, true, "str(a.LE)",
       "/ClosedArrow"},
      {"free text width", 0, 8, [](Annotation& a) { As<FreeText>(a).SetLineWidth(3); },
       [](Annotation& a) { return As<FreeText>(a).GetLineWidth() == 3; }, false, "float(a.BS.W)", "3.0"},
      {"stamp matrix", 1, 6,
       [](Annotation& a) { As<Stamp>(a).SetTransformationMatrix(Matrix(-1, 0, 0, -1, 0, 0)); },
       [](Annotation& a) {
         const Matrix m = As<Stamp>(a).GetTransformationMatrix();
         return m.a == -1 && m.b == 0 && m.c == 0 && m.d == -1;
       },
       true, "[float(x) for x in a.AP.N.Matrix]", "[-1.0, 0.0, 0.0, -1.0, 0.0, 0.0]"},
  };
}

// Every writer on a copy of the fixture, each in an undo step of its own: the getter reads
// the value, AP goes or stays, one undo gives back the getter's old answer and redo the new
// one; then qpdf and pikepdf read the entries from an incremental and a full save.
TEST_F(AnnotationWritersTest, EveryWriterThroughBothSaves) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  Testing::ClockAndZone clock("UTC", kWritersNow);
  const fs::path copy = CopyToScratch(TypedData("pdfmark-annotations.pdf"), "writers.pdf");
  const fs::path full = scratch_ / "writers-full.pdf";
  const std::vector<WriterRow> rows = WriterRows();
  {
    const auto document = Open(copy, true);
    const auto pages = document->GetPages();
    // The free text is given an appearance first, so that the table can show it kept.
    // Without a line ending, so that no callout shape is needed.
    const auto freeText = AtAs<FreeText>(*pages[0], 8);
    freeText->SetLineEndingStyle(FreeText::STYLE_NONE);
    freeText->SaveAppearanceStream({0, 0, 0}, {}, {0, 0, 0}, Path(), {});
    for (const WriterRow& row : rows) {
      const AnnotationPtr annotation = At(*pages[row.page], row.index);
      ASSERT_TRUE(annotation) << row.name;
      const bool hadAppearance = annotation->GetDictionary()->AP.IsNotNull();
      document->TakeSnapshot();
      try {
        row.change(*annotation);
      } catch (const Error& e) {
        ADD_FAILURE() << row.name << " " << e.ToString();
        throw;
      }
      EXPECT_TRUE(row.readBack(*annotation)) << row.name;
      EXPECT_EQ(annotation->GetDictionary()->AP.IsNotNull(), hadAppearance && row.keepsAppearance) << row.name;
      document->Undo(true);
      EXPECT_FALSE(row.readBack(*annotation)) << row.name;
      EXPECT_EQ(annotation->GetDictionary()->AP.IsNotNull(), hadAppearance) << row.name;
      document->Redo();
      EXPECT_TRUE(row.readBack(*annotation)) << row.name;
    }
    ASSERT_TRUE(document->Save());
    SaveInFull(*document, full);
  }
  std::string program =
      "import pikepdf, sys\nfor path in sys.argv[1:]:\n  pdf = pikepdf.open(path)\n"
      "  def show(page, index, value):\n    print(value if isinstance(value, str) else "
      "' '.join(str(v) for v in value) if isinstance(value, tuple) else str(value))\n";
  std::string expected;
  for (const WriterRow& row : rows) {
    const std::string entry =
        "pdf.pages[" + std::to_string(row.page) + "].obj.Annots[" + std::to_string(row.index) + "]";
    program += "  a = " + entry + "\n  show(0, 0, (" + row.pikeExpression + "))\n";
    program += "  print(str(a.M)[:6])\n";
    expected += std::string(row.pikeText) + "\nD:2030\n";
  }
  for (const fs::path& path : {copy, full}) {
    EXPECT_TRUE(QpdfCheckClean(path)) << path;
    EXPECT_EQ(RunPython(program, {path}), expected) << path;
  }
}

// One undo per writer gives back the entries of before, as qpdf --json shows them after a
// full save.
TEST_F(AnnotationWritersTest, UndoGivesBackTheEntriesOfBefore) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  Testing::ClockAndZone clock("UTC", kWritersNow);
  const fs::path source = TypedData("pdfmark-annotations.pdf");
  const fs::path copy = CopyToScratch(source, "undo.pdf");
  const fs::path full = scratch_ / "undo-full.pdf";
  const std::vector<WriterRow> rows = WriterRows();
  std::string objects;
  {
    const auto document = Open(copy, true);
    const auto pages = document->GetPages();
    for (const WriterRow& row : rows) {
      const AnnotationPtr annotation = At(*pages[row.page], row.index);
      objects += " " + std::to_string(annotation->GetDictionary().GetObjNum());
      document->TakeSnapshot();
      row.change(*annotation);
      document->Undo(false);
    }
    SaveInFull(*document, full);
  }
  const std::string program =
      "import json, subprocess, sys\n"
      "def objects(path):\n"
      "  out = subprocess.run(['qpdf', '--json=2', '--json-key=qpdf', path], capture_output=True).stdout\n"
      "  return json.loads(out)['qpdf'][1]\n"
      "a, b = objects(sys.argv[1]), objects(sys.argv[2])\n"
      "names = sorted(set('obj:%s 0 R' % n for n in '" +
      objects +
      "'.split()))\n"
      "print([(n, a.get(n), b.get(n)) for n in names if a.get(n) != b.get(n)])\n";
  EXPECT_EQ(RunPython(program, {source, full}), "[]\n");
}

// An empty C (transparent: no border) and an empty IC stay empty through the writers of
// other entries and both saves, apart from an absent entry; SetColor without components
// removes C and with them replaces it.
TEST_F(AnnotationWritersTest, EmptyColourArraysSurviveSaving) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const std::string bytes = AnnotationsPdf({
      "<< /Type /Annot /Subtype /Link /Rect [20 20 120 60] /C [ ] /BS << /W 1 /S /S >> >>",
      "<< /Subtype /Link /Rect [20 80 120 120] /Border [0 0 1] >>",
      "<< /Type /Annot /Subtype /Square /Rect [150 20 250 60] /C [] /IC [] >>",
      "<< /Type /Annot /Subtype /Line /Rect [150 80 250 120] /L [150 100 250 100] /C [1 0 0] /IC[] >>",
      "<< /Type /Annot /Subtype /Link /Rect [20 140 120 180] /C [] >>",
      "<< /Type /Annot /Subtype /Link /Rect [20 200 120 240] /C [] >>",
  });
  const fs::path full = scratch_ / "empty-colours-full.pdf";
  {
    const auto document = OpenBytes("empty-colours.pdf", bytes);
    const auto page = FirstPage(*document);
    std::vector<bool> transparent;
    for (std::size_t i = 0; i < 6; ++i) transparent.push_back(At(*page, i)->IsColorTransparent());
    EXPECT_EQ(transparent, (std::vector<bool>{true, false, true, false, true, true}));
    // Writers of other entries, so that each dictionary is written anew.
    AtAs<Link>(*page, 0)->SetHighlightMode(3);
    AtAs<Link>(*page, 1)->SetHighlightMode(3);
    AtAs<Square>(*page, 2)->SetLineWidth(2);
    AtAs<Line>(*page, 3)->SetLineWidth(2);
    At(*page, 4)->SetColor(30, 3, {});
    At(*page, 5)->SetColor(30, 3, {0, 0, 1});
    EXPECT_FALSE(At(*page, 4)->IsColorTransparent());
    EXPECT_FALSE(At(*page, 5)->IsColorTransparent());
    SaveInFull(*document, full);
  }
  const std::string program =
      "import pikepdf, sys\n"
      "def entry(a, key):\n  return [float(x) for x in a[key]] if key in a else None\n"
      "for path in sys.argv[1:]:\n"
      "  pdf = pikepdf.open(path)\n"
      "  print([(entry(a, '/C'), entry(a, '/IC')) for a in pdf.pages[0].obj.Annots])\n";
  const std::string expected =
      "[([], None), (None, None), ([], []), ([1.0, 0.0, 0.0], []), (None, None), ([0.0, 0.0, 1.0], None)]\n";
  const fs::path incremental = scratch_ / "empty-colours.pdf";
  EXPECT_EQ(RunPython(program, {incremental, full}), expected + expected);
  EXPECT_TRUE(QpdfCheckClean(full));
  // Read back by the library from the rewritten file.
  const auto reread = Open(full, false);
  EXPECT_TRUE(At(*FirstPage(*reread), 0)->IsColorTransparent());
  EXPECT_TRUE(At(*FirstPage(*reread), 2)->IsColorTransparent());
  EXPECT_FALSE(At(*FirstPage(*reread), 1)->IsColorTransparent());
}

// Refused arguments: each call throws before anything changes, so that the document has
// nothing to save afterwards.
TEST_F(AnnotationWritersTest, RefusalsChangeNothing) {
  const auto document = Open(CopyToScratch(TypedData("pdfmark-annotations.pdf"), "refusals.pdf"), true);
  const auto pages = document->GetPages();
  const auto square = AtAs<Square>(*pages[1], 1);
  const auto line = AtAs<Line>(*pages[1], 3);
  const auto note = AtAs<StickyNote>(*pages[0], 0);
  const auto link = AtAs<Link>(*pages[1], 7);
  const auto freeText = AtAs<FreeText>(*pages[0], 8);
  const auto sound = AtAs<Sound>(*pages[1], 10);
  const auto rubberStamp = AtAs<Stamp>(*pages[1], 6);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> tooMany(300, 1.0);
  struct Refusal {
    const char* name;
    std::function<void()> call;
    std::int32_t code;
  };
  // A handle whose annotation has been removed from its page: its object is deleted, and the
  // store answers that the file holds no such object.
  const auto removed = AtAs<Square>(*pages[0], 4);
  pages[0]->RemoveAnnotation(removed);
  const std::vector<Refusal> refusals = {
      {"removed width", [&] { removed->SetLineWidth(2); }, ERR_PDF_STRUCTURE},
      {"removed colour", [&] { removed->SetInteriorColor(30, 3, {0, 0, 1}); }, ERR_PDF_STRUCTURE},
      {"removed again", [&] { pages[0]->RemoveAnnotation(removed); }, ERR_OBJECT_NOT_FOUND},
      {"width -1", [&] { square->SetLineWidth(-1); }, ERR_WRONG_PARAM},
      {"width NaN", [&] { square->SetLineWidth(nan); }, ERR_WRONG_PARAM},
      {"width infinite", [&] { freeText->SetLineWidth(std::numeric_limits<double>::infinity()); }, ERR_WRONG_PARAM},
      {"dash 3 -1", [&] { square->SetLineDashPattern({3, -1}, 0); }, ERR_WRONG_PARAM},
      {"dash 0 0", [&] { square->SetLineDashPattern({0, 0}, 0); }, ERR_WRONG_PARAM},
      {"dash NaN", [&] { line->SetLineDashPattern({nan}, 0); }, ERR_WRONG_PARAM},
      {"300 dashes", [&] { line->SetLineDashPattern(tooMany, 0); }, ERR_WRONG_PARAM},
      {"IC of two", [&] { square->SetInteriorColor(30, 3, {0, 1}); }, ERR_WRONG_PARAM},
      {"IC of another format", [&] { square->SetInteriorColor(20, 1, {0, 1, 0}); }, ERR_WRONG_PARAM},
      {"ending 10", [&] { line->SetLineEnding(10, 5); }, ERR_WRONG_PARAM},
      {"ending -1", [&] { line->SetLineEnding(5, -1); }, ERR_WRONG_PARAM},
      {"free text style 10", [&] { freeText->SetLineEndingStyle(10); }, ERR_WRONG_PARAM},
      {"empty icon", [&] { note->SetIconName(""); }, ERR_WRONG_PARAM},
      {"icon with NUL", [&] { sound->SetIconName(String("a\0b", 3)); }, ERR_WRONG_PARAM},
      {"highlight 4", [&] { link->SetHighlightMode(4); }, ERR_WRONG_PARAM},
      {"highlight -1", [&] { link->SetHighlightMode(-1); }, ERR_WRONG_PARAM},
      {"border style 7", [&] { link->SetBorderStyle(7); }, ERR_WRONG_PARAM},
      {"singular stamp matrix", [&] { rubberStamp->SetTransformationMatrix(Matrix(1, 2, 2, 4, 0, 0)); },
       ERR_WRONG_PARAM},
      {"stamp matrix NaN", [&] { rubberStamp->SetTransformationMatrix(Matrix(1, 0, 0, 1, nan, 0)); },
       ERR_WRONG_PARAM},
      {"another page's annotation", [&] { pages[1]->RemoveAnnotation(At(*pages[0], 2)); }, ERR_OBJECT_NOT_FOUND},
      {"no handle", [&] { pages[1]->RemoveAnnotation({}); }, ERR_WRONG_PARAM},
  };
  const fs::path before = scratch_ / "refusals-before.pdf";
  const fs::path after = scratch_ / "refusals-after.pdf";
  SaveInFull(*document, before);
  // The next save appends to the file just written: the result is kept aside first.
  fs::copy_file(before, scratch_ / "refusals-before-copy.pdf");
  const std::uint64_t stamp = document->GetCore()->GetDocument().GetChangeStamp();
  for (const Refusal& refusal : refusals) EXPECT_EQ(CodeOf(refusal.call), refusal.code) << refusal.name;
  EXPECT_EQ(document->GetCore()->GetDocument().GetChangeStamp(), stamp);
  SaveInFull(*document, after);
  if (!Velmora::Testing::HaveTool("qpdf")) return;
  const auto objects = [](const fs::path& path) {
    return RunCommand("qpdf --json=2 --json-key=qpdf " + ShellQuote(path) + " | /usr/bin/python3 -c " +
                      ShellQuote("import json,sys\nj=json.load(sys.stdin)['qpdf'][1]\nj.pop('trailer',None)\n"
                                 "print(json.dumps(j,sort_keys=True))"));
  };
  EXPECT_EQ(objects(scratch_ / "refusals-before-copy.pdf"), objects(after));
}

// The sound stream's parameters, and their defaults.
TEST_F(AnnotationWritersTest, SoundParameters) {
  const auto document = OpenBytes(
      "sounds.pdf",
      AnnotationsPdf({"<< /Type /Annot /Subtype /Sound /Rect [0 0 20 20] /P {P} /Sound {X0} /Name /Speaker >>",
                      "<< /Type /Annot /Subtype /Sound /Rect [0 0 20 20] /P {P} /Sound {X1} >>",
                      "<< /Type /Annot /Subtype /Sound /Rect [0 0 20 20] /P {P} >>",
                      "<< /Type /Annot /Subtype /Sound /Rect [0 0 20 20] /P {P} /Sound {X2} >>"},
                     {"<< /Type /Sound /R 8000 /C 2 /B 16 /E /Signed /Length 4 >>\nstream\nabcd\nendstream",
                      "<< /Type /Sound /R 22050.5 /Length 2 >>\nstream\nab\nendstream",
                      "<< /Type /Sound /Length 2 >>\nstream\nab\nendstream"}));
  const PageHandle page = FirstPage(*document);
  const auto full = AtAs<Sound>(*page, 0);
  EXPECT_EQ(full->GetSampleRate(), 8000);
  EXPECT_EQ(full->GetChannelCount(), 2);
  EXPECT_EQ(full->GetBitsPerSample(), 16);
  EXPECT_EQ(full->GetSoundCompressionFormat(), "Signed");
  const auto bare = AtAs<Sound>(*page, 1);
  EXPECT_EQ(bare->GetSampleRate(), 22050.5);
  EXPECT_EQ(bare->GetChannelCount(), 1);
  EXPECT_EQ(bare->GetBitsPerSample(), 8);
  const auto none = AtAs<Sound>(*page, 2);
  for (const auto& call : std::vector<std::function<void()>>{[&] { none->GetSampleRate(); },
                                                            [&] { none->GetChannelCount(); },
                                                            [&] { none->GetBitsPerSample(); }})
    EXPECT_EQ(CodeOf(call), ERR_INCONSISTENCY);
  EXPECT_EQ(CodeOf([&] { AtAs<Sound>(*page, 3)->GetSampleRate(); }), ERR_NOT_INITIALIZED);
}

// What poppler draws from the written entries: the square's blue interior and 4-point
// border, the note's new icon, the line's filled arrow at its start and none at its end.
TEST_F(AnnotationWritersTest, ReadersDrawTheWrittenEntries) {
  if (!HaveOracles() || !HaveRenderer()) GTEST_SKIP() << "qpdf, pikepdf or pdftoppm missing";
  const fs::path source = TypedData("pdfmark-annotations.pdf");
  const fs::path edited = scratch_ / "drawn.pdf";
  {
    const auto document = Open(CopyToScratch(source, "drawn-source.pdf"), true);
    const auto pages = document->GetPages();
    const auto square = AtAs<Square>(*pages[1], 1);
    square->SetInteriorColor(30, 3, {0, 0, 1});
    square->SetLineWidth(4);
    AtAs<StickyNote>(*pages[0], 0)->SetIconName("Key");
    AtAs<Line>(*pages[1], 3)->SetLineEnding(4, 5);
    SaveInFull(*document, edited);
  }
  // Page 2: the square fills [200 500 300 560], its border is C (red); the line runs along L.
  const std::string program =
      "import subprocess, sys, tempfile, os, pikepdf\n"
      "from PIL import Image\n"
      "def render(path, page):\n"
      "  d = tempfile.mkdtemp()\n"
      "  subprocess.run(['pdftoppm', '-r', '72', '-f', str(page), '-l', str(page), '-png', path, d + '/p'], check=True)\n"
      "  return Image.open(os.path.join(d, sorted(os.listdir(d))[0])).convert('RGB')\n"
      "before, after = sys.argv[1], sys.argv[2]\n"
      "img = render(after, 2)\n"
      "h = img.height\n"
      "r, g, b = img.getpixel((250, h - 530))\n"
      "print('blue', r <= 3 and g <= 3 and b >= 252)\n"
      "row = [img.getpixel((x, h - 530)) for x in range(190, 240)]\n"
      "border = sum(1 for p in row if p[0] > 200 and p[1] < 60 and p[2] < 60)\n"
      "print('border', 3 <= border <= 5)\n"
      "note0, note1 = render(before, 1), render(after, 1)\n"
      "box = (72, note0.height - 620, 92, note0.height - 600)\n"
      "print('icon changed', list(note0.crop(box).getdata()) != list(note1.crop(box).getdata()))\n"
      "edited = pikepdf.open(after)\n"
      "L = [float(x) for x in edited.pages[1].obj.Annots[3].L]\n"
      "def ink(x, y):\n"
      "  return sum(1 for dx in range(-7, 8) for dy in range(-7, 8)\n"
      "             if sum(img.getpixel((int(x) + dx, h - int(y) + dy))) < 600)\n"
      "print('arrow at start', ink(L[0], L[1]) > 2 * ink(L[2], L[3]))\n";
  EXPECT_EQ(RunPython(program, {source, edited}), "blue True\nborder True\nicon changed True\narrow at start True\n");
}

// A stamp of the corpus moved by (100, 0) with its appearance kept: the same N object with
// the same bytes, drawn at the new place as it was at the old one (the page's other stamp,
// which lies inside it, hidden in both files). The one-argument form still removes AP.
TEST_F(AnnotationWritersTest, MovedStampKeepsItsAppearance) {
  const fs::path source = fs::path(QUARLIN_CORPUS_DIR) / "pdfium/annotation_stamp_with_ap.pdf";
  if (!fs::exists(source)) GTEST_SKIP() << "no corpus";
  if (!HaveOracles() || !HaveRenderer()) GTEST_SKIP() << "qpdf, pikepdf or pdftoppm missing";
  const fs::path before = scratch_ / "stamp-before.pdf";
  const fs::path beforeCopy = scratch_ / "stamp-before-copy.pdf";
  const fs::path moved = scratch_ / "stamp-moved.pdf";
  Annotation::Rectangle rect{};
  {
    const auto document = Open(CopyToScratch(source, "stamp.pdf"), true);
    const PageHandle page = FirstPage(*document);
    std::vector<AnnotationPtr> stamps;
    for (const auto& annotation : page->EnumerateAnnotations())
      if (std::dynamic_pointer_cast<Stamp>(annotation)) stamps.push_back(annotation);
    ASSERT_EQ(stamps.size(), 2u);
    stamps[1]->SetFlag(Annotation::FLAG_HIDDEN, true);
    SaveInFull(*document, before);
    fs::copy_file(before, beforeCopy);
    rect = stamps[0]->GetCoordinates();
    rect[0] += 100;
    rect[2] += 100;
    stamps[0]->SetCoordinates(rect, true);
    EXPECT_TRUE(stamps[0]->GetDictionary()->AP.IsNotNull());
    SaveInFull(*document, moved);
    stamps[0]->SetCoordinates(rect);
    EXPECT_TRUE(stamps[0]->GetDictionary()->AP.IsNull());
  }
  // The page's text differs from place to place: both files are drawn without it. The moved
  // stamp runs past the page's right edge: the part on the page is compared.
  const std::string program =
      "import subprocess, sys, tempfile, os, pikepdf\n"
      "from PIL import Image, ImageChops\n"
      "def render(path):\n"
      "  d = tempfile.mkdtemp()\n"
      "  blank = pikepdf.open(path)\n"
      "  blank.pages[0].obj.Contents = blank.make_stream(b'')\n"
      "  blank.save(d + '/blank.pdf')\n"
      "  subprocess.run(['pdftoppm', '-r', '72', '-f', '1', '-l', '1', '-png', d + '/blank.pdf', d + '/p'], check=True)\n"
      "  return Image.open(d + '/p-1.png').convert('RGB')\n"
      "old, new = pikepdf.open(sys.argv[1]), pikepdf.open(sys.argv[2])\n"
      "a, b = old.pages[0].obj.Annots[0], new.pages[0].obj.Annots[0]\n"
      "print(a.AP.N.objgen == b.AP.N.objgen, a.AP.N.read_raw_bytes() == b.AP.N.read_raw_bytes())\n"
      "r = [float(x) for x in a.Rect]\n"
      "first, second = render(sys.argv[1]), render(sys.argv[2])\n"
      "h = first.height\n"
      "x0, x1, y0, y1 = int(r[0]) + 1, int(r[2]) - 1, int(h - r[3]) + 1, int(h - r[1]) - 1\n"
      "width = min(x1, first.width - 100) - x0\n"
      "diff = ImageChops.difference(first.crop((x0, y0, x0 + width, y1)), second.crop((x0 + 100, y0, x0 + 100 + width, y1)))\n"
      "print(width > 300, max(m for _, m in diff.getextrema()) <= 2)\n";
  EXPECT_EQ(RunPython(program, {beforeCopy, moved}), "True True\nTrue True\n");
}

// Inside a change log, each shape whose appearance a change removed gets a generated one, which
// pdftoppm draws inside its Rect (against the page drawn without annotations; the circle, whose
// border is 0 wide, by its grey fill) and qpdf finds sound; a reply changed in the same log and a change made
// outside any log get none.
TEST_F(AnnotationWritersTest, ChangedShapesGetGeneratedAppearances) {
  if (!HaveOracles() || !HaveRenderer()) GTEST_SKIP() << "qpdf, pikepdf or pdftoppm missing";
  const fs::path edited = scratch_ / "generated.pdf";
  {
    const auto document =
        Open(CopyToScratch(TypedData("pdfmark-annotations.pdf"), "generated-source.pdf"), true);
    const auto pages = document->GetPages();
    AtAs<Square>(*pages[0], 4)->SetLineWidth(3);
    AnnotationChangeLog log;
    // Ink, square, circle, line, polygon and polyline of page 2, all without AP.
    for (std::size_t index = 0; index < 6; ++index) At(*pages[1], index)->SetColor(30, 3, {0, 0.6, 0});
    At(*pages[0], 5)->SetFlag(Annotation::FLAG_LOCKED, true);
    EXPECT_EQ(log.GetCount(), 7u);
    EXPECT_EQ(log.DrawMissingAppearances(), 6u);
    SaveInFull(*document, edited);
  }
  const std::string program =
      "import subprocess, sys, tempfile, os, pikepdf\n"
      "from PIL import Image, ImageChops\n"
      "f = sys.argv[1]\n"
      "q = subprocess.run(['qpdf', '--check', f], capture_output=True, text=True)\n"
      "print('clean', q.returncode == 0)\n"
      "def render(extra):\n"
      "  d = tempfile.mkdtemp()\n"
      "  subprocess.run(['pdftoppm', '-r', '72', '-f', '2', '-l', '2', '-png'] + extra + [f, d + '/p'], "
      "check=True)\n"
      "  return Image.open(os.path.join(d, sorted(os.listdir(d))[0])).convert('RGB')\n"
      "shown, bare = render([]), render(['-hide-annotations'])\n"
      "pdf = pikepdf.open(f)\n"
      "H = shown.height\n"
      "for a in list(pdf.pages[1].Annots)[:6]:\n"
      "  r = [float(v) for v in a.Rect]\n"
      "  box = (int(r[0]), int(H - r[3]), int(r[2]), int(H - r[1]))\n"
      "  diff = ImageChops.difference(shown.crop(box), bare.crop(box)).convert('L')\n"
      "  print(str(a.Subtype), isinstance(a.AP.N, pikepdf.Stream), sum(1 for v in diff.getdata() if v > 40) "
      "> 10)\n"
      "print('untouched', '/AP' in pdf.pages[0].Annots[4], 'reply', '/AP' in pdf.pages[0].Annots[5])\n";
  EXPECT_EQ(RunPython(program, {edited}),
            "clean True\n/Ink True True\n/Square True True\n/Circle True True\n/Line True True\n"
            "/Polygon True True\n/PolyLine True True\nuntouched False reply False\n");
}

// An underline without appearance recoloured inside a change log gets one: pdftoppm draws it
// where it draws the underline without one (the file with AP removed), a line along the lower
// edge of each quadrilateral, and nothing of its colour along their upper edges; qpdf finds
// the file sound.
TEST_F(AnnotationWritersTest, ChangedUnderlineIsSavedAsALineUnderItsText) {
  if (!HaveOracles() || !HaveRenderer()) GTEST_SKIP() << "qpdf, pikepdf or pdftoppm missing";
  Testing::MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] >>");
  pdf.Add(
      "<< /Type /Annot /Subtype /Underline /Rect [20 60 160 120] /F 4 /C [1 0 0] "
      "/QuadPoints [20 120 100 120 20 100 100 100 20 80 160 80 20 60 160 60] >>");
  const fs::path edited = scratch_ / "underline.pdf";
  {
    const auto document = OpenBytes("underline-source.pdf", pdf.Bytes(1));
    AnnotationChangeLog log;
    At(*FirstPage(*document), 0)->SetColor(30, 3, {0, 0, 1});
    EXPECT_EQ(log.DrawMissingAppearances(), 1u);
    SaveInFull(*document, edited);
  }
  const std::string program =
      "import subprocess, sys, tempfile, pikepdf\n"
      "from PIL import Image\n"
      "f = sys.argv[1]\n"
      "print('clean', subprocess.run(['qpdf', '--check', f], capture_output=True).returncode == 0)\n"
      "d = tempfile.mkdtemp()\n"
      "pdf = pikepdf.open(f)\n"
      "a = pdf.pages[0].Annots[0]\n"
      "print(str(a.Subtype), isinstance(a.AP.N, pikepdf.Stream))\n"
      "del a['/AP']\n"
      "pdf.save(d + '/peer.pdf')\n"
      "def rows(path, name):\n"
      "  subprocess.run(['pdftoppm', '-r', '144', '-png', path, d + '/' + name], check=True)\n"
      "  im = Image.open(d + '/' + name + '-1.png').convert('RGB')\n"
      "  return [y for y in range(im.height) if im.getpixel((120, y))[2] > 150 and im.getpixel((120, y))[0] "
      "< 100]\n"
      "ours, peer = rows(f, 'ours'), rows(d + '/peer.pdf', 'peer')\n"
      "band = lambda rs, y: [r for r in rs if abs(r - (400 - 2 * y)) <= 3]\n"
      "centre = lambda rs: sum(rs) / len(rs) if rs else -99\n"
      "print('upper edges', band(ours, 120) + band(ours, 80))\n"
      "print('lower edges', bool(band(ours, 100)), bool(band(ours, 60)), len(ours) == len(band(ours, 100) + "
      "band(ours, 60)))\n"
      "print('as the peer', all(abs(centre(band(ours, y)) - centre(band(peer, y))) <= 1.01 for y in (100, "
      "60)))\n";
  EXPECT_EQ(RunPython(program, {edited}),
            "clean True\n/Underline True\nupper edges []\nlower edges True True True\nas the peer True\n");
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
