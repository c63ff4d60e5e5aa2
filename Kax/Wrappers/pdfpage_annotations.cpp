// The annotations of a PDF page as the application's annotation models.
#include "Kax/Annotations/FreeText/freetextannotation.h"
#include "Kax/Annotations/annotationfactory.h"
#include "Kax/Annotations/markupannotation.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/conversions.h"
#include "Kax/error.h"
#include "Kax/geometry.h"
#include "Kax/messageslogger.h"
#include "pdf/dal/page.h"
#include "pdf/dal/stickynote.h"
#include "pdf/error.h"

namespace Velmora::Kax {

namespace {

// The page's model of one library annotation, with a free text's editing area read at once;
// null for a kind without model.
Annotation* PageModelOf(const std::shared_ptr<Mosk::DAL::Annotation>& annotation, IPage* page) {
  // Asks for every kind of model, so the caller gets whatever the factory knows. A null model
  // passes through the cast below as null and is returned as it is.
  Annotation* model = CreateAnnotationModel(annotation, page, AnnotationModelKinds::All);
  if (auto* freeText = qobject_cast<FreeTextAnnotation*>(model)) freeText->CacheTextEditRect();
  return model;
}

}  // namespace

// Copies the handles out in one locked step, then builds a model for each. A kind without a model
// is skipped, so a position in the result need not match the position in the library's list. The
// vector pointer itself is never null, and an exception thrown while the models are built goes to
// the caller without passing through err.
std::shared_ptr<QVector<Annotation*>> PdfPage::GetAnnotations(Error* err) {
  constexpr const char* kName = "Velmora::Kax::PdfPage::GetAnnotations";
  auto result = std::make_shared<QVector<Annotation*>>();
  // Declared before the try block because the handles must outlive the guard: they are shared
  // pointers and stay usable once the lock is released.
  Mosk::DAL::Page::AnnotationHandles listed;
  try {
    LockableGuard guard(document_);
    listed = page_->EnumerateAnnotations();
  } catch (...) {
    ReportCaught(__FILE__, __LINE__, kName, err);
    return result;
  }
  // The models are built outside the lock: each takes it for its own library calls.
  for (const std::shared_ptr<Mosk::DAL::Annotation>& annotation : listed)
    if (Annotation* model = PageModelOf(annotation, this)) result->append(model);
  return result;
}

QVector<ForeignAnnotationArea> PdfPage::GetForeignAnnotationAreas(Error* err) {
  constexpr const char* kName = "Velmora::Kax::PdfPage::GetForeignAnnotationAreas";
  std::vector<Mosk::DAL::ForeignAnnotation> listed;
  try {
    LockableGuard guard(document_);
    listed = page_->GetForeignAnnotations();
  } catch (...) {
    ReportCaught(__FILE__, __LINE__, kName, err);
    return {};
  }
  QVector<ForeignAnnotationArea> areas;
  for (const Mosk::DAL::ForeignAnnotation& annotation : listed) {
    // One of the two bits is enough to leave the entry out.
    if ((annotation.flags & (AnnotationFlagHidden | AnnotationFlagNoView)) != 0) continue;
    const PdfRect rect{annotation.rect.x1, annotation.rect.y1, annotation.rect.x2, annotation.rect.y2};
    // The subtype is read by its explicit length, one byte per character, so it needs no
    // terminating zero.
    areas.append({QString::fromLatin1(annotation.subtype.data(), qsizetype(annotation.subtype.size())),
                  PdfRectToSceneRect(rect)});
  }
  return areas;
}

// The caller must pass a valid `numbers`, as it is written before anything else happens. It is
// cleared again on failure, so a half-filled result is not left behind.
bool PdfPage::GetAnnotationNumbers(AnnotationNumbers* numbers, Error* err) {
  constexpr const char* kName = "Velmora::Kax::PdfPage::GetAnnotationNumbers";
  *numbers = {};
  try {
    LockableGuard guard(document_);
    std::int64_t page = 0, annots = 0;
    numbers->entries = page_->GetAnnotationNumbers(&page, &annots);
    numbers->page = page;
    numbers->annots = annots;
    return true;
  } catch (...) {
    *numbers = {};
    ReportCaught(__FILE__, __LINE__, kName, err);
    return false;
  }
}

// Null has two meanings here: the lookup threw, which is reported through err, or the library
// knows no annotation of that number, in which case err is left alone.
Annotation* PdfPage::CreateAnnotationModelFor(qint64 number, Error* err) {
  constexpr const char* kName = "Velmora::Kax::PdfPage::CreateAnnotationModelFor";
  Mosk::DAL::Page::AnnotationHandle annotation;
  try {
    LockableGuard guard(document_);
    annotation = page_->FindAnnotation(number);
  } catch (...) {
    ReportCaught(__FILE__, __LINE__, kName, err);
    return nullptr;
  }
  return annotation ? PageModelOf(annotation, this) : nullptr;
}

// Nothing is caught here, so a library exception reaches the caller after the guard has released
// the lock. The model object is not deleted by this method.
void PdfPage::RemoveAnnotation(Annotation* model) {
  LockableGuard guard(document_);
  page_->RemoveAnnotation(model->GetLibraryAnnotation());
}

MarkupAnnotation* PdfPage::AddStickyNote(Annotation* repliedTo, const QString& title) {
  std::shared_ptr<Mosk::DAL::StickyNote> note;
  {
    // The note gets its relation and title under a single lock; the block ends before the model is
    // built.
    LockableGuard guard(document_);
    note = page_->AddStickyNote(Mosk::WString());
    note->SetRelatedTo(repliedTo->GetLibraryAnnotation());
    note->SetRelationType(0);
    note->SetTitle(QStringToWString(title));
  }
  Annotation* model = CreateAnnotationModel(note, this, AnnotationModelKinds::All);
  // Without a QObject parent nothing deletes the model automatically, so it belongs to the caller.
  if (model) model->setParent(nullptr);
  return qobject_cast<MarkupAnnotation*>(model);
}

Annotation* PdfPage::AddAnnotation(int type) {
  Mosk::DAL::Page::AnnotationHandle annotation;
  {
    LockableGuard guard(document_);
    // The inner call adds the annotation and its result is what the outer call turns into a
    // handle, both under one lock.
    annotation = page_->CreateAnnotation(page_->AddAnnotation(static_cast<std::uint32_t>(type), Mosk::WString()));
  }
  Annotation* model = annotation ? CreateAnnotationModel(annotation, this, AnnotationModelKinds::All) : nullptr;
  if (model) model->setParent(nullptr);
  return model;
}

}  // namespace Velmora::Kax
