// A page of line art converted end to end: its stroked paths, fills and clipped photo become
// RTF shapes, as many as the page's shape list holds merged paths; LibreOffice reads the file
// back and shows the drawing as pdftoppm shows the source. LibreOffice fills no RTF shape with
// a picture (it takes the fill colour and leaves the picture out), so the clipped photo's box is
// left out of that comparison; the photo is checked on the RTF text.
#include <gtest/gtest.h>

#include <list>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "engine/document/page.h"
#include "engine/input/shape.h"
#include "engine/writers/document/pagesteps.h"
#include "engine/writers/document/pdf2document.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "tests/common/testpaths.h"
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

// The VML shapes of a DOCX body: polylines are lines, freeforms fills, and a freeform filled
// with a picture part the photo.
ShapesFilesCount ShapesFilesInDocx(const std::string& xml) {
  ShapesFilesCount count;
  for (std::size_t at = xml.find("<v:polyline "); at != std::string::npos; at = xml.find("<v:polyline ", at + 1))
    ++count.lines;
  for (std::size_t at = xml.find("<v:shape style="); at != std::string::npos;
       at = xml.find("<v:shape style=", at + 1)) {
    const std::size_t end = xml.find("</v:shape>", at);
    if (xml.substr(at, end - at).find("<v:fill r:id=") != std::string::npos) {
      ++count.photos;
    } else {
      ++count.fills;
    }
  }
  return count;
}

// writercheck's drawing comparison of `output` with its `source` (`skip` adds options): LibreOffice
// opens the output and its render agrees with pdftoppm's on at least 95 % of the pixels.
void ShapesFilesDrawingAgrees(const std::string& source, const std::filesystem::path& output, const std::string& skip) {
  const std::string check = RunWriterCheck("--drawing " + skip + "--source " + Velmora::Testing::ShellQuote(source) +
                                           " " + Velmora::Testing::ShellQuote(output));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(check, m, std::regex(R"(DRAWING \S+ agree=([0-9.]+))"))) << check;
  EXPECT_NE(check.find("office=ok"), std::string::npos) << check;
  EXPECT_GE(std::stod(m[1]), 0.95) << check;
  std::printf("%s", check.c_str());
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

// DOCX packages take their templates from the source tree's data folder.
class ShapesFilesTest : public WriterTemplatesTest {};

TEST_F(ShapesFilesTest, VectorPageToRtf) {
  const std::string source = std::string(QUARLIN_TEST_DATA_DIR) + "/layout/vector-shapes.pdf";
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "no fixture";
  ASSERT_NO_FATAL_FAILURE(StartPdfLibrary());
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
  ShapesFilesDrawingAgrees(source, outputs[0], "--drawing-skip 330,442,570,672 ");
}

