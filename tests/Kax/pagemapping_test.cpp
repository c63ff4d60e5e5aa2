// The mapping between scene and engine page coordinates, on the pages of a real PDF turned by
// qpdf and cropped by pikepdf, whose words poppler gives, and on hand-made pages for the exact
// cases and the round trip.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/geometry.h"
#include "engine/base/error.h"
#include "engine/document/pdfdocument.h"
#include "pdf/error.h"
#include "tests/Kax/documentkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/document/documentkit.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace {

namespace Kax = Velmora::Kax;
namespace Tolk = Velmora::Tolk;
using Kax::Testing::KaxTestDocument;
using Kax::Testing::KaxTestPage;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// A PDF conversion document whose pages are drawn from poppler's words, placed from the
// top-left corner of the crop box as the engine places its page content.
class MappingEngineDocument : public Tolk::PDF::Document {
 public:
  MappingEngineDocument(std::shared_ptr<Velmora::Mosk::DAL::Document> pdf, const std::string& path)
      : Tolk::PDF::Document(Tolk::Options(), std::move(pdf), 0, nullptr) {
    std::map<std::uint32_t, std::vector<Tolk::Testing::Word>> pageWords;
    for (std::uint32_t n = 1; n <= GetNumberOfPages(); ++n) {
      pageWords[n] = Tolk::Testing::PdftotextWords(path, n, true);
    }
    words = std::make_shared<Tolk::Testing::WordDrawer>(this, std::move(pageWords));
    drawer = words;
  }
  std::shared_ptr<Tolk::Testing::WordDrawer> words;
};

// The crop boxes pdfinfo prints, by page.
std::map<int, Kax::PdfRect> MappingCropBoxes(const std::string& pdf) {
  const std::string out = RunCommand("pdfinfo -box -f 1 -l 1000 " + ShellQuote(pdf));
  static const std::regex crop(R"(Page\s+(\d+) CropBox:\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+))");
  std::map<int, Kax::PdfRect> boxes;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), crop); it != std::sregex_iterator(); ++it) {
    boxes[std::stoi((*it)[1])] = {std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]),
                                  std::stod((*it)[5])};
  }
  return boxes;
}

class KaxPageMappingTest : public Velmora::Mosk::DAL::Testing::DalTest {
 protected:
  void SetUp() override {
    if (!Tolk::Testing::HavePoppler() || !Velmora::Testing::HaveTool("qpdf")) {
      GTEST_SKIP() << "poppler-utils or qpdf missing";
    }
    DalTest::SetUp();
    original_ = Tolk::Testing::DocumentFixture("words.pdf");
  }

  // The copy `name` of the fixture made by `command` (which writes to $OUT).
  std::string MakeCopy(const std::string& name, const std::string& command) {
    const std::string out = (folder_ / name).string();
    int status = -1;
    RunCommand("IN=" + ShellQuote(original_) + "; OUT=" + ShellQuote(out) + "; " + command, &status);
    return out;
  }

  // A document over `pdf` whose test pages carry pdfinfo's crop boxes.
  std::unique_ptr<KaxTestDocument> Open(const std::string& pdf, MappingEngineDocument** engineOut) {
    auto document = std::make_unique<KaxTestDocument>();
    const std::shared_ptr<Velmora::Mosk::DAL::Document> library(DalTest::Open(pdf).release());
    auto* engine = new MappingEngineDocument(library, pdf);
    document->SetConversionDocument(engine);
    for (const auto& [number, crop] : MappingCropBoxes(pdf)) {
      KaxTestPage* page = document->AddPage(Kax::PdfRectToSceneRect(crop));
      page->SetTolkPage(engine->GetPage(static_cast<std::uint32_t>(number)));
    }
    *engineOut = engine;
    return document;
  }

  void CheckWords();

  std::string original_;
  Velmora::Testing::ScratchFolder folder_;
};

TEST_F(KaxPageMappingTest, WordsComeBackToTheirPlaceInTheUnrotatedFile) {
  try {
    CheckWords();
  } catch (const Tolk::Error& e) {
    FAIL() << e.ToString();
  } catch (const Velmora::Mosk::Error& e) {
    FAIL() << e.ToString();
  }
}

