/*
 * Checks how field values reach the XFA data of a form, first on bare packet strings and then
 * through a saved document. The table test hands each packet to WriteValues and compares the whole
 * string afterwards, so it covers the binding of names, the escaping and the refusals together.
 * The save test builds a PDF with a Python script, sets a field, saves, and reads the XFA stream
 * back with a second script. Its two steps share one open document, so their order matters.
 */
#include "pdf/dal/xfadata.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "tests/pdf/dal/textfieldkit.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// A datasets packet holding `data` below <xfa:data>, as form designers write it.
// Inside a whole XDP (`declared` false) it has no XML declaration of its own.
std::string Datasets(const std::string& data, bool declared = true) {
  // Input and expected packets are both built here, so a write that alters even a line feed
  // outside the value fails the comparison.
  return std::string(declared ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" : "") + "<xfa:datasets "
         "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">\n<xfa:data>\n" +
         data + "\n</xfa:data>\n</xfa:datasets>\n";
}

// An empty `expected` doubles as the mark of a refusal, so a row cannot expect an empty packet as
// a result.
struct BindCase {
  const char* what;
  std::string xml;
  std::vector<XFAData::Value> values;
  std::string expected;  // the packet after writing; empty when the values must not be written
};

// Where values go, how they are written, and what is refused (the packet left as it was).
TEST(XFADataTest, ValuesGoToTheNodesTheirNamesBindTo) {
  // The template comes first and also holds a form1 subform with a name element, so a search that
  // did not start below the data would hit "t" instead of "Old". "Old" occurs once, which lets the
  // row below build its expected text with a plain find and replace.
  const std::string xdp =
      "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template "
      "xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"form1\"><name>t</name></subform>"
      "</template>" +
      Datasets("<form1><name>Old</name></form1>", false) + "</xdp:xdp>";
  // Value names are dotted paths whose parts carry a zero-based index among siblings of the same
  // name: form1[0].row[1].q[0] means the q in the second row, so 2 becomes 7 and the first row
  // keeps its 1. In the first row, page1[0] has no element in the data, and name[0] is then found
  // directly below form1.
  const std::vector<BindCase> cases = {
      {"a subform level the data leaves out is skipped; markup is escaped",
       Datasets("<form1><name>Old</name><city>Paris</city></form1>"),
       {{"form1[0].page1[0].name[0]", "a&b <c> \"d\""}},
       Datasets("<form1><name>a&amp;b &lt;c&gt; \"d\"</name><city>Paris</city></form1>")},
      {"an empty-element tag, prefix and attributes kept",
       Datasets("<form1 xmlns:d=\"urn:d\"><d:name a=\"1\"/></form1>"),
       {{"form1[0].name[0]", "Анна"}},
       Datasets("<form1 xmlns:d=\"urn:d\"><d:name a=\"1\">Анна</d:name></form1>")},
      {"the index picks among repeated groups",
       Datasets("<form1><row><q>1</q></row><row><q>2</q></row></form1>"),
       {{"form1[0].row[1].q[0]", "7"}},
       Datasets("<form1><row><q>1</q></row><row><q>7</q></row></form1>")},
      {"several values; line ends become line feeds, control characters go",
       Datasets("<form1><a>x</a><b></b></form1>"),
       {{"form1[0].b[0]", "one\r\ntwo\rthree\x01"}, {"form1[0].a[0]", ""}},
       Datasets("<form1><a></a><b>one\ntwo\nthree</b></form1>")},
      {"one XDP stream: the template's elements of the same name stay",
       xdp,
       {{"form1[0].name[0]", "New"}},
       std::string(xdp).replace(xdp.find("Old"), 3, "New")},
      {"a field the data has no node for", Datasets("<form1><name>Old</name></form1>"),
       {{"form1[0].name[0]", "a"}, {"form1[0].notes[0]", "b"}}, ""},
      {"a node holding elements is no value", Datasets("<form1><name><first>A</first></name></form1>"),
       {{"form1[0].name[0]", "a"}}, ""},
      {"an index past the repeated groups", Datasets("<form1><row><q>1</q></row></form1>"),
       {{"form1[0].row[1].q[0]", "a"}}, ""},
      {"no datasets", "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"/>", {{"form1[0].name[0]", "a"}}, ""},
      {"a DTD is refused, even one that only declares an entity",
       "<!DOCTYPE xfa:datasets [<!ENTITY e \"x\">]><xfa:datasets "
       "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1><name>&e;</name></form1></xfa:data>"
       "</xfa:datasets>",
       {{"form1[0].name[0]", "a"}}, ""},
      {"another encoding is refused",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><xfa:datasets "
       "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1><name/></form1></xfa:data>"
       "</xfa:datasets>",
       {{"form1[0].name[0]", "a"}}, ""},
      {"a packet that is not well formed", Datasets("<form1><name>Old</form1>"), {{"form1[0].name[0]", "a"}}, ""},
  };
  for (const BindCase& c : cases) {
    SCOPED_TRACE(c.what);
    // WriteValues edits the string in place, so it gets a copy and c.xml stays intact for the
    // comparison after a refusal.
    std::string xml = c.xml;
    std::vector<std::string> unbound;
    const bool written = XFAData::WriteValues(xml, c.values, unbound);
    EXPECT_EQ(written, !c.expected.empty());
    // Writing is all or nothing. In the row with name and notes, name could be bound, yet the
    // packet must still hold "Old" because notes has no node.
    EXPECT_EQ(xml, c.expected.empty() ? c.xml : c.expected);
    // A refusal has to name at least one field, even when the cause is the packet itself, such as
    // a DTD or broken markup.
    EXPECT_EQ(unbound.empty(), written);
  }
}

// hybrid.pdf with /XFA as one XDP stream (compressed) and the AcroForm written into the
// catalog: text fields "name" and "notes" under "form1[0]", the data holding name only.
constexpr const char* kOneStreamForm = R"(import pikepdf,sys
from pikepdf import Name,String,Dictionary,Array
pdf=pikepdf.new()
pdf.add_blank_page(page_size=(300,200))
page=pdf.pages[0].obj
top=pdf.make_indirect(Dictionary(T=String('form1[0]'),Kids=Array([])))
for i,n in enumerate(('name[0]','notes[0]')):
  top.Kids.append(pdf.make_indirect(Dictionary(Type=Name.Annot,Subtype=Name.Widget,FT=Name.Tx,T=String(n),Parent=top,
    P=page,Rect=[10,150-40*i,200,170-40*i],V=String('Old'),DA=String('/Helv 10 Tf 0 g'))))
page.Annots=Array(list(top.Kids))
xdp=(b'<?xml version="1.0" encoding="UTF-8"?><xdp:xdp xmlns:xdp="http://ns.adobe.com/xdp/">'
  b'<xfa:datasets xmlns:xfa="http://www.xfa.org/schema/xfa-data/1.0/"><xfa:data><form1><name>Old</name></form1>'
  b'</xfa:data></xfa:datasets></xdp:xdp>')
helv=Dictionary(Type=Name.Font,Subtype=Name.Type1,BaseFont=Name.Helvetica)
pdf.Root.AcroForm=Dictionary(Fields=Array([top]),DR=Dictionary(Font=Dictionary(Helv=helv)),XFA=pdf.make_stream(xdp))
pdf.save(sys.argv[1])
)";

// The saved form's XFA stream, or "none".
constexpr const char* kXfaScript = R"(import pikepdf,sys
a=pikepdf.open(sys.argv[1]).Root.AcroForm
print(a.XFA.read_bytes().decode() if '/XFA' in a else 'none',end='')
)";