// The same page to DOCX twice in a row and then to RTF, with the pages kept and released
// after each: each output holds the page's polylines, fills and photo, none lost and none
// doubled; LibreOffice shows the DOCX drawing, photo included, as pdftoppm shows the source.
TEST_F(ShapesFilesTest, VectorPageToDocxTwiceThenRtf) {
  const std::string source = std::string(QUARLIN_TEST_DATA_DIR) + "/layout/vector-shapes.pdf";
  if (!std::filesystem::exists(source) || !Velmora::Testing::HaveTool("unzip")) GTEST_SKIP() << "no fixture or unzip";
  ASSERT_NO_FATAL_FAILURE(StartPdfLibrary());
  ShapesFilesCount expected = ShapesFilesExpected(source);
  expected.photos = 1;

  std::vector<std::filesystem::path> outputs;
  for (const std::uint32_t keep : {0u, 10u}) {
    Options options;
    options.SetLinesToRTF(true);
    options.SetUseZOrder(false);
    options.SetNumOfPagesToCleanTokVHLines(keep);
    try {
      auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(source, false, true), nullptr,
                                                       Mosk::DAL::DocumentOptions{});
      PDF::Document document(options, pdf, 0, nullptr);
      document.SelectAllPages();
      for (const char* extension : {".docx", ".docx", ".rtf"}) {
        outputs.push_back(Path("vector-" + std::to_string(keep) + "-" + std::to_string(outputs.size()) + extension));
        PDF2Document(&document, extension[1] == 'd' ? 6 : 0, U8ToU16(outputs.back().string()), nullptr);
      }
    } catch (const Error& e) {
      ADD_FAILURE() << e.ToString();
    } catch (const Mosk::Error& e) {
      ADD_FAILURE() << e.ToString();
    }
  }
  EXPECT_TRUE(Mosk::DAL::UnInitialize().IsEmpty());
  for (const std::filesystem::path& out : outputs) {
    SCOPED_TRACE(out.filename().string());
    if (out.extension() == ".rtf") {
      EXPECT_EQ(ShapesFilesInRtf(Velmora::Testing::ReadFile(out)), expected);
      continue;
    }
    const std::string xml =
        Velmora::Testing::RunCommand("unzip -p " + Velmora::Testing::ShellQuote(out) + " word/document.xml");
    EXPECT_EQ(ShapesFilesInDocx(xml), expected);
  }
  if (!Velmora::Testing::HaveTool("soffice") || !Velmora::Testing::HaveTool("pdftoppm"))
    GTEST_SKIP() << "LibreOffice or poppler-utils missing";
  ShapesFilesDrawingAgrees(source, outputs[0], "");
}

// With header and footer zones drawn on the first page, the DOCX page's shapes are shared out
// between document.xml and the header and footer parts, none lost and none doubled; the photo,
// in the footer zone, fills from a picture part named in the footer's own relationships.
TEST_F(ShapesFilesTest, VectorPageZonesInDocx) {
  const std::string source = std::string(QUARLIN_TEST_DATA_DIR) + "/layout/vector-shapes.pdf";
  if (!std::filesystem::exists(source) || !Velmora::Testing::HaveTool("unzip")) GTEST_SKIP() << "no fixture or unzip";
  ASSERT_NO_FATAL_FAILURE(StartPdfLibrary());
  ShapesFilesCount expected = ShapesFilesExpected(source);
  expected.photos = 1;
  Options options;
  options.SetLinesToRTF(true);
  options.SetAddHeader(true);
  options.SetHeaderSize(100);
  options.SetAddFooter(true);
  options.SetFooterSize(150);
  options.SetDrawHeadFootOn1stPage(true);
  options.SetDrawHeadFootIfNoTokInside(true);
  const std::filesystem::path out = Path("zones.docx");
  try {
    auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(source, false, true), nullptr,
                                                     Mosk::DAL::DocumentOptions{});
    PDF::Document document(options, pdf, 0, nullptr);
    document.SelectAllPages();
    PDF2Document(&document, 6, U8ToU16(out.string()), nullptr);
  } catch (const Error& e) {
    ADD_FAILURE() << e.ToString();
  } catch (const Mosk::Error& e) {
    ADD_FAILURE() << e.ToString();
  }
  EXPECT_TRUE(Mosk::DAL::UnInitialize().IsEmpty());
  const auto part = [&](const std::string& name) {
    return Velmora::Testing::RunCommand("unzip -p " + Velmora::Testing::ShellQuote(out) + " " + name);
  };
  const ShapesFilesCount body = ShapesFilesInDocx(part("word/document.xml"));
  const ShapesFilesCount header = ShapesFilesInDocx(part("word/header1.xml"));
  const std::string footerXml = part("word/footer1.xml");
  const ShapesFilesCount footer = ShapesFilesInDocx(footerXml);
  EXPECT_GT(header.lines, 0u);
  EXPECT_EQ(footer.photos, 1u);
  EXPECT_EQ((ShapesFilesCount{body.lines + header.lines + footer.lines, body.fills + header.fills + footer.fills,
                              body.photos + header.photos + footer.photos}),
            expected);
  std::smatch fill;
  ASSERT_TRUE(std::regex_search(footerXml, fill, std::regex(R"re(<v:fill r:id="(rId\d+)")re"))) << footerXml;
  std::smatch target;
  const std::string rels = part("word/_rels/footer1.xml.rels");
  ASSERT_TRUE(std::regex_search(
      rels, target, std::regex("Id=\"" + fill[1].str() + "\"[^>]*Target=\"(media/image\\d+\\.jpeg)\"")))
      << rels;
  EXPECT_EQ(part("word/" + target[1].str()).substr(0, 2), "\xff\xd8");
}

