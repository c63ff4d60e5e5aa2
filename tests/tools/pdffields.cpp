// pdffields: lists, fills, saves and draws the form fields of a PDF file through the
// library's field kinds, for the tests and for checking the fields of real files:
//
//   pdffields [--password P] [--fill NAME=VALUE]... [--save OUT] [--render DPI OUTROOT] FILE
//
// Every widget of every terminal field, in the form's order, each wrapped by its kind, one
// line each:
//   FIELD <file> page=<n> name="<full name>" type=<Btn|Tx|Ch> flags=<Ff> kind=<kind>
//         value="<value>" rect=<x1> <y1> <x2> <y2>
// or ERROR <file> name="<name>" error="<the error's one-line text>". The value is the text
// of a text or combo box, a list box's selection joined by "|", a button's state name with
// its "/" (as qpdf shows names), empty when there is none. The file is opened as the
// application opens it (field values pending); --fill sets a text, a combo value, a list
// selection "a|b", or a check box or radio button on-state name or "Off", before the list;
// --save saves through the field value writer into OUT, naming each field whose look it could
// not write in a line OLDLOOK <file> name="<full name>"; --render draws each widget listed
// into OUTROOT-<k>.png (k from 1) at DPI pixels an inch. Exit status 0 when every field was
// read, filled and drawn.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/core/pagetree.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/dal/buttonstate.h"
#include "pdf/dal/checkbox.h"
#include "pdf/dal/combobox.h"
#include "pdf/dal/document.h"
#include "pdf/dal/listbox.h"
#include "pdf/dal/pushbutton.h"
#include "pdf/dal/radiobutton.h"
#include "pdf/dal/text.h"
#include "pdf/error.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "pdf/render/pixarray.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/util.h"

