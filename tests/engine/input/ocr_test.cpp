// OCR page input: the steps over a scripted engine that counts and fails on demand, and the
// recognition of committed scans (tests/fixtures/make_scans.sh) by Tesseract, measured
// against the source pages and against the tesseract command line on the same pictures.
#include "engine/input/ocr.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <list>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/startup.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/draw.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/document/documentkit.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Tolk::Testing {
namespace {

namespace fs = std::filesystem;
using Platform::OcrOperation;
namespace OcrR = Platform::OcrResult;

// An engine that logs every call by its number, answers what the test scripts and fails the
// n-th call of a chosen operation.
class ScriptedOcrEngine : public Platform::OcrEngine {
 public:
  // Starting and shutting down have counters of their own and stay out of `calls`, so checks on
  // the order or absence of calls see the page's operations only.
  std::int32_t Start() override { ++starts; return OcrR::kOk; }
  std::int32_t ShutDown() override { ++shutDowns; return OcrR::kOk; }
  // The handle is the one-based position of the name in `settingNames`; SetSetting subtracts one
  // to find the name again. The first setting asked for gets handle 1 and index 0. A handle never
  // given out makes at() throw.
  std::int32_t FindSetting(const std::string& name, Platform::OcrHandle& setting) override {
    settingNames.push_back(name);
    setting = static_cast<Platform::OcrHandle>(settingNames.size());
    return Log(OcrOperation::kFindSetting);
  }
  std::int32_t SetSetting(Platform::OcrHandle setting, std::int32_t value) override {
    settingValues[settingNames.at(setting - 1)] = value;
    return Log(OcrOperation::kSetSetting);
  }
  // The step is itself the operation number, so one method logs all the configuring calls and a
  // test can fail each of them separately. The value passed is not recorded.
  std::int32_t Configure(OcrOperation step, std::int32_t) override { return Log(step); }
  std::int32_t LoadImage(const std::uint8_t*, const Platform::OcrImageDescriptor& d,
                         Platform::OcrHandle& image) override {
    loaded = d;
    image = 7;
    // The refusals are counted down before the normal answer. A refused load is still logged, so
    // Count gives the attempts, and kTooLarge is returned whatever `results` holds for loading.
    if (tooLargeTimes > 0) {
      --tooLargeTimes;
      Log(OcrOperation::kLoadImage);
      return OcrR::kTooLarge;
    }
    return Log(OcrOperation::kLoadImage);
  }
  std::int32_t PrepareImage(Platform::OcrHandle) override { return Log(OcrOperation::kPrepareImage); }
  // The code is written even when the call is scripted to fail, so the caller has to go by the
  // result and not by the output value.
  std::int32_t GetOrientation(Platform::OcrHandle, std::int32_t& code) override {
    code = orientation;
    return Log(OcrOperation::kGetOrientation);
  }
  std::int32_t TurnImage(Platform::OcrHandle, std::int32_t) override { return Log(OcrOperation::kTurnImage); }
  std::int32_t AnalyseLayout(Platform::OcrHandle) override { return Log(OcrOperation::kAnalyseLayout); }
  std::int32_t AfterLayout(Platform::OcrHandle) override { return Log(OcrOperation::kAfterLayout); }
  std::int32_t GetZoneCount(Platform::OcrHandle, std::int32_t& count) override {
    count = static_cast<std::int32_t>(zones.size());
    return Log(OcrOperation::kGetZoneCount);
  }
  std::int32_t ReadZone(Platform::OcrHandle, std::int32_t, Platform::OcrZone& zone, std::int32_t i) override {
    zone = zones.at(static_cast<std::size_t>(i));
    return Log(OcrOperation::kReadZone);
  }
  // The zone is stored back into the script, so a later ReadZone returns what the caller wrote. A
  // zone index out of range throws in both methods.
  std::int32_t WriteZone(Platform::OcrHandle, std::int32_t, const Platform::OcrZone& zone, std::int32_t i) override {
    zones.at(static_cast<std::size_t>(i)) = zone;
    return Log(OcrOperation::kWriteZone);
  }
  std::int32_t Recognise(Platform::OcrHandle) override { return Log(OcrOperation::kRecognise); }
  // The caller gets a pointer into `letters`, not a copy, so the vector must not change while the
  // block is in use. Block numbers 100, 101 and 102 tell letters, rectangles and picture apart in
  // `released`.
  std::int32_t GetLetters(Platform::OcrHandle, Platform::OcrHandle& block, const Platform::OcrLetter*& out,
                          std::int32_t& count) override {
    block = 100;
    out = letters.data();
    count = static_cast<std::int32_t>(letters.size());
    return Log(OcrOperation::kGetLetters);
  }
  std::int32_t GetZoneRectangles(Platform::OcrHandle, Platform::OcrHandle& block,
                                 const Platform::OcrRectangle*& out, std::int32_t& count, std::int32_t) override {
    block = 101;
    out = &rectangle;
    count = 1;
    return Log(OcrOperation::kGetZoneRectangles);
  }
  // The pixels are a uniform grey at three bytes each, whatever `pictureDepth` says; the depth is
  // only reported in the descriptor. The default rectangle, 300 to 900 by 600 to 1200, gives 600
  // by 600 pixels and 1,080,000 bytes.
  std::int32_t ExtractPicture(Platform::OcrHandle, const Platform::OcrRectangle& r,
                              Platform::OcrImageDescriptor& d, Platform::OcrHandle& block,
                              const std::uint8_t*& bits) override {
    const auto w = static_cast<std::uint32_t>(r.right - r.left), h = static_cast<std::uint32_t>(r.bottom - r.top);
    pictureBits.assign(std::size_t{w} * h * 3, 128);
    d = {w, h, 300, 300, w * 3, pictureDepth};
    block = 102;
    bits = pictureBits.data();
    return Log(OcrOperation::kExtractPicture);
  }
  std::int32_t ReleaseBlock(Platform::OcrHandle block) override {
    released.push_back(block);
    return Log(OcrOperation::kReleaseBlock);
  }
  std::int32_t ReleaseImage(Platform::OcrHandle) override { return Log(OcrOperation::kReleaseImage); }
  std::int32_t DropImage(Platform::OcrHandle) override { return Log(OcrOperation::kDropImage); }

