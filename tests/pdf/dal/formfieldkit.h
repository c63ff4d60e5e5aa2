#pragma once
// What the form-field tests share: a small field kind over the base (flags by the common
// rules, one normal appearance stream filled with the template's background), the forms
// fixture (the committed LibreOffice exports, their object-stream and AES copies and the
// pikepdf variants, all made in the scratch folder) and qpdf's view of a file's fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/dal/formfield.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionaryinteractiveform.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/util.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Mosk::DAL::Testing {

class ProbeField : public FormField {
 public:
  // Wraps a field of the document.
  ProbeField(FieldType type, CorePtr core, PagePtr page, FieldPtr field, FieldPtr widget)
      : FormField(type, std::move(core), std::move(page), std::move(field), std::move(widget)) {}

  // A new field merged with its widget at the box given, made as the kinds make theirs:
  // registered, on the page, with its own DA and the gray template.
  ProbeField(FieldType type, CorePtr core, PagePtr page, double x1, double y1, double x2, double y2)
      : FormField(type, std::move(core), std::move(page)) {
    FieldPtr field(new Sarn::Dictionary_InteractiveForm_Field());
    field->FT = type == FIELD_TEXT        ? Sarn::Dictionary_InteractiveForm_Field::kText
                : type >= FIELD_COMBO_BOX ? Sarn::Dictionary_InteractiveForm_Field::kChoice
                                          : Sarn::Dictionary_InteractiveForm_Field::kButton;
    field->HasWidget = 1;
    field->Rect = Sarn::SwapablePtr<Sarn::Rectangle>(new Sarn::Rectangle(x1, y1, x2, y2));
    field->P = page_;
    field->T = Sarn::SwapablePtr<Sarn::TextString>(new Sarn::TextString(u"probe"));
    core_->GetDocument().AddNewObject(field);
    fieldDict_ = field;
    widgetDict_ = field;
    core_->RegisterFormField(field);
    AddWidgetToPage(field);
    fontSize_ = 0;
    textColor_.Set(0, 0, 0);
    SetDA();
    RebuildDA();
    AllocateAP();
    RegenerateAP();
  }

  void Reset() override {}
  bool GetFlag(std::int32_t id) override { return GetCommonFlag(id); }
  void SetFlag(std::int32_t id, bool value) override { SetCommonFlag(id, value); }
  // The stored appearance of `state`, as a foreign field without MK draws it.
  void Render(std::int32_t state, Rendering::PixArray target, double x1, double x2, double y1, double y2,
              std::int32_t rotation, Rendering::RenderOptions options) override {
    RenderContent(StoredAppearanceContent(state), FormResources(), target, x1, x2, y1, y2, rotation, options);
  }

  void AllocateAP() override {
    ++allocations;
    if (widgetDict_->AP.IsNotNull() && widgetDict_->AP->N_Form.IsNotNull()) return;
    widgetDict_.MakeWritable();
    if (widgetDict_->AP.IsNull())
      widgetDict_->AP = Sarn::SwapablePtr<Sarn::Dictionary_Appearance>(new Sarn::Dictionary_Appearance());
    widgetDict_->AP->N_Form = NewAppearanceStream();
  }
  void RegenerateAP() override {
    ++regenerations;
    String content = "q ";
    content += Util::FormatFixed(BackgroundGray(widgetDict_->VelmAPTemplate), 3);
    content += " g 0 0 1 1 re f Q\n";
    WriteAppearanceStream(widgetDict_->AP->N_Form, content);
  }

  using FormField::SetWidgetFlagInternal;

  int allocations = 0;
  int regenerations = 0;
};

inline std::shared_ptr<ProbeField> MakeProbe(FormField::FieldType type, const CorePtr& core,
                                             const PagePtr& page, double x1, double y1, double x2,
                                             double y2) {
  return std::allocate_shared<ProbeField>(Memory::Allocator<ProbeField>(), type, core, page, x1, y1, x2, y2);
}

// Wraps `field` over `widget` (the field itself when empty), on the widget's page or, when it
// names none, the first page.
inline std::shared_ptr<ProbeField> WrapProbe(const Document& document, FieldPtr field, FieldPtr widget = {},
                                             FormField::FieldType type = FormField::FIELD_TEXT) {
  if (widget.IsNull()) widget = field;
  PagePtr page = widget->P;
  if (page.IsNull()) page = document.GetPages().at(0)->GetDictionary();
  return std::allocate_shared<ProbeField>(Memory::Allocator<ProbeField>(), type, document.GetCore(), page,
                                          field, widget);
}

