/*
 * Checks how radio buttons read, change and draw their state by comparing what the button handles
 * report with the names stored in the PDF dictionaries. The usual path is to open a scratch
 * document, find the group field, wrap its kids by index, act on one of them, and then read AS of
 * the kids and V of the group as short strings. State 0 means on and 1 means off. The second
 * argument on opening decides whether SetState reaches the dictionaries at once or stays pending.
 * Flags and value belong to the group, so a change through one button shows through its siblings.
 */
#include "pdf/dal/radiobutton.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/typed/name.h"
#include "pdf/util.h"
#include "tests/pdf/dal/buttonfieldkit.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
using QuarlinTest::CodeOf;
using QuarlinTest::ErrorOf;
using Testing::ButtonFieldTest;
using Velmora::Testing::Raster;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// A widget without AS gives "-", which keeps a missing entry apart from a stored Off in the
// compared strings.
std::string RadioAS(const FieldPtr& widget) {
  return widget->AS.IsNull() ? "-" : ToStdString(widget->AS->Value);
}
std::string RadioV(const FieldPtr& field) {
  return field->V_Name.IsNull() ? "-" : ToStdString(field->V_Name->Value);
}
// Joins the AS names in Kids order with single spaces, so "Off Green Off" says that the second kid
// is on. The order has to match the indices given to Button.
std::string RadioStates(const FieldPtr& group) {
  std::string out;
  for (const FieldPtr& kid : group->Kids) out += (out.empty() ? "" : " ") + RadioAS(kid);
  return out;
}
// qpdf's JSON of a file's objects, without the trailer (whose ID differs between saves).
std::string RadioObjects(const fs::path& path) {
  // In qpdf's second JSON version the "qpdf" array holds a header first and the objects second,
  // hence index 1. Sorting the keys makes two dumps comparable as plain text.
  const std::string script =
      "import json,sys\nd=json.load(sys.stdin)['qpdf'][1]\nd.pop('trailer',None)\n"
      "print(json.dumps(d,sort_keys=True))\n";
  // The script holds quotes and line breaks, so it is quoted for the shell just like the path.
  return RunCommand("qpdf --json=2 " + ShellQuote(path) + " | /usr/bin/python3 -c " + ShellQuote(script));
}

class RadioButtonTest : public ButtonFieldTest {
 protected:
  // The Colour group of the forms fixture (buttons Red, Green, Blue; Green on; Radio and
  // NoToggleToOff) in a writable copy.
  std::unique_ptr<Document> OpenColours(const std::string& name, bool writeValues) {
    return OpenForFields(CopyToScratch(LibreOfficeFields(), name), writeValues);
  }
  static std::shared_ptr<RadioButton> Button(const Document& document, const FieldPtr& group,
                                             std::size_t index) {
    // The index goes straight into Kids without a check here, so callers must stay below the
    // number of kids.
    return WrapButton<RadioButton>(document, group, group->Kids[index]);
  }
};