  // The call is logged before its result is looked up, so failed calls are counted too. A result
  // set for an operation applies to each call of it; an operation without an entry succeeds.
  std::int32_t Log(OcrOperation op) {
    calls.push_back(static_cast<std::int32_t>(op));
    const auto found = results.find(static_cast<std::int32_t>(op));
    return found == results.end() ? OcrR::kOk : found->second;
  }
  std::int32_t Count(OcrOperation op) const {
    return static_cast<std::int32_t>(std::count(calls.begin(), calls.end(), static_cast<std::int32_t>(op)));
  }

  std::map<std::int32_t, std::int32_t> results;
  std::vector<std::int32_t> calls;
  std::vector<std::string> settingNames;
  std::map<std::string, std::int32_t> settingValues;
  std::vector<Platform::OcrHandle> released;
  std::vector<Platform::OcrZone> zones;
  std::vector<Platform::OcrLetter> letters;
  // In pixels. At 300 to the inch this is 72 to 216 points across and 144 to 288 down, the numbers
  // the zone test expects.
  Platform::OcrRectangle rectangle{300, 600, 900, 1200};
  std::vector<std::uint8_t> pictureBits;
  std::uint16_t pictureDepth = 24;
  Platform::OcrImageDescriptor loaded;
  std::int32_t orientation = 1;
  int tooLargeTimes = 0;
  int starts = 0;
  int shutDowns = 0;
};

// The base class is given no pages; the single white page is added here because it needs a pointer
// to its document.
class OcrScriptedDocument : public FixtureDocument {
 public:
  OcrScriptedDocument(PageSpec spec, const Options& options) : FixtureDocument({}, options) {
    pages.push_back(std::make_shared<WhitePage>(this, 1, spec));
  }
};

Options OcrScriptOptions() {
  Options options;
  options.SetOCRMode(2);
  options.SetUseAutoRotation(false);
  return options;
}

class OcrScriptTest : public ::testing::Test {
 protected:
  // The test keeps its own reference to the engine, so it can script it before a run and read the
  // log afterwards.
  void SetUp() override {
    engine_ = std::make_shared<ScriptedOcrEngine>();
    OCR::SetEngine(engine_);
  }
  // Both settings are static and outlive the test. The allocation hook may capture a test's local
  // variables by reference, so it must not remain set once the test has ended.
  void TearDown() override {
    OCR::SetEngine(nullptr);
    OCR::pictureAllocated = nullptr;
  }

  // The white page, selected whole unless `select` is off, recognised through the script.
  Token* Run(bool select = true, PageSpec spec = {}, Options options = OcrScriptOptions()) {
    // The document and the analyser are members so that a test can look at the page and its
    // renders after the run, even when the run threw. The tokens returned are the caller's to
    // delete.
    document_ = std::make_unique<OcrScriptedDocument>(spec, options);
    if (select) document_->SelectPage(1);
    analyser_ = std::make_unique<Tokenizer>(document_.get(), 1);
    return OCR::Do(*analyser_);
  }
  // Returns the error thrown by a run. If the run succeeds, its tokens are deleted and an empty
  // Error comes back, which then fails the caller's check of the code.
  Error RunFailing() {
    try {
      Token* tokens = Run();
      while (tokens) {
        Token* next = tokens->next;
        delete tokens;
        tokens = next;
      }
    } catch (const Error& e) {
      return e;
    }
    return {};
  }

