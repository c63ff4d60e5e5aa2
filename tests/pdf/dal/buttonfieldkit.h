#pragma once
// What the button tests share: pikepdf blank pages, handles over new and existing check
// boxes, radio buttons and push buttons with their generated contents exposed, qpdf's view
// of a field with its first widget, and the peers' pictures of a saved file with
// NeedAppearances off.
#include <filesystem>
#include <memory>
#include <string>

#include "pdf/dal/checkbox.h"
#include "pdf/dal/pushbutton.h"
#include "pdf/dal/radiobutton.h"
#include "tests/pdf/dal/textfieldkit.h"

namespace Velmora::Mosk::DAL::Testing {

class CheckBoxProbe : public CheckBox {
 public:
  using CheckBox::CheckBox;
  using CheckBox::MarkSettings;
  using CheckBox::MKContent;
};

class PushButtonProbe : public PushButton {
 public:
  using PushButton::GeneratedStream;
  using PushButton::MKContent;
  using PushButton::PushButton;
};

class ButtonFieldTest : public TextFieldTest {
 protected:
  // A blank page of `width` x `height` points made by pikepdf.
  std::filesystem::path PikeBlankPage(const std::string& name, int width = 300, int height = 200) {
    const std::filesystem::path pdf = scratch_ / (name + ".pdf");
    EXPECT_TRUE(Velmora::Testing::ExitsWith(
        "/usr/bin/python3 -c " +
        Velmora::Testing::ShellQuote("import pikepdf,sys\np=pikepdf.new()\np.add_blank_page(page_size=(" +
                                     std::to_string(width) + "," + std::to_string(height) +
                                     "))\np.save(sys.argv[1])\n") +
        " " + Velmora::Testing::ShellQuote(pdf)));
    return pdf;
  }

  template <class Kind>
  static std::shared_ptr<Kind> NewButton(const Document& document, const std::u16string& name, double x1,
                                         double y1, double x2, double y2) {
    return std::allocate_shared<Kind>(Memory::Allocator<Kind>(), WString(name.data(), name.size()), x1, y1,
                                      x2, y2, document.GetCore(), document.GetPages().at(0)->GetDictionary());
  }
  // `field` over `widget` (the field itself when empty), on the widget's page or the first.
  template <class Kind>
  static std::shared_ptr<Kind> WrapButton(const Document& document, const FieldPtr& field,
                                          FieldPtr widget = {}) {
    if (widget.IsNull()) widget = field;
    PagePtr page = widget->P;
    if (page.IsNull()) page = document.GetPages().at(0)->GetDictionary();
    return std::allocate_shared<Kind>(Memory::Allocator<Kind>(), document.GetCore(), page, field, widget);
  }

  // What qpdf --json shows of the field named `name` (a root field): FT, Ff, V, DV and DA of
  // the field, AS, H, F, VelmAPTemplate and MK of its first widget (I and IX written as "N"
  // and "D" when they are the widget's N and D streams), and the names of the N states
  // ("stream" for a single stream), one "key=value" a line.
  static std::string QpdfButton(const std::filesystem::path& path, const std::string& name) {
    const std::string script =
        "import json,sys\nd=json.load(sys.stdin)['qpdf'][1]\n"
        "def get(v):\n"
        "  if isinstance(v,str) and v.endswith(' R'):\n"
        "    o=d['obj:'+v]\n"
        "    return o['value'] if 'value' in o else o['stream']['dict']\n"
        "  return v\n"
        "for k,v in sorted(d.items()):\n"
        "  o=v.get('value') if isinstance(v,dict) else None\n"
        "  if not (isinstance(o,dict) and o.get('/T')=='u:" +
        name +
        "'): continue\n"
        "  w=get(o['/Kids'][0]) if '/Kids' in o else o\n"
        "  for key in ('/FT','/Ff','/V','/DV','/DA'):\n"
        "    print(key+'='+(json.dumps(o[key]) if key in o else '-'))\n"
        "  ap=get(w.get('/AP',{}))\n"
        "  for key in ('/AS','/H','/F','/VelmAPTemplate'):\n"
        "    print(key+'='+(json.dumps(w[key]) if key in w else '-'))\n"
        "  if '/MK' in w:\n"
        "    mk=dict(get(w['/MK']))\n"
        "    for key,alias in (('/I','/N'),('/IX','/D')):\n"
        "      if key in mk and mk[key]==ap.get(alias): mk[key]=alias[1:]\n"
        "    print('/MK='+json.dumps(mk,sort_keys=True))\n"
        "  else:\n"
        "    print('/MK=-')\n"
        "  n=ap.get('/N')\n"
        "  print('N='+('stream' if isinstance(n,str) else json.dumps(sorted(get(n).keys()) if n else "
        "None)))\n";
    return Velmora::Testing::RunCommand("qpdf --json=2 " + Velmora::Testing::ShellQuote(path) +
                                        " | /usr/bin/python3 -c " + Velmora::Testing::ShellQuote(script));
  }

  // A copy of `source` with NeedAppearances false, so that the peers draw the stored streams;
  // `python` runs on the open pikepdf file `p` before it is saved.
  std::filesystem::path StoredLookCopy(const std::filesystem::path& source, const std::string& name,
                                       const std::string& python = "") {
    const std::filesystem::path out = scratch_ / name;
    EXPECT_TRUE(Velmora::Testing::ExitsWith(
        "/usr/bin/python3 -c " +
        Velmora::Testing::ShellQuote("import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
                                     "p.Root.AcroForm.NeedAppearances=False\n" +
                                     python + "p.save(sys.argv[2])\n") +
        " " + Velmora::Testing::ShellQuote(source) + " " + Velmora::Testing::ShellQuote(out)));
    return out;
  }
};

}  // namespace Velmora::Mosk::DAL::Testing
