// The form fields of a PDF page: counting, models by index, adding, removing, and the appearance
// images the render thread draws for the main view.
#include <algorithm>

#include "Kax/AcroForms/acroformsrenderjobinfo.h"
#include "Kax/AcroForms/checkboxacroform.h"
#include "Kax/AcroForms/comboboxacroform.h"
#include "Kax/AcroForms/listboxacroform.h"
#include "Kax/AcroForms/pushbuttonacroform.h"
#include "Kax/AcroForms/radiobuttonacroform.h"
#include "Kax/AcroForms/textacroform.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/conversions.h"
#include "Kax/error.h"
#include "Kax/geometry.h"
#include "Kax/messageslogger.h"
#include "pdf/dal/checkbox.h"
#include "pdf/dal/combobox.h"
#include "pdf/dal/listbox.h"
#include "pdf/dal/page.h"
#include "pdf/dal/pushbutton.h"
#include "pdf/dal/radiobutton.h"
#include "pdf/dal/text.h"
#include "pdf/error.h"
#include "pdf/render/pixarray.h"
#include "pdf/render/renderoptions.h"

namespace Velmora::Kax {

namespace {

// The model of the field's kind over the field cast to the kind's class; empty when the field
// is not of the class its kind names.
template <class Model, class Field>
std::shared_ptr<AcroFormField> PdfPageFormModel(const std::shared_ptr<Mosk::DAL::FormField>& field,
                                                PdfPage* page) {
  // The cast pointer shares ownership with `field`, so the model keeps the library's field alive
  // after the caller's handle is gone.
  auto typed = std::dynamic_pointer_cast<Field>(field);
  if (!typed) return nullptr;
  return std::make_shared<Model>(std::move(typed), page, nullptr);
}

}  // namespace

// A failure that ReportCaught does not throw on reads as 0, the same as a page without fields;
// only err tells the two apart.
unsigned PdfPage::GetNumberOfFormFields(Error* err) {
  constexpr const char* kName = "Velmora::Kax::PdfPage::GetNumberOfFormFields";
  try {
    // The guard lives inside the try block, so unwinding releases the lock before the handler
    // runs.
    LockableGuard guard(document_);
    return page_->GetNumberOfFormFields();
  } catch (...) {
    ReportCaught(__FILE__, __LINE__, kName, err);
  }
  return 0;
}

// Answers null for an index out of range, an empty handle or a kind without a model, but throws
// when the library fails. What leaves it is a Mosk::Error or an Error, the two types
// RenderFormFields catches.
std::shared_ptr<AcroFormField> PdfPage::GetFormField(int index, Error* err) {
  constexpr const char* kName = "Velmora::Kax::PdfPage::GetFormField";
  using Kind = Mosk::DAL::FormField;
  try {
    // One lock spans the count, the fetch and the building of the model, so the index stays valid
    // between the check and its use.
    LockableGuard guard(document_);
    // The library takes unsigned indexes and throws past its list: "no such field" is answered
    // here, before it is asked.
    if (index < 0 || static_cast<std::uint32_t>(index) >= page_->GetNumberOfFormFields()) return nullptr;
    const std::shared_ptr<Kind> field = page_->GetFormField(static_cast<std::uint32_t>(index));
    if (!field) return nullptr;
    // The kind picks the model class and the library class together; the two in each case must
    // belong to each other, or the cast fails and the field has no model.
    switch (field->GetType()) {
      case Kind::FIELD_PUSH_BUTTON:
        return PdfPageFormModel<PushButtonAcroForm, Mosk::DAL::PushButton>(field, this);
      case Kind::FIELD_RADIO_BUTTON:
        return PdfPageFormModel<RadioButtonAcroForm, Mosk::DAL::RadioButton>(field, this);
      case Kind::FIELD_CHECK_BOX:
        return PdfPageFormModel<CheckBoxAcroForm, Mosk::DAL::CheckBox>(field, this);
      case Kind::FIELD_TEXT:
        return PdfPageFormModel<TextAcroForm, Mosk::DAL::Text>(field, this);
      case Kind::FIELD_COMBO_BOX:
        return PdfPageFormModel<ComboBoxAcroForm, Mosk::DAL::ComboBox>(field, this);
      case Kind::FIELD_LIST_BOX:
        return PdfPageFormModel<ListBoxAcroForm, Mosk::DAL::ListBox>(field, this);
    }
    return nullptr;
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << error;
    if (err) *err = Error(error);
    // Rethrows the original object, so the caller still sees the library's own error with its
    // details.
    throw;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << "Some unknown exception is caught, retrow it";
    // An exception of any other type is replaced by an Error with code 1, so callers need not
    // handle unknown types.
    const Error failure(1, kName, __LINE__, 0, std::string());
    if (err) *err = failure;
    throw failure;
  }
}

QString PdfPage::GetFormFieldName(int index) {
  // Tested before the cast to unsigned, which would turn -1 into 4294967295.
  if (index < 0) return QString();
  try {
    LockableGuard guard(document_);
    return QStringFromWString(page_->GetFormFieldName(static_cast<std::uint32_t>(index)));
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::PdfPage::GetFormFieldName")) << error;
  }
  return QString();
}

// False also stands for an index out of range and for a library error, which is only logged.
bool PdfPage::IsSignatureField(int index) {
  if (index < 0) return false;
  try {
    LockableGuard guard(document_);
    if (static_cast<std::uint32_t>(index) >= page_->GetNumberOfFormFields()) return false;
    return page_->IsSignatureField(static_cast<std::uint32_t>(index));
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::PdfPage::IsSignatureField")) << error;
  }
  return false;
}

QRectF PdfPage::GetFormFieldSceneRect(int index) {
  if (index < 0) return QRectF();
  try {
    LockableGuard guard(document_);
    Mosk::DAL::Rect box;
    // The order matters: the rectangle is asked for only when the index is in range, and `box` is
    // read only after the library reports that it filled it.
    if (static_cast<std::uint32_t>(index) < page_->GetNumberOfFormFields() &&
        page_->GetFormFieldRect(static_cast<std::uint32_t>(index), box))
      return PdfRectToSceneRect(PdfRect{box.x1, box.y1, box.x2, box.y2});
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::PdfPage::GetFormFieldSceneRect")) << error;
  }
  return QRectF();
}

// The result has three images on each return, null ones when nothing was drawn. `sceneRect` may be
// null; otherwise it is set as soon as the field's rectangle is known, even if no drawing follows.
QVector<QImage> PdfPage::RenderStoredFieldAppearance(int index, double zoom, double scaleX, double scaleY,
                                                     QRectF* sceneRect) {
  constexpr const char* kName = "Velmora::Kax::PdfPage::RenderStoredFieldAppearance";
  QVector<QImage> images(3);
  if (index < 0) return images;
  try {
    LockableGuard guard(document_);
    Mosk::DAL::Rect box;
    if (!page_->GetFormFieldRect(static_cast<std::uint32_t>(index), box)) return images;
    const QRectF rect = PdfRectToSceneRect(PdfRect{box.x1, box.y1, box.x2, box.y2});
    if (sceneRect) *sceneRect = rect;
    const QSize size = AcroFormField::ImageSize(rect, GetCropBox(), zoom, scaleX, scaleY);
    // An image with no width or height has no pixel memory to hand to the library.
    if (size.isEmpty()) return images;
    QImage image(size, QImage::Format_RGB888);
    // A new QImage holds undefined pixels, so the background is laid down before the field is
    // drawn on it.
    image.fill(Qt::white);
    // The library draws straight into the QImage's memory, which must therefore outlive `pixels`.
    // The line length comes from the image because QImage pads rows to four bytes: 5 pixels of 3
    // bytes take 16, not 15. It is negative because the bottom line is stored last.
    Mosk::DAL::Rendering::PixArray pixels(image.bits(), image.width(), image.height(),
                                          Mosk::DAL::Rendering::kFormatRgb, 3, {}, nullptr, nullptr,
                                          -static_cast<std::int32_t>(image.bytesPerLine()));
    // The area lists both x values and then both y values, unlike the x1, y1, x2, y2 order used
    // for PdfRect above.
    const double area[4] = {box.x1, box.x2, box.y1, box.y2};
    page_->RenderStoredFieldAppearance(static_cast<std::uint32_t>(index), pixels, area, {});
    // The stored look has one state: it shows alike at rest, under the pointer and pressed.
    images.fill(image);
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName))
        << "Field " << index << " of page " << pageNumber_ << " is not drawn: " << error;
  }
  return images;
}

