// Page: the annotation factory, the listing and searches over Annots, and new annotations.
#include <new>
#include <utility>

#include "pdf/core/handles.h"
#include "pdf/core/pagetree.h"
#include "pdf/dal/annotation.h"
#include "pdf/dal/caret.h"
#include "pdf/dal/circle.h"
#include "pdf/dal/fileattachment.h"
#include "pdf/dal/freetext.h"
#include "pdf/dal/highlight.h"
#include "pdf/dal/ink.h"
#include "pdf/dal/line.h"
#include "pdf/dal/link.h"
#include "pdf/dal/markupannotation.h"
#include "pdf/dal/movie.h"
#include "pdf/dal/page.h"
#include "pdf/dal/polygon.h"
#include "pdf/dal/polyline.h"
#include "pdf/dal/popup.h"
#include "pdf/dal/screen.h"
#include "pdf/dal/sound.h"
#include "pdf/dal/square.h"
#include "pdf/dal/squiggly.h"
#include "pdf/dal/stamp.h"
#include "pdf/dal/stickynote.h"
#include "pdf/dal/strikeout.h"
#include "pdf/dal/underline.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryannotation.h"
#include "pdf/typed/dictionarypage.h"

namespace Velmora::Mosk::DAL {

namespace {

using Sarn::Memory::AutoLockPtr;
using Kind = Sarn::Dictionary_Annotation::Kind;

template <class T>
Page::AnnotationHandle Make(const AnnotationDictPtr& annotation, const PagePtr& page, const CorePtr& core) {
  return std::allocate_shared<T>(Memory::Allocator<T>(), annotation, page, core);
}

// Whether a failure to build one entry's handle may pass that entry over: every library
// error but running out of memory.
bool IsEntryError(const Error& error) {
  return error.GetCode() != ERR_NOT_ENOUGH_MEMORY && error.GetCode() != ERR_MM_OUT_OF_RESOURCES;
}

}  // namespace

void AppendAnnotationToPage(PagePtr page, const AnnotationDictPtr& annotation) {
  page.MakeWritable();
  Sarn::SwapablePtr<Sarn::Dictionary_Page::AnnotationArray> annots = page->Annots;
  if (annots.IsNull()) {
    annots = Sarn::SwapablePtr<Sarn::Dictionary_Page::AnnotationArray>(
        new Sarn::Dictionary_Page::AnnotationArray());
    page->Annots = annots;
  } else if (annots.IsIndirect()) {
    annots.MakeWritable();
  }
  annots->emplace_back(Sarn::SwapablePtr<Sarn::Dictionary_InteractiveForm_Field>(), annotation);
}

Page::AnnotationHandle Page::CreateAnnotation(const AnnotationDictPtr& annotation) {
  if (annotation.IsNull()) return {};
  switch (annotation->Subtype) {
    case Kind::Text:
      return Make<StickyNote>(annotation, page_, core_);
    case Kind::Highlight:
      return Make<Highlight>(annotation, page_, core_);
    case Kind::Underline:
      return Make<Underline>(annotation, page_, core_);
    case Kind::Squiggly:
      return Make<Squiggly>(annotation, page_, core_);
    case Kind::StrikeOut:
      return Make<StrikeOut>(annotation, page_, core_);
    case Kind::Caret:
      return Make<Caret>(annotation, page_, core_);
    case Kind::FreeText:
      return Make<FreeText>(annotation, page_, core_);
    case Kind::Popup:
      return Make<Popup>(annotation, page_, core_);
    case Kind::Line:
      return Make<Line>(annotation, page_, core_);
    case Kind::Square:
      return Make<Square>(annotation, page_, core_);
    case Kind::Circle:
      return Make<Circle>(annotation, page_, core_);
    case Kind::Polygon:
      return Make<Polygon>(annotation, page_, core_);
    case Kind::PolyLine:
      return Make<PolyLine>(annotation, page_, core_);
    case Kind::Stamp:
      return Make<Stamp>(annotation, page_, core_);
    case Kind::Ink:
      return Make<Ink>(annotation, page_, core_);
    case Kind::FileAttachment:
      return Make<FileAttachment>(annotation, page_, core_);
    case Kind::Sound:
      return Make<Sound>(annotation, page_, core_);
    case Kind::Link:
      return Make<Link>(annotation, page_, core_);
    case Kind::Movie:
      return Make<Movie>(annotation, page_, core_);
    case Kind::Screen:
      return Make<Screen>(annotation, page_, core_);
    default:
      return {};
  }
}

Page::AnnotationHandles Page::EnumerateAnnotations() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Page::EnumerateAnnotations";
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  AnnotationHandles list;
  const AutoLockPtr pagePin(page_);
  const auto annots = page_->Annots;
  if (annots.IsNull()) return list;
  const AutoLockPtr annotsPin(annots);
  for (std::size_t i = 0; i < annots->size(); ++i) {
    const AnnotationDictPtr entry = (*annots)[i].second;
    if (entry.IsNull()) continue;
    AnnotationHandle annotation;
    try {
      annotation = CreateAnnotation(entry);
    } catch (const Error& e) {
      if (!IsEntryError(e)) throw;
      continue;
    }
    if (!annotation) continue;
    if (auto* markup = dynamic_cast<MarkupAnnotation*>(annotation.get())) {
      // An IRT that cannot be read (a widget, a damaged object) relates to nothing: the
      // annotation is listed rather than lost.
      bool related = false;
      try {
        related = markup->GetRelatedTo() != nullptr;
      } catch (const Error& e) {
        if (!IsEntryError(e)) throw;
      }
      if (related) continue;
    } else if (annotation->GetDictionary()->Subtype == Kind::Popup) {
      continue;
    }
    list.push_back(std::move(annotation));
  }
  return list;
}

