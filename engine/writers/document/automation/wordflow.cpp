/*
 * Turns the finished RTF into a Word document by driving Word itself. RunWordAutomation chooses
 * the wrapper generation by version, and WordAutomationFlow then opens the file, places form
 * controls if wanted, saves and quits. ConvertForm walks the tokens of the pages and has
 * AddFormWidget anchor each field at the bookmark of its page, so the opened document must contain
 * those bookmarks. The pauses between the automation calls go through a replaceable hook.
 */
#include "engine/writers/document/automation/wordflow.h"

#include <chrono>
#include <cmath>
#include <new>
#include <string>
#include <thread>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/controltoken.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/document/automation/officecontrol.h"
#include "engine/writers/document/pdf2document.h"
#include "platform/errorchain.h"

namespace Velmora::Tolk {

namespace {

constexpr const char* kConvertForm = "Velmora::Tolk::`anonymous-namespace'::ConvertForm";
constexpr const char* kAddFormWidget = "Velmora::Tolk::`anonymous-namespace'::AddFormWidget";
constexpr const char* kWordDriver = "Velmora::Tolk::PDF2Document::PDF2Document";

// Returns a reference, so SetFormControlWait replaces the same object that FormWait reads. An
// empty hook means a real sleep. Nothing locks it, so replace it only while no conversion runs.
FormControlWait& WaitHook() {
  static FormControlWait wait;
  return wait;
}

void FormWait(std::int32_t milliseconds) {
  if (WaitHook()) {
    WaitHook()(milliseconds);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

std::u16string FormDecimal(std::int64_t value) { return U8ToU16(std::to_string(value)); }

// The control object behind a shape Word added.
class FormShape : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  OfficeObject WrapFormat() { return OfficeObject(ObjectAnswer(Get(303))); }
  // The control is reached in two steps, through the object that property 500 of the shape
  // answers. Caption, text and the like are set on the result, while size and wrapping stay with
  // the shape.
  OfficeObject Control() {
    OfficeObject format(ObjectAnswer(Get(500)));
    return OfficeObject(ObjectAnswer(format.Handle().InvokeHelper(14, CallKind::kPropertyGet, {})));
  }
  void SetSize(std::int32_t width, std::int32_t height) {
    Put(128, Variant::R4(static_cast<float>(width)));
    Put(109, Variant::R4(static_cast<float>(height)));
  }
};

FormShape AddFormControl(OfficeObject& shapes, const char16_t* progId, std::int32_t left, std::int32_t top,
                         std::int32_t width, std::int32_t height, const Variant& anchor) {
  const Variant shape = shapes.Handle().InvokeHelper(
      102, CallKind::kMethod,
      {Variant::Bstr(progId), Variant::I4(left), Variant::I4(top), Variant::I4(width), Variant::I4(height), anchor});
  // An answer that is not an object counts as a failed call, so the caller never gets an empty
  // shape back.
  if (shape.type != Variant::kDispatch || !shape.dispatch) throw DispatchException(kCallFailed);
  return FormShape(shape);
}

// Properties of the controls are best-effort: what a control refuses stays at its default.
void FormPut(OfficeObject& object, const char16_t* name, const Variant& value) {
  PutPropertyByName(object.Handle(), name, value);
}

void SetTextFieldFont(OfficeObject& control, std::int32_t h) {
  std::int32_t size = 0;
  bool tahoma = false;
  // `h` is a whole number, so the fractional bounds take effect at the next integer: 19 and up
  // scale (30 gives 20), 18 gives 12, 16 and 17 give 11, 15 gives 10, 14 gives 9 and 13 gives 8.
  if (h >= 18.7) {
    size = static_cast<std::int32_t>(0.67 * h);
  } else if (h >= 17.25) {
    size = 12;
  } else if (h >= 15.7) {
    size = 11;
  } else if (h >= 14.25) {
    size = 10, tahoma = true;
  } else if (h >= 13.5) {
    size = 9, tahoma = true;
  } else if (h >= 12.75) {
    size = 8, tahoma = true;
  } else {
    // The cap keeps small fields below the size used for 13: height 12 would give 8 and is held at
    // 7, height 10 gives 6.
    size = std::min(static_cast<std::int32_t>(0.67 * h), 7), tahoma = true;
  }
  if (tahoma) FormPut(control, u"FontName", Variant::Bstr(u"Tahoma"));
  FormPut(control, u"FontSize", Variant::I4(size));
}

}  // namespace

// Answers the previous hook, so that a caller can put it back afterwards.
FormControlWait SetFormControlWait(FormControlWait wait) { return std::exchange(WaitHook(), std::move(wait)); }

void AddFormWidget(ControlToken& token, OfficeObject& shapes, OfficeObject& bookmarks, Page& page) {
  // Page 3 looks for the bookmark "Pg3"; the name has to match exactly, and the first match ends
  // the search.
  const std::u16string wanted = u"Pg" + FormDecimal(page.pageNumber);
  const auto count = [&] { return bookmarks.Handle().InvokeHelper(2, CallKind::kPropertyGet, {}).integer; };
  OfficeObject bookmark;
  for (std::int32_t i = 1; i <= count(); ++i) {
    OfficeObject item(bookmarks.Handle().InvokeHelper(0, CallKind::kMethod, {Variant::I4(i)}));
    if (item.IsEmpty()) continue;
    const Variant name = item.Handle().InvokeHelper(0, CallKind::kPropertyGet, {});
    if (name.type == Variant::kBstr && name.text == wanted) {
      bookmark = std::move(item);
      break;
    }
  }
  // A page without its bookmark has no anchor, so the field is left out without an error.
  if (bookmark.IsEmpty()) return;
  OfficeObject range(bookmark.Handle().InvokeHelper(1, CallKind::kPropertyGet, {}));
  // With the pauses here and at the end, each placed field takes at least 500 + 120 + 500 = 1120
  // ms when no hook is set.
  FormWait(500);
  const Variant anchor = range.AsArgument();
  FormWait(120);

  const auto left = static_cast<std::int32_t>(token.left);
  const auto top = static_cast<std::int32_t>(token.top);
  const auto width = static_cast<std::int32_t>(std::abs(double(token.right) - token.left));
  const auto height = static_cast<std::int32_t>(std::abs(double(token.top) - token.baseline));
  const std::uint8_t bits = token.style;
  const std::vector<std::u16string>& values = token.texts;

  // Adds the control, lets the text flow past it and answers it with its shape.
  FormShape shape;
  OfficeObject control;
  // Fills `shape` and `control` together. Both stay empty if no case calls it, which the size step
  // after the switch tests.
  const auto place = [&](const char16_t* progId, std::int32_t w, std::int32_t h) {
    shape = AddFormControl(shapes, progId, left, top, w, h, anchor);
    OfficeObject wrap = shape.WrapFormat();
    FormPut(wrap, u"Type", Variant::I4(3));
    control = shape.Control();
  };
  switch (token.controlType) {
    case ControlToken::kButton:
      // The order of the tests settles mixed bits: a push button wins over the other two, and a
      // radio button over a check box.
      if (bits & ControlToken::kPushButton) {
        place(u"Forms.CommandButton.1", width, height);
        if (!values.empty()) FormPut(control, u"Caption", Variant::Bstr(values.front()));
      } else if (bits & (ControlToken::kRadioButton | ControlToken::kCheckBox)) {
        const bool radio = (bits & ControlToken::kRadioButton) != 0;
        // The provisional size leaves room for the caption; the real one follows.
        place(radio ? u"Forms.OptionButton.1" : u"Forms.CheckBox.1", 100, 2 * height);
        FormPut(control, u"Caption", Variant::Bstr(u""));
        // Option buttons with the same group name exclude one another, so the token's selection
        // number forms the group.
        if (radio) FormPut(control, u"GroupName", Variant::Bstr(FormDecimal(token.selection)));
        // "Off" is the PDF name for the unselected state; any other first value switches the
        // control on, and without values it stays as created.
        if (!values.empty() && values.front() != u"Off") FormPut(control, u"Value", Variant::I4(1));
      } else {
        throw Error(kAddFormWidget, ERR_INCONSISTENCY, __LINE__, bits);
      }
      break;
    case ControlToken::kTextField:
      place(u"Forms.TextBox.1", width, height);
      SetTextFieldFont(control, height);
      shape.SetSize(width, height);
      // Forms controls count 1 as left, 2 as centred and 3 as right. Bit 4 is tested first, so it
      // wins when bit 8 is set as well.
      FormPut(control, u"TextAlign", Variant::I4(bits & 4 ? 3 : bits & 8 ? 2 : 1));
      if (bits & ControlToken::kMultiLine) {
        FormPut(control, u"MultiLine", Variant::I4(1));
        FormPut(control, u"WordWrap", Variant::I4(1));
      }
      if (!values.empty()) FormPut(control, u"Text", Variant::Bstr(values.front()));
      FormPut(control, u"SpecialEffect", Variant::I4(0));
      FormPut(control, u"BorderStyle", Variant::I4(0));
      break;
    case ControlToken::kChoice:
      place(bits & ControlToken::kCombo ? u"Forms.ComboBox.1" : u"Forms.ListBox.1", width, height);
      // Style 2 makes the combo box a pure drop-down list, which accepts only its own entries as
      // text. The first value is therefore added below before it is made the current text.
      if (bits & ControlToken::kCombo) FormPut(control, u"Style", Variant::I4(2));
      for (std::size_t k = 0; k < values.size(); ++k) {
        InvokeMethodByName(control.Handle(), u"AddItem", {Variant::Bstr(values[k])});
        if (k == 0) FormPut(control, u"Text", Variant::Bstr(values.front()));
      }
      break;
    // A token without a control type adds nothing, but still goes through the final pause.
    case 0:
      break;
    default:
      throw Error(kAddFormWidget, ERR_INCONSISTENCY, __LINE__, token.controlType);
  }
  // Replaces the provisional 100 by 2 * height of radio buttons and check boxes. Text fields are
  // left out because they were sized right after their font was set.
  if (!shape.IsEmpty() && token.controlType != ControlToken::kTextField) shape.SetSize(width, height);
  shape.Release();
  control.Release();
  FormWait(500);
}

void ConvertForm(WordDocument& wordDocument, Document* conversionDocument, bool resetAnalysis) {
  if (!conversionDocument) throw Error(kConvertForm, ERR_WRONG_PARAM, __LINE__);
  OfficeObject bookmarks = wordDocument.Bookmarks();
  OfficeObject shapes = wordDocument.Shapes();
  const std::uint32_t count = conversionDocument->GetNumberOfPages();
  for (std::uint32_t number = 1; number <= count; ++number) {
    const std::shared_ptr<Page> page = conversionDocument->GetPage(number);
    if (!page) continue;
    if (page->tokenizer && page->tokenizer->hasFormFields) {
      for (Token* t = page->tokenizer->firstToken; t; t = t->next) {
        if (t->kind != Token::kControl) continue;
        // Both the kind and the actual type must agree before a token is treated as a field.
        auto* field = dynamic_cast<ControlToken*>(t);
        if (!field) continue;
        try {
          AddFormWidget(*field, shapes, bookmarks, *page);
        } catch (const std::bad_alloc&) {
          // Lack of memory passes through unchanged. Any other failure becomes ERR_INCONSISTENCY
          // with the page number, so a single failing field ends the whole conversion.
          throw;
        } catch (...) {
          throw Error(kConvertForm, ERR_INCONSISTENCY, __LINE__, number);
        }
      }
    }
    // Has to stay behind the token loop, which walks the page's tokenizer. Pages without form
    // fields are reset too.
    if (resetAnalysis) page->ResetAnalysis(true, true);
  }
}

namespace {

// A failed conversion leaves no Word running; a Word that refuses to quit is past helping.
void QuitWordQuietly(WordApplication& word) {
  // Called while another exception is being handled; a failure to quit must not replace that one.
  try {
    word.Quit();
  } catch (...) {
  }
}

// Opens the finished RTF in Word of the wrapper generation `Application`, places the form
// controls, saves in Word's format, closes and quits.
template <class Application>
void WordAutomationFlow(PDF2Document& writer, std::uint32_t v) {
  Application word;
  if (!word.Create()) {
    writer.wordInput.reset();
    throw Error(kWordDriver, ERR_MS_OFFICE_MISSING, __LINE__, 0, "Microsoft Word is not installed");
  }
  try {
    auto documents = word.Documents();
    WordDocument opened;
    if (v >= 12) {
      auto newer = documents.Open(writer.wordInputPath);
      // The newer generation answers its own wrapper type. Only the common object part is moved
      // over, so the rest of the flow works with one WordDocument.
      static_cast<OfficeObject&>(opened) = std::move(newer);
    } else {
      opened = documents.OpenOld(writer.wordInputPath);
    }
    if (writer.wordFormControls) {
      // Form controls are not placed from version 12 on; the flow ends here before anything is
      // saved, and Word is quit on the way out.
      if (v >= 12) throw Error(kWordDriver, ERR_NOT_IMPLEMENTED, __LINE__);
      ConvertForm(opened, writer.document, writer.pageAtATime);
    }
    // Versions 8 and 9 go through the older save call, 10 and later through SaveAs. Format 0 is
    // Word's binary document, 12 its XML document.
    if (v == 8 || v == 9) {
      opened.SaveAs2000(writer.outputPath, 0);
    } else {
      opened.SaveAs(writer.outputPath, v >= 12 ? 12 : 0);
    }
    // The document is closed before the input is let go, since Word has that file open until then.
    // The wrappers are released before Word is asked to quit.
    opened.Close();
    writer.wordInput.reset();
    opened.Release();
    documents.Release();
  } catch (const Platform::ErrorChain&) {
    // Every failure path quits Word first. Error chains and memory failures keep their type, and
    // whatever else arrives becomes ERR_UNKNOWN.
    QuitWordQuietly(word);
    throw;
  } catch (const std::bad_alloc&) {
    QuitWordQuietly(word);
    throw;
  } catch (...) {
    QuitWordQuietly(word);
    throw Error(kWordDriver, ERR_UNKNOWN, __LINE__);
  }
  // Outside the try block, so a failing Quit after a good save reaches the caller as it is and is
  // not attempted a second time.
  word.Quit();
}

}  // namespace

void PDF2Document::RunWordAutomation() {
  // Usually answered from the cache that StartOfficeApplication filled. Otherwise Word may be
  // started once for its version and again for the conversion.
  const std::uint32_t v = GetMSWordMajorVersionNumber();
  if (v >= 12) {
    WordAutomationFlow<WordApplication12>(*this, v);
  } else {
    WordAutomationFlow<WordApplication>(*this, v);
  }
}

}  // namespace Velmora::Tolk