void PdfPage::AddNewFormField(int kind, QString name, QRectF rect, Error* err) {
  constexpr const char* kName = "Velmora::Kax::PdfPage::AddNewFormField";
  // An unknown kind is ignored without touching err. A new case in the switch below needs this
  // range widened too.
  if (kind < 0 || kind > 5) return;
  // The conversions need no library object, so they are done before the lock is taken.
  const PdfRect pdf = SceneRectToPdfRect(rect);
  const Mosk::DAL::Rect box{pdf.left, pdf.bottom, pdf.right, pdf.top};
  const Mosk::WString wide = QStringToWString(name);
  try {
    LockableGuard guard(document_);
    switch (kind) {
      case 0:
        page_->AddText(wide, box);
        break;
      case 1:
        page_->AddCheckBox(wide, box);
        break;
      case 2:
        page_->AddRadioButton(wide, box);
        break;
      case 3:
        page_->AddPushButton(wide, box);
        break;
      case 4:
        page_->AddComboBox(wide, box);
        break;
      case 5:
        page_->AddListBox(wide, box);
        break;
    }
  } catch (...) {
    ReportCaught(__FILE__, __LINE__, kName, err);
  }
}

// Works on its own copy of the list, so the caller's order is untouched. If one removal throws,
// the walk stops and the fields already removed stay removed.
void PdfPage::RemoveFormFields(QList<int> indices, Error* err) {
  constexpr const char* kName = "Velmora::Kax::PdfPage::RemoveFormFields";
  // The walk below removes position index - removed, which is the field first numbered `index`
  // only when the indexes ascend without repeats.
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  // In the sorted list the first value not below 0 ends the negative ones: -1, 2, 2, 5 has become
  // -1, 2, 5 and is now 2, 5.
  indices.erase(indices.begin(), std::lower_bound(indices.begin(), indices.end(), 0));
  try {
    LockableGuard guard(document_);
    std::uint32_t removed = 0;
    for (const int index : indices) {
      // Each removal moves the later fields down by one. For 2 and 5 the calls are 2 - 0 = 2 and 5
      // - 1 = 4, where the field first numbered 5 now lies.
      page_->RemoveFormField(static_cast<std::uint32_t>(index) - removed);
      ++removed;
    }
  } catch (...) {
    ReportCaught(__FILE__, __LINE__, kName, err);
  }
}