  std::shared_ptr<ScriptedOcrEngine> engine_;
  std::unique_ptr<OcrScriptedDocument> document_;
  std::unique_ptr<Tokenizer> analyser_;
};

TEST_F(OcrScriptTest, NothingSelectedCallsNoEngine) {
  EXPECT_EQ(Run(false), nullptr);
  EXPECT_TRUE(engine_->calls.empty());
  EXPECT_TRUE(document_->Fixture(1).renders.empty());
}

TEST_F(OcrScriptTest, HugePageFailsBeforeAnyRender) {
  std::uint64_t allocated = 0;
  // The hook adds up the bytes OCR reports for its pictures; the sum must still be 0 when the
  // error arrives. At 300 pixels to the inch, 14400 points would be 60000 pixels a side, or 10.8
  // thousand million bytes at three bytes each.
  OCR::pictureAllocated = [&](std::uint64_t bytes) { allocated += bytes; };
  const PageSpec huge{14400, 14400, 0, 2};
  try {
    Run(true, huge);
    FAIL() << "a 200 x 200-inch page was recognised";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_OCR_IMAGE_PREPROCESSING);
  }
  EXPECT_TRUE(document_->Fixture(1).renders.empty());
  EXPECT_EQ(allocated, 0u);
  EXPECT_TRUE(engine_->calls.empty());
}

TEST_F(OcrScriptTest, WholePageIsOnePictureOfItsPixelSize) {
  engine_->results[static_cast<int>(OcrOperation::kAnalyseLayout)] = OcrR::kNoText;
  EXPECT_EQ(Run(), nullptr);
  // A page of 612 by 792 points at 300 pixels to the inch is 2550 by 3300 pixels. A row is exactly
  // 7650 bytes, which is not a multiple of four, so rows carry no padding.
  EXPECT_EQ(engine_->loaded.width, 2550u);
  EXPECT_EQ(engine_->loaded.height, 3300u);
  EXPECT_EQ(engine_->loaded.rowBytes, 3u * 2550u);
  ASSERT_EQ(document_->Fixture(1).renders.size(), 1u);
  // No text: the image is released, and nothing else was asked for.
  EXPECT_EQ(engine_->Count(OcrOperation::kReleaseImage), 1);
  EXPECT_EQ(engine_->Count(OcrOperation::kDropImage), 1);
  EXPECT_EQ(engine_->Count(OcrOperation::kRecognise), 0);
}

TEST_F(OcrScriptTest, TooLargeIsRetriedOnceWithBothLimits) {
  engine_->tooLargeTimes = 1;
  Run();
  EXPECT_EQ(engine_->Count(OcrOperation::kLoadImage), 2);
  // Both limits take the longer side, 3300, although the page is only 2550 pixels wide.
  EXPECT_EQ(engine_->settingValues["Kernel.Img.Max.Pix.X"], 3300);
  EXPECT_EQ(engine_->settingValues["Kernel.Img.Max.Pix.Y"], 3300);

  // A new engine starts with an empty log and empty settings. This time the retry is refused as
  // well, and the engine's own result must arrive as the secondary code.
  engine_ = std::make_shared<ScriptedOcrEngine>();
  OCR::SetEngine(engine_);
  engine_->tooLargeTimes = 2;
  const Error e = RunFailing();
  EXPECT_EQ(e.GetCode(), ERR_OCR_IMAGE_PREPROCESSING);
  EXPECT_EQ(e.GetSecondaryCode(), OcrR::kTooLarge);
}

