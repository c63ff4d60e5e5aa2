#pragma once
// What the choice-field and value-writer tests share: probes exposing the generated contents
// of combo and list boxes, wide-string lists, and qpdf's view of a field's entries.
#include <filesystem>
#include <initializer_list>
#include <string>

#include "pdf/dal/combobox.h"
#include "pdf/dal/listbox.h"
#include "tests/pdf/dal/buttonfieldkit.h"

namespace Velmora::Mosk::DAL::Testing {

class ComboBoxProbe : public ComboBox {
 public:
  using ComboBox::ComboBox;
  using ComboBox::GeneratedContent;
  using ComboBox::MKContent;
};

class ListBoxProbe : public ListBox {
 public:
  using ListBox::DrawnContent;
  using ListBox::GeneratedContent;
  using ListBox::ListBox;
};

inline FormField::WStringList ChoiceList(std::initializer_list<std::u16string> texts) {
  FormField::WStringList out;
  for (const std::u16string& text : texts) out.push_back(WString(text.data(), text.size()));
  return out;
}

// The entries `keys` (for example "/V /I /Opt") of the field named `name` (its T) as qpdf
// --json=2 shows them, one "key=json" a line, "-" for a missing one.
inline std::string QpdfChoiceEntries(const std::filesystem::path& path, const std::string& name,
                                     const std::string& keys) {
  const std::string script =
      "import json,sys\nd=json.load(sys.stdin)['qpdf'][1]\n"
      "for k,v in sorted(d.items()):\n"
      "  o=v.get('value') if isinstance(v,dict) else None\n"
      "  if isinstance(o,dict) and o.get('/T')=='u:" +
      name +
      "':\n"
      "    for key in sys.argv[1].split():\n"
      "      print(key+'='+(json.dumps(o[key]) if key in o else '-'))\n";
  return Velmora::Testing::RunCommand("qpdf --json=2 " + Velmora::Testing::ShellQuote(path) +
                                      " | /usr/bin/python3 -c " + Velmora::Testing::ShellQuote(script) + " " +
                                      Velmora::Testing::ShellQuote(keys));
}

}  // namespace Velmora::Mosk::DAL::Testing
