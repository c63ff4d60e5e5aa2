// A page of line art converted end to end: its stroked paths, fills and clipped photo become
// RTF shapes, as many as the page's shape list holds merged paths; LibreOffice reads the file
// back and shows the drawing as pdftoppm shows the source. LibreOffice fills no RTF shape with
// a picture (it takes the fill colour and leaves the picture out), so the clipped photo's box is
// left out of that comparison; the photo is checked on the RTF text.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "engine/writers/document/pdf2document.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

struct ShapesFilesCount {
  std::size_t lines = 0;
  std::size_t fills = 0;
  std::size_t photos = 0;
  bool operator==(const ShapesFilesCount&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ShapesFilesCount& c) {
  return out << "lines=" << c.lines << " fills=" << c.fills << " photos=" << c.photos;
}

// The merged paths of the page's shape list as pdflayout prints it (walk order): a segment
// that the next one continues (same order, colour and width, starting or ending where it
// ends) does not start a new line.
ShapesFilesCount ShapesFilesExpected(const std::string& pdf) {
  const std::string out = Velmora::Testing::RunCommand(
      Velmora::Testing::ShellQuote(Velmora::Testing::Paths::PdfLayout()) + " -graphics " +
      Velmora::Testing::ShellQuote(pdf));
  struct Record {
    int kind, x0, y0, x1, y1;
    std::string rest;
  };
  std::vector<Record> records;
  std::istringstream lines(out);
  std::string line;
  const std::regex shape(R"(^SHAPE (\d) (-?\d+) (-?\d+) (-?\d+) (-?\d+) (.*)$)");
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, shape)) continue;
    records.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]), m[6]});
  }
  ShapesFilesCount count;
  int endX = 0, endY = 0;
  bool open = false;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    if (r.kind == 1) ++count.fills;
    if (r.kind != 0) {
      open = false;
      continue;
    }
    const bool continues = open && r.rest == records[i - 1].rest && ((r.x0 == endX && r.y0 == endY) ||
                                                                     (r.x1 == endX && r.y1 == endY));
    if (!continues) ++count.lines;
    const bool reversed = continues && !(r.x0 == endX && r.y0 == endY);
    endX = reversed ? r.x0 : r.x1;
    endY = reversed ? r.y0 : r.y1;
    open = true;
  }
  return count;
}

ShapesFilesCount ShapesFilesInRtf(const std::string& rtf) {
  ShapesFilesCount count;
  for (std::size_t at = rtf.find("\\shpinst"); at != std::string::npos; at = rtf.find("\\shpinst", at + 1)) {
    const std::size_t end = rtf.find("\\shpinst", at + 1);
    const std::string body = rtf.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (body.find("fillBlip") != std::string::npos) {
      ++count.photos;
    } else if (body.find("shapeType}{\\sv 20}") != std::string::npos || body.find("fFilled}{\\sv 0}") != std::string::npos) {
      if (body.find("lineColor") != std::string::npos) ++count.lines;
    } else if (body.find("fFilled}{\\sv 1}") != std::string::npos) {
      ++count.fills;
    }
  }
  return count;
}

}  // namespace

class ShapesFilesTest : public WriterEngineTest {};

TEST_F(ShapesFilesTest, VectorPageToRtf) {
  const std::string source = std::string(QUARLIN_TEST_DATA_DIR) + "/layout/vector-shapes.pdf";
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "no fixture";
  std::filesystem::create_directories(Path("pdf"));
  const Mosk::Error started =
      Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, Path("pdf").string() + "/", nullptr, 1, 3, 6, false);
  ASSERT_TRUE(started.IsEmpty()) << started.ToString();
  ShapesFilesCount expected = ShapesFilesExpected(source);
  expected.photos = 1;
  EXPECT_GE(expected.lines, 10u);
  EXPECT_EQ(expected.fills, 5u);

  Options options;
  options.SetLinesToRTF(true);
  std::vector<std::filesystem::path> outputs;
  try {
    auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(source, false, true), nullptr,
                                                     Mosk::DAL::DocumentOptions{});
    PDF::Document document(options, pdf, 0, nullptr);
    document.SelectAllPages();
    // The same page twice in a row, with shapes on the page and anchored to paragraphs: the
    // shapes outlive a conversion, none lost and none doubled.
    for (const bool anchored : {false, true, false}) {
      Options changed = document.GetOptions();
      changed.SetAnchorVGrToPar(anchored);
      document.SetOptions(changed);
      outputs.push_back(Path("vector-" + std::to_string(outputs.size()) + ".rtf"));
      PDF2Document(&document, 0, U8ToU16(outputs.back().string()), nullptr);
    }
  } catch (const Error& e) {
    ADD_FAILURE() << e.ToString();
  } catch (const Mosk::Error& e) {
    ADD_FAILURE() << e.ToString();
  }
  EXPECT_TRUE(Mosk::DAL::UnInitialize().IsEmpty());
  for (const std::filesystem::path& out : outputs) {
    SCOPED_TRACE(out.filename().string());
    const std::string rtf = Velmora::Testing::ReadFile(out);
    EXPECT_EQ(ShapesFilesInRtf(rtf), expected);
    EXPECT_EQ(std::count(rtf.begin(), rtf.end(), '{'), std::count(rtf.begin(), rtf.end(), '}'));
  }
  if (!Velmora::Testing::HaveTool("soffice") || !Velmora::Testing::HaveTool("pdftoppm"))
    GTEST_SKIP() << "LibreOffice or poppler-utils missing";
  const std::string check = Velmora::Testing::RunCommand(
      Velmora::Testing::ShellQuote(std::string(QUARLIN_SOURCE_DIR) + "/tests/tools/writercheck") +
      " --drawing --drawing-skip 330,442,570,672 --source " + Velmora::Testing::ShellQuote(source) + " " +
      Velmora::Testing::ShellQuote(outputs[0]));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(check, m, std::regex(R"(DRAWING \S+ agree=([0-9.]+))"))) << check;
  EXPECT_NE(check.find("office=ok"), std::string::npos) << check;
  EXPECT_GE(std::stod(m[1]), 0.95) << check;
  std::printf("%s", check.c_str());
}