TEST_F(OcrScriptTest, EachFailingStepGivesItsCode) {
  struct Case {
    OcrOperation op;
    std::int32_t code;
  };
  const Case cases[] = {
      {OcrOperation::kSetMode, ERR_OCR_GENERAL},
      {OcrOperation::kSetImageKind, ERR_OCR_GENERAL},
      {OcrOperation::kLoadImage, ERR_OCR_IMAGE_PREPROCESSING},
      {OcrOperation::kSetOrientationDetection, ERR_OCR_IMAGE_PREPROCESSING},
      {OcrOperation::kPrepareImage, ERR_OCR_IMAGE_PREPROCESSING},
      {OcrOperation::kGetOrientation, ERR_OCR_IMAGE_PREPROCESSING},
      {OcrOperation::kSetRecognitionProfile, ERR_OCR_IMAGE_PREPROCESSING},
      {OcrOperation::kFindSetting, ERR_OCR_GENERAL},
      {OcrOperation::kSetSetting, ERR_OCR_IMAGE_PREPROCESSING},
      {OcrOperation::kSetLayoutProfile, ERR_OCR_IMAGE_PREPROCESSING},
      {OcrOperation::kAnalyseLayout, ERR_OCR_IMAGE_PREPROCESSING},
      {OcrOperation::kAfterLayout, ERR_OCR_IMAGE_PREPROCESSING},
      {OcrOperation::kGetZoneCount, ERR_OCR_IMAGE_PREPROCESSING},
      {OcrOperation::kReadZone, ERR_OCR_IMAGE_PREPROCESSING},
      {OcrOperation::kWriteZone, ERR_OCR_IMAGE_PREPROCESSING},
      {OcrOperation::kRecognise, ERR_OCR_PAGE_RECOGNITION},
      {OcrOperation::kGetLetters, ERR_OCR_PAGE_RECOGNITION},
  };
  // The top bit is set, so the value is negative as a signed number; it differs from the results
  // the recogniser accepts or retries.
  const std::int32_t failure = static_cast<std::int32_t>(0x80040001u);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    engine_ = std::make_shared<ScriptedOcrEngine>();
    OCR::SetEngine(engine_);
    // One zone is needed, for with none the reading and writing of zones would not be called and
    // their cases could not fail.
    engine_->zones = {{1, 3}};
    engine_->results[static_cast<int>(c.op)] = failure;
    const Error e = RunFailing();
    EXPECT_EQ(e.GetCode(), c.code);
    EXPECT_EQ(e.GetSecondaryCode(), failure);
    // Until LoadImage has succeeded there is no image to give back, so a failure in the first
    // three cases must release nothing. After it, each failure must release and drop the image
    // exactly once, with the drop as the last call.
    const bool imageHeld = c.op != OcrOperation::kSetMode && c.op != OcrOperation::kSetImageKind &&
                           c.op != OcrOperation::kLoadImage;
    EXPECT_EQ(engine_->Count(OcrOperation::kReleaseImage), imageHeld ? 1 : 0);
    EXPECT_EQ(engine_->Count(OcrOperation::kDropImage), imageHeld ? 1 : 0);
    if (imageHeld) {
      EXPECT_EQ(engine_->calls.back(), static_cast<int>(OcrOperation::kDropImage));
    }
  }
}

TEST_F(OcrScriptTest, AcceptedResultsAndLettersBecomeSelectedTokens) {
  // Neither result is kOk, yet both mean that usable text was produced, so the run has to go on
  // and build tokens instead of throwing.
  engine_->results[static_cast<int>(OcrOperation::kRecognise)] = OcrR::kSomeRejected;
  engine_->results[static_cast<int>(OcrOperation::kGetLetters)] = OcrR::kPartlyRecognised;
  // "ab cd" on one line at 300 spi: letters 30 pixels high, the baseline at pixel 330.
  const auto letter = [](char16_t c, std::uint16_t left) {
    Platform::OcrLetter l;
    l.code = c;
    l.left = left;
    l.width = 20;
    l.top = 300;
    l.height = 30;
    l.baseline = 330;
    return l;
  };
  engine_->letters = {letter(u'a', 300), letter(u'b', 322), letter(u' ', 342), letter(u'c', 400),
                      letter(u'd', 422)};
  Token* tokens = Run();
  ASSERT_NE(tokens, nullptr);
  // The words of a line may share a token; their gap becomes spaces.
  std::u16string text;
  // Runs of spaces are reduced to one and a space is added after each token. One token "ab   cd"
  // and two tokens "ab" and "cd" therefore both give "ab cd ".
  for (Token* t = tokens; t; t = t->next) {
    if (t->isBlank) continue;
    for (const char16_t c : t->text) {
      if (c != u' ' || (!text.empty() && text.back() != u' ')) text += c;
    }
    text += u' ';
    EXPECT_TRUE(t->isSelected);
    // Pixel 330 at 300 to the inch is 79.2 points.
    EXPECT_NEAR(t->baseline, 72.0 * 330 / 300, 0.5);
  }
  EXPECT_EQ(text, u"ab cd ");
  EXPECT_NEAR(tokens->left, 72.0 * 300 / 300, 0.01);
  while (tokens) {
    Token* next = tokens->next;
    delete tokens;
    tokens = next;
  }
  // Letters, then the image.
  ASSERT_GE(engine_->calls.size(), 3u);
  // The raw operation numbers are compared, so this also notices a renumbering of the operations
  // that a check by name would let through.
  const std::vector<int> tail(engine_->calls.end() - 3, engine_->calls.end());
  EXPECT_EQ(tail, (std::vector<int>{92, 91, 247}));
}