namespace {

using namespace Velmora::Mosk;
using DAL::FieldPtr;
using DAL::FormField;
using DAL::PagePtr;

// Filled by main from the command line and read by Run, which treats an empty save, or a dpi still
// at 0, as an option that was not given.
struct Settings {
  std::string password;
  // Tells an explicit empty password from none: with the flag set, Run uses the password on its
  // only attempt; without it, Run tries to open the file plainly first.
  bool havePassword = false;
  // Name and value pairs in command-line order, which is also the order they are applied in.
  std::vector<std::pair<std::string, std::string>> fills;
  std::string save;
  double dpi = 0;
  std::string outRoot;
  std::string file;
};

// Returns 2 so that main can return the result directly; 1 is kept for files or fields that
// failed.
int Usage() {
  std::fprintf(
      stderr,
      "usage: pdffields [--password P] [--fill NAME=VALUE]... [--save OUT] [--render DPI OUTROOT] FILE\n");
  return 2;
}

// Copies by length rather than to a terminator, so a NUL inside a field's text survives the
// conversion.
std::string Utf8(const WString& text) {
  const String out = Util::U16ToU8(std::u16string_view(text.data(), text.size()));
  return std::string(out.data(), out.size());
}

WString Wide(const std::string& text) { return Util::U8ToU16(text); }

// One widget of a terminal field, wrapped by its kind.
struct Widget {
  // The field and widget handles are the same when the field is merged with its only widget;
  // otherwise the widget is one of the field's Kids.
  FieldPtr field;
  FieldPtr widget;
  PagePtr page;
  std::shared_ptr<FormField> wrapper;
  std::string error;  // set when it could not be wrapped
};

// Finds the page that shows a widget, or returns a null handle, which CollectWidgets turns into
// that widget's error. The optional P entry answers at once; without it, the Annots of every
// collected page are searched in page order and the first match wins.
PagePtr PageOf(DAL::Core& core, const FieldPtr& widget, const std::vector<PagePtr>& pages) {
  if (widget->P.IsNotNull()) return widget->P;
  for (const PagePtr& page : pages) {
    const DAL::AnnotationArrayPtr annots = page->Annots;
    if (annots.IsNull()) continue;
    for (const auto& [asField, asAnnotation] : *annots) {
      // An array entry can be held as a field or as an annotation; whichever handle is set is
      // compared through their common base, since only identity matters here.
      const Sarn::Memory::SwapablePtrBase& entry =
          asField.IsNotNull() ? static_cast<const Sarn::Memory::SwapablePtrBase&>(asField) : asAnnotation;
      if (entry.IsNull()) continue;
      // The same object in memory is a match, and so are two references with one object number,
      // which covers handles that do not share a representation. A direct object can match only by
      // the first test.
      if (entry.GetRep() == widget.GetRep() ||
          (entry.IsIndirect() && widget.IsIndirect() && entry.GetObjNum() == widget.GetObjNum()))
        return page;
    }
  }
  (void)core;
  return {};
}

// The kind is decided from the field, not the widget, because a widget among Kids may inherit its
// type and flags instead of carrying them.
std::shared_ptr<FormField> Wrap(const DAL::CorePtr& core, const PagePtr& page, const FieldPtr& field,
                                const FieldPtr& widget) {
  switch (FormField::GetFieldType(field)) {
    case FormField::FIELD_PUSH_BUTTON:
      return std::make_shared<DAL::PushButton>(core, page, field, widget);
    case FormField::FIELD_RADIO_BUTTON:
      return std::make_shared<DAL::RadioButton>(core, page, field, widget);
    case FormField::FIELD_CHECK_BOX:
      return std::make_shared<DAL::CheckBox>(core, page, field, widget);
    case FormField::FIELD_TEXT:
      return std::make_shared<DAL::Text>(core, page, field, widget);
    case FormField::FIELD_COMBO_BOX:
      return std::make_shared<DAL::ComboBox>(core, page, field, widget);
    case FormField::FIELD_LIST_BOX:
      return std::make_shared<DAL::ListBox>(core, page, field, widget);
  }
  return {};
}

// Builds the list that filling, listing and drawing all walk. A failure within one widget is
// stored in its entry and the walk goes on; a failure while reading the page tree or enumerating
// the fields escapes, and Run then gives up on the file.
std::vector<Widget> CollectWidgets(const DAL::CorePtr& core) {
  std::vector<PagePtr> pages;
  const auto catalog = core->GetCatalog();
  if (catalog.IsNotNull() && catalog->Pages.IsNotNull()) DAL::CollectPageObjs(catalog->Pages, pages);
  DAL::TerminalFieldList fields;
  core->EnumTerminalFormFields(fields);
  std::vector<Widget> widgets;
  for (const auto& [field, merged] : fields) {
    std::vector<FieldPtr> own;
    // A merged field is its own single widget; otherwise every kid counts as one, so a radio group
    // with three buttons gives three entries sharing one field.
    if (merged)
      own.push_back(field);
    else
      own.assign(field->Kids.begin(), field->Kids.end());
    for (const FieldPtr& widget : own) {
      Widget entry{field, widget, {}, {}, {}};
      try {
        entry.page = PageOf(*core, widget, pages);
        // Thrown only to reach the handler just below, so a widget without a page is reported in
        // the same form as one that failed to wrap.
        if (entry.page.IsNull())
          throw Error(ERR_OBJECT_NOT_FOUND, "pdffields", __LINE__, 0, "widget on no page");
        entry.wrapper = Wrap(core, entry.page, field, widget);
      } catch (const Error& e) {
        entry.error = e.ToString();
      }
      widgets.push_back(std::move(entry));
    }
  }
  return widgets;
}

// Returns a button's state with a leading slash, so "Yes" becomes "/Yes", while an empty value
// stays empty and gains no slash.
std::string ButtonValue(DAL::Core& core, const FieldPtr& field) {
  std::string value;
  const DAL::Core::PendingFieldValue* pending = DAL::ButtonState::FindPending(core, field);
  // A value set but not yet written to the dictionaries takes precedence, so a state filled in
  // this run shows in the list before any save. Once the core writes field values directly, the
  // dictionary is read instead.
  if (pending != nullptr && !core.WriteFieldValues()) {
    value = pending->Value;
  } else {
    const String held = DAL::ButtonState::InheritedValue(field, false, "pdffields");
    value.assign(held.data(), held.size());
  }
  return value.empty() ? value : "/" + value;
}

std::string ValueOf(DAL::Core& core, FormField& field) {
  switch (field.GetType()) {
    case FormField::FIELD_TEXT:
      return Utf8(static_cast<DAL::Text&>(field).GetValue());
    case FormField::FIELD_COMBO_BOX:
      return Utf8(static_cast<DAL::ComboBox&>(field).GetValue());
    case FormField::FIELD_LIST_BOX: {
      FormField::WStringList values;
      static_cast<DAL::ListBox&>(field).GetSelection(values);
      std::string out;
      // The separator goes in only once there is text before it: "a" and "b" give "a|b", and a
      // single choice has no bar.
      for (const WString& value : values) out += (out.empty() ? "" : "|") + Utf8(value);
      return out;
    }
    // All three button kinds end here, as their value is a state name and not text.
    default:
      return ButtonValue(core, field.GetFieldDictionary());
  }
}

const char* KindName(FormField::FieldType type) {
  // Indexed by the enum's numeric value without a range check, so the order must follow FieldType
  // and a new kind needs its name here.
  static const char* const names[] = {"push", "radio", "check", "text", "combo", "list"};
  return names[type];
}

const char* TypeName(std::int32_t type) {
  switch (type) {
    case Sarn::Dictionary_InteractiveForm_Field::kButton:
      return "Btn";
    case Sarn::Dictionary_InteractiveForm_Field::kText:
      return "Tx";
    case Sarn::Dictionary_InteractiveForm_Field::kChoice:
      return "Ch";
    default:
      return "Sig";
  }
}

// Sets `value` on the field named `name`: throws what the kind's setter throws.
void Fill(DAL::Core& core, std::vector<Widget>& widgets, const std::string& name, const std::string& value) {
  // Set once a check box or radio button widget has the name, so that the end of the method can
  // tell a wrong state name from a wrong field name.
  bool found = false;
  for (Widget& entry : widgets) {
    // Widgets that could not be wrapped are passed over, so a field with no wrapped widget is
    // reported as not found.
    if (!entry.wrapper || Utf8(entry.wrapper->GetName()) != name) continue;
    FormField& field = *entry.wrapper;
    switch (field.GetType()) {
      case FormField::FIELD_TEXT:
        static_cast<DAL::Text&>(field).SetValue(Wide(value));
        // The text belongs to the field and not to one widget, so the first match is enough; combo
        // and list boxes stop the same way.
        return;
      case FormField::FIELD_COMBO_BOX:
        static_cast<DAL::ComboBox&>(field).SetSelection(Wide(value));
        return;
      case FormField::FIELD_LIST_BOX: {
        FormField::WStringList values;
        std::size_t start = 0;
        // For "a|b" the first pass takes "a" and moves start to 2; the second finds no bar, takes
        // "b" and stops. The bound includes size() so that "a|" still yields its empty last item.
        // An empty value skips the loop and selects nothing.
        while (!value.empty() && start <= value.size()) {
          const std::size_t bar = value.find('|', start);
          values.push_back(
              Wide(value.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
          if (bar == std::string::npos) break;
          start = bar + 1;
        }
        static_cast<DAL::ListBox&>(field).SetSelection(values);
        return;
      }
      case FormField::FIELD_CHECK_BOX:
      case FormField::FIELD_RADIO_BUTTON: {
        found = true;
        const bool radio = field.GetType() == FormField::FIELD_RADIO_BUTTON;
        // The on-state name is read from the widget because each button of a group can have its
        // own; that name is what picks the button to switch on.
        const String on = radio ? DAL::RadioButton::GetOnStateName(entry.widget)
                                : DAL::CheckBox::GetOnStateName(entry.widget);
        // For both kinds, state 0 is on and 1 is off, as the uses below show.
        auto setState = [&](std::int32_t state) {
          if (radio)
            static_cast<DAL::RadioButton&>(field).SetState(state);
          else
            static_cast<DAL::CheckBox&>(field).SetState(state);
        };
        if (value == "Off") {
          // The widget that is on goes off; the others are off already.
          const std::int32_t state = radio ? static_cast<DAL::RadioButton&>(field).GetState()
                                           : static_cast<DAL::CheckBox&>(field).GetState();
          if (state == 0) {
            setState(1);
            return;
          }
          continue;
        }
        if (std::string(on.data(), on.size()) == value) {
          setState(0);
          return;
        }
        // This button has another on-state name, so the search goes on with the field's next
        // widget.
        continue;
      }
      default:
        throw Error(ERR_WRONG_PARAM, "pdffields", __LINE__, 0, "a push button holds no value");
    }
  }
  (void)core;
  // Reached when no widget of the field was on: it is already in the state asked for, so this is a
  // success.
  if (found && value == "Off") return;
  throw Error(ERR_OBJECT_NOT_FOUND, "pdffields", __LINE__, 0,
              found ? "no widget with that on-state name" : "no field of that name");
}

// Expects tightly packed RGB rows of width * 3 bytes, the layout Render allocates. Returns false
// when the file cannot be opened, written or closed.
bool WritePng(const std::string& path, const std::vector<std::uint8_t>& pixels, int width, int height) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // With no error callbacks given, libpng reports a failure by jumping back to this setjmp, so one
  // cleanup serves both failed creation and failed writing. The null tests come first because
  // png_jmpbuf needs a valid struct.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, pixels.data() + std::size_t(y) * std::size_t(width) * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered data may reach the disk only at the close, so a failed close counts as a failed
  // write.
  return std::fclose(out) == 0;
}

// Draws the widget over its box; the raster's sides are capped so that a huge Rect cannot
// ask for unbounded memory.
void Render(FormField& field, double dpi, const std::string& path) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  field.GetCoordinates(x1, y1, x2, y2);
  // A Rect may name its corners in either order; sizes need them ascending. The FIELD line prints
  // the coordinates unswapped.
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  const double scale = dpi / 72;
  const double cap = 4096;
  // PDF units are 1/72 inch. At 144 DPI the scale is 2, so a box 100.2 wide gives 200.4, rounded
  // up to 201 pixels. The lower bound of 1 keeps an empty box drawable, and the cap limits the
  // buffer to 4096 * 4096 * 3 bytes, about 50 MB.
  const int width = static_cast<int>(std::min(cap, std::max(1.0, std::ceil((x2 - x1) * scale))));
  const int height = static_cast<int>(std::min(cap, std::max(1.0, std::ceil((y2 - y1) * scale))));
  // Starts all white, so whatever the field leaves unpainted shows as blank paper.
  std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 3, 255);
  DAL::Rendering::PixArray target(pixels.data(), width, height, DAL::Rendering::kFormatRgb, 3, {}, nullptr,
                                  nullptr, 0);
  // A box of no width is the renderer's error: drawn as one point.
  field.Render(0, target, 0, std::max(x2 - x1, 1.0), 0, std::max(y2 - y1, 1.0), 0,
               DAL::Rendering::RenderOptions());
  if (!WritePng(path, pixels, width, height))
    throw Error(ERR_UNKNOWN, "pdffields", __LINE__, 0, "cannot write the PNG file");
}