std::uint32_t Page::GetAnnotationIndex(const AnnotationHandle& annotation) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Page::GetAnnotationIndex";
  if (!annotation) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "no annotation");
  // An empty page or Annots fails in the typed access, as ERR_MM_GENERAL_FAILURE.
  const auto annots = page_->Annots;
  const auto& entries = *annots;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (SameObject(entries[i].second, annotation->GetDictionary())) return static_cast<std::uint32_t>(i);
  throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__, 0, "annotation not in the page's Annots");
}

Page::AnnotationHandles Page::FindReplays(const AnnotationHandle& annotation) {
  return FindRelated(annotation, 0, "Velmora::Mosk::DAL::Page::FindReplays");
}

Page::AnnotationHandles Page::FindGroup(const AnnotationHandle& annotation) {
  return FindRelated(annotation, 1, "Velmora::Mosk::DAL::Page::FindGroup");
}

Page::AnnotationHandles Page::FindRelated(const AnnotationHandle& annotation, std::int32_t relation,
                                          const char* function) {
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, function, __LINE__);
  const AutoLockPtr pagePin(page_);
  const auto annots = page_->Annots;
  if (annots.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, function, __LINE__, 0, "page without Annots");
  AnnotationHandles list;
  if (!annotation || annotation->GetDictionary().IsNull()) return list;
  const AnnotationDictPtr& target = annotation->GetDictionary();
  const AutoLockPtr annotsPin(annots);
  for (std::size_t i = 0; i < annots->size(); ++i) {
    const AnnotationDictPtr entry = (*annots)[i].second;
    if (entry.IsNull()) continue;
    try {
      // Only markup entries can relate; the IRT is compared before any handle is made for
      // the annotation it names.
      const Sarn::Dictionary_Annotation::Markup* part = entry->GetMarkup();
      if (part == nullptr || !SameObject(part->IRT, target)) continue;
      AnnotationHandle candidate = CreateAnnotation(entry);
      auto* markup = dynamic_cast<MarkupAnnotation*>(candidate.get());
      if (markup == nullptr) continue;
      const AnnotationHandle related = markup->GetRelatedTo();
      if (!related || !SameObject(related->GetDictionary(), target)) continue;
      if (markup->GetRelationType() != relation) continue;
      list.push_back(std::move(candidate));
    } catch (const Error& e) {
      if (!IsEntryError(e)) throw;
    }
  }
  return list;
}

AnnotationDictPtr Page::AddAnnotation(std::uint32_t code, const WString& name) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Page::AddAnnotation";
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  if (!name.empty() && !IsAnnotationNameUnique(name, page_->Annots))
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "name already used on the page");
  AnnotationDictPtr annotation(new Sarn::Dictionary_Annotation());
  annotation->Subtype = static_cast<Kind>(code);
  if (!name.empty()) annotation->NM = Sarn::SwapablePtr<Sarn::TextString>(new Sarn::TextString(name));
  annotation->P = page_;
  if (code == 0 || (code >= 2 && code <= 14)) {
    if (Sarn::Dictionary_Annotation::Markup* markup = annotation->GetMarkup())
      markup->CreationDate = AnnotationClock::Now(kFunction);
  }
  if (code == 2)
    annotation->FreeTextPart.DA = Sarn::SwapablePtr<Sarn::String>(new Sarn::String("1 0 0 rg /Helv 7.92 Tf"));
  core_->GetDocument().AddNewObject(annotation);
  AppendAnnotationToPage(page_, annotation);
  return annotation;
}

std::shared_ptr<StickyNote> Page::AddStickyNote(const WString& name) {
  const AnnotationDictPtr annotation = AddAnnotation(0, name);
  return std::allocate_shared<StickyNote>(Memory::Allocator<StickyNote>(), annotation, page_, core_);
}

}  // namespace Velmora::Mosk::DAL
