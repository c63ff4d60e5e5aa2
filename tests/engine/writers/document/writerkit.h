#pragma once
// What the document writer's tests share: an engine started over a private temporary folder;
// fonts and tokens built into a fixture document and drawn into its pages by a test drawer, and
// whether any of them is left selected; a step table whose steps record what the driver asked
// of them and can run a stand-in; the run of the writercheck oracle script.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/startup.h"
#include "engine/document/document.h"
#include "engine/input/draw.h"
#include "engine/input/font.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/document/pagesteps.h"
#include "engine/writers/document/pdf2document.h"
#include "pdf/library/startup.h"
#include "platform/folders.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/document/documentkit.h"

namespace Velmora::Tolk::Testing {

// The engine started with its temporary folder in a private folder of the test.
class WriterEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    dir_ = Platform::PrivateTempRoot() /
           ("tolk-writer-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(dir_ / "temp");
    Error error;
    Initialize(error, {}, U8ToU16((dir_ / "temp").string()), nullptr);
    ASSERT_TRUE(error.IsEmpty()) << error.ToString();
  }
  void TearDown() override {
    Error error;
    UnInitialize(error);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path Path(const std::string& name) const { return dir_ / name; }
  // Starts the PDF library on a folder of the test's own; the test stops it.
  void StartPdfLibrary() {
    std::filesystem::create_directories(Path("pdf"));
    const Mosk::Error started =
        Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, Path("pdf").string() + "/", nullptr, 1, 3, 6, false);
    ASSERT_TRUE(started.IsEmpty()) << started.ToString();
  }
  std::u16string Wide(const std::string& name) const { return U8ToU16((dir_ / name).string()); }
  // Entries left in the engine's temporary folder (its own folder inside ours included).
  std::vector<std::string> TempEntries() const {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_ / "temp")) {
      if (entry.is_regular_file()) entries.push_back(entry.path().filename().string());
    }
    return entries;
  }

  std::filesystem::path dir_;
};

// The engine started as above, its resources taken from the source tree's data folder (the
// package templates).
class WriterTemplatesTest : public WriterEngineTest {
 protected:
  void SetUp() override {
    WriterEngineTest::SetUp();
    Error error;
    UnInitialize(error);
    Initialize(error, {U8ToU16((std::filesystem::path(Velmora::Testing::Paths::Source()) / "data").string())},
               U8ToU16((dir_ / "temp").string()), nullptr);
    ASSERT_TRUE(error.IsEmpty()) << error.ToString();
  }
};

struct WriterFontDef {
  std::u16string name = u"Liberation Serif";
  double size = 12;
  std::uint32_t colour = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
};

// Adds the font to the document's font data; answers its index.
inline std::int32_t AddFixtureFont(Document& document, const WriterFontDef& def) {
  auto font = std::make_shared<Font>();
  font->systemFontName = def.name;
  font->isBold = def.bold;
  font->isItalic = def.italic;
  font->isUnderlined = def.underline;
  std::int32_t index = document.GetFontTracker().GetFontIndex(font, def.size, def.colour, false);
  if (def.strike) index = document.GetFontTracker().GetStrikeOutFontIndex(index);
  return index;
}

// One token of a fixture page: its text in one font, its box and its place in the layout.
struct WriterTokenDef {
  std::u16string text;
  std::int32_t font = 2;
  float left = 72;
  float top = 90;
  float right = 0;  // 0: 6 points per character
  float baseline = 100;
  std::int32_t line = 1;
  std::int32_t block = 0;
  double size = 12;
};

inline Token* MakeFixtureToken(const WriterTokenDef& def) {
  auto* token = new Token;
  token->text = def.text;
  token->isBlank = def.text.empty();
  token->left = def.left;
  token->top = def.top;
  token->baseline = def.baseline;
  const float right = def.right != 0 ? def.right : def.left + 6.0f * static_cast<float>(def.text.size());
  token->right = token->textRight = token->gapRight = right;
  token->lineIndex = def.line;
  token->linePosition = static_cast<std::int32_t>(def.baseline);
  token->blockIndex = def.block;
  token->isParagraphLine = true;
  token->averageHeight = def.size;
  token->fontIndex = def.font;
  const std::size_t count = def.text.size();
  for (std::size_t i = 0; i < count; ++i) {
    token->charFonts.push_back(def.font);
    token->charX.push_back(def.left + (right - def.left) * static_cast<float>(i) / static_cast<float>(count));
  }
  return token;
}

// Draws each page's fixture tokens into its analyser, recording the calls.
class TokenDrawer : public Draw {
 public:
  struct Call {
    std::uint32_t pageNumber;
    bool leaveOutPaths;
    std::int32_t formMode;
    bool operator==(const Call&) const = default;
  };

  TokenDrawer(Document* document, std::map<std::uint32_t, std::vector<WriterTokenDef>> tokens)
      : Draw(document), tokens_(std::move(tokens)) {}

  std::shared_ptr<ImageConverter> DrawThePage(std::uint32_t pageNumber, std::int32_t, bool, bool,
                                              bool leaveOutPaths, std::int32_t formMode,
                                              ProgressMonitor*) override {
    calls.push_back({pageNumber, leaveOutPaths, formMode});
    page = document->GetPage(pageNumber);
    page->CreateTokenizer();
    Tokenizer& analyser = *page->tokenizer;
    if (analyser.tokensDone) return nullptr;
    Token* last = nullptr;
    for (const WriterTokenDef& def : tokens_[pageNumber]) last = AppendToken(analyser, MakeFixtureToken(def), last);
    analyser.formMode = formMode;
    analyser.tokensDone = true;
    page->drawn = true;
    return nullptr;
  }