void KaxPageMappingTest::CheckWords() {
  const struct {
    const char* name;
    const char* command;
  } variants[] = {
      {"rot0.pdf", "cp \"$IN\" \"$OUT\""},
      {"rot90.pdf", "qpdf --rotate=+90 \"$IN\" \"$OUT\""},
      {"rot180.pdf", "qpdf --rotate=+180 \"$IN\" \"$OUT\""},
      {"rot270.pdf", "qpdf --rotate=+270 \"$IN\" \"$OUT\""},
      {"crop.pdf",
       "/usr/bin/python3 -c 'import pikepdf,sys; p=pikepdf.open(sys.argv[1])\n"
       "for page in p.pages: page.obj.CropBox=pikepdf.Array([36,72,560,800])\n"
       "p.save(sys.argv[2])' \"$IN\" \"$OUT\""},
  };
  const std::map<int, Kax::PdfRect> originalCrops = MappingCropBoxes(original_);
  ASSERT_EQ(originalCrops.size(), 5u);
  for (const auto& variant : variants) {
    SCOPED_TRACE(variant.name);
    const std::string copy = MakeCopy(variant.name, variant.command);
    ASSERT_TRUE(std::filesystem::exists(copy));
    MappingEngineDocument* engine = nullptr;
    std::unique_ptr<KaxTestDocument> document = Open(copy, &engine);
    ASSERT_EQ(document->GetPageCount(), 5);
    bool sawAlpha = false;
    for (quint32 n = 1; n <= 5; ++n) {
      SCOPED_TRACE("page " + std::to_string(n));
      // The words of the unrotated original in PDF coordinates, by text and occurrence.
      const Kax::PdfRect crop = originalCrops.at(static_cast<int>(n));
      std::map<std::string, std::vector<Kax::PdfRect>> expected;
      for (const Tolk::Testing::Word& w : Tolk::Testing::PdftotextWords(original_, n)) {
        expected[w.text].push_back(
            {w.xMin + crop.left, crop.top - w.yMax, w.xMax + crop.left, crop.top - w.yMin});
      }
      Kax::Error err;
      const QList<QRectF> scene = document->GetConversionTokens(n, &err);
      EXPECT_TRUE(err.IsEmpty());
      const std::vector<Tolk::Testing::Word>& drawn = engine->words->Words(n);
      ASSERT_EQ(static_cast<std::size_t>(scene.size()), drawn.size());
      ASSERT_FALSE(drawn.empty());
      std::map<std::string, std::size_t> seen;
      for (qsizetype i = 0; i < scene.size(); ++i) {
        const std::string& text = drawn[static_cast<std::size_t>(i)].text;
        const std::vector<Kax::PdfRect>& boxes = expected[text];
        const std::size_t k = seen[text]++;
        ASSERT_LT(k, boxes.size()) << text;
        const Kax::PdfRect got = Kax::SceneRectToPdfRect(scene[i]);
        EXPECT_NEAR(got.left, boxes[k].left, 1.0) << text;
        EXPECT_NEAR(got.bottom, boxes[k].bottom, 1.0) << text;
        EXPECT_NEAR(got.right, boxes[k].right, 1.0) << text;
        EXPECT_NEAR(got.top, boxes[k].top, 1.0) << text;
      }

      // The scene box of "Alpha" becomes exactly that word's box in the engine's selection.
      // The fixture's lines overlap (a word's box reaches into the next line's), so the box's
      // middle part selects that word alone.
      std::vector<Tolk::TokenInfo> infos;
      engine->GetTokenInfos(n, infos);
      ASSERT_EQ(infos.size(), drawn.size());
      for (qsizetype i = 0; i < scene.size(); ++i) {
        if (drawn[static_cast<std::size_t>(i)].text != "Alpha") continue;
        sawAlpha = true;
        auto* page = static_cast<KaxTestPage*>(document->GetPage(n));
        const Tolk::TokenInfo& alpha = infos[static_cast<std::size_t>(i)];
        document->DeselectAll();
        ASSERT_TRUE(page->AddConversionArea(scene[i]));
        document->ApplyConversionSelection(&err);
        EXPECT_TRUE(err.IsEmpty());
        ASSERT_EQ(engine->GetSelection().count(n), 1u);
        const std::vector<Tolk::SelectionRect>& rects = engine->GetSelection().at(n);
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_NEAR(rects[0].left, alpha.left, 1e-3);
        EXPECT_NEAR(rects[0].right, alpha.right, 1e-3);
        EXPECT_NEAR(rects[0].top, alpha.top, 1e-3);
        EXPECT_NEAR(rects[0].bottom, alpha.bottom, 1e-3);

        const QRectF middle = scene[i].adjusted(scene[i].width() * 0.3, scene[i].height() * 0.3,
                                                -scene[i].width() * 0.3, -scene[i].height() * 0.3);
        document->DeselectAll();
        ASSERT_TRUE(page->AddConversionArea(middle));
        document->ApplyConversionSelection(&err);
        std::vector<Tolk::TokenInfo> selected;
        engine->GetSelectedTokenInfos(n, selected);
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_EQ(selected[0], alpha);
        const QList<QRectF> back = document->GetSelectedConversionTokens(n, middle);
        ASSERT_EQ(back.size(), 1);
        EXPECT_NEAR(back[0].x(), scene[i].x(), 1e-6);
        EXPECT_NEAR(back[0].y(), scene[i].y(), 1e-6);
        document->DeselectAll();
        break;
      }
    }
    EXPECT_TRUE(sawAlpha);
  }
}

