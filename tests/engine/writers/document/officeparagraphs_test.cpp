// Paragraphs of Publisher and PowerPoint through automation against a scripted application:
// tab stops found or added, the empty story paragraph, and the flowing writer's text boxes
// and story lines, call by call.
#include <gtest/gtest.h>

#include "engine/base/error.h"
#include "engine/writers/imageconverter.h"
#include "tests/engine/writers/document/officekit.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

// Checks paragraph writing by listing beforehand the automation calls the application should
// receive, in order, each with its scripted answer. A conversion is started on a small document,
// and its writePageText step is replaced by a body that calls one writer method directly on
// hand-made tokens or ranges. The body obtains its range, frame or shapes by creating an object
// under an invented name, which uses up a matching "create" line in the script. Object numbers
// given in one answer are what later lines address, so moving a line can break those after it. A
// test passes when no scripted line remains and the returned values match.
std::vector<std::string> ParagraphLines(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> lines;
  for (const auto& part : parts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

// Runs `body` inside a Publisher conversion of one empty page (mode 13), the application
// scripted by `script` after its creation.
void ParagraphsInPublisher(const std::filesystem::path& out, std::vector<std::string> script,
                           const std::function<void(PDF2Document&)>& body, ScriptedOffice** seen = nullptr,
                           std::int32_t mode = 13) {
  // One page with no tokens of its own, so the text that reaches the application comes from the
  // body alone.
  FixtureDocument document({PageSpec{}}, Options{});
  AddFixtureFont(document, {u"Liberation Serif", 12, 0x0000FF});
  document.SetDrawer(std::make_shared<TokenDrawer>(&document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{}));
  document.SelectAllPages();
  // The conversion creates its application before the body runs, so that call has to head the
  // script. Numbers from 90 up keep it apart from the low object numbers the bodies use.
  script.insert(script.begin(), mode == 17 ? "create PowerPoint.Application -> object 90" : "create Publisher.Application -> object 90");
  if (mode == 17) {
    // A PowerPoint run makes four more calls before the body's turn, and they must follow the
    // creation directly. Property 2030 answers 0 here, so no call to change it is expected,
    // neither at the start nor at the end.
    script.insert(script.begin() + 1, {"invoke 90 2014 get -> bstr:12.0", "invoke 90 2030 get -> i4:0",
                                       "invoke 90 2001 get -> object 91", "invoke 91 2003 method i4:-1 -> object 92"});
  }
  // Must exist before the PDF2Document below, because the constructor itself carries out the whole
  // conversion. It also has to outlive it, since its destructor puts the previous server back.
  ScriptedOffice office(script);
  RecordingSteps steps({{"writePageText", body}});
  try {
    PDF2Document(&document, mode, U8ToU16(out.string()), nullptr);
  } catch (const Error& e) {
    // Reported rather than rethrown, so that the check below still runs and prints the calls made
    // up to the error.
    ADD_FAILURE() << e.GetCode() << " " << e.GetDescription();
  }
  EXPECT_EQ(office.server->Remaining(), 0u) << office.Log();
  if (seen) *seen = nullptr;
}

// A chain of tokens in font 2, 12 points, for the flowing writer; deleted with the object.
struct ParagraphChain {
  explicit ParagraphChain(std::vector<WriterTokenDef> defs) {
    for (WriterTokenDef& d : defs) {
      // The tokens are held by pointer, so the reference t and the previous and next links stay
      // good when the vector grows.
      tokens.emplace_back(MakeFixtureToken(d));
      Token& t = *tokens.back();
      t.isSelected = true;
      t.columnIndex = 1;
      if (tokens.size() > 1) {
        t.previous = tokens[tokens.size() - 2].get();
        t.previous->next = &t;
        if (t.previous->lineIndex == t.lineIndex) t.columnIndex = t.previous->columnIndex + 1;
      }
    }
  }
  Token* First() { return tokens.front().get(); }
  std::vector<std::unique_ptr<Token>> tokens;
};

// Prepares the writer as the page walk leaves it before a flowing paragraph.
void ParagraphStart(PDF2Document& w, ParagraphChain& chain) {
  // With margins and offsets at zero, the scripted positions equal the token coordinates: a token
  // at x 72 is expected at i4:72.
  w.marginLeft = w.marginRight = w.marginTop = w.pageTopOffset = 0;
  w.targetY = w.currentY = w.lastLineY = 0;
  w.carriedDescent = 0;
  w.currentParagraphGroup = 0;
  // Points into the chain, which dies when the body returns while the writer lives on. Each body
  // that calls this therefore sets the field back to nullptr before it ends.
  w.firstTokenWritten = chain.First();
  CalcParagraphBounds(w.paragraphBounds, chain.First());
}

// Publisher's run of `text` into range `r` in the fixture font (12 points, blue), at any scale.
std::vector<std::string> ParagraphPublisherRun(int r, const std::string& text, std::size_t length) {
  // The range's second argument is one more than the text's length: "One" with length 3 expects
  // i4:1 i4:4. The fixture colour 0x0000FF is expected as 16711680, which is 0xFF0000, the red and
  // blue bytes having changed places. The last line's wildcard leaves the scale open.
  return {"invoke " + std::to_string(r) + " 9 method i4:1 i4:" + std::to_string(length + 1) + " -> object 40",
          "invoke 40 0 put bstr:" + text, "invoke 40 3 get -> object 41", "invoke 41 21 get -> object 42",
          "invoke 41 5 put r8:12", "invoke 41 10 put i4:0", "invoke 41 3 put i4:0",
          "invoke 41 0 put bstr:Liberation Serif", "invoke 42 0 put i4:16711680", "invoke 41 19 put i4:*"};
}

}  // namespace

class OfficeParagraphsTest : public WriterEngineTest {};

TEST_F(OfficeParagraphsTest, TabStopsFoundOrAdded) {
  struct Case {
    const char* name;
    double position;
    std::vector<std::string> stops;  // after the collection
    std::int32_t index;
  };
  // Each stop is handed out as object 4 and its position read before the next one is asked for, so
  // the number can be used again.
  const auto stop = [](int i, int at) {
    return std::vector<std::string>{"invoke 3 0 method i4:" + std::to_string(i) + " -> object 4",
                                    "invoke 4 3 get -> i4:" + std::to_string(at)};
  };
  // The stops are read in order, and the result is a 1-based index. Position 72.9 matches the stop
  // at 72, so nothing is added. Position 50 falls between 36 and 72, is added and becomes stop 2;
  // 100 lies past both and becomes stop 3. With twenty stops already set no call to add one is
  // expected, and the stop at 200, the first past 100, is used as index 1.
  const Case cases[] = {
      {"found", 72.9, ParagraphLines({{"invoke 3 3 get -> i4:2"}, stop(1, 36), stop(2, 72)}), 2},
      {"between", 50, ParagraphLines({{"invoke 3 3 get -> i4:2"}, stop(1, 36), stop(2, 72),
                                      {"invoke 3 5 method i4:50 i4:0 i4:0"}}), 2},
      {"after all", 100, ParagraphLines({{"invoke 3 3 get -> i4:2"}, stop(1, 36), stop(2, 72),
                                         {"invoke 3 5 method i4:100 i4:0 i4:0"}}), 3},
      {"twenty set", 100, ParagraphLines({{"invoke 3 3 get -> i4:20"}, stop(1, 200)}), 1},
  };
  for (const Case& c : cases) {
    ParagraphsInPublisher(Path("tabs.pub"),
                          ParagraphLines({{"create Range -> object 1", "invoke 1 17 get -> object 2",
                                           "invoke 2 12 get -> object 3"},
                                          c.stops}),
                          [&](PDF2Document& w) {
                            // The invented name only has to match the script's "create Range"
                            // line, whose answer makes this wrapper object 1.
                            PublisherTextRange range;
                            ASSERT_TRUE(range.Handle().CreateDispatch("Range"));
                            EXPECT_EQ(w.FindOrAddPublisherTab(range, c.position), c.index) << c.name;
                            // By now the script is used up, so a position of 0.5 has to give 0
                            // without a single call.
                            EXPECT_EQ(w.FindOrAddPublisherTab(range, 0.5), 0) << "nothing asked";
                          });
  }
  // PowerPoint: the ruler's stops, positions in single precision, a left stop added.
  ParagraphsInPublisher(Path("tabs.pub"),
                        {"create Frame -> object 1", "invoke 1 2005 get -> object 2", "invoke 2 2003 get -> object 3",
                         "invoke 3 11 get -> i4:1", "invoke 3 0 method i4:1 -> object 4", "invoke 4 2004 get -> r4:36",
                         "invoke 3 2004 method i4:1 r4:50.5"},
                        [&](PDF2Document& w) {
                          // The default Publisher mode will do here, because the method works on
                          // the frame it is handed and not on the running application. The single
                          // stop at 36 lies before 50.5, so a second is added, with its half point
                          // kept as r4:50.5.
                          PowerPointTextFrame frame;
                          ASSERT_TRUE(frame.Handle().CreateDispatch("Frame"));
                          EXPECT_EQ(w.FindOrAddPowerPointTab(frame, 50.5), 2);
                        });
}

TEST_F(OfficeParagraphsTest, EmptyStoryParagraph) {
  // The paragraph's format is set first and its text, a lone "\r", is put last. The arguments 36
  // and 13.8 arrive unchanged, as an i4 and an r8.
  ParagraphsInPublisher(Path("empty.pub"),
                        {"create Range -> object 1", "invoke 1 17 get -> object 2", "invoke 2 9 put r8:0",
                         "invoke 2 8 put r8:0", "invoke 2 11 put i4:4", "invoke 2 10 put r8:13.8", "invoke 2 6 put i4:36",
                         "invoke 2 7 put i4:2", "invoke 1 9 method i4:1 i4:1 -> object 3", "invoke 3 0 put bstr:\r"},
                        [&](PDF2Document& w) {
                          PublisherTextRange range;
                          ASSERT_TRUE(range.Handle().CreateDispatch("Range"));
                          w.WritePublisherEmptyParagraph(36, 59, range, 13.8);
                        });
}

TEST_F(OfficeParagraphsTest, FlowingTextBoxes) {
  // Two words on a line and one below: a box per token at its place (Publisher layout 2, then
  // PowerPoint), each filled with the token's text.
  const std::vector<WriterTokenDef> defs = {{u"One", 2, 72, 90, 90, 100, 1}, {u"two", 2, 120, 90, 138, 100, 1},
                                            {u"Three", 2, 72, 104, 102, 114, 2}};
  // Every box reuses objects 20 to 22 and the run's 40 to 42, which works because one box is
  // finished before the next is added. The four zero puts on object 21 come before the text goes
  // into range 22.
  const auto publisherBox = [](const std::string& box, const std::string& text) {
    return ParagraphLines({{"invoke 5 20 method i4:1 " + box + " -> object 20", "invoke 20 50 get -> object 21",
                            "invoke 21 15 put i4:0", "invoke 21 17 put i4:0", "invoke 21 14 put i4:0",
                            "invoke 21 16 put i4:0", "invoke 21 3 get -> object 22"},
                           ParagraphPublisherRun(22, text, text.size())});
  };
  // Boxes 1.5 lines high, cut at the next line's top (104 − 90 = 14), widened by their height.
  ParagraphsInPublisher(
      Path("boxes.pub"),
      ParagraphLines({{"create Shapes -> object 5"}, publisherBox("i4:72 i4:90 i4:32 i4:14", "One"),
                      publisherBox("i4:120 i4:90 i4:33 i4:15", "two"), publisherBox("i4:72 i4:104 i4:45 i4:15", "Three")}),
      [&](PDF2Document& w) {
        // Widths are the token's own plus the box height: "One" is 18 + 14 = 32, "two" 18 + 15 =
        // 33, "Three" 30 + 15 = 45. Only "One" is cut to 14; "Three" spans 72 to 102, which is
        // below "One" but not below "two".
        ParagraphChain chain(defs);
        ParagraphStart(w, chain);
        ASSERT_TRUE(w.publisherShapes.shapes.CreateDispatch("Shapes"));
        // The third argument is Publisher's layout and the fourth PowerPoint's; the one not in use
        // is 0.
        EXPECT_EQ(w.WriteFlowingParagraph(chain.First(), false, 2, 0, false), nullptr);
        w.firstTokenWritten = nullptr;
      });

  // The size is put as 12.1 and not 12: 0.1 point is added to the font's 12, and
  // 12.100000381469727 is how single precision holds 12.1.
  const auto powerPointBox = [](const std::string& box, const std::string& text) {
    return std::vector<std::string>{"invoke 5 19 method i4:1 " + box + " -> object 20",
                                    "invoke 20 121 get -> object 21",
                                    "invoke 21 2004 get -> object 22",
                                    "invoke 21 103 put r4:0",
                                    "invoke 21 100 put r4:0",
                                    "invoke 21 101 put r4:0",
                                    "invoke 21 102 put r4:0",
                                    "invoke 21 2009 put i4:0",
                                    "invoke 22 2005 get -> i4:0",
                                    "invoke 22 2013 method i4:1 i4:0 -> object 40",
                                    "invoke 40 0 put bstr:" + text,
                                    "invoke 40 2022 get -> object 41",
                                    "invoke 41 2003 get -> object 42",
                                    "invoke 41 2014 put r4:12.100000381469727",
                                    "invoke 41 2005 put i4:0",
                                    "invoke 41 2004 put i4:0",
                                    "invoke 41 2015 put bstr:Liberation Serif",
                                    "invoke 42 0 put i4:16711680"};
  };
  ParagraphsInPublisher(
      Path("boxes.ppt"),
      ParagraphLines({{"create Shapes -> object 5"}, powerPointBox("i4:72 i4:90 i4:32 i4:14", "One"),
                      powerPointBox("i4:120 i4:90 i4:33 i4:15", "two"), powerPointBox("i4:72 i4:104 i4:45 i4:15", "Three")}),
      [&](PDF2Document& w) {
        ParagraphChain chain(defs);
        ParagraphStart(w, chain);
        // Lets go of any shapes object the handle already holds, so that the box calls go to the
        // scripted object 5.
        w.powerPointShapes.shapes.ReleaseDispatch();
        ASSERT_TRUE(w.powerPointShapes.shapes.CreateDispatch("Shapes"));
        EXPECT_EQ(w.WriteFlowingParagraph(chain.First(), false, 0, 2, false), nullptr);
        w.firstTokenWritten = nullptr;
      },
      nullptr, 17);
}

TEST_F(OfficeParagraphsTest, FlowingStoryLines) {
  // Publisher layout 3: each line a paragraph of the story with its format, a tab stop found
  // or added for a word further right, the words with a blank between them and the paragraph
  // end after the line's last.
  // Lines at the page's top, so that no empty paragraphs come before them.
  const std::vector<WriterTokenDef> defs = {{u"One", 2, 72, 2, 90, 12, 1}, {u"two", 2, 200, 2, 218, 12, 1},
                                            {u"Three", 2, 72, 16, 102, 26, 2}};
  // Fetches the line's paragraph by its number, counted from 1, and sets its format before any
  // words go in. The wildcards leave two spacing values unchecked, while i4:72 is the x of the
  // line's first token.
  const auto lineFormat = [](int paragraph) {
    return std::vector<std::string>{"invoke 6 26 method i4:" + std::to_string(paragraph) + " i4:1 -> object 30",
                                    "invoke 30 17 get -> object 31",
                                    "invoke 31 9 put r8:*",
                                    "invoke 31 8 put r8:0",
                                    "invoke 31 11 put i4:4",
                                    "invoke 31 10 put r8:*",
                                    "invoke 31 6 put i4:72",
                                    "invoke 31 7 put i4:0",
                                    "invoke 31 5 put i4:0",
                                    "invoke 31 12 get -> object 32",
                                    "invoke 32 4 method",
                                    "invoke 31 3 put i4:0"};
  };
  // "two" begins at 200, far right of where "One" ends at 90, so it is reached by a tab. The
  // collection answers that it has no stops, one is added at 200, and the word is written with
  // "\t" before it. The stop is given from the page's left edge, not from the line's indent of 72.
  // Only the last word of each line carries the "\r".
  ParagraphsInPublisher(
      Path("story.pub"),
      ParagraphLines({{"create Story -> object 6"}, lineFormat(1), ParagraphPublisherRun(30, "One ", 4),
                      {"invoke 30 17 get -> object 33", "invoke 33 12 get -> object 34", "invoke 34 3 get -> i4:0",
                       "invoke 34 5 method i4:200 i4:0 i4:0"},
                      ParagraphPublisherRun(30, "\ttwo\r", 5), lineFormat(2), ParagraphPublisherRun(30, "Three\r", 6)}),
      [&](PDF2Document& w) {
        ParagraphChain chain(defs);
        ParagraphStart(w, chain);
        ASSERT_TRUE(w.publisherShapes.textRange.CreateDispatch("Story"));
        EXPECT_EQ(w.WriteFlowingParagraph(chain.First(), false, 3, 0, false), nullptr);
        // One paragraph for each line of tokens, not for each token: three words on two lines make
        // 2.
        EXPECT_EQ(w.publisherShapes.paragraphCount, 2);
        w.firstTokenWritten = nullptr;
      });
}

TEST_F(OfficeParagraphsTest, PublisherLayout1BoxPerToken) {
  // Every marked text token of the page, in drawing order, gets its own box.
  FixtureDocument document({PageSpec{}}, Options{});
  const std::int32_t font = AddFixtureFont(document, {u"Liberation Serif", 12, 0});
  document.SetDrawer(std::make_shared<TokenDrawer>(
      &document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{
                     {1, {{u"Late", font, 72, 90, 96, 100, 1}, {u"Early", font, 72, 120, 102, 130, 2}}}}));
  document.SelectAllPages();
  // This layout puts the text into the box's whole range and sets the font afterwards, with the
  // size as i4 and no margin calls. Both boxes are 14 high and as wide as the token plus 14:
  // "Early" 30 + 14 = 44, "Late" 24 + 14 = 38.
  const auto box = [](const std::string& geometry, const std::string& text) {
    return std::vector<std::string>{"invoke 5 20 method i4:1 " + geometry + " -> object 6", "invoke 6 50 get -> object 7",
                                    "invoke 7 3 get -> object 8", "invoke 8 0 put bstr:" + text,
                                    "invoke 8 3 get -> object 9", "invoke 9 5 put i4:12", "invoke 9 19 put i4:*",
                                    "invoke 9 21 get -> object 10", "invoke 9 0 put bstr:Liberation Serif",
                                    "invoke 10 0 put i4:0"};
  };
  // "Early" is expected first although it is second in the token list and lower on the page,
  // because drawing order decides.
  ScriptedOffice office(ParagraphLines({{"create Publisher.Application -> object 1", "create Shapes -> object 5"},
                                        box("i4:72 i4:120 i4:44 i4:14", "Early"), box("i4:72 i4:90 i4:38 i4:14", "Late")}));
  // The order numbers have to be changed before CopyPageTokens runs, since WritePageText works
  // from the copied tokens.
  RecordingSteps steps({{"copyPageTokens",
                         [](PDF2Document& w) {
                           // The second token is drawn first.
                           w.page->tokenizer->firstToken->drawOrder = 2;
                           w.page->tokenizer->firstToken->next->drawOrder = 1;
                           w.CopyPageTokens();
                         }},
                        {"writePageText", [](PDF2Document& w) {
                           ASSERT_TRUE(w.publisherShapes.shapes.CreateDispatch("Shapes"));
                           w.WritePageText();
                           // Writing the page must leave no copied tokens behind.
                           EXPECT_EQ(w.copiedTokens, nullptr);
                         }}});
  PDF2Document(&document, 12, Wide("layout1.pub"), nullptr);
  EXPECT_EQ(office.server->Remaining(), 0u) << office.Log();
}

TEST_F(OfficeParagraphsTest, BackgroundPictureFromAFileOfItsOwn) {
  // The page's picture goes to the slide from a JPEG file that is gone once inserted.
  std::vector<bool> fileThere;
  // Sixteen rows of 16 bytes, one byte a pixel, all of the same mid grey.
  std::vector<std::uint8_t> grey(16 * 16, 128);
  auto picture = std::make_shared<ImageConverter>();
  picture->Load(grey.data(), 16, 16, 8, 16, false, 0);
  // The file's name differs from run to run, so the script asks only for a path starting with "/".
  // The picture's place is fixed at 0, 0 and its size left open.
  ParagraphsInPublisher(
      Path("picture.ppt"),
      {"create Shapes -> object 5", "invoke 5 15 method bstr:/* i4:0 i4:-1 i4:0 i4:0 i4:* i4:* -> object 6"},
      [&](PDF2Document& w) {
        w.powerPointShapes.shapes.ReleaseDispatch();
        ASSERT_TRUE(w.powerPointShapes.shapes.CreateDispatch("Shapes"));
        w.PlacePackageBackground(picture);
        // Records true when the temporary folder is empty. It is read as soon as the picture is
        // placed, while the conversion is still going on, so a later clean-up cannot hide a
        // leftover file.
        fileThere.push_back(TempEntries().empty());
      },
      nullptr, 17);
  // Comparing the whole vector also proves that the body got this far, and exactly once.
  EXPECT_EQ(fileThere, std::vector<bool>{true});
}

}  // namespace Velmora::Tolk::Testing