  std::vector<Call> calls;

 private:
  std::map<std::uint32_t, std::vector<WriterTokenDef>> tokens_;
};

// Whether a token of a drawn page of `document` is still marked selected (a writer unmarks them
// all when it is done, also after a failure).
inline bool AnyTokenSelected(Document& document) {
  for (std::uint32_t p = 1; p <= document.GetNumberOfPages(); ++p) {
    const auto page = document.GetPage(p);
    if (!page->tokenizer) continue;
    for (Token* t = page->tokenizer->firstToken; t; t = t->next)
      if (t->isSelected) return true;
  }
  return false;
}

// The output of tests/tools/writercheck run over `arguments` (already quoted for the shell); its
// exit status in `status`, when given.
inline std::string RunWriterCheck(const std::string& arguments, int* status = nullptr) {
  const std::filesystem::path tool = std::filesystem::path(QUARLIN_SOURCE_DIR) / "tests" / "tools" / "writercheck";
  return Velmora::Testing::RunCommand("/usr/bin/python3 " + Velmora::Testing::ShellQuote(tool) + " " + arguments,
                                      status);
}

// What a recording step saw of the writer.
struct StepRecord {
  std::string step;
  std::int32_t pageNumber = 0;
};

// Installs a step table whose every step records its name and page, then runs the stand-in
// given for it (if any); the table before it comes back when the object goes.
class RecordingSteps {
 public:
  using StandIn = std::function<void(PDF2Document&)>;

  explicit RecordingSteps(std::map<std::string, StandIn> standIns = {}) : standIns_(std::move(standIns)) {
    PageSteps steps;
    const std::pair<const char*, PageSteps::Step PageSteps::*> all[] = {
        {"sizeHeaderFooter", &PageSteps::sizeHeaderFooter},
        {"preparePage", &PageSteps::preparePage},
        {"buildParagraphs", &PageSteps::buildParagraphs},
        {"placeBackground", &PageSteps::placeBackground},
        {"guardPage", &PageSteps::guardPage},
        {"writePageText", &PageSteps::writePageText},
        {"copyPageTokens", &PageSteps::copyPageTokens},
        {"writeDrawingPage", &PageSteps::writeDrawingPage},
        {"finishDrawings", &PageSteps::finishDrawings},
        {"openPackage", &PageSteps::openPackage},
        {"startPackagePage", &PageSteps::startPackagePage},
        {"closePackagePage", &PageSteps::closePackagePage},
        {"finishPackage", &PageSteps::finishPackage},
        {"runWord", &PageSteps::runWord},
        {"startApplication", &PageSteps::startApplication},
        {"startApplicationPage", &PageSteps::startApplicationPage},
        {"finishApplication", &PageSteps::finishApplication},
    };
    for (const auto& [name, member] : all) {
      const std::string step = name;
      steps.*member = [this, step](PDF2Document& writer) {
        records.push_back({step, writer.pageNumber});
        if (!writers.empty() && writers.back() != &writer) writers.clear();
        if (writers.empty()) {
          writers.push_back(&writer);
          seen = Switches(writer);
        }
        const auto found = standIns_.find(step);
        if (found != standIns_.end()) found->second(writer);
      };
    }
    previous_ = SetPageSteps(std::move(steps));
  }
  ~RecordingSteps() { SetPageSteps(std::move(previous_)); }
  RecordingSteps(const RecordingSteps&) = delete;
  RecordingSteps& operator=(const RecordingSteps&) = delete;

  // The writer's derived switches as one line.
  static std::string Switches(const PDF2Document& w) {
    return "flowing=" + std::to_string(w.flowingDocument) + " pageAtATime=" + std::to_string(w.pageAtATime) +
           " diskBuffer=" + std::to_string(w.useDiskBuffer) + " formFieldMode=" + std::to_string(w.formFieldMode) +
           " wordAuto=" + std::to_string(w.useWordAutomation) + " formControls=" +
           std::to_string(w.wordFormControls) + " discardOld=" + std::to_string(w.discardOld);
  }
  std::vector<std::string> Steps() const {
    std::vector<std::string> names;
    for (const StepRecord& r : records) names.push_back(r.step + " " + std::to_string(r.pageNumber));
    return names;
  }

  std::vector<StepRecord> records;
  std::vector<const PDF2Document*> writers;
  // The switches of the first step's writer.
  std::string seen;

 private:
  std::map<std::string, StandIn> standIns_;
  PageSteps previous_;
};

// The text stand-in: every token of the page's list, a paragraph per line, through the run
// writer; the page's frame marks around them.
inline void WriteTokensAsLines(PDF2Document& writer) {
  Tokenizer& analyser = *writer.page->tokenizer;
  std::int32_t line = -2;
  bool first = true;
  for (Token* token = analyser.firstToken; token; token = token->next) {
    if (token->isBlank || !token->isSelected) continue;
    if (first) {
      writer.WriteRtfFirstParagraphMark();
      writer.WriteRtfPageBookmark();
      first = false;
    } else if (token->lineIndex != line) {
      writer.rtfBody << "\\par\n";
    } else {
      writer.rtfBody << " ";
    }
    line = token->lineIndex;
    writer.WriteTokenRtf(*token, false, true, false);
  }
  if (first) writer.WriteRtfEmptyParagraphMark();
  writer.WriteRtfSectionBreak();
}

}  // namespace Velmora::Tolk::Testing
