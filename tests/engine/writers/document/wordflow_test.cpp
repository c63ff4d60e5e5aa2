// Word through automation against a scripted Word: the open and save forms of each version,
// the order in which the document is closed, the RTF removed and Word quit, what a failure
// leaves; and the form fields placed as controls, call by call.
#include "engine/writers/document/automation/wordflow.h"

#include <gtest/gtest.h>

#include "engine/base/error.h"
#include "engine/input/controltoken.h"
#include "tests/engine/writers/document/officekit.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

// Joins pieces of a script in order. The scripted Word answers calls in sequence, so the position
// of each piece is part of what a case checks.
std::vector<std::string> WordFlowLines(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> lines;
  for (const auto& part : parts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

// Gives the trailing optional arguments that a call leaves out. Their number is what tells the
// shorter open and save forms from the longer ones.
std::string WordFlowMissing(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += " missing";
  return out;
}

// One page of two words, converted in mode 4 with the real Word flow.
struct WordFlowFixture {
  // The drawer puts both words on page 1, the second starting at x 110. It needs the font number
  // first, so the font is added before the drawer is built.
  explicit WordFlowFixture(const Options& options = {}) : document(std::vector<PageSpec>(1, PageSpec{}), options) {
    const std::int32_t font = AddFixtureFont(document, {});
    drawer = std::make_shared<TokenDrawer>(
        &document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{{1, {{u"Word", font}, {u"flow", font, 110}}}});
    document.SetDrawer(drawer);
    document.SelectAllPages();
  }
  std::int32_t Run(const std::u16string& path) {
    // Writing the page text is simplified to plain lines, while the Word step calls the real
    // RunWordAutomation, the code under test here.
    RecordingSteps steps({{"writePageText", WriteTokensAsLines},
                          {"runWord", [](PDF2Document& w) { w.RunWordAutomation(); }}});
    // The conversion runs inside the constructor, so a failure arrives as an exception from it.
    // Its code is returned, and 0 stands for success.
    try {
      PDF2Document(&document, 4, path, nullptr);
    } catch (const Error& e) {
      return e.GetCode();
    }
    return 0;
  }
  FixtureDocument document;
  std::shared_ptr<TokenDrawer> drawer;
};

}  // namespace

class WordFlowTest : public WriterEngineTest {};

// The version string read from a first, short-lived Word decides which calls the second one gets.
// Before 12 the document is opened by member 12 with 10 arguments, from 12 on by member 19 with
// 16. Saving changes earlier: member 102 with 11 arguments for 8 and 9, member 376 with 16 from 10
// on.
TEST_F(WordFlowTest, OpenAndSaveFormsByVersion) {
  struct Case {
    const char* build;
    std::string open;  // the open call on Documents (object 3)
    std::string save;  // the save call on the document (object 4)
  };
  const std::string out = U16ToU8(Wide("out.doc"));
  // The path is left as a pattern because the RTF is a temporary file whose name the test does not
  // know.
  const std::string openOld = "invoke 3 12 method bstr:/* i2:0 i2:0 i2:0 missing missing i2:0" + WordFlowMissing(3);
  const std::string openNew = "invoke 3 19 method bstr:/* i2:0 i2:0 i2:0 missing missing i2:0" + WordFlowMissing(9);
  const Case cases[] = {
      {"8.0", openOld, "invoke 4 102 method bstr:" + out + " i4:0 i2:0" + WordFlowMissing(8)},
      {"9.0", openOld, "invoke 4 102 method bstr:" + out + " i4:0 i2:0" + WordFlowMissing(8)},
      {"10.0", openOld, "invoke 4 376 method bstr:" + out + " i4:0 i2:0" + WordFlowMissing(13)},
      {"12.0.4518", openNew, "invoke 4 376 method bstr:" + out + " i4:12 i2:0" + WordFlowMissing(13)},
  };
  for (const Case& c : cases) {
    // Object 1 is the probe: asked for its version and quit before object 2 is created for the
    // work. Object 3 is the Documents collection and object 4 the opened document. A running Word
    // is looked for first; here there is none.
    ScriptedOffice office({"active Word.Application -> none", "create Word.Application -> object 1",
                           std::string("invoke 1 47 get -> bstr:") + c.build,
                           "invoke 1 1105 method i4:0 missing missing -> none", "create Word.Application -> object 2",
                           "invoke 2 6 get -> object 3", c.open + " -> object 4", c.save + " -> none",
                           "invoke 4 1105 method i2:0 missing missing -> none",
                           "invoke 2 1105 method i2:0 missing missing -> none"});
    // The RTF is still there when the document is closed and gone when Word is quit.
    std::vector<bool> rtfThere;
    // Samples the temporary directory at two moments, the closing of the document and the quitting
    // of the working Word. The probe's own quit goes to object 1 and is not matched, so exactly
    // two values are expected.
    office.server->onCall = [&](const std::string& call) {
      if (call.rfind("invoke 4 1105", 0) == 0 || call.rfind("invoke 2 1105", 0) == 0)
        rtfThere.push_back(!TempEntries().empty());
    };
    WordFlowFixture fixture;
    EXPECT_EQ(fixture.Run(Wide("out.doc")), 0) << c.build;
    EXPECT_EQ(rtfThere, (std::vector<bool>{true, false})) << c.build;
    // No scripted call may be left over: a skipped close or quit would otherwise pass unnoticed.
    EXPECT_EQ(office.server->Remaining(), 0u) << c.build << "\n" << office.Log();
    EXPECT_TRUE(TempEntries().empty()) << c.build;
  }
}

// Wherever the work breaks off, a Word that was started must be quit, the temporary RTF removed
// and no output left. The scripts prove the first point by ending in the quit call once object 2
// exists; where it could not be created there is nothing to quit.
TEST_F(WordFlowTest, FailuresQuitWord) {
  const std::vector<std::string> probe12 = {"active Word.Application -> none", "create Word.Application -> object 1",
                                            "invoke 1 47 get -> bstr:12.0",
                                            "invoke 1 1105 method i4:0 missing missing -> none"};
  const std::string open = "invoke 3 19 method bstr:/* i2:0 i2:0 i2:0 missing missing i2:0" + WordFlowMissing(9);
  // After a failure Word is quit without the document being closed first, so these scripts hold no
  // call 1105 on object 4.
  const std::string quit = "invoke 2 1105 method i2:0 missing missing -> none";
  struct Case {
    const char* name;
    std::vector<std::string> script;
    std::int32_t code;
    bool formControls = false;
  };
  const Case cases[] = {
      // Word answers the probe but cannot be started for the work.
      {"no start", WordFlowLines({probe12, {"create Word.Application -> none"}}), ERR_MS_OFFICE_MISSING},
      // Form controls need Word before 12.
      {"controls", WordFlowLines({probe12, {"create Word.Application -> object 2", "invoke 2 6 get -> object 3",
                                            open + " -> object 4", quit}}),
       ERR_NOT_IMPLEMENTED, true},
      // Word refuses the save: quit, then an unknown failure.
      {"save", WordFlowLines({probe12, {"create Word.Application -> object 2", "invoke 2 6 get -> object 3",
                                        open + " -> object 4", "invoke 4 376 method bstr:/* i4:12 i2:0" + WordFlowMissing(13) + " -> fail:0x800A1066", quit}}),
       ERR_UNKNOWN},
      // No Word at all: nothing is written before the probe fails.
      {"missing", {"active Word.Application -> none", "create Word.Application -> none"}, ERR_MS_OFFICE_MISSING},
  };
  for (const Case& c : cases) {
    ScriptedOffice office(c.script);
    Options options;
    // The controls case fails only after the document has been opened, so the same options under
    // an older Word would take another path from there on.
    if (c.formControls) options.SetFormConversionMethod1(2);
    WordFlowFixture fixture(options);
    EXPECT_EQ(fixture.Run(Wide("out.docx")), c.code) << c.name;
    EXPECT_EQ(office.server->Remaining(), 0u) << c.name << "\n" << office.Log();
    EXPECT_FALSE(std::filesystem::exists(Path("out.docx"))) << c.name;
    EXPECT_TRUE(TempEntries().empty()) << c.name;
  }
}

namespace {

// A form field of the fixture page.
struct FormFieldDef {
  // In the cases below 1 is a button, 2 a text field and 3 a choice field.
  std::int32_t kind;
  // The meaning depends on the kind. For a button 1 is push, 2 check box and 4 radio, and push
  // wins when set together with radio. For a choice field 1 makes a combo box and 0 a list box.
  std::uint8_t bits;
  // The fixture page puts the box's top at y 100 and its bottom this far below.
  float height;
  // A button's caption or state, a text field's content or the entries of a choice field.
  std::vector<std::u16string> values;
  // Becomes the GroupName of radio buttons, which is what makes Word treat them as one set.
  std::int32_t group = 0;
};

// The calls that find the bookmark "Pg1" (the first of one) and add the control `progId` of
// the box 72, 100, 40 wide and `height` high (`w`, `h` as given to the add), up to the control
// object 15.
std::vector<std::string> FormPlacement(const std::string& progId, std::int32_t w, std::int32_t h) {
  // Object 11, fetched from the matching bookmark, is passed as the anchor of the new shape and
  // ties the control to its page. Member ids are looked up by name where the script has a "name"
  // line, and the next call must use the id answered there. Object 15 is the control inside the
  // shape, which takes the properties that follow.
  return {"invoke 2 2 get -> i4:1",
          "invoke 2 0 method i4:1 -> object 10",
          "invoke 10 0 get -> bstr:Pg1",
          "invoke 10 1 get -> object 11",
          "invoke 3 102 method bstr:" + progId + " i4:72 i4:100 i4:" + std::to_string(w) + " i4:" + std::to_string(h) +
              " dispatch:11 -> object 12",
          "invoke 12 303 get -> object 13",
          "name 13 Type -> i4:9",
          "invoke 13 9 put i4:3",
          "invoke 12 500 get -> object 14",
          "invoke 14 14 get -> object 15"};
}

// A property put by name on the control.
std::vector<std::string> FormProp(const std::string& name, const std::string& value) {
  // Each put does its own lookup, so the script can answer 9 for whatever name is asked.
  return {"name 15 " + name + " -> i4:9", "invoke 15 9 put " + value};
}

std::vector<std::string> FormSize(std::int32_t h) {
  // Width comes first and is 40 throughout, from the box edges 72 and 112. Option buttons and
  // check boxes are added at 100 by 20, so this is where they get the field's real size.
  return {"invoke 12 128 put r4:40", "invoke 12 109 put r4:" + std::to_string(h)};
}

}  // namespace

// One field per case on a page of its own, with the full list of calls expected for it. Order
// counts: font before size for text, caption before group and value for radio buttons, and
// properties between the right steps.
TEST_F(WordFlowTest, FormFieldsBecomeControls) {
  struct Case {
    const char* name;
    FormFieldDef field;
    std::vector<std::string> calls;  // after the two collections
    std::int32_t code = 0;
  };
  // The calls shared by single-line text fields without a value; only the font part differs with
  // the height.
  const auto text = [](std::int32_t h, std::vector<std::string> font) {
    return WordFlowLines({FormPlacement("Forms.TextBox.1", 40, h), font, FormSize(h), FormProp("TextAlign", "i4:1"),
                          FormProp("SpecialEffect", "i4:0"), FormProp("BorderStyle", "i4:0")});
  };
  // Low text boxes switch to Tahoma: heights 12, 13 and 1 put the font name before the size, 16
  // and 30 put the size alone. At height 1 the size ends at 0, not below. A radio button gets a
  // Value only when its state is not "Off". A list box shows its first entry, set right after that
  // entry is added. A button with none of the known bits fails after its bookmark is found but
  // before a shape is added.
  const Case cases[] = {
      {"text 12", {2, 0, 12, {}}, text(12, WordFlowLines({FormProp("FontName", "bstr:Tahoma"), FormProp("FontSize", "i4:7")}))},
      {"text 13", {2, 0, 13, {}}, text(13, WordFlowLines({FormProp("FontName", "bstr:Tahoma"), FormProp("FontSize", "i4:8")}))},
      {"text 16", {2, 0, 16, {}}, text(16, FormProp("FontSize", "i4:11"))},
      {"text 30", {2, 0, 30, {}}, text(30, FormProp("FontSize", "i4:20"))},
      {"text 1", {2, 0, 1, {}}, text(1, WordFlowLines({FormProp("FontName", "bstr:Tahoma"), FormProp("FontSize", "i4:0")}))},
      {"multi-line right-aligned text",
       {2, 2 | 4, 16, {u"abc"}},
       WordFlowLines({FormPlacement("Forms.TextBox.1", 40, 16), FormProp("FontSize", "i4:11"), FormSize(16),
                      FormProp("TextAlign", "i4:3"), FormProp("MultiLine", "i4:1"), FormProp("WordWrap", "i4:1"),
                      FormProp("Text", "bstr:abc"), FormProp("SpecialEffect", "i4:0"), FormProp("BorderStyle", "i4:0")})},
      {"radio off",
       {1, 4, 10, {u"Off"}, 3},
       WordFlowLines({FormPlacement("Forms.OptionButton.1", 100, 20), FormProp("Caption", "bstr:"),
                      FormProp("GroupName", "bstr:3"), FormSize(10)})},
      {"radio on",
       {1, 4, 10, {u"Yes"}, 3},
       WordFlowLines({FormPlacement("Forms.OptionButton.1", 100, 20), FormProp("Caption", "bstr:"),
                      FormProp("GroupName", "bstr:3"), FormProp("Value", "i4:1"), FormSize(10)})},
      {"check box without a value",
       {1, 2, 10, {}},
       WordFlowLines({FormPlacement("Forms.CheckBox.1", 100, 20), FormProp("Caption", "bstr:"), FormSize(10)})},
      {"push and radio bits: push button",
       {1, 1 | 4, 10, {u"Send"}},
       WordFlowLines({FormPlacement("Forms.CommandButton.1", 40, 10), FormProp("Caption", "bstr:Send"), FormSize(10)})},
      {"list box",
       {3, 0, 30, {u"a", u"b", u"c"}},
       WordFlowLines({FormPlacement("Forms.ListBox.1", 40, 30), {"name 15 AddItem -> i4:8", "invoke 15 8 method bstr:a"},
                      FormProp("Text", "bstr:a"), {"name 15 AddItem -> i4:8", "invoke 15 8 method bstr:b"},
                      {"name 15 AddItem -> i4:8", "invoke 15 8 method bstr:c"}, FormSize(30)})},
      {"combo box",
       {3, 1, 12, {}},
       WordFlowLines({FormPlacement("Forms.ComboBox.1", 40, 12), FormProp("Style", "i4:2"), FormSize(12)})},
      {"button without a style", {1, 8, 10, {}},
       {"invoke 2 2 get -> i4:1", "invoke 2 0 method i4:1 -> object 10", "invoke 10 0 get -> bstr:Pg1",
        "invoke 10 1 get -> object 11"},
       ERR_INCONSISTENCY},
  };
  std::vector<std::int32_t> waits;
  // Placing a control includes pauses. Recording them in place of sleeping keeps the test fast and
  // lets it check their lengths.
  FormControlWait previousWait = SetFormControlWait([&](std::int32_t ms) { waits.push_back(ms); });
  for (const Case& c : cases) {
    waits.clear();
    FixtureDocument document(std::vector<PageSpec>(1, PageSpec{}), Options{});
    std::shared_ptr<Page> page = document.GetPage(1);
    page->CreateTokenizer();
    // The coordinates run left, bottom, right, top, with y growing downwards: height 12 gives
    // bottom 112 and top 100.
    auto* field = new ControlToken(c.field.kind, c.field.bits, 72, 100 + c.field.height, 112, 100);
    field->texts = c.field.values;
    field->selection = c.field.group;
    AppendToken(*page->tokenizer, field);
    // Set by hand because the token was appended directly and no analysis of the page has run.
    page->tokenizer->hasFormFields = true;
    // The first scripted answer serves CreateDispatch below. The next two are the bookmarks,
    // object 2, and the shapes, object 3, which ConvertForm fetches before it looks at a field.
    ScriptedOffice office(WordFlowLines(
        {{"create Word.Document -> object 1", "invoke 1 4 get -> object 2", "invoke 1 62 get -> object 3"}, c.calls}));
    WordDocument word;
    ASSERT_TRUE(word.Handle().CreateDispatch("Word.Document"));
    std::int32_t code = 0;
    std::string function;
    try {
      ConvertForm(word, &document, false);
    } catch (const Error& e) {
      code = e.GetCode();
      function = e.GetFunction();
    }
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(office.server->Remaining(), 0u) << c.name << "\n" << office.Log();
    if (c.code == 0) {
      EXPECT_EQ(waits, (std::vector<std::int32_t>{500, 120, 500})) << c.name;
    } else {
      // The name is compared as literal text, with the unnamed namespace spelled as MSVC spells
      // it, so it must not be derived from the compiler in use.
      EXPECT_EQ(function, "Velmora::Tolk::`anonymous-namespace'::ConvertForm") << c.name;
    }
  }
  // The recorder refers to the local `waits`, so the earlier function has to be back before this
  // scope ends.
  SetFormControlWait(std::move(previousWait));
}

// Bookmarks are matched by name and not by position, and a page without one is passed over without
// an error. Passing true as the last argument leaves both pages without their tokenizer
// afterwards.
TEST_F(WordFlowTest, ControlsFindTheirPageAndDropItsAnalysis) {
  std::vector<std::int32_t> waits;
  FormControlWait previousWait = SetFormControlWait([&](std::int32_t ms) { waits.push_back(ms); });
  FixtureDocument document(std::vector<PageSpec>(2, PageSpec{}), Options{});
  for (std::uint32_t n = 1; n <= 2; ++n) {
    std::shared_ptr<Page> page = document.GetPage(n);
    page->CreateTokenizer();
    AppendToken(*page->tokenizer, new ControlToken(3, 1, 72, 112, 112, 100));
    page->tokenizer->hasFormFields = true;
  }
  // Page 1's bookmark is missing: its field gets nothing. Page 2's is the second bookmark.
  ScriptedOffice office({"create Word.Document -> object 1", "invoke 1 4 get -> object 2", "invoke 1 62 get -> object 3",
                         "invoke 2 2 get -> i4:2", "invoke 2 0 method i4:1 -> object 10", "invoke 10 0 get -> bstr:Pg2",
                         "invoke 2 2 get -> i4:2", "invoke 2 0 method i4:2 -> object 10", "invoke 10 0 get -> bstr:Pg3",
                         "invoke 2 2 get -> i4:2",
                         // page 2
                         "invoke 2 2 get -> i4:2", "invoke 2 0 method i4:1 -> object 10", "invoke 10 0 get -> bstr:Pg2",
                         "invoke 10 1 get -> object 11",
                         "invoke 3 102 method bstr:Forms.ComboBox.1 i4:72 i4:100 i4:40 i4:12 dispatch:11 -> object 12",
                         "invoke 12 303 get -> object 13", "name 13 Type -> i4:9", "invoke 13 9 put i4:3",
                         "invoke 12 500 get -> object 14", "invoke 14 14 get -> object 15", "name 15 Style -> fail:0x80020006",
                         "invoke 12 128 put r4:40", "invoke 12 109 put r4:12"});
  WordDocument word;
  ASSERT_TRUE(word.Handle().CreateDispatch("Word.Document"));
  ConvertForm(word, &document, true);
  EXPECT_EQ(office.server->Remaining(), 0u) << office.Log();
  // One set of pauses for two fields: page 1 placed nothing and so did not wait.
  EXPECT_EQ(waits, (std::vector<std::int32_t>{500, 120, 500}));
  for (std::uint32_t n = 1; n <= 2; ++n) EXPECT_FALSE(document.GetPage(n)->tokenizer) << n;
  // Stays empty if the call does not throw, so the comparison after the catch also proves that a
  // null document is refused.
  std::string function;
  try {
    ConvertForm(word, nullptr, false);
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
    function = e.GetFunction();
  }
  EXPECT_EQ(function, "Velmora::Tolk::`anonymous-namespace'::ConvertForm");
  SetFormControlWait(std::move(previousWait));
}

}  // namespace Velmora::Tolk::Testing