// Keeps each value within its quotes and on one line. Backslashes are doubled, so a real line
// break, written as \n, differs from a typed backslash and n, written as \\n.
std::string Quote(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

// Opens the file, wraps the widgets, fills, lists and draws, then saves. Failure to open or
// collect ends the run; later failures print an ERROR line, clear the result and let the rest
// continue.
bool Run(const Settings& settings) {
  const char* file = settings.file.c_str();
  std::unique_ptr<DAL::Document> document;
  try {
    // Makes a new file object for each attempt, so the second open below does not depend on where
    // the first one stopped reading.
    auto stream = [&] { return std::make_shared<IO::File>(settings.file, false, true); };
    auto handler = [](const std::string& p) {
      return std::make_shared<COS::StandardSecurityHandler>(String(p.data(), p.size()));
    };
    if (settings.havePassword) {
      document =
          std::make_unique<DAL::Document>(stream(), handler(settings.password), DAL::DocumentOptions{});
    } else {
      try {
        document = std::make_unique<DAL::Document>(stream(), nullptr, DAL::DocumentOptions{});
      } catch (const Error& e) {
        // Only the demand for a security handler leads to a second try, with an empty password;
        // any other error goes to the outer handler and is printed.
        if (e.GetCode() != ERR_PDF_NO_SEC_HANDLER) throw;
        document = std::make_unique<DAL::Document>(stream(), handler(""), DAL::DocumentOptions{});
      }
    }
  } catch (const Error& e) {
    std::printf("ERROR %s name=\"\" error=\"%s\"\n", file, Quote(e.ToString()).c_str());
    return false;
  }
  // Declared after the document, as are the widgets, so these handles are released before the
  // document is destroyed.
  const DAL::CorePtr core = document->GetCore();
  bool ok = true;
  std::vector<Widget> widgets;
  try {
    widgets = CollectWidgets(core);
  } catch (const Error& e) {
    std::printf("ERROR %s name=\"\" error=\"%s\"\n", file, Quote(e.ToString()).c_str());
    return false;
  }
  // Runs before the listing, so the printed values and drawings come from the filled fields.
  for (const auto& [name, value] : settings.fills) {
    try {
      Fill(*core, widgets, name, value);
    } catch (const Error& e) {
      std::printf("ERROR %s name=\"%s\" error=\"%s\"\n", file, Quote(name).c_str(),
                  Quote(e.ToString()).c_str());
      ok = false;
    }
  }
  int k = 0;
  for (Widget& entry : widgets) {
    std::string name;
    // The partial name is a fallback for the ERROR line of a widget that has no wrapper; the full
    // name replaces it as soon as the wrapper can give it.
    if (entry.field->T.IsNotNull()) name = Utf8(WString(entry.field->T->Value));
    try {
      // The stored text is already formatted, so it is thrown as a string and has its own handler
      // below.
      if (!entry.error.empty()) throw entry.error;
      FormField& field = *entry.wrapper;
      name = Utf8(field.GetName());
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      field.GetCoordinates(x1, y1, x2, y2);
      const std::string value = ValueOf(*core, field);
      std::printf("FIELD %s page=%d name=\"%s\" type=%s flags=%u kind=%s value=\"%s\" rect=%s %s %s %s\n",
                  file, core->LookUpPageNo(entry.page), Quote(name).c_str(),
                  TypeName(FormField::GetInheritedType(entry.field)),
                  FormField::GetInheritedFlags(entry.field), KindName(field.GetType()), Quote(value).c_str(),
                  Util::FormatSignificant(x1, 6).c_str(), Util::FormatSignificant(y1, 6).c_str(),
                  Util::FormatSignificant(x2, 6).c_str(), Util::FormatSignificant(y2, 6).c_str());
      // Drawing follows the FIELD line, so a widget that fails here has both a FIELD and an ERROR
      // line. The counter moves only for widgets that get this far: if the second of three could
      // not be wrapped, the third is drawn as number 2.
      if (settings.dpi > 0)
        Render(field, settings.dpi, settings.outRoot + "-" + std::to_string(++k) + ".png");
    } catch (const Error& e) {
      std::printf("ERROR %s name=\"%s\" error=\"%s\"\n", file, Quote(name).c_str(),
                  Quote(e.ToString()).c_str());
      ok = false;
    } catch (const std::string& text) {
      std::printf("ERROR %s name=\"%s\" error=\"%s\"\n", file, Quote(name).c_str(), Quote(text).c_str());
      ok = false;
    }
    // Pushes out each widget's lines at once, so they are kept even if a later widget ends the
    // process.
    std::fflush(stdout);
  }
  if (!settings.save.empty()) {
    try {
      document->SaveTo(std::make_shared<IO::File>(settings.save, true, false));
      // The counts describe the save just made, so they are read after it. An old look is only
      // reported and does not change the exit status.
      for (const std::string& name : core->GetLastFieldValueCounts().FieldsWithOldLooks)
        std::printf("OLDLOOK %s name=\"%s\"\n", file, Quote(name).c_str());
    } catch (const Error& e) {
      std::printf("ERROR %s name=\"\" error=\"%s\"\n", file, Quote(e.ToString()).c_str());
      ok = false;
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option missing its argument fails this test and those after it, then reaches the branch
    // for a leading dash and gives the usage text.
    if (arg == "--password" && i + 1 < argc) {
      settings.password = argv[++i];
      settings.havePassword = true;
    } else if (arg == "--fill" && i + 1 < argc) {
      const std::string fill = argv[++i];
      // Splits at the first equals sign: "a=b=c" sets field "a" to "b=c", and "a=" sets it to
      // empty text. A field name containing an equals sign therefore cannot be given.
      const std::size_t equals = fill.find('=');
      if (equals == std::string::npos) return Usage();
      settings.fills.emplace_back(fill.substr(0, equals), fill.substr(equals + 1));
    } else if (arg == "--save" && i + 1 < argc) {
      settings.save = argv[++i];
    } else if (arg == "--render" && i + 2 < argc) {
      settings.dpi = std::atof(argv[++i]);
      settings.outRoot = argv[++i];
      // atof gives 0 for text that is no number, which the first test rejects; written as a
      // negation, it rejects NaN too.
      if (!(settings.dpi > 0) || !std::isfinite(settings.dpi) || settings.dpi > 2400) return Usage();
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else if (settings.file.empty()) {
      settings.file = arg;
    } else {
      return Usage();
    }
  }
  if (settings.file.empty()) return Usage();
  // The library must be started before Run opens anything, and stopped only after Run has returned
  // and its document is gone.
  const Error started = DAL::Initialize({QUARLIN_DATA_DIR}, "", nullptr, 1, 3, 6, false);
  if (!started.IsEmpty()) {
    std::fprintf(stderr, "pdffields: %s\n", started.ToString().c_str());
    return 1;
  }
  const bool ok = Run(settings);
  DAL::UnInitialize();
  return ok ? 0 : 1;
}
