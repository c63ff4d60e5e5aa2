// Text of PowerPoint and Publisher through automation, call by call: the font of a run, the
// runs and symbols of a token, and Publisher's one-token text boxes.
#include "engine/writers/document/automation/presentationtext.h"

#include <gtest/gtest.h>

#include "engine/base/error.h"
#include "tests/engine/writers/document/officekit.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

// Checks the text calls sent to Publisher and PowerPoint against a script of expected lines, one
// per automation call with its arguments and result. The helpers build the lines that recur, and
// this one joins such groups into one script. A test first sets up the scripted server, then
// creates its objects and runs the code, and last asks that no scripted line remains. Object
// numbers tie the lines together: an object returned by one call is the one invoked in a later
// line.
std::vector<std::string> PresentationLines(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> lines;
  for (const auto& part : parts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

// Publisher's font calls on range `r` (its font object r + 1, colour object r + 2).
std::vector<std::string> PublisherFontLines(int r, const std::string& size, bool italic, bool bold,
                                            const std::string& name, std::int32_t colour, std::int32_t scale) {
  // Font and colour objects follow the range's number: range 10 has font 11 and colour 12.
  const std::string f = std::to_string(r + 1), c = std::to_string(r + 2);
  // Both objects are fetched before anything is put, and the lines stand in the order the calls
  // are expected. True is written as -1, the automation form of it.
  return {"invoke " + std::to_string(r) + " 3 get -> object " + f,
          "invoke " + f + " 21 get -> object " + c,
          "invoke " + f + " 5 put r8:" + size,
          "invoke " + f + " 10 put i4:" + (italic ? "-1" : "0"),
          "invoke " + f + " 3 put i4:" + (bold ? "-1" : "0"),
          "invoke " + f + " 0 put bstr:" + name,
          "invoke " + c + " 0 put i4:" + std::to_string(colour),
          "invoke " + f + " 19 put i4:" + std::to_string(scale)};
}

// PowerPoint's font calls on range `r` (its font object r + 1, colour format r + 2).
std::vector<std::string> PowerPointFontLines(int r, const std::string& size, const std::string& name,
                                             std::int32_t colour, bool bold = false) {
  const std::string f = std::to_string(r + 1), c = std::to_string(r + 2);
  // Italic is fixed at 0 here, so the bold italic case spells out its own lines. The size goes in
  // as a single-precision number, which is why callers pass texts such as 10.100000381469727.
  return {"invoke " + std::to_string(r) + " 2022 get -> object " + f,
          "invoke " + f + " 2003 get -> object " + c,
          "invoke " + f + " 2014 put r4:" + size,
          "invoke " + f + " 2005 put i4:0",
          "invoke " + f + " 2004 put i4:" + (bold ? "-1" : "0"),
          "invoke " + f + " 2015 put bstr:" + name,
          "invoke " + c + " 0 put i4:" + std::to_string(colour)};
}

// A text run appended to PowerPoint range 1, whose length is `length` before it.
std::vector<std::string> PowerPointRunLines(int length, const std::string& text) {
  // The run goes behind the present text: with a length of 5, an empty range is taken at position
  // 6 and its text set. The new range is object 10, so the font lines that follow are built for
  // range 10.
  return {"invoke 1 2005 get -> i4:" + std::to_string(length),
          "invoke 1 2013 method i4:" + std::to_string(length + 1) + " i4:0 -> object 10",
          "invoke 10 0 put bstr:" + text};
}

}  // namespace

class PresentationTextTest : public WriterEngineTest {};

TEST_F(PresentationTextTest, FontOfARun) {
  FixtureDocument document(std::vector<PageSpec>(1, PageSpec{}), Options{});
  // Colours are given with red in the high byte and expected with red in the low one: 0x112233
  // goes out as 0x332211.
  const std::int32_t arial = AddFixtureFont(document, {u"Arial", 10.35, 0x112233});
  const std::int32_t small = AddFixtureFont(document, {u"Arial", 10.2, 0xFFFFFF});
  const std::int32_t courier = AddFixtureFont(document, {u"Courier Bold Italic", 9, 0x0000FF});
  const std::int32_t unicode = AddFixtureFont(document, {u"Arial Unicode MS", 12, 0});
  const std::int32_t arial10 = AddFixtureFont(document, {u"Arial", 10, 0xFF0000});
  struct Case {
    const char* name;
    bool publisher;
    std::int32_t font;
    double scale;
    std::vector<std::string> calls;
  };
  // Publisher sizes go to the nearest half point, 10.35 to 10.5 and 10.2 to 10. A scale of 45 is
  // raised to 60 and 97.6 cut to 97. Without a font only the scale is put. PowerPoint gets 0.1 on
  // top of the size, and Arial at scale 0.85 becomes Arial Narrow at 0.91 of its size. Style words
  // leave the name and become the bold and italic calls.
  const Case cases[] = {
      {"publisher 10.35, scale 45", true, arial, 45, PublisherFontLines(1, "10.5", false, false, "Arial", 0x332211, 60)},
      {"publisher 10.2, scale 97.6", true, small, 97.6, PublisherFontLines(1, "10", false, false, "Arial", 0xFFFFFF, 97)},
      {"publisher bold italic", true, courier, 100, PublisherFontLines(1, "9", true, true, "Courier", 0xFF0000, 100)},
      {"publisher Arial Unicode MS", true, unicode, 100, PublisherFontLines(1, "12", false, false, "Arial", 0, 100)},
      {"publisher without a font", true, 1, 80, {"invoke 1 3 get -> object 2", "invoke 2 21 get -> object 3",
                                                 "invoke 2 19 put i4:80"}},
      // 0.91 × 10 + 0.1 in single precision.
      {"powerpoint narrow Arial", false, arial10, 0.85, PowerPointFontLines(1, "9.199999809265137", "Arial Narrow", 0xFF)},
      {"powerpoint Arial at its scale", false, arial10, 1, PowerPointFontLines(1, "10.100000381469727", "Arial", 0xFF)},
      {"powerpoint bold italic", false, courier, 1,
       {"invoke 1 2022 get -> object 2", "invoke 2 2003 get -> object 3", "invoke 2 2014 put r4:9.100000381469727",
        "invoke 2 2005 put i4:-1", "invoke 2 2004 put i4:-1", "invoke 2 2015 put bstr:Courier",
        "invoke 3 0 put i4:16711680"}},
  };
  for (const Case& c : cases) {
    // Set up before the range, whose creation is the script's first line. Each case has its own
    // server, so object numbers start afresh.
    ScriptedOffice office(PresentationLines({{"create Range -> object 1"}, c.calls}));
    OfficeObject range;
    ASSERT_TRUE(range.Handle().CreateDispatch("Range"));
    // Just one of the two targets is given; the other pointer is null and so selects the program.
    if (c.publisher) {
      PublisherTextRange target(range.Handle());
      PutFontPubPPT(&target, nullptr, c.font, c.scale, &document);
    } else {
      PowerPointTextRange target(range.Handle());
      PutFontPubPPT(nullptr, &target, c.font, c.scale, &document);
    }
    // A line left over means a call that was expected but not made; the log shows how far the
    // script got.
    EXPECT_EQ(office.server->Remaining(), 0u) << c.name << "\n" << office.Log();
  }
  // With neither a target nor a document the call must throw.
  EXPECT_THROW(PutFontPubPPT(nullptr, nullptr, arial, 1, nullptr), Error);
}

TEST_F(PresentationTextTest, RunsAndSymbolsOfAToken) {
  FixtureDocument document(std::vector<PageSpec>(1, PageSpec{}), Options{});
  const std::int32_t f1 = AddFixtureFont(document, {u"Arial", 10, 0});
  const std::int32_t f2 = AddFixtureFont(document, {u"Arial", 12, 0});
  const std::int32_t f3 = AddFixtureFont(document, {u"Times Bold", 10, 0});
  // `fonts` needs one entry per character of `text`, since the runs are split where neighbouring
  // entries differ.
  const auto token = [](const std::u16string& text, std::vector<std::int32_t> fonts) {
    Token t;
    t.text = text;
    t.charFonts = std::move(fonts);
    t.scale = 1.0;
    return t;
  };
  {
    // Fonts change at characters 3 and 7: three runs; the break and tab go with the first, the
    // blank and the paragraph end with the last.
    Token t = token(u"abcdefghij", {f1, f1, f1, f2, f2, f2, f2, f3, f3, f3});
    // The lengths add up from the runs before: "\v\tabc" has 5 characters, and "defg" brings them
    // to 9.
    ScriptedOffice office(PresentationLines(
        {{"create Range -> object 1"}, PowerPointRunLines(0, "\v\tabc"), PowerPointFontLines(10, "10.100000381469727", "Arial", 0),
         PowerPointRunLines(5, "defg"), PowerPointFontLines(10, "12.100000381469727", "Arial", 0),
         PowerPointRunLines(9, "hij \r"), PowerPointFontLines(10, "10.100000381469727", "Times", 0, true)}));
    PowerPointTextRange range;
    ASSERT_TRUE(range.Handle().CreateDispatch("Range"));
    // Starts as a font that is none of the token's.
    std::int32_t current = 0;
    PutTokenTextPubPPT(&document, t, nullptr, &range, current, true, 1, true, true, true, 100);
    EXPECT_EQ(office.server->Remaining(), 0u) << office.Log();
    // The font of the last run is handed back to the caller through `current`.
    EXPECT_EQ(current, f3);
  }
  {
    // A character above 255 in the middle: a run, the symbol in the run's font without its
    // style words, the last run.
    Token t = token(u"a\u03B1b", {f3, f3, f3});
    const std::vector<std::string> font = PowerPointFontLines(10, "10.100000381469727", "Times", 0, true);
    // U+03B1 is 945. After "a" the length is 1, so the symbol goes into an empty range at position
    // 2. That one character is then taken as a range of its own to receive the font, and "b" is
    // appended at length 2.
    ScriptedOffice office(PresentationLines(
        {{"create Range -> object 1"}, PowerPointRunLines(0, "a"), font,
         {"invoke 1 2005 get -> i4:1", "invoke 1 2013 method i4:2 i4:0 -> object 9",
          "invoke 9 2021 method bstr:Times i4:945 i4:-1 -> none", "invoke 1 2013 method i4:2 i4:1 -> object 10"},
         font, PowerPointRunLines(2, "b"), font}));
    PowerPointTextRange range;
    ASSERT_TRUE(range.Handle().CreateDispatch("Range"));
    std::int32_t current = 0;
    PutTokenTextPubPPT(&document, t, nullptr, &range, current, false, 0, false, false, false, 100);
    EXPECT_EQ(office.server->Remaining(), 0u) << office.Log();
  }
  {
    // Publisher: each run replaces the range's first characters; the symbol goes in as "Symbol";
    // a line end without a paragraph end is a line feed.
    Token t = token(u"a\u03B1", {f1, f1});
    const std::vector<std::string> font = PublisherFontLines(10, "10", false, false, "Arial", 0, 97);
    // Ranges start at 1 and are one longer than the text put into them: 3 for "\na", 2 for "\n".
    // The symbol's range has length 1. The font is put again after each piece, with the scale of
    // 97.6 cut to 97.
    ScriptedOffice office(PresentationLines(
        {{"create Range -> object 1", "invoke 1 9 method i4:1 i4:3 -> object 10", "invoke 10 0 put bstr:\na"}, font,
         {"invoke 1 9 method i4:1 i4:1 -> object 10", "invoke 10 24 method bstr:Symbol i4:945 -> none"}, font,
         {"invoke 1 9 method i4:1 i4:2 -> object 10", "invoke 10 0 put bstr:\n"}, font}));
    PublisherTextRange range;
    ASSERT_TRUE(range.Handle().CreateDispatch("Range"));
    std::int32_t current = 0;
    PutTokenTextPubPPT(&document, t, &range, nullptr, current, true, 0, false, true, false, 97.6);
    EXPECT_EQ(office.server->Remaining(), 0u) << office.Log();
  }
  std::int32_t current = 0;
  Token t = token(u"x", {f1});
  // Stays empty if nothing is thrown, so the comparison below fails in that case too.
  std::string function;
  try {
    PutTokenTextPubPPT(nullptr, t, nullptr, nullptr, current, false, 0, false, false, false, 100);
  } catch (const Error& e) {
    function = e.GetFunction();
  }
  // The name is compared as plain text, so renaming or moving the function means changing it here
  // as well.
  EXPECT_EQ(function, "Velmora::Tolk::`anonymous-namespace'::PutTokenTextPubPPT");
}

TEST_F(PresentationTextTest, OneTokenTextBox) {
  // A 9-point token 10 points high and 50 wide: a box 14 high (1.4 × 10) and 64 wide.
  FixtureDocument document(std::vector<PageSpec>(1, PageSpec{}), Options{});
  const std::int32_t font = AddFixtureFont(document, {u"Liberation Sans", 9, 0x00FF00});
  // The token's box is left 72, top 90, right 122 and bottom 100, and the text box keeps its left
  // and top corner.
  document.SetDrawer(std::make_shared<TokenDrawer>(&document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{
                                                                  {1, {{u"Hello", font, 72, 90, 122, 100}}}}));
  document.SelectAllPages();
  // The application is created by the conversion and the shapes object afterwards by the step
  // below, hence their order. The colour 0x00FF00 is 65280 with or without red and blue exchanged.
  ScriptedOffice office({"create Publisher.Application -> object 1", "create Shapes -> object 5",
                         "invoke 5 20 method i4:1 i4:72 i4:90 i4:64 i4:14 -> object 6", "invoke 6 50 get -> object 7",
                         "invoke 7 3 get -> object 8", "invoke 8 0 put bstr:Hello", "invoke 8 3 get -> object 9",
                         "invoke 9 5 put i4:9", "invoke 9 19 put i4:*", "invoke 9 21 get -> object 10",
                         "invoke 9 0 put bstr:Liberation Sans", "invoke 10 0 put i4:65280"});
  // The step hands the page's first token straight to the one-token path, with a scripted shapes
  // object in place of a real page's.
  RecordingSteps steps({{"writePageText", [&](PDF2Document& w) {
                           ASSERT_TRUE(w.publisherShapes.shapes.CreateDispatch("Shapes"));
                           w.TokenToPub(*w.page->tokenizer->firstToken);
                         }}});
  PDF2Document(&document, 12, Wide("out.pub"), nullptr);
  EXPECT_EQ(office.server->Remaining(), 0u) << office.Log();
}

}  // namespace Velmora::Tolk::Testing