// With shapes anchored to paragraphs, a Writer page given a line through the first line of
// text of each of its paragraphs after the first: each line waits for the first paragraph
// reaching below it (text lines are paragraphs here) and its run opens that paragraph in
// document.xml.
TEST_F(ShapesFilesTest, BandsOpenTheParagraphBelowInDocx) {
  const std::string source = std::string(QUARLIN_TEST_DATA_DIR) + "/layout/single-column-1.pdf";
  const std::string truthPath = std::string(QUARLIN_TEST_DATA_DIR) + "/layout/single-column-1.json";
  if (!std::filesystem::exists(source) || !Velmora::Testing::HaveTool("unzip") ||
      !Velmora::Testing::HaveTool("pdftotext"))
    GTEST_SKIP() << "no fixture, unzip or pdftotext";
  // The first word of each paragraph and the middle of its box, from the truth and pdftotext.
  const std::string truth = Velmora::Testing::RunCommand(
      "/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
      "print(\" \".join(str(p[\"first\"]) for p in d[\"paragraphs\"]))' " +
      Velmora::Testing::ShellQuote(truthPath));
  std::vector<std::size_t> firsts;
  std::istringstream firstsIn(truth);
  for (std::size_t first; firstsIn >> first;) firsts.push_back(first);
  ASSERT_GE(firsts.size(), 4u) << truth;
  const std::string boxes =
      Velmora::Testing::RunCommand("pdftotext -bbox " + Velmora::Testing::ShellQuote(source) + " - 2>/dev/null");
  struct Word {
    double middle;
    std::string text;
  };
  std::vector<Word> words;
  const std::regex word(R"re(<word xMin="[-0-9.]+" yMin="([-0-9.]+)" xMax="[-0-9.]+" yMax="([-0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
    words.push_back({(std::stod((*it)[1]) + std::stod((*it)[2])) / 2, (*it)[3].str()});
  ASSERT_GT(words.size(), firsts.back()) << boxes;

  ASSERT_NO_FATAL_FAILURE(StartPdfLibrary());
  Options options;
  options.SetAnchorVGrToPar(true);
  options.SetLinesToRTF(true);
  // Line k (stroke weight 12700 + k) crosses paragraph k's first word.
  auto shapes = std::make_shared<std::list<Shape>>();
  for (std::size_t k = 1; k < firsts.size(); ++k) {
    Shape line;
    line.x0 = 1500;
    line.x1 = 6000;
    line.y0 = line.y1 = static_cast<std::int32_t>(words[firsts[k]].middle * 20);
    line.order = static_cast<std::int32_t>(k);
    line.width = 12700 + static_cast<std::int32_t>(k);
    shapes->push_front(line);
  }
  const std::filesystem::path out = Path("bands.docx");
  try {
    auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(source, false, true), nullptr,
                                                     Mosk::DAL::DocumentOptions{});
    PDF::Document document(options, pdf, 0, nullptr);
    document.SelectAllPages();
    PageSteps steps = DefaultPageSteps();
    steps.placeBackground = [&](PDF2Document& w) {
      w.PlaceBackground();
      w.document->vectorGraphicsAsShapes = true;
      w.page->shapes = shapes;
      w.page->firstShape = Iterator<std::list<Shape>>(shapes, std::prev(shapes->end()));
    };
    const PageSteps previous = SetPageSteps(steps);
    try {
      PDF2Document(&document, 6, U8ToU16(out.string()), nullptr);
    } catch (...) {
      SetPageSteps(previous);
      throw;
    }
    SetPageSteps(previous);
  } catch (const Error& e) {
    ADD_FAILURE() << e.ToString();
  } catch (const Mosk::Error& e) {
    ADD_FAILURE() << e.ToString();
  }
  EXPECT_TRUE(Mosk::DAL::UnInitialize().IsEmpty());
  const std::string xml =
      Velmora::Testing::RunCommand("unzip -p " + Velmora::Testing::ShellQuote(out) + " word/document.xml");
  // The runs and the words of document.xml in order: line k comes after a word of paragraph
  // k and before any of paragraph k + 1.
  std::map<std::size_t, std::size_t> wordsBefore;
  std::size_t count = 0;
  const std::regex item(R"re(strokeweight="(\d+)"|<w:t(?: [^>]*)?>([^<]*)</w:t>)re");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), item); it != std::sregex_iterator(); ++it) {
    if ((*it)[1].matched) {
      wordsBefore[std::stoul((*it)[1]) - 12700] = count;
      continue;
    }
    std::istringstream text((*it)[2].str());
    for (std::string w; text >> w;) ++count;
  }
  EXPECT_EQ(count, words.size());
  ASSERT_EQ(wordsBefore.size(), firsts.size() - 1) << xml;
  for (std::size_t k = 1; k < firsts.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_GE(wordsBefore[k], firsts[k]);
    EXPECT_LT(wordsBefore[k], k + 1 < firsts.size() ? firsts[k + 1] : words.size());
  }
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

  ASSERT_NO_FATAL_FAILURE(StartPdfLibrary());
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

  // The same through tolkdoc into DOCX: a picture shape at the box, its media part the JPEG.
  if (std::string(QUARLIN_TOLKDOC).empty() || !Velmora::Testing::HaveTool("unzip")) return;
  const std::filesystem::path docx = Path("photo.docx");
  const std::string converted = Velmora::Testing::RunCommand(
      Velmora::Testing::ShellQuote(QUARLIN_TOLKDOC) + " --to MSWord2007 --layout 0 " +
      Velmora::Testing::ShellQuote(docx) + " " + Velmora::Testing::ShellQuote(source));
  ASSERT_NE(converted.find("CONVERTED"), std::string::npos) << converted;
  const auto part = [&](const std::string& name) {
    return Velmora::Testing::RunCommand("unzip -p " + Velmora::Testing::ShellQuote(docx) + " " + name);
  };
  const std::string xml = part("word/document.xml");
  std::vector<std::smatch> pictures;
  const std::regex picture(
      R"re(<v:shape type="#_x0000_t75" style="position:absolute;margin-left:([-0-9.]+)pt;margin-top:([-0-9.]+)pt;width:([-0-9.]+)pt;height:([-0-9.]+)pt;[^>]*>\s*<v:imagedata r:id="(rId\d+)")re");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), picture); it != std::sregex_iterator(); ++it)
    pictures.push_back(*it);
  ASSERT_EQ(pictures.size(), 1u) << xml;
  const double left = std::stod(pictures[0][1]), top = std::stod(pictures[0][2]);
  const double found[4] = {left, top, left + std::stod(pictures[0][3]), top + std::stod(pictures[0][4])};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(found[i], box[i], 1.0) << i;
  std::smatch target;
  const std::string rels = part("word/_rels/document.xml.rels");
  ASSERT_TRUE(std::regex_search(
      rels, target,
      std::regex("<Relationship Id=\"" + pictures[0][5].str() + "\"[^>]*Target=\"(media/image\\d+\\.jpeg)\"")))
      << rels;
  Velmora::Testing::WriteFile(Path("media.jpg"), part("word/" + target[1].str()));
  const std::string mediaSize = Velmora::Testing::RunCommand(
      "djpeg -pnm " + Velmora::Testing::ShellQuote(Path("media.jpg")) + " | head -c 64 | sed -n 2p");
  EXPECT_EQ(mediaSize.substr(0, pixels.size()), pixels) << mediaSize;
}

}  // namespace Velmora::Tolk::Testing
