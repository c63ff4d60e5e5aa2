/*
 * Puts a stored text into a text field and then tells the field's items about it. The text is kept
 * in the library's string type and converted to a Qt string for both steps.
 */
#include "Kax/AcroForms/textchangecontentcommand.h"

#include "Kax/AcroForms/textacroform.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/conversions.h"
#include "pdf/error.h"

namespace Velmora::Kax {

TextChangeContentCommand::TextChangeContentCommand(quint32 pageNo, quint32 index, Mosk::WString text,
                                                   PdfDocument* document, MainFormFieldsControler* controller,
                                                   QUndoCommand* parent)
    : FormFieldValueCommand(pageNo, index, document, controller, parent), text_(std::move(text)) {}

void TextChangeContentCommand::SetValue() {
  constexpr const char* kName = "Velmora::Kax::TextChangeContentCommand::SetValue";
  auto text = std::dynamic_pointer_cast<TextAcroForm>(GetPdfPage(kName)->GetFormField(int(index_)));
  // A missing field and a field of another kind both give a null pointer here, so the command
  // fails before anything is written.
  if (!text) throw Mosk::Error(Mosk::ERR_WRONG_PARAM, kName, __LINE__);
  text->SetValue(QStringFromWString(text_));
}

void TextChangeContentCommand::Refresh() {
  // "Text" is the key under which TextEditFormFieldItem publishes and refreshes its value; another
  // key would leave the shown text as it was.
  UpdateFieldItemsAfterValueChange(index_, {{"Text", QStringFromWString(text_)}});
}

}  // namespace Velmora::Kax
