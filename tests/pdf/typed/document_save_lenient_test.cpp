// What lenient reading keeps of a damaged file must survive a save, both ways a user saves:
// every object loaded and made writable, then an update (SaveTo) and a full rewrite
// (RewriteTo). qpdf checks and lists the outputs, poppler draws them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "pdf/cos/document.h"
#include "pdf/io/file.h"
#include "pdf/typed/document.h"
#include "pdf/typed/startup.h"
#include "pdf/typed/stub.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace {

namespace fs = std::filesystem;
using Velmora::Testing::ExitsWith;
using Velmora::Testing::HaveTool;
using Velmora::Testing::ReadFile;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ScratchFolder;
using Velmora::Testing::ShellQuote;
namespace Mosk = Velmora::Mosk;

fs::path LenientSaveFixture(const char* name) { return fs::path(QUARLIN_TEST_DATA_DIR) / "badentries" / name; }

// qpdf --check as a rank: 0 clean, 1 warnings, 2 errors.
int LenientSaveCheckRank(const fs::path& file) {
  int status = -1;
  RunCommand("qpdf --check " + ShellQuote(file), &status);
  return status == 0 ? 0 : status == 3 ? 1 : 2;
}

// Page 1 drawn by pdftoppm at 72 dpi, as PPM bytes.
std::string LenientSavePage(const fs::path& file, const fs::path& work) {
  const fs::path stem = work / (file.stem().string() + "-page");
  if (!ExitsWith("pdftoppm -r 72 -f 1 -l 1 -singlefile " + ShellQuote(file) + " " + ShellQuote(stem))) return {};
  return ReadFile(stem.string() + ".ppm");
}

// What a Python query over qpdf's JSON of `file` prints. The query sees `objs` (qpdf's objects
// by "obj:N G R"), `get(ref)` (a referenced value or stream) and `page` (page 1's dictionary).
std::string LenientSaveQuery(const fs::path& file, const std::string& query) {
  const std::string script =
      "import json, sys, base64\n"
      "objs = json.load(sys.stdin)['qpdf'][1]\n"
      "def get(ref):\n"
      "    o = objs['obj:' + ref]\n"
      "    return o['value'] if 'value' in o else o['stream']\n"
      "page = get(get(get(objs['trailer']['value']['/Root'])['/Pages'])['/Kids'][0])\n" +
      query + "\n";
  return RunCommand("qpdf --json=2 --json-stream-data=inline " + ShellQuote(file) + " | /usr/bin/python3 -c " +
                    ShellQuote(script));
}

class LenientSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("qpdf") || !HaveTool("pdftoppm")) GTEST_SKIP() << "qpdf or pdftoppm missing";
    ASSERT_TRUE(Mosk::Sarn::Initialize(scratch_.Slash()).IsEmpty());
    initialized_ = true;
  }
  void TearDown() override {
    if (initialized_) {
      EXPECT_TRUE(Mosk::Sarn::UnInitialize().IsEmpty());
    }
  }

  // Saves `source` both ways into update.pdf and rewrite.pdf of the work folder.
  void SaveBothWays(const fs::path& source) {
    Mosk::Sarn::Document doc(std::make_shared<Mosk::IO::File>(source.string(), false, true), nullptr, nullptr, 10);
    for (std::size_t i = 0; i < doc.GetObjectCount(); ++i) {
      Mosk::Sarn::SwapablePtr<Mosk::Sarn::Stub> handle(doc.GetTableEntry(i));
      handle.MakeWritable();
    }
    doc.GetFileStructure()->GetEncodingSettings().imageCompressionMode = 0;
    doc.SaveTo(std::make_shared<Mosk::IO::File>(Update().string(), true, false));
    doc.RewriteTo(std::make_shared<Mosk::IO::File>(Rewrite().string(), true, false));
  }
  // Rewrites `source` with nothing loaded before (as a save for a new security handler does)
  // into untouched.pdf.
  void RewriteUntouched(const fs::path& source) {
    Mosk::Sarn::Document doc(std::make_shared<Mosk::IO::File>(source.string(), false, true), nullptr, nullptr, 10);
    doc.GetFileStructure()->GetEncodingSettings().imageCompressionMode = 0;
    doc.RewriteTo(std::make_shared<Mosk::IO::File>(Untouched().string(), true, false));
  }
  fs::path Untouched() const { return work_ / "untouched.pdf"; }
  fs::path Update() const { return work_ / "update.pdf"; }
  fs::path Rewrite() const { return work_ / "rewrite.pdf"; }

  ScratchFolder scratch_;
  ScratchFolder work_;
  bool initialized_ = false;
};