// Compares with the zoom and size that RenderFormFields recorded at the end of its last full run.
bool PdfPage::FormFieldsNeedRendering(double zoom, int width, int height) const {
  return formFieldsRenderInfo_.Differs(zoom, width, height);
}

// Draws the fields one by one and sends all images in a single signal. Entry i of the result
// belongs to field i, so each pass must append exactly one entry, drawn or not. No lock is held
// over the whole loop; the methods called take it for their own work.
void PdfPage::RenderFormFields(double zoom, double scaleX, double scaleY, int width, int height) {
  constexpr const char* kName = "Velmora::Kax::PdfPage::RenderFormFields";
  const unsigned count = GetNumberOfFormFields();
  // A page without fields sends no signal and records no size, so FormFieldsNeedRendering keeps
  // its earlier answer.
  if (count == 0) return;
  LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << "Render form fields started for page " << pageNumber_;
  ImageVector result;
  result.reserve(static_cast<qsizetype>(count));
  for (unsigned index = 0; index < count; ++index) {
    QVector<QImage> images(3);
    // A field whose model cannot be built (a kind the library does not type, such as a
    // signature field) keeps its place with three null images, and the page's other fields
    // are drawn; GetFormField has logged why.
    std::shared_ptr<AcroFormField> model;
    // Signature fields are sorted out first, since GetFormField has no model for them; their
    // stored appearance is drawn instead.
    if (IsSignatureField(static_cast<int>(index))) {
      result.append(RenderStoredFieldAppearance(static_cast<int>(index), zoom, scaleX, scaleY, nullptr));
      continue;
    }
    try {
      model = GetFormField(static_cast<int>(index));
    } catch (const Mosk::Error&) {
    } catch (const Error&) {
    }
    if (model) {
      try {
        model->Render(zoom, scaleX, scaleY, &images);
      } catch (const Mosk::Error& error) {
        // A field whose look cannot be drawn (a damaged appearance stream, say) is left blank,
        // as printing leaves it out; the page's other fields are drawn.
        LogLine(BeginLogLine(__FILE__, __LINE__, kName))
            << "Field " << index << " of page " << pageNumber_ << " is not drawn: " << error;
        // Render may have filled some of the images before it threw, so all three are reset
        // together.
        images = QVector<QImage>(3);
      }
    }
    result.append(images);
  }
  LogLine(BeginLogLine(__FILE__, __LINE__, kName))
      << "Render form fields is finished for page " << pageNumber_;
  // Recorded before the signal, so a slot called directly from the emit already finds this zoom
  // and size up to date.
  formFieldsRenderInfo_.Set(zoom, width, height);
  emit FormFieldsAreRenderedSignal(result);
}

}  // namespace Velmora::Kax