// The field of the form whose partial name is `name`, searched among the roots and their kids.
inline FieldPtr FindFieldByName(const Document& document, const std::u16string& name) {
  const auto form = document.GetCore()->GetCatalog()->AcroForm;
  std::vector<FieldPtr> pending(form->Fields.begin(), form->Fields.end());
  for (std::size_t i = 0; i < pending.size() && i < 1000; ++i) {
    const FieldPtr field = pending[i];
    if (field->T.IsNotNull() && ToU16String(field->T->Value) == name) return field;
    for (const FieldPtr& kid : field->Kids) pending.push_back(kid);
  }
  return {};
}

// One field as qpdf --json lists it (one entry per widget).
struct QpdfField {
  std::string object;     // "4 0 R"
  std::string parent;     // "" for none
  std::string fieldType;  // "/Tx", "" when none is inherited
  std::uint32_t flags = 0;
  std::string fullName;  // UTF-8
};

inline std::vector<QpdfField> QpdfFields(const std::filesystem::path& path,
                                         const std::string& password = {}) {
  const std::string script =
      "import json,sys\n"
      "for f in json.load(sys.stdin)['acroform']['fields']:\n"
      "  p=f['parent']\n"
      "  print(f['object'],p if p else '-',f['fieldtype'] or '-',f['fieldflags'],f['fullname'],sep='\\t')\n";
  const std::string command = "qpdf --json=2 --json-key=acroform " +
                              (password.empty() ? std::string() : "--password=" + password + " ") +
                              Velmora::Testing::ShellQuote(path) + " | /usr/bin/python3 -c " +
                              Velmora::Testing::ShellQuote(script);
  std::vector<QpdfField> fields;
  std::istringstream lines(Velmora::Testing::RunCommand(command));
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
      const std::size_t tab = line.find('\t', start);
      if (tab == std::string::npos) break;
      cells.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    if (cells.size() != 4) continue;
    QpdfField field;
    field.object = cells[0];
    field.parent = cells[1] == "-" ? "" : cells[1];
    field.fieldType = cells[2] == "-" ? "" : cells[2];
    field.flags = static_cast<std::uint32_t>(std::stoul(cells[3]));
    field.fullName = line.substr(start);
    fields.push_back(field);
  }
  return fields;
}

inline std::string RefText(const Sarn::Memory::SwapablePtrBase& object) {
  return std::to_string(object.GetObjNum()) + " " + std::to_string(object.GetGenNum()) + " R";
}

class FormFieldBaseTest : public DalTest {
 protected:
  static std::filesystem::path LibreOfficeFields() {
    return std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "typed" / "libreoffice-fields.pdf";
  }
  static std::filesystem::path WriterForm() {
    return std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "navigation" / "writer-form.pdf";
  }
  static bool HaveOracles() {
    return Velmora::Testing::HaveTool("qpdf") &&
           Velmora::Testing::PythonImports("import pikepdf");
  }

  // The pikepdf variants (form_variants.py "fields" or "hostile") in the scratch folder.
  std::filesystem::path MakeVariants(const std::string& mode) {
    const std::string script = std::string(QUARLIN_SOURCE_DIR) + "/tests/fixtures/form_variants.py";
    std::string command = "/usr/bin/python3 " + Velmora::Testing::ShellQuote(script) + " " + mode + " ";
    if (mode == "fields")
      command += Velmora::Testing::ShellQuote(WriterForm()) + " " +
                 Velmora::Testing::ShellQuote(LibreOfficeFields()) + " ";
    command += Velmora::Testing::ShellQuote(scratch_.Slash());
    EXPECT_TRUE(Velmora::Testing::ExitsWith(command, {0}, Velmora::Testing::StdErr::Keep)) << command;
    return scratch_.Slash();
  }

  // qpdf's object-stream and AES copies of `source` in the scratch folder (password "u").
  std::filesystem::path ObjectStreamCopy(const std::filesystem::path& source, const std::string& name) {
    const std::filesystem::path out = scratch_ / name;
    EXPECT_TRUE(Velmora::Testing::ExitsWith("qpdf --object-streams=generate " +
                                                Velmora::Testing::ShellQuote(source) + " " +
                                                Velmora::Testing::ShellQuote(out),
                                            {0, 3}));
    return out;
  }
  std::filesystem::path AesCopy(const std::filesystem::path& source, const std::string& name) {
    const std::filesystem::path out = scratch_ / name;
    EXPECT_TRUE(Velmora::Testing::ExitsWith("qpdf --encrypt u o 128 --use-aes=y -- " +
                                                Velmora::Testing::ShellQuote(source) + " " +
                                                Velmora::Testing::ShellQuote(out),
                                            {0, 3}));
    return out;
  }
};

}  // namespace Velmora::Mosk::DAL::Testing