TEST_F(LenientSaveTest, AStreamInsideADictionaryBecomesAnObjectOfItsOwn) {
  const fs::path source = LenientSaveFixture("stream-in-dict.pdf");
  ASSERT_NO_FATAL_FAILURE(SaveBothWays(source));
  ASSERT_NO_FATAL_FAILURE(RewriteUntouched(source));
  const std::string page = LenientSavePage(source, work_.Path());
  ASSERT_FALSE(page.empty());
  // The 4 x 2 pixels the fixture writes, as hex.
  std::string pixels;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      for (const int v : {60 * x, 200 - 90 * y, 120}) {
        static const char* const kHex = "0123456789abcdef";
        pixels += kHex[v >> 4];
        pixels += kHex[v & 15];
      }
  for (const fs::path& output : {Update(), Rewrite(), Untouched()}) {
    SCOPED_TRACE(output.filename().string());
    EXPECT_LE(LenientSaveCheckRank(output), LenientSaveCheckRank(source));
    EXPECT_EQ(LenientSavePage(output, work_.Path()), page);
    const std::string found = LenientSaveQuery(
        output,
        "ref = get(page['/Resources'])['/XObject']['/IMG2'] if isinstance(page['/Resources'], str) "
        "else page['/Resources']['/XObject']['/IMG2']\n"
        "s = objs['obj:' + ref]['stream']\n"
        "print(ref.endswith(' R'), s['dict']['/Subtype'], s['dict']['/Width'], s['dict']['/Height'])\n"
        "print(base64.b64decode(s['data']).hex())");
    EXPECT_EQ(found, "True /Image 4 2\n" + pixels + "\n");
  }
}

TEST_F(LenientSaveTest, AStrayTokenBetweenKeysLosesNoEntry) {
  const fs::path source = LenientSaveFixture("stray-key-token.pdf");
  ASSERT_NO_FATAL_FAILURE(SaveBothWays(source));
  const std::string page = LenientSavePage(source, work_.Path());
  ASSERT_FALSE(page.empty());
  for (const fs::path& output : {Update(), Rewrite()}) {
    SCOPED_TRACE(output.filename().string());
    EXPECT_LE(LenientSaveCheckRank(output), LenientSaveCheckRank(source));
    EXPECT_EQ(LenientSavePage(output, work_.Path()), page);
    const std::string found = LenientSaveQuery(
        output,
        "d = get(get(page['/Resources']['/Font']['/F2'])['/FontDescriptor'])\n"
        "print(' '.join(sorted(k + '=' + str(v) for k, v in d.items() if not isinstance(v, list))))");
    EXPECT_EQ(found,
              "/Ascent=905 /CapHeight=716 /Descent=-212 /Flags=32 /FontName=/Arial,Unicode /ItalicAngle=0 "
              "/StemV=80 /Type=/FontDescriptor\n");
  }
}

// A JPEG 2000 image whose colour is premultiplied by the opacity it holds (SMaskInData 2,
// Matte black), drawn over a blue square. Saved with lossless image encoding and unchanged, it
// keeps its JPEG 2000 data with both entries, so every reader draws the saved page as it draws
// the source's.
TEST_F(LenientSaveTest, OpacityInsideJpeg2000KeepsItsDataAndMatte) {
  const fs::path source = fs::path(QUARLIN_TEST_DATA_DIR) / "imagefilters" / "jpx-smaskindata.pdf";
  ASSERT_NO_FATAL_FAILURE(SaveBothWays(source));
  const std::string page = LenientSavePage(source, work_.Path());
  ASSERT_FALSE(page.empty());
  for (const fs::path& output : {Update(), Rewrite()}) {
    SCOPED_TRACE(output.filename().string());
    EXPECT_LE(LenientSaveCheckRank(output), LenientSaveCheckRank(source));
    const std::string found = LenientSaveQuery(
        output,
        "image = get(page['/Resources']['/XObject']['/Im1'])['dict']\n"
        "print(image['/Filter'], image['/SMaskInData'], image['/Matte'], '/SMask' in image)");
    EXPECT_EQ(found, "/JPXDecode 2 [0, 0, 0] False\n");
    EXPECT_EQ(LenientSavePage(output, work_.Path()), page);
  }
}

}  // namespace
