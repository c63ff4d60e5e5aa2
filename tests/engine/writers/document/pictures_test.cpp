// Picture tokens of a generated page (one picture whole, one cut by a clip of two outlines)
// written as RTF picture shapes, checked on the text.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/pdfpage.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/document/pdf2document.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/writers/document/writerkit.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Tolk::Testing {

namespace {

std::string PicturesStream(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A page drawing a 16 x 16 RGB picture twice: whole at (50, 600)-(150, 650), and through a clip
// of two triangles at (50, 300)-(300, 400).
std::string PicturesPdf() {
  Mosk::DAL::Testing::MiniPdf file;
  const int catalog = file.Reserve();
  const int root = file.Reserve();
  std::string samples;
  for (int i = 0; i < 256; ++i) samples += std::string{static_cast<char>(i), static_cast<char>(200), '\x40'};
  const int image = file.Add(PicturesStream(
      "/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8", samples));
  const int content = file.Add(PicturesStream(
      "", "q 100 0 0 50 50 600 cm /Im0 Do Q\n"
          "q 50 300 m 150 300 l 50 400 l h 200 300 m 300 300 l 300 400 l h W n 250 0 0 100 50 300 cm /Im0 Do Q\n"));
  const int page = file.Add("<< /Type /Page /Parent " + file.Ref(root) +
                            " /MediaBox [0 0 612 792] /Resources << /XObject << /Im0 " + file.Ref(image) +
                            " >> >> /Contents " + file.Ref(content) + " >>");
  file.Set(catalog, "<< /Type /Catalog /Pages " + file.Ref(root) + " >>");
  file.Set(root, "<< /Type /Pages /Kids [" + file.Ref(page) + "] /Count 1 >>");
  return file.Bytes(catalog);
}

}  // namespace

class PicturesTest : public WriterEngineTest {};

TEST_F(PicturesTest, WholeAndClippedPictures) {
  std::filesystem::create_directories(Path("pdf"));
  const Mosk::Error started =
      Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, Path("pdf").string() + "/", nullptr, 1, 3, 6, false);
  ASSERT_TRUE(started.IsEmpty()) << started.ToString();
  const std::filesystem::path source = Path("pictures.pdf");
  Velmora::Testing::WriteFile(source, PicturesPdf());
  std::string rtf;
  std::vector<std::int32_t> orders;
  std::int32_t counter = -1;
  try {
    auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(source.string(), false, true),
                                                     nullptr, Mosk::DAL::DocumentOptions{});
    PDF::Document document(Options{}, pdf, 0, nullptr);
    document.SelectAllPages();
    RecordingSteps steps({{"writePageText", [&](PDF2Document& w) {
                             w.rtfBody.Clear();
                             std::size_t clipCursor = 0;
                             for (Token* t = w.page->tokenizer->firstToken; t; t = t->next) {
                               if (t->kind != Token::kObject || t->isBlank) continue;
                               orders.push_back(t->drawOrder);
                               w.WriteImageToken(clipCursor, *t, false, false, nullptr, nullptr, nullptr);
                             }
                             rtf = w.rtfBody.MemoryText();
                             counter = w.shapeIdCounter;
                             w.rtfBody.Clear();
                           }}});
    PDF2Document(&document, 0, Wide("pictures.rtf"), nullptr);
  } catch (const Error& e) {
    ADD_FAILURE() << e.ToString();
  } catch (const Mosk::Error& e) {
    ADD_FAILURE() << e.ToString();
  }
  EXPECT_TRUE(Mosk::DAL::UnInitialize().IsEmpty());
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(counter, 2);

  std::vector<std::string> shapes;
  const std::regex shape(R"(\{\\shp\{\\\*\\shpinst\\shpleft(\d+)\\shptop(\d+)\\shpright(\d+)\\shpbottom(\d+)\\shpbxpage\\shpbypage\\shpwr3\\shpfblwtxt1\\shpz(\d+)\\shplid(\d+)\n\{\\sp\{\\sn shapeType\}\{\\sv (\d+)\}\})");
  for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), shape); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    shapes.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str() + " z" + m[5].str() + " id" +
                     m[6].str() + " type" + m[7].str());
  }
  const std::string z1 = std::to_string(orders[0]), z2 = std::to_string(orders[1]);
  EXPECT_EQ(shapes, (std::vector<std::string>{"1000 2840 3000 3840 z" + z1 + " id0 type75",
                                              "1000 7840 6000 9840 z" + z2 + " id1 type0",
                                              "1000 7840 6000 9840 z" + z2 + " id1 type0"}));
  // Both outlines of the clipped picture carry the same picture.
  std::vector<std::string> pictures;
  const std::regex blip(R"(\\jpegblip\n([0-9a-f]+)\})");
  for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), blip); it != std::sregex_iterator(); ++it)
    pictures.push_back((*it)[1].str());
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[0].substr(0, 4), "ffd8");
  EXPECT_EQ(pictures[1], pictures[2]);
  EXPECT_EQ(std::count(rtf.begin(), rtf.end(), '{'), std::count(rtf.begin(), rtf.end(), '}'));
  // Each outline lists its vertices and a segment list that closes back to the first.
  const std::regex outline(R"(pVerticies\}\{\\sv 8;(\d+);([^}]*)\}\}\n\{\\sp\{\\sn pSegmentInfo\}\{\\sv 2;(\d+);)");
  std::size_t outlines = 0;
  for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), outline); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    const std::string points = m[2].str();
    const auto n = static_cast<std::size_t>(std::stoul(m[1].str()));
    EXPECT_EQ(static_cast<std::size_t>(std::count(points.begin(), points.end(), '(')), n);
    EXPECT_EQ(std::stoul(m[3].str()), 2 * n + 2);
    ++outlines;
  }
  EXPECT_EQ(outlines, 2u);
}

}  // namespace Velmora::Tolk::Testing