TEST_F(RadioButtonTest, ColourGroupInWriteMode) {
  {
    const auto document = OpenColours("colours-write.pdf", true);
    const FieldPtr group = Testing::FindFieldByName(*document, u"Colour");
    ASSERT_TRUE(group.IsNotNull());
    const auto c = Button(*document, group, 2);
    EXPECT_TRUE(c->GetFlag(FormField::FLAG_NO_TOGGLE_TO_OFF));
    // The flag has to go before SetState(1) below, which is refused for as long as it is set.
    c->SetFlag(FormField::FLAG_NO_TOGGLE_TO_OFF, false);
    c->SetState(0);
    EXPECT_EQ(RadioStates(group), "Off Off Blue");
    EXPECT_EQ(RadioV(group), "Blue");
    // Blue was turned on, so a handle on Green must now read 1, off, although Green was on in the
    // fixture.
    EXPECT_EQ(Button(*document, group, 1)->GetState(), 1);
    c->SetState(1);
    EXPECT_EQ(RadioStates(group), "Off Off Off");
    // Turning the last button off leaves the name Off in V; the entry isn't removed, which would
    // read as "-".
    EXPECT_EQ(RadioV(group), "Off");
    // Reset goes back to DV: Green.
    c->Reset();
    Button(*document, group, 1)->Reset();
    EXPECT_EQ(RadioStates(group), "Off Green Off");
  }
  // The skip stands after the first block because only the comparison of saved files needs the
  // external tools.
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  // Under NoToggleToOff turning the button off is refused and changes nothing.
  const fs::path refused = scratch_ / "colours-refused.pdf";
  const fs::path plain = scratch_ / "colours-plain.pdf";
  // Both rounds turn Blue on in a fresh copy of the same form, and the first also attempts the
  // refused call. Equal objects in the two saved files then show that the refusal left no trace,
  // even in entries the test doesn't read itself.
  for (const bool tryOff : {true, false}) {
    const auto document = OpenColours(tryOff ? "colours-a.pdf" : "colours-b.pdf", true);
    const FieldPtr group = Testing::FindFieldByName(*document, u"Colour");
    const auto c = Button(*document, group, 2);
    c->SetState(0);
    if (tryOff) {
      const Error e = ErrorOf([&] { c->SetState(1); });
      EXPECT_EQ(e.GetCode(), ERR_OBJ_NOT_SUPPORTED_OPERATION);
      EXPECT_EQ(std::string(e.GetFunction()), "Velmora::Mosk::DAL::RadioButton::SetState");
      EXPECT_EQ(RadioStates(group), "Off Off Blue");
    }
    document->SaveTo(std::make_shared<IO::File>((tryOff ? refused : plain).string(), true, false));
  }
  const std::string objects = RadioObjects(refused);
  // Two failed dumps could both be empty and compare equal, so the text must first have a
  // plausible size.
  EXPECT_GT(objects.size(), 1000u);
  EXPECT_EQ(objects, RadioObjects(plain));
}