TEST_F(OcrScriptTest, ZonePicturesBecomeRegionsOrFail) {
  Options options = OcrScriptOptions();
  options.SetOCRZoning(true);
  // The engine offers the same rectangle for whichever zone is asked, yet only one region may
  // result: the first zone must not be treated as a picture.
  engine_->zones = {{1, 1}, {2, 5}};
  Run(true, {}, options);
  const std::list<BackgroundRegion>& regions = document_->GetPage(1)->backgroundRegions;
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions.front().kind, 1);
  EXPECT_EQ(regions.front().order, -1);
  // Pixel 300 becomes point 72 and pixel 1200 becomes point 288, a factor of 72/300.
  EXPECT_EQ(regions.front().left, 72);
  EXPECT_EQ(regions.front().bottom, 288);
  EXPECT_GT(regions.front().picture.size, 0u);

  // A 16-bit picture cannot be encoded; the rectangles, letters and image are all released.
  engine_ = std::make_shared<ScriptedOcrEngine>();
  OCR::SetEngine(engine_);
  engine_->zones = {{2, 5}};
  engine_->pictureDepth = 16;
  try {
    Run(true, {}, options);
    FAIL() << "a 16-bit zone picture was encoded";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_NOT_IMPLEMENTED);
  }
  // Blocks are released in the reverse of the order in which they were obtained: picture,
  // rectangles, letters. The error has to leave through all three holders before the image is
  // dropped.
  EXPECT_EQ(engine_->released, (std::vector<Platform::OcrHandle>{102, 101, 100}));
  EXPECT_EQ(engine_->Count(OcrOperation::kDropImage), 1);
}

TEST_F(OcrScriptTest, OrientationTurnsThePageOrTheEngine) {
  // Orientation code 3 stands for a page upside down. Without automatic rotation the page itself
  // takes 180 degrees and the engine's image is left alone; with it, the engine turns the image
  // and the page stays at 0.
  engine_->orientation = 3;
  Run();
  EXPECT_EQ(document_->GetPage(1)->GetPageRotation(), 180u);
  EXPECT_EQ(engine_->Count(OcrOperation::kTurnImage), 0);

  engine_ = std::make_shared<ScriptedOcrEngine>();
  OCR::SetEngine(engine_);
  engine_->orientation = 3;
  Options options = OcrScriptOptions();
  options.SetUseAutoRotation(true);
  Run(true, {}, options);
  EXPECT_EQ(document_->GetPage(1)->GetPageRotation(), 0u);
  EXPECT_EQ(engine_->Count(OcrOperation::kTurnImage), 1);
}

TEST_F(OcrScriptTest, PageStructureRecognisesOncePerSelection) {
  document_ = std::make_unique<OcrScriptedDocument>(PageSpec{}, OcrScriptOptions());
  document_->SelectPage(1);
  Tokenizer analyser(document_.get(), 1);
  analyser.BuildPageStructure(false, false);
  // The changed first argument alone must not cause a second recognition; the tokens of the first
  // call are used again.
  analyser.BuildPageStructure(true, false);
  EXPECT_EQ(engine_->Count(OcrOperation::kLoadImage), 1);
  // A different selection covers different content, so the earlier result no longer holds and the
  // page is loaded again.
  document_->SetSelection(1, {SelectionRect{0, 400, 0, 612}});
  analyser.BuildPageStructure(false, false);
  EXPECT_EQ(engine_->Count(OcrOperation::kLoadImage), 2);
  // A reset analysis is recognised again.
  analyser.DeleteTokens();
  analyser.BuildPageStructure(false, false);
  EXPECT_EQ(engine_->Count(OcrOperation::kLoadImage), 3);
}

TEST_F(OcrScriptTest, LastUnInitializeShutsTheEngineDown) {
  Error error;
  // The process number keeps test processes that run at the same time out of each other's folder.
  const fs::path temp = fs::temp_directory_path() / ("ocrtest-" + std::to_string(::getpid()));
  Initialize(error, {}, U8ToU16(temp.string()), nullptr);
  ASSERT_TRUE(error.IsEmpty()) << error.ToString();
  Run();
  EXPECT_EQ(engine_->starts, 1);
  UnInitialize(error);
  EXPECT_EQ(engine_->shutDowns, 1);
  // The same engine object is used again after its shutdown, so a run must start it anew and not
  // rely on the earlier start.
  Run();
  EXPECT_EQ(engine_->starts, 2);
  fs::remove_all(temp);
}

// Recognition of the committed scans by Tesseract.

std::string OcrScan(const std::string& name) { return std::string(QUARLIN_TEST_DATA_DIR) + "/ocr/" + name; }

struct OcrWord {
  std::string text;
  double left = 0, top = 0, right = 0, bottom = 0;
};