// Hand-made pages: an engine page of 600 × 800 points turned by `rotation`, under a crop box
// whose lower-left corner is (x0, y0).
struct MappingHandPage {
  MappingHandPage(std::uint32_t rotation, double x0, double y0) {
    Tolk::Testing::PageSpec spec;
    spec.width = 600;
    spec.height = 800;
    spec.rotation = rotation;
    engine = new Tolk::Testing::FixtureDocument({spec});
    document.SetConversionDocument(engine);
    page = document.AddPage(Kax::PdfRectToSceneRect({x0, y0, x0 + 600, y0 + 800}));
    page->SetTolkPage(engine->GetPage(1));
  }
  KaxTestDocument document;
  Tolk::Testing::FixtureDocument* engine;
  KaxTestPage* page;
};

TEST(KaxPageMappingHandTest, CornersRoundingAndRoundTrips) {
  {
    MappingHandPage hand(0, 36, 72);
    EXPECT_EQ(hand.page->TolkPointToScenePoint(0.0, 0.0), QPointF(36, -(800 + 72)));
  }
  {
    MappingHandPage hand(90, 36, 72);
    const QPointF pdf = hand.page->GetTolkToPdfMatrix().Map(10, 25);
    EXPECT_EQ(pdf, QPointF(25 + 36, 10 + 72));
  }
  {
    // Image x = scene x − 0.5: Qt's rounding takes −2.5 up to −2 and 2.5 up to 3.
    MappingHandPage hand(0, 0.5, 0);
    EXPECT_EQ(hand.page->ScenePointToTolkPoint(QPoint(-2, -400)).x(), -2);
    EXPECT_EQ(hand.page->ScenePointToTolkPoint(QPoint(3, -400)).x(), 3);
  }
  std::mt19937 random(99);
  for (std::uint32_t rotation : {0u, 90u, 180u, 270u}) {
    MappingHandPage hand(rotation, 36, 72);
    EXPECT_EQ(hand.page->GetTolkRotation(), static_cast<int>(rotation));
    // The two maps are inverses: a token box comes back as the selection rectangle it was.
    const Tolk::TokenInfo token{100, 180, 40, 52, 0};
    const Tolk::SelectionRect selection =
        hand.page->SceneRectToTolkRect(hand.page->TolkRectToSceneRect(token));
    EXPECT_EQ(selection, (Tolk::SelectionRect{40, 52, 100, 180})) << rotation;
    int wrong = 0;
    for (int i = 0; i < 10000; ++i) {
      const QPoint scene(static_cast<int>(random() % 2000) - 1000, static_cast<int>(random() % 2000) - 1000);
      if (hand.page->TolkPointToScenePoint(hand.page->ScenePointToTolkPoint(scene)) != scene) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << rotation;
  }
  // A rotation the map does not know leaves the token rectangle empty.
  MappingHandPage odd(0, 0, 0);
  odd.engine->GetPage(1)->rotation = 45;
  EXPECT_EQ(odd.page->TolkRectToSceneRect({1, 2, 3, 4, 0}), QRectF(0, 0, 0, 0));
}

}  // namespace