// A Writer page's photo as a picture token: one picture shape at the photo's box within 1 pt
// (as mutool's trace places the picture), holding a JPEG of the picture's pixel size.
TEST_F(ShapesFilesTest, PhotoAsPictureShape) {
  const std::string source = std::string(QUARLIN_TEST_DATA_DIR) + "/layout/photo-page.pdf";
  if (!std::filesystem::exists(source) || !Velmora::Testing::HaveTool("mutool") ||
      !Velmora::Testing::HaveTool("djpeg"))
    GTEST_SKIP() << "no fixture, mutool or djpeg";
  const std::string trace = Velmora::Testing::RunCommand("mutool draw -F trace -o - " +
                                                         Velmora::Testing::ShellQuote(source) + " 2>/dev/null");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      trace, m, std::regex(R"re(<fill_image [^>]*transform="([-0-9.]+) 0 0 ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)" width="(\d+)" height="(\d+)")re")))
      << trace;
  const double box[4] = {std::stod(m[3]), std::stod(m[4]), std::stod(m[3]) + std::stod(m[1]),
                         std::stod(m[4]) + std::stod(m[2])};
  const std::string pixels = m[5].str() + " " + m[6].str();

  std::filesystem::create_directories(Path("pdf"));
  const Mosk::Error started =
      Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, Path("pdf").string() + "/", nullptr, 1, 3, 6, false);
  ASSERT_TRUE(started.IsEmpty()) << started.ToString();
  Options options;
  options.SetSmartVectGr(false);
  options.SetImagesToBkgrnd(false);
  const std::filesystem::path out = Path("photo.rtf");
  try {
    auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(source, false, true), nullptr,
                                                     Mosk::DAL::DocumentOptions{});
    PDF::Document document(options, pdf, 0, nullptr);
    document.SelectAllPages();
    PDF2Document(&document, 0, U8ToU16(out.string()), nullptr);
  } catch (const Error& e) {
    ADD_FAILURE() << e.ToString();
  } catch (const Mosk::Error& e) {
    ADD_FAILURE() << e.ToString();
  }
  EXPECT_TRUE(Mosk::DAL::UnInitialize().IsEmpty());
  // The file is written with CR LF line ends.
  const std::string rtf = Velmora::Testing::ReadFile(out);
  std::vector<std::smatch> shapes;
  const std::regex shape(
      R"(\{\\shp\{\\\*\\shpinst\\shpleft(-?\d+)\\shptop(-?\d+)\\shpright(-?\d+)\\shpbottom(-?\d+)[^\r\n]*\r?\n\{\\sp\{\\sn shapeType\}\{\\sv 75\}\}[\s\S]*?\\jpegblip\r?\n([0-9a-f]+)\})");
  for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), shape); it != std::sregex_iterator(); ++it)
    shapes.push_back(*it);
  ASSERT_EQ(shapes.size(), 1u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(std::stod(shapes[0][i + 1]) / 20.0, box[i], 1.0) << i;
  // The JPEG decodes to the picture's pixel size.
  const std::string hex = shapes[0][5].str();
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  Velmora::Testing::WriteFile(Path("photo.jpg"), bytes);
  const std::string size = Velmora::Testing::RunCommand("djpeg -pnm " + Velmora::Testing::ShellQuote(Path("photo.jpg")) +
                                                        " | head -c 64 | sed -n 2p");
  EXPECT_EQ(size.substr(0, pixels.size()), pixels) << size;
}

}  // namespace Velmora::Tolk::Testing