// The words of a page's selected tokens, cut at their spaces, with their boxes.
std::vector<OcrWord> OcrTokenWords(const Tokenizer& analyser) {
  std::vector<OcrWord> words;
  for (const Token* t = analyser.firstToken; t; t = t->next) {
    // Blank and unselected tokens are left out, so the words are those a conversion of the
    // selection would see.
    if (t->kind != Token::kText || t->isBlank || !t->isSelected) continue;
    std::size_t i = 0;
    while (i < t->text.size()) {
      if (t->text[i] == u' ') {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < t->text.size() && t->text[end] != u' ') ++end;
      // A word runs from the position of its first character to that of the character after it.
      // The last word of a token has no such character and ends at the token's right edge. The
      // bottom is the baseline, not the lowest ink.
      const double left = i < t->charX.size() ? t->charX[i] : t->left;
      const double right = end < t->charX.size() ? t->charX[end] : t->textRight;
      words.push_back({U16ToU8(t->text.substr(i, end - i)), left, t->top, right, t->baseline});
      i = end;
    }
  }
  return words;
}

// Reduces a word to what is compared: "(3.5)," becomes "3.5" and "end." becomes "end". The cast to
// unsigned char is required, since isalnum is undefined for negative values, which bytes of UTF-8
// text can be.
std::string OcrPlain(std::string word) {
  std::string out;
  for (char c : word) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '\'') out += c;
  }
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

// The share of `truth`'s words (as a multiset) found among `found`.
double OcrRecall(const std::vector<std::string>& truth, const std::vector<std::string>& found) {
  std::map<std::string, int> have;
  for (const std::string& w : found) ++have[OcrPlain(w)];
  int hits = 0, total = 0;
  for (const std::string& w : truth) {
    const std::string plain = OcrPlain(w);
    if (plain.empty()) continue;
    ++total;
    // Each word found is used up by one match. If the source has "the" twice and the scan gave it
    // once, one of two counts as a hit.
    if (have[plain] > 0) {
      --have[plain];
      ++hits;
    }
  }
  return total == 0 ? 0 : double(hits) / total;
}

std::vector<std::string> OcrTruth(const std::string& source) {
  // The words lie beside the source under the same name, with the four characters of ".pdf"
  // replaced by ".json".
  std::ifstream in(source.substr(0, source.size() - 4) + ".json");
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  // The text is cut from the first '[' to the next ']', so the word list must be the file's first
  // array and no word may contain ']'. If the file is missing there is no '[', and the substr
  // below throws.
  const std::size_t begin = text.find('['), end = text.find(']', begin);
  std::vector<std::string> words;
  static const std::regex item(R"re("((?:[^"\\]|\\.)*)")re");
  const std::string list = text.substr(begin, end - begin);
  for (auto it = std::sregex_iterator(list.begin(), list.end(), item); it != std::sregex_iterator(); ++it)
    words.push_back((*it)[1]);
  return words;
}

// The words the tesseract command line reads from the scan's picture (pdfimages), tsv output.
std::vector<std::string> OcrCommandLineWords(const std::string& scan, const fs::path& dir) {
  Velmora::Testing::RunCommand("pdfimages -png " + Velmora::Testing::ShellQuote(scan) + " " +
                               Velmora::Testing::ShellQuote(dir / "page"));
  // One thread keeps the load down when tests run side by side, and 300 dpi is the resolution the
  // OCR path uses, so the two recalls can be compared fairly.
  const std::string tsv = Velmora::Testing::RunCommand(
      "OMP_THREAD_LIMIT=1 tesseract " + Velmora::Testing::ShellQuote(dir / "page-000.png") +
      " stdout --dpi 300 -l eng tsv 2>/dev/null");
  std::vector<std::string> words;
  std::istringstream lines(tsv);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, '\t')) fields.push_back(cell);
    // Rows of level 5 are words, with the text in the twelfth column. This also passes over the
    // heading line, and getline yields no twelfth field when the text is empty.
    if (fields.size() >= 12 && fields[0] == "5" && !fields[11].empty()) words.push_back(fields[11]);
  }
  return words;
}

class OcrScanTest : public Mosk::DAL::Testing::DalTest {
 protected:
  void SetUp() override {
    DalTest::SetUp();
    if (!Velmora::Testing::HaveTool("tesseract") || !Velmora::Testing::HaveTool("pdfimages") ||
        !Velmora::Testing::HaveTool("pdftotext"))
      GTEST_SKIP() << "tesseract or poppler-utils missing";
  }

  void TearDown() override {
    // The document holds objects of the PDF library, so it must go before DalTest::TearDown.
    document_.reset();
    // Tesseract is shut down before the PDF library stops.
    OCR::SetEngine(nullptr);
    DalTest::TearDown();
  }