TEST_F(RadioButtonTest, ColourGroupPending) {
  const auto document = OpenColours("colours-pending.pdf", false);
  const FieldPtr group = Testing::FindFieldByName(*document, u"Colour");
  // The change goes through a handle that is dropped at once, and the next line reads it back
  // through other WrapButton calls, so a pending state must outlast the handle that set it.
  Button(*document, group, 2)->SetState(0);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(Button(*document, group, i)->GetState(), i == 2 ? 0 : 1) << i;
  // V and AS still hold the names from the file, since the document was opened without writing
  // values. GetState and these entries disagree on purpose while the change is pending.
  EXPECT_EQ(RadioV(group), "Green");
  EXPECT_EQ(RadioStates(group), "Off Green Off");
  // Render draws the file's own look of the pending state: a dot in c, none in b.
  const Raster dot = Draw(*Button(*document, group, 2), 4);
  const Raster ring = Draw(*Button(*document, group, 1), 4);
  // One number serves as x and y and for both rasters, which relies on the two buttons being drawn
  // as squares of the same size.
  const int middle = dot.Width / 2;
  EXPECT_LT(dot.Pixel(middle, middle)[0], 60);
  EXPECT_EQ(ring.Pixel(middle, middle)[0], 255);
  // Pending, NoToggleToOff still refuses; without it the group reads all off.
  EXPECT_EQ(CodeOf([&] { Button(*document, group, 2)->SetState(1); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
  // The flag is cleared through Red but then lets Blue be turned off, as it belongs to the group
  // and not to a single button.
  Button(*document, group, 0)->SetFlag(FormField::FLAG_NO_TOGGLE_TO_OFF, false);
  // A state other than 0 counts as off: 7 is accepted, and the buttons then read 1.
  Button(*document, group, 2)->SetState(7);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(Button(*document, group, i)->GetState(), 1) << i;
  EXPECT_EQ(RadioStates(group), "Off Green Off");
  // Siblings carry the calling button's page.
  std::vector<std::shared_ptr<RadioButton>> siblings;
  Button(*document, group, 1)->GetSiblings(siblings);
  // The calling button is left out. From Green the siblings are Red and Blue in Kids order, so
  // index 1 is Blue.
  ASSERT_EQ(siblings.size(), 2u);
  EXPECT_EQ(ToStdString(RadioButton::GetOnStateName(siblings[1]->GetWidgetDictionary())), "Blue");
}

// A foreign group given a template keeps its buttons' names and states through the rebuild.
TEST_F(RadioButtonTest, TemplateRebuildKeepsStateNames) {
  const auto document = OpenColours("colours-template.pdf", true);
  const FieldPtr group = Testing::FindFieldByName(*document, u"Colour");
  const auto b = Button(*document, group, 1);
  b->SetAPTemplate(FormField::AP_TEMPLATE_LIGHT_GRAY);
  EXPECT_EQ(ToStdString(RadioButton::GetOnStateName(b->GetWidgetDictionary())), "Green");
  EXPECT_EQ(b->GetState(), 0);
  EXPECT_EQ(b->EnumerateAppearanceObjects(FormField::AP_NORMAL).size(), 0u);  // a kid: the field has no AP
  const auto& states = *b->GetWidgetDictionary()->AP->N_States;
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(ToStdString(states.begin()->first), "Green");
  // The operator c draws a Bézier curve, so finding it shows that the template put a round shape
  // into the stream.
  EXPECT_NE(ToStdString(states.begin()->second->Data).find(" c "), std::string::npos);
  // Any box will do for a ring.
  b->SetCoordinates(10, 10, 13, 12);
  EXPECT_EQ(ToStdString(RadioButton::GetOnStateName(b->GetWidgetDictionary())), "Green");
}

// RadiosInUnison over a group of two buttons named x and one named y (y on at first).
TEST_F(RadioButtonTest, RadiosInUnison) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const fs::path path = scratch_ / "unison.pdf";
  // Ff 32768 is bit 16, Radio, alone, so RadiosInUnison and NoToggleToOff both start clear. V and
  // the third kid's AS agree on y, which gives the starting states "Off Off y".
  ASSERT_TRUE(Velmora::Testing::ExitsWith(
      "/usr/bin/python3 -c " +
      ShellQuote(
          "import pikepdf,sys\nfrom pikepdf import Array,Dictionary,Name,String\n"
          "p=pikepdf.new()\np.add_blank_page(page_size=(200,200))\npage=p.pages[0].obj\n"
          "look=p.make_stream(b'0 g 0 0 10 10 re f')\n"
          "group=p.make_indirect(Dictionary(FT=Name.Btn,Ff=32768,T=String('U'),V=Name.y))\n"
          "kids=[]\n"
          "for i,(on,shown) in enumerate((('x','Off'),('x','Off'),('y','y'))):\n"
          "  n=Dictionary({'/'+on:look,'/Off':look})\n"
          "  kids.append(p.make_indirect(Dictionary(Type=Name.Annot,Subtype=Name.Widget,"
          "Rect=Array([10+20*i,10,20+20*i,20]),P=page,Parent=group,AP=Dictionary(N=n),AS=Name('/'+shown))))\n"
          "group.Kids=Array(kids)\npage.Annots=Array(kids)\n"
          "p.Root.AcroForm=Dictionary(Fields=Array([group]))\np.save(sys.argv[1])\n") +
      " " + ShellQuote(path)));
  using Steps = std::function<void(const std::vector<std::shared_ptr<RadioButton>>&)>;
  // The steps run on the three wrapped buttons; states and value are then compared with
  // RadioStates and RadioV.
  struct Case {
    const char* name;
    Steps steps;
    const char* states;
    const char* value;
  };
  const Case cases[] = {
      {"set", [](auto& b) { b[0]->SetFlag(FormField::FLAG_RADIOS_IN_UNISON, true); }, "x x y", "y"},
      {"cleared",
       [](auto& b) {
         // Setting the flag brings both x buttons on, as in the case before. Clearing it again
         // leaves the first of the equal names on, so "x x y" becomes "x Off y" while V stays y.
         b[0]->SetFlag(FormField::FLAG_RADIOS_IN_UNISON, true);
         b[0]->SetFlag(FormField::FLAG_RADIOS_IN_UNISON, false);
       },
       "x Off y", "y"},
      {"on with the flag",
       [](auto& b) {
         // The flag is set through the y button and the state through the second x. Both x buttons
         // come on together and y goes off; the last case shows that without the flag only the
         // pressed x comes on.
         b[2]->SetFlag(FormField::FLAG_RADIOS_IN_UNISON, true);
         b[1]->SetState(0);
       },
       "x x Off", "x"},
      {"on without it", [](auto& b) { b[1]->SetState(0); }, "Off x Off", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case opens the file anew and saves nothing, so the steps of one case don't reach the
    // next.
    const auto document = OpenForFields(path, true);
    const FieldPtr group = Testing::FindFieldByName(*document, u"U");
    std::vector<std::shared_ptr<RadioButton>> buttons;
    for (std::size_t i = 0; i < 3; ++i) buttons.push_back(Button(*document, group, i));
    c.steps(buttons);
    EXPECT_EQ(RadioStates(group), c.states);
    EXPECT_EQ(RadioV(group), c.value);
  }
  // Flag ids: 0 to 3, 50 and 51 only.
  const auto document = OpenForFields(path, false);
  const auto button = Button(*document, Testing::FindFieldByName(*document, u"U"), 0);
  // 4 and 52 lie just above the two accepted ranges, and the third id is a named constant outside
  // them. The error must carry the refused id as its secondary code.
  for (const std::int32_t id : {4, static_cast<int>(FormField::FLAG_SORT), 52}) {
    const Error e = ErrorOf([&] { button->GetFlag(id); });
    EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
    EXPECT_EQ(e.GetSecondaryCode(), id);
  }
}

TEST_F(RadioButtonTest, OnStateNames) {
  // A group of four: a button with a state, one with only Off, one with none (third of the
  // Kids), one with an on state and no Off.
  Testing::MiniPdf pdf;
  // Numbers are reserved first because the objects refer to each other in circles: the kids name
  // the page and the group, which in turn list the kids.
  const int catalog = pdf.Reserve();
  const int pages = pdf.Reserve();
  const int page = pdf.Reserve();
  const int group = pdf.Reserve();
  // One empty form serves as the look of each state, since this test asks about state names and
  // not about drawing.
  const int look =
      pdf.Add("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 0 >>\nstream\n\nendstream");
  const std::string base = "/Type /Annot /Subtype /Widget /Rect [10 10 20 20] /P " +
                           Testing::MiniPdf::Ref(page) + " /Parent " + Testing::MiniPdf::Ref(group) + " ";
  const std::string ref = Testing::MiniPdf::Ref(look);
  const int kids[] = {pdf.Add("<< " + base + "/AP << /N << /Red " + ref + " /Off " + ref + " >> >> >>"),
                      pdf.Add("<< " + base + "/AP << /N << /Off " + ref + " >> >> >>"),
                      pdf.Add("<< " + base + ">>"),
                      pdf.Add("<< " + base + "/AP << /N << /Blue " + ref + " >> >> >>")};
  std::string refs;
  for (const int kid : kids) refs += Testing::MiniPdf::Ref(kid) + " ";
  pdf.Set(group, "<< /FT /Btn /Ff 32768 /T (G) /Kids [" + refs + "] >>");
  pdf.Set(page, "<< /Type /Page /Parent " + Testing::MiniPdf::Ref(pages) +
                    " /MediaBox [0 0 100 100] /Annots [" + refs + "] >>");
  pdf.Set(pages, "<< /Type /Pages /Kids [" + Testing::MiniPdf::Ref(page) + "] /Count 1 >>");
  pdf.Set(catalog, "<< /Type /Catalog /Pages " + Testing::MiniPdf::Ref(pages) + " /AcroForm << /Fields [" +
                       Testing::MiniPdf::Ref(group) + "] >> >>");
  const auto document = OpenForFields(WriteScratch("onstates.pdf", pdf.Bytes(catalog)), true);
  const FieldPtr dict = Testing::FindFieldByName(*document, u"G");
  EXPECT_EQ(ToStdString(RadioButton::GetOnStateName(dict->Kids[0])), "Red");
  const Error onlyOff = ErrorOf([&] { RadioButton::GetOnStateName(dict->Kids[1]); });
  EXPECT_EQ(onlyOff.GetCode(), ERR_PDF_STRUCTURE);
  EXPECT_EQ(std::string(onlyOff.GetFunction()), "Velmora::Mosk::DAL::RadioButton::GetOnStateName");
  // With no appearance to take a name from, the button's zero-based place in the parent's Kids is
  // used, here "2". A button whose only state is Off is a structure error instead.
  EXPECT_EQ(ToStdString(RadioButton::GetOnStateName(dict->Kids[2])), "2");
  EXPECT_EQ(CodeOf([] { RadioButton::GetOnStateName({}); }), ERR_WRONG_PARAM);

  const auto third = Button(*document, dict, 2);
  third->AllocateAP();
  EXPECT_EQ(third->GetWidgetDictionary()->AP->N_States->size(), 2u);
  EXPECT_EQ(ToStdString(RadioButton::GetOnStateName(dict->Kids[2])), "2");
  const auto fourth = Button(*document, dict, 3);
  // The address behind the Blue handle is taken before the calls below. Finding the same one
  // afterwards proves that an existing look is kept and only the missing Off is added.
  const void* blue = dict->Kids[3]->AP->N_States->find(std::string_view("Blue"))->second.GetRep();
  fourth->AllocateAP();
  fourth->RegenerateAP();
  const auto& states = *dict->Kids[3]->AP->N_States;
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states.find(std::string_view("Blue"))->second.GetRep(), blue);
  // The operator rg sets a fill colour, which an Off look without a dot doesn't need.
  EXPECT_EQ(ToStdString(states.find(std::string_view("Off"))->second->Data).find("rg"), std::string::npos);
  // Turning the third on turns the others off; its name goes into V.
  third->SetState(0);
  // None of the kids had an AS before, so the three Off names also show that the siblings are
  // written, not just the pressed button.
  EXPECT_EQ(RadioStates(dict), "Off Off 2 Off");
  EXPECT_EQ(RadioV(dict), "2");
}

// A button whose Parent chain loops back ends in the walk's error.
TEST_F(RadioButtonTest, ParentLoop) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const auto document = Open(MakeVariants("hostile") / "parent-cycle.pdf");
  const FieldPtr widget = document->GetCore()->GetCatalog()->AcroForm->Fields[0];
  // Wrapping stands outside CodeOf and must succeed on the looped chain; the error comes only when
  // GetState walks it.
  const auto button = WrapButton<RadioButton>(*document, widget->Parent, widget);
  EXPECT_EQ(CodeOf([&] { button->GetState(); }), ERR_PDF_STRUCTURE);
}

// The ring of a 20 x 10 button.
TEST_F(RadioButtonTest, Painter) {
  // The ring's radius is half the shorter side less 0.25: 10 / 2 - 0.25 = 4.75. Around the centre
  // (10, 5) it starts at x 10 - 4.75 = 5.25 and reaches its top at y 9.75.
  const RadioButton::Painter painter(20, 10, 1, 0, 0);
  const std::string on = ToStdString(painter.GetOnStream());
  const std::string off = ToStdString(painter.GetOffStream());
  // Searching backwards from position 0 can only match at the start, so this is a test for a
  // prefix.
  EXPECT_EQ(on.rfind("0 0 20.00 10.00 re W n q 0 G 5.25 5.00 m 5.25 7.62 7.38 9.75 10.00 9.75  c ", 0), 0u)
      << on;
  // Both streams share everything up to the ring's stroke; the on stream then adds the filled dot.
  EXPECT_EQ(off.rfind(on.substr(0, on.find(" S ") + 3), 0), 0u);
  EXPECT_EQ(off.substr(off.size() - 3), "S Q");
  // The dot has half the ring's radius, 2.375, so it starts at x 7.625. The text stops at 7.6 and
  // so doesn't depend on how the second decimal is rounded.
  EXPECT_NE(on.find(" S 1.00 0.00 0.00 rg 7.6"), std::string::npos) << on;
  EXPECT_EQ(on.substr(on.size() - 5), "c f Q");
  EXPECT_EQ(on.find('\n'), std::string::npos);
  EXPECT_EQ(off.find('\n'), std::string::npos);
  // Four curves of three points each make 12, with the start counted once. Index 3 is the top and
  // index 6 the right end.
  ASSERT_EQ(painter.GetInner().size(), 12u);
  EXPECT_FLOAT_EQ(painter.GetInner()[3].y - 5, 2.375f);
  EXPECT_FLOAT_EQ(painter.GetOuter()[6].x - 10, 4.75f);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