// Adds nothing to its base; it only gives the test a suite name of its own.
class XFADataSaveTest : public Testing::TextFieldTest {};

// Through the document's save, as the application saves: a value whose node is there goes into
// the one XDP stream; then one without a node removes /XFA and is named in the counts.
TEST_F(XFADataSaveTest, AOneStreamFormFollowsTheSavedValuesOrLosesItsXFA) {
  if (!Velmora::Testing::HaveTool("python3")) GTEST_SKIP() << "needs pikepdf";
  const fs::path source = scratch_ / "hybrid.pdf";
  // The script spans several lines and contains quotes of its own, so it is quoted into a single
  // shell argument; the target path arrives as sys.argv[1].
  RunCommand("/usr/bin/python3 -c " + ShellQuote(kOneStreamForm) + " " + ShellQuote(source));
  // The first field has a node in the data and the second has none. The document stays open
  // between the steps, so the second save starts from the state the first one left.
  const std::vector<std::pair<std::u16string, std::string>> steps = {{u"name[0]", "filled.pdf"},
                                                                     {u"notes[0]", "dropped.pdf"}};
  const auto document = OpenForFields(source, false);
  for (const auto& [field, name] : steps) {
    // The value mixes Cyrillic with markup characters, so one string exercises both the conversion
    // from UTF-16 to UTF-8 and the escaping.
    WrapText(*document, Testing::FindFieldByName(*document, field))->SetValue(WString(u"Ново & <новое>"));
    const fs::path saved = scratch_ / name;
    document->SaveTo(std::make_shared<IO::File>(saved.string(), true, false));
    // Read after SaveTo, since the counts describe the latest save.
    const Core::FieldValueCounts& counts = document->GetCore()->GetLastFieldValueCounts();
    // The script prints with end='', so no line feed is added and "none" can be compared exactly
    // below.
    const std::string xfa = RunCommand("/usr/bin/python3 -c " + ShellQuote(kXfaScript) + " " + ShellQuote(saved));
    if (field == u"name[0]") {
      EXPECT_FALSE(counts.XFARemoved);
      // The tags are part of the searched text, which proves that the value fills the whole node
      // and that nothing of "Old" is left beside it.
      EXPECT_NE(xfa.find("<name>Ново &amp; &lt;новое&gt;</name>"), std::string::npos) << xfa;
    } else {
      EXPECT_TRUE(counts.XFARemoved);
      // The field was looked up by its partial name notes[0], but it is reported under its full
      // name, with the parent form1[0] in front.
      EXPECT_EQ(counts.UnboundFields, std::vector<std::string>{"form1[0].notes[0]"});
      EXPECT_EQ(xfa, "none");
    }
  }
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