  // The scan recognised in OCR mode yes: its words, with the page left in `document_`.
  std::vector<OcrWord> Recognise(const std::string& scan, bool autoRotation = true, bool zoning = false) {
    Options options;
    options.SetOCRMode(2);
    options.SetOCRZoning(zoning);
    options.SetUseAutoRotation(autoRotation);
    const std::shared_ptr<Mosk::DAL::Document> pdf(Open(scan, false, "").release());
    document_ = std::make_unique<PDF::Document>(options, pdf, 0, nullptr);
    // Selection comes first: without one nothing is recognised, and OcrTokenWords would drop
    // unselected tokens anyway.
    document_->SelectAllPages();
    document_->GetDrawer()->DrawSelectedPage(1, false, false, nullptr, 1);
    const std::shared_ptr<Page> page = document_->GetPage(1);
    page->tokenizer->BuildPageStructure(false, false);
    return OcrTokenWords(*page->tokenizer);
  }

  // Recall against the source's words at least 0.95 and not more than 0.02 below the command
  // line's; most matched words stand where pdftotext puts the source's.
  void ExpectRecognised(const std::string& source, const std::string& scan, const std::vector<OcrWord>& words) {
    std::vector<std::string> ours;
    for (const OcrWord& w : words) ours.push_back(w.text);
    const std::vector<std::string> truth = OcrTruth(source);
    const double recall = OcrRecall(truth, ours);
    // The command line reads a scan once however often the test recognises it.
    auto peerWords = commandLineWords_.find(scan);
    // A scan recognised twice in one test, such as the half-turned one, reuses these words.
    // googletest makes a new fixture object for each test, so the cache does not reach further.
    if (peerWords == commandLineWords_.end()) {
      const fs::path dir = scratch_ / "cli";
      fs::create_directories(dir);
      peerWords = commandLineWords_.emplace(scan, OcrCommandLineWords(scan, dir)).first;
    }
    const double peer = OcrRecall(truth, peerWords->second);
    EXPECT_GE(recall, 0.95) << scan;
    EXPECT_GE(recall, peer - 0.02) << scan << " tesseract: " << peer;

    const std::vector<Word> original = PdftotextWords(source, 1);
    int matched = 0, placed = 0;
    // A word such as "the" occurs many times on a page, so of the source words with the same plain
    // text the nearest one is taken, by the sum of the horizontal and vertical distances.
    for (const OcrWord& w : words) {
      const Word* best = nullptr;
      for (const Word& o : original) {
        if (OcrPlain(o.text) != OcrPlain(w.text)) continue;
        if (!best || std::fabs(o.xMin - w.left) + std::fabs(o.yMax - w.bottom) <
                         std::fabs(best->xMin - w.left) + std::fabs(best->yMax - w.bottom))
          best = &o;
      }
      if (!best) continue;
      ++matched;
      // Both sides must lie within 2 points. Vertically the baseline only has to fall inside the
      // source word's box, because pdftotext gives the box and not the baseline.
      if (std::fabs(best->xMin - w.left) <= 2 && std::fabs(best->xMax - w.right) <= 2 && w.bottom >= best->yMin &&
          w.bottom <= best->yMax)
        ++placed;
    }
    // It must stop here when nothing matched, as the share below would divide by zero.
    ASSERT_GT(matched, 0);
    EXPECT_GE(double(placed) / matched, 0.95) << scan << ": " << placed << " of " << matched;
  }

  std::unique_ptr<PDF::Document> document_;
  std::map<std::string, std::vector<std::string>> commandLineWords_;
};

TEST_F(OcrScanTest, ScannedPagesAreRead) {
  for (const char* n : {"1", "2", "3"}) {
    const std::string scan = OcrScan(std::string("scan-") + n + ".pdf");
    const std::string source = std::string(QUARLIN_TEST_DATA_DIR) + "/layout/single-column-" + n + ".pdf";
    ExpectRecognised(source, scan, Recognise(scan));
    EXPECT_EQ(document_->GetPage(1)->GetPageRotation(), 0u);
  }
}

// The paragraph sequence and the document paragraphs are built from recognised pages as from
// drawn ones.
TEST_F(OcrScanTest, SequenceAndDocumentParagraphsOfScans) {
  const std::string tool = Velmora::Testing::Paths::PdfLayout();
  if (tool.empty() || !fs::exists(tool)) GTEST_SKIP() << "pdflayout is not built";
  const std::vector<std::string> scans = {OcrScan("scan-1.pdf"), OcrScan("scan-2.pdf"), OcrScan("scan-3.pdf")};
  for (const char* mode : {"-seq", "-doc"}) {
    // One run per mode reads the three scans (the tool and the recognition engine start once);
    // each scan's lines follow its FILE line.
    std::string command = "OMP_THREAD_LIMIT=1 " + Velmora::Testing::ShellQuote(tool) + " -ocr " + mode;
    for (const std::string& scan : scans) command += " " + Velmora::Testing::ShellQuote(scan);
    // The starting value is a failure, so a status that was not filled in cannot pass for success.
    int status = -1;
    const std::string out = Velmora::Testing::RunCommand(command, &status);
    EXPECT_EQ(status, 0) << out;
    for (std::size_t k = 0; k < scans.size(); ++k) {
      SCOPED_TRACE(scans[k] + " " + mode);
      const std::size_t begin = out.find("FILE " + scans[k] + "\n");
      ASSERT_NE(begin, std::string::npos) << out;
      // The search for the next FILE line starts at this scan's own, so the parts do not overlap;
      // the last scan's part runs to the end of the output.
      const std::size_t end = k + 1 < scans.size() ? out.find("FILE " + scans[k + 1] + "\n", begin) : out.size();
      ASSERT_NE(end, std::string::npos) << out;
      const std::string part = out.substr(begin, end - begin);
      EXPECT_NE(part.find("\nSEQ "), std::string::npos) << part;
      EXPECT_EQ(part.find("ERROR"), std::string::npos) << part;
    }
  }
}

TEST_F(OcrScanTest, TurnedScansAreReadUpright) {
  const std::string source = std::string(QUARLIN_TEST_DATA_DIR) + "/layout/single-column-1.pdf";
  const std::string quarter = OcrScan("scan-1-90.pdf");
  ExpectRecognised(source, quarter, Recognise(quarter));
  // A quarter turn goes to the page's rotation even though automatic rotation is on; only the half
  // turn below stays inside the engine. The words are compared with the upright source, so their
  // positions must be those of the turned page.
  EXPECT_EQ(document_->GetPage(1)->GetPageRotation(), 90u);
  // Turned inside the engine, the page keeps its rotation; without automatic rotation the page
  // turns.
  const std::string half = OcrScan("scan-1-180.pdf");
  ExpectRecognised(source, half, Recognise(half));
  EXPECT_EQ(document_->GetPage(1)->GetPageRotation(), 0u);
  ExpectRecognised(source, half, Recognise(half, false));
  EXPECT_EQ(document_->GetPage(1)->GetPageRotation(), 180u);
}

TEST_F(OcrScanTest, ZoningMakesThePictureARegion) {
  if (!Velmora::Testing::HaveTool("djpeg")) GTEST_SKIP() << "djpeg missing";
  EXPECT_FALSE(Recognise(OcrScan("photo.pdf"), true, true).empty());
  const std::list<BackgroundRegion>& regions = document_->GetPage(1)->backgroundRegions;
  ASSERT_EQ(regions.size(), 1u);
  const BackgroundRegion& region = regions.front();
  EXPECT_EQ(region.kind, 1);
  // The picture stands at (96, 216) to (312, 384): 216 by 168 points.
  EXPECT_NEAR(region.left, 96, 0.05 * 216);
  // The tolerance is a twentieth of the picture's size: 10.8 points across and 8.4 points down.
  EXPECT_NEAR(region.right, 312, 0.05 * 216);
  EXPECT_NEAR(region.top, 216, 0.05 * 168);
  EXPECT_NEAR(region.bottom, 384, 0.05 * 168);
  ASSERT_GT(region.picture.size, 0u);
  const fs::path jpeg = scratch_ / "zone.jpg";
  // The length is passed explicitly because JPEG data contains zero bytes, which would end a plain
  // C string early.
  Velmora::Testing::WriteFile(
      jpeg, std::string(reinterpret_cast<const char*>(region.picture.bytes.get()), region.picture.size));
  const std::string header =
      Velmora::Testing::RunCommand("djpeg -pnm " + Velmora::Testing::ShellQuote(jpeg) + " | head -c 20");
  std::smatch size;
  // The header gives P5 for grey or P6 for colour, then width and height. A region of exactly 216
  // by 168 points would be 900 by 700 pixels; the checks below allow one point, about 4.2 pixels,
  // plus one pixel.
  ASSERT_TRUE(std::regex_search(header, size, std::regex(R"(P[56]\s+(\d+)\s+(\d+))"))) << header;
  // The region's pixel size at 300 samples per inch, its edges truncated to whole points.
  EXPECT_NEAR(std::stod(size[1]), (region.right - region.left) * 300 / 72.0, 300 / 72.0 + 1);
  EXPECT_NEAR(std::stod(size[2]), (region.bottom - region.top) * 300 / 72.0, 300 / 72.0 + 1);
}

TEST_F(OcrScanTest, BlankScanHasNoTokens) {
  // An Error is caught only to put its text into the failure message; a blank page must end
  // normally with no words and no regions.
  try {
    EXPECT_TRUE(Recognise(OcrScan("blank.pdf")).empty());
  } catch (const Error& e) {
    FAIL() << e.ToString();
  }
  EXPECT_TRUE(document_->GetPage(1)->backgroundRegions.empty());
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
