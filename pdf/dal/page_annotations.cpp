// Page: the annotation factory, the listing and searches over Annots, new annotations and
// their removal.
#include <algorithm>
#include <new>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pdf/cos/object.h"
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
#include "pdf/dal/nametree.h"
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
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/document.h"
#include "pdf/typed/loaders.h"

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

// The positions in a page's Annots of the markup entries that name an IRT, by the object
// they name, in Annots order; entries that cannot be read are left out. Beside them, the
// position of every entry by its own object (the first, where Annots names one twice). Kept
// per document for each page while the document's change stamp stays where it was when they
// were gathered, so that asking every annotation of a crowded page for its replies, its group
// or its position reads Annots once instead of once per annotation.
struct RelationCache {
  using Positions = std::vector<std::size_t>;
  using ByTarget = std::unordered_map<const Sarn::Memory::ObjRep*, Positions>;
  using ByEntry = std::unordered_map<const Sarn::Memory::ObjRep*, std::uint32_t>;
  std::uint64_t stamp = 0;
  std::unordered_map<const Sarn::Memory::ObjRep*, ByTarget> pages;
  std::unordered_map<const Sarn::Memory::ObjRep*, ByEntry> entries;
};

// The document's cache, emptied when the document changed since it was filled.
RelationCache& CurrentRelationCache(Core& core) {
  std::shared_ptr<void>& slot = core.GetAnnotationRelationCache();
  auto cache = std::static_pointer_cast<RelationCache>(slot);
  if (!cache || cache->stamp != core.GetDocument().GetChangeStamp()) {
    cache = std::make_shared<RelationCache>();
    slot = cache;
  }
  return *cache;
}

template <class AnnotsT>
const RelationCache::ByTarget& RelatedEntries(Core& core, const PagePtr& page, const AnnotsT& annots) {
  RelationCache& cache = CurrentRelationCache(core);
  const auto found = cache.pages.find(page.GetRep());
  if (found != cache.pages.end()) return found->second;
  RelationCache::ByTarget byTarget;
  for (std::size_t i = 0; i < annots->size(); ++i) {
    const AnnotationDictPtr entry = (*annots)[i].second;
    if (entry.IsNull()) continue;
    try {
      const Sarn::Dictionary_Annotation::Markup* part = entry->GetMarkup();
      if (part != nullptr && part->IRT.GetRep() != nullptr) byTarget[part->IRT.GetRep()].push_back(i);
    } catch (const Error& e) {
      if (!IsEntryError(e)) throw;
    }
  }
  // Read after the pass: the index describes the document as the pass left it.
  cache.stamp = core.GetDocument().GetChangeStamp();
  return cache.pages.emplace(page.GetRep(), std::move(byTarget)).first->second;
}

template <class AnnotsT>
const RelationCache::ByEntry& EntryPositions(Core& core, const PagePtr& page, const AnnotsT& annots) {
  RelationCache& cache = CurrentRelationCache(core);
  const auto found = cache.entries.find(page.GetRep());
  if (found != cache.entries.end()) return found->second;
  RelationCache::ByEntry byEntry;
  byEntry.reserve(annots->size());
  for (std::size_t i = 0; i < annots->size(); ++i) {
    const Sarn::Memory::ObjRep* rep = (*annots)[i].second.GetRep();
    if (rep != nullptr) byEntry.emplace(rep, static_cast<std::uint32_t>(i));
  }
  cache.stamp = core.GetDocument().GetChangeStamp();
  return cache.entries.emplace(page.GetRep(), std::move(byEntry)).first->second;
}

// ---- removal ----

// An indirect object as one number: object number above, generation below.
using RemovalObjectId = std::uint64_t;
using RemovalObjectIds = std::unordered_set<RemovalObjectId>;

RemovalObjectId RemovalIdOf(std::int64_t number, std::uint16_t generation) {
  return (static_cast<std::uint64_t>(number) << 16) | generation;
}

// Collects the indirect objects an annotation owns: those named through AP (its N, R and D
// streams and state dictionaries), FS (the file reference and its EF streams), Sound,
// Movie (its file reference) and Popup (the pop-up's appearance). The walk follows these
// keys only and never enters a stream, a Resources dictionary or a page, so that nothing
// the document shares elsewhere is reached; every step is bounded by the fixed key list.
class OwnedObjectWalk {
 public:
  OwnedObjectWalk(Sarn::Document& document, RemovalObjectIds& found) : document_(document), found_(found) {}

  // A file reference object and the embedded files it carries.
  void FileReferenceAt(std::int64_t number, std::uint16_t generation) {
    FileReference(COS::Object::NewReference(number, generation));
  }

  void Annotation(std::int64_t number, std::uint16_t generation) {
    const COS::ObjectPtr annotation = Fetch(number, generation);
    if (!annotation || !annotation->IsDictionary()) return;
    const COS::Dictionary& entries = annotation->GetDictionary();
    Appearance(entries.Get("AP"));
    FileReference(entries.Get("FS"));
    Note(entries.Get("Sound"));
    if (const COS::ObjectPtr movie = Note(entries.Get("Movie")); movie && movie->IsDictionary())
      FileReference(movie->GetDictionary().Get("F"));
    if (const COS::ObjectPtr popup = Note(entries.Get("Popup")); popup && popup->IsDictionary())
      Appearance(popup->GetDictionary().Get("AP"));
  }

 private:
  COS::ObjectPtr Fetch(std::int64_t number, std::uint16_t generation) {
    COS::ObjectPtr value;
    // A stream's data is not needed, only its dictionary; an object that cannot be read owns
    // nothing that could be found.
    const Error e = document_.FetchHeader(COS::Object::NewReference(number, generation), value);
    return e.IsEmpty() ? value : COS::ObjectPtr();
  }

  // The value itself, or for a reference the object it names, recorded as found.
  COS::ObjectPtr Note(const COS::ObjectPtr& value) {
    if (!value || !value->IsReference()) return value;
    found_.insert(RemovalIdOf(value->GetObjectNumber(), value->GetGeneration()));
    return Fetch(value->GetObjectNumber(), value->GetGeneration());
  }

  void Appearance(const COS::ObjectPtr& value) {
    const COS::ObjectPtr ap = Note(value);
    if (!ap || !ap->IsDictionary()) return;
    for (const char* key : {"N", "R", "D"}) {
      const COS::ObjectPtr states = Note(ap->GetDictionary().Get(key));
      if (!states || !states->IsDictionary()) continue;
      for (const auto& entry : states->GetDictionary()) Note(entry.GetValue());
    }
  }

  void FileReference(const COS::ObjectPtr& value) {
    const COS::ObjectPtr fileRef = Note(value);
    if (!fileRef || !fileRef->IsDictionary()) return;
    const COS::ObjectPtr ef = Note(fileRef->GetDictionary().Get("EF"));
    if (!ef || !ef->IsDictionary()) return;
    for (const auto& entry : ef->GetDictionary()) Note(entry.GetValue());
  }

  Sarn::Document& document_;
  RemovalObjectIds& found_;
};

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

void Page::AdoptDirectAnnotations() {
  if (page_.IsNull() || !page_.IsIndirect()) return;
  const AutoLockPtr pagePin(page_);
  const auto annots = page_->Annots;
  if (annots.IsNull()) return;
  const AutoLockPtr annotsPin(annots);
  const Sarn::Dictionary_Page::AnnotationArray& entries = *annots;
  // The object that writes Annots: the array when it is an object of its own, else the page.
  const Sarn::Memory::SwapablePtrBase& holder =
      annots.IsIndirect() ? static_cast<const Sarn::Memory::SwapablePtrBase&>(annots) : page_;
  for (const auto& slot : entries) {
    const AnnotationDictPtr& entry = slot.second;
    if (entry.IsNull() || entry.IsIndirect()) continue;
    core_->GetDocument().AdoptDirectObject(entry, holder);
  }
}

Page::AnnotationHandle Page::CreateAnnotation(const AnnotationDictPtr& annotation) {
  if (annotation.IsNull()) return {};
  if (!annotation.IsIndirect()) AdoptDirectAnnotations();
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
  AdoptDirectAnnotations();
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

namespace {

// The elements of the Annots of a page not in memory, read from its untyped dictionary
// without building the typed page (whose Annots reads every entry to tell annotations from
// fields); `annotsNumber` gets the array's number when it is an object of its own. Nothing
// when the page is in memory or its dictionary is not as the typed page would take it: the
// typed page then answers.
std::optional<std::vector<COS::ObjectPtr>> PlainAnnots(Sarn::Document& document, const PagePtr& page,
                                                      std::int64_t* annotsNumber) {
  if (page.IsLoaded() || !page.IsIndirect()) return std::nullopt;
  COS::ObjectPtr value;
  const COS::ObjectPtr reference = COS::Object::NewReference(page.GetObjNum(), page.GetGenNum());
  if (document.GetCOSObject(reference, value).GetCode() != 0) return std::nullopt;
  if (!Sarn::Dictionary_Page::Accepts(&document, value)) return std::nullopt;
  std::vector<COS::ObjectPtr> elements;
  COS::ObjectPtr annots = value->GetDictionary().Get("Annots");
  if (!annots || annots->IsNull()) return elements;
  if (annots->IsReference()) {
    const std::int64_t number = annots->GetObjectNumber();
    COS::ObjectPtr array;
    if (document.GetCOSObject(annots, array).GetCode() != 0) return std::nullopt;
    annots = array;
    if (annotsNumber) *annotsNumber = number;
  }
  if (!annots || !annots->IsArray()) return std::nullopt;
  elements.reserve(annots->GetArray().GetCount());
  for (const COS::ObjectPtr& element : annots->GetArray()) elements.push_back(element);
  return elements;
}

}  // namespace

std::vector<std::int64_t> Page::GetAnnotationNumbers(std::int64_t* pageNumber, std::int64_t* annotsNumber) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Page::GetAnnotationNumbers";
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  if (pageNumber) *pageNumber = page_.IsIndirect() ? page_.GetObjNum() : 0;
  if (annotsNumber) *annotsNumber = 0;
  std::vector<std::int64_t> numbers;
  if (const auto plain = PlainAnnots(core_->GetDocument(), page_, annotsNumber)) {
    numbers.reserve(plain->size());
    for (const COS::ObjectPtr& element : *plain)
      numbers.push_back(element && element->IsReference() ? element->GetObjectNumber() : 0);
    return numbers;
  }
  if (annotsNumber) *annotsNumber = 0;
  const AutoLockPtr pagePin(page_);
  const auto annots = page_->Annots;
  if (annots.IsNull()) return numbers;
  if (annotsNumber && annots.IsIndirect()) *annotsNumber = annots.GetObjNum();
  const AutoLockPtr annotsPin(annots);
  numbers.reserve(annots->size());
  for (std::size_t i = 0; i < annots->size(); ++i) {
    const auto& [field, annotation] = (*annots)[i];
    if (annotation.IsNotNull())
      numbers.push_back(annotation.IsIndirect() ? annotation.GetObjNum() : 0);
    else
      numbers.push_back(field.IsNotNull() && field.IsIndirect() ? field.GetObjNum() : 0);
  }
  return numbers;
}

Page::AnnotationHandle Page::FindAnnotation(std::int64_t number) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Page::FindAnnotation";
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  if (number < 1) return {};
  Sarn::Document& document = core_->GetDocument();
  if (const auto plain = PlainAnnots(document, page_, nullptr)) {
    for (const COS::ObjectPtr& element : *plain) {
      if (!element || !element->IsReference() || element->GetObjectNumber() != number) continue;
      // Taken as the typed Annots takes it: an annotation dictionary that is not a widget.
      const AnnotationDictPtr entry(Sarn::LoadCheckedReference(
          &document, element, Sarn::FetchCheckedTarget(&document, element), &Sarn::Dictionary_Annotation::Accepts));
      return entry.IsNull() ? AnnotationHandle() : CreateAnnotation(entry);
    }
    return {};
  }
  const AutoLockPtr pagePin(page_);
  const auto annots = page_->Annots;
  if (annots.IsNull()) return {};
  const AutoLockPtr annotsPin(annots);
  for (std::size_t i = 0; i < annots->size(); ++i) {
    const AnnotationDictPtr entry = (*annots)[i].second;
    if (entry.IsNull() || !entry.IsIndirect() || entry.GetObjNum() != number) continue;
    return CreateAnnotation(entry);
  }
  return {};
}

Page::AnnotationHandles Page::FindFileAttachments() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Page::FindFileAttachments";
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  AnnotationHandles list;
  const auto take = [&](const AnnotationDictPtr& entry) {
    if (entry.IsNull() || entry->Subtype != Kind::FileAttachment) return;
    try {
      if (AnnotationHandle handle = CreateAnnotation(entry)) list.push_back(std::move(handle));
    } catch (const Error& e) {
      if (!IsEntryError(e)) throw;
    }
  };
  Sarn::Document& document = core_->GetDocument();
  if (const auto plain = PlainAnnots(document, page_, nullptr)) {
    // The subtypes are looked at before anything is built: a page may hold thousands of links,
    // and one without a file attachment is left as it is.
    const bool any = std::any_of(plain->begin(), plain->end(), [&](const COS::ObjectPtr& element) {
      if (!element) return false;
      COS::ObjectPtr target = element;
      if (element->IsReference() && document.GetCOSObject(element, target).GetCode() != 0) return false;
      if (!target || !target->IsDictionary()) return false;
      const COS::ObjectPtr subtype = target->GetDictionary().Get("Subtype");
      return subtype && subtype->IsName("FileAttachment");
    });
    if (!any) return list;
  }
  const AutoLockPtr pagePin(page_);
  const auto annots = page_->Annots;
  if (annots.IsNull()) return list;
  const AutoLockPtr annotsPin(annots);
  for (std::size_t i = 0; i < annots->size(); ++i) take((*annots)[i].second);
  return list;
}

std::uint32_t Page::GetAnnotationIndex(const AnnotationHandle& annotation) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Page::GetAnnotationIndex";
  if (!annotation) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "no annotation");
  // An empty page or Annots fails in the typed access, as ERR_MM_GENERAL_FAILURE.
  const auto annots = page_->Annots;
  const auto& entries = *annots;
  (void)entries;
  const Sarn::Memory::ObjRep* target = annotation->GetDictionary().GetRep();
  if (target != nullptr) {
    const AutoLockPtr annotsPin(annots);
    const RelationCache::ByEntry& positions = EntryPositions(*core_, page_, annots);
    const auto found = positions.find(target);
    if (found != positions.end()) return found->second;
  }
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
  const RelationCache::ByTarget& related = RelatedEntries(*core_, page_, annots);
  const auto positions = related.find(target.GetRep());
  if (positions == related.end()) return list;
  // Copied: the cache may be refilled while the handles below are built.
  const RelationCache::Positions candidates = positions->second;
  for (const std::size_t i : candidates) {
    if (i >= annots->size()) continue;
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
    annotation->FreeTextPart().DA = Sarn::SwapablePtr<Sarn::String>(new Sarn::String("1 0 0 rg /Helv 7.92 Tf"));
  // Before Annots changes, so that undoing the addition keeps the others adopted.
  AdoptDirectAnnotations();
  core_->GetDocument().AddNewObject(annotation);
  AppendAnnotationToPage(page_, annotation);
  return annotation;
}

std::shared_ptr<StickyNote> Page::AddStickyNote(const WString& name) {
  const AnnotationDictPtr annotation = AddAnnotation(0, name);
  return std::allocate_shared<StickyNote>(Memory::Allocator<StickyNote>(), annotation, page_, core_);
}

std::uint32_t Page::RemoveAnnotation(const AnnotationHandle& annotation) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Page::RemoveAnnotation";
  if (!annotation) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "no annotation");
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  const AnnotationDictPtr& target = annotation->GetDictionary();
  if (target.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__, 0, "detached handle");
  const AutoLockPtr pagePin(page_);
  auto annots = page_->Annots;
  if (annots.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__, 0, "page without Annots");
  const AutoLockPtr annotsPin(annots);
  const std::size_t count = annots->size();

  // Every entry's link to the annotation it belongs to: IRT for a markup annotation, Parent
  // for a pop-up. An entry whose dictionary cannot be read belongs to nothing.
  using Rep = const Sarn::Memory::ObjRep*;
  std::unordered_map<Rep, std::vector<std::size_t>> members;
  std::unordered_map<Rep, std::size_t> indexOf;
  std::size_t start = count;
  for (std::size_t i = 0; i < count; ++i) {
    const AnnotationDictPtr& entry = (*annots)[i].second;
    if (entry.IsNull()) continue;  // a widget, or an entry that is no annotation
    indexOf.emplace(entry.GetRep(), i);
    if (start == count && SameObject(entry, target)) start = i;
    try {
      Rep owner = nullptr;
      if (const Sarn::Dictionary_Annotation::Markup* markup = entry->GetMarkup()) {
        owner = markup->IRT.GetRep();
      } else if (entry->Subtype == Kind::Popup) {
        owner = entry->PopupPart().Parent.GetRep();
      }
      if (owner != nullptr && owner != entry.GetRep()) members[owner].push_back(i);
    } catch (const Error& e) {
      if (!IsEntryError(e)) throw;
    }
  }
  if (start == count)
    throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__, 0, "annotation not in the page's Annots");

  // The entries to take, each once: a visited set by dictionary ends IRT and Parent cycles.
  std::vector<bool> taken(count, false);
  std::vector<std::size_t> pending{start};
  taken[start] = true;
  const auto take = [&](Rep rep) {
    const auto at = indexOf.find(rep);
    if (at == indexOf.end() || taken[at->second]) return;
    taken[at->second] = true;
    pending.push_back(at->second);
  };
  for (std::size_t next = 0; next < pending.size(); ++next) {
    const AnnotationDictPtr& entry = (*annots)[pending[next]].second;
    try {
      if (const Sarn::Dictionary_Annotation::Markup* markup = entry->GetMarkup())
        take(markup->PopupAnnotation.GetRep());
    } catch (const Error& e) {
      if (!IsEntryError(e)) throw;
    }
    if (const auto found = members.find(entry.GetRep()); found != members.end())
      for (const std::size_t member : found->second) take((*annots)[member].second.GetRep());
  }

  // An annotation Annots lists twice goes from both places.
  for (std::size_t i = 0; i < count; ++i) {
    const AnnotationDictPtr& entry = (*annots)[i].second;
    if (taken[i] || entry.IsNull()) continue;
    const auto first = indexOf.find(entry.GetRep());
    if (first != indexOf.end() && taken[first->second]) taken[i] = true;
  }

  // What the taken annotations own, less what the annotations left on the page still use.
  Sarn::Document& document = core_->GetDocument();
  RemovalObjectIds owned;
  RemovalObjectIds kept;
  RemovalObjectIds takenIds;
  {
    OwnedObjectWalk walk(document, owned);
    for (const std::size_t i : pending) {
      const AnnotationDictPtr& entry = (*annots)[i].second;
      if (!entry.IsIndirect()) continue;
      takenIds.insert(RemovalIdOf(entry.GetObjNum(), entry.GetGenNum()));
      walk.Annotation(entry.GetObjNum(), entry.GetGenNum());
    }
  }
  if (!owned.empty()) {
    // Every page's annotations are looked at, not this page's alone: producers that put one
    // stamp on every page share its appearance stream among them.
    OwnedObjectWalk walk(document, kept);
    const auto walkEntries = [&](const Sarn::Dictionary_Page::AnnotationArray& entries, bool thisPage) {
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (thisPage && taken[i]) continue;
        const auto& [widget, entry] = entries[i];
        const Sarn::Memory::SwapablePtrBase& held =
            entry.IsNotNull() ? static_cast<const Sarn::Memory::SwapablePtrBase&>(entry) : widget;
        if (held.IsNull() || !held.IsIndirect()) continue;
        kept.insert(RemovalIdOf(held.GetObjNum(), held.GetGenNum()));
        walk.Annotation(held.GetObjNum(), held.GetGenNum());
      }
    };
    walkEntries(*annots, true);
    std::vector<PagePtr> pages;
    const auto catalog = core_->GetCatalog();
    if (catalog.IsNotNull() && catalog->Pages.IsNotNull()) CollectPageObjs(catalog->Pages, pages);
    for (const PagePtr& other : pages) {
      if (other.IsNull() || other.GetRep() == page_.GetRep()) continue;
      const AutoLockPtr otherPin(other);
      const auto otherAnnots = other->Annots;
      if (otherAnnots.IsNull()) continue;
      const AutoLockPtr otherAnnotsPin(otherAnnots);
      walkEntries(*otherAnnots, false);
    }
    // The document's attachment list may name the same file reference, or its embedded
    // file streams, as a file attachment annotation: those stay with the list. When the list
    // cannot be read, nothing the annotations own is deleted, only the annotations.
    NameTreeKeys names;
    NameTreeValues files;
    bool listRead = true;
    try {
      TreeGatherEmbeddedFiles(document, names, files);
    } catch (const Error& e) {
      if (e.GetCode() != ERR_WRONG_PARAM) listRead = false;  // ERR_WRONG_PARAM: no list at all
    }
    const auto keep = [&](const Sarn::Memory::SwapablePtrBase& held) {
      if (held.IsNotNull() && held.IsIndirect()) kept.insert(RemovalIdOf(held.GetObjNum(), held.GetGenNum()));
    };
    for (const NameTreeValue& file : files) {
      if (!listRead || file.IsNull()) continue;
      if (file.IsIndirect()) {
        walk.FileReferenceAt(file.GetObjNum(), file.GetGenNum());
        continue;
      }
      try {
        const AutoLockPtr filePin(file);
        const auto streams = file->EF;
        keep(streams);
        if (streams.IsNull()) continue;
        const AutoLockPtr streamsPin(streams);
        for (const auto* stream : {&streams->F, &streams->UF, &streams->DOS, &streams->Mac, &streams->Unix})
          keep(*stream);
      } catch (const Error& e) {
        if (!IsEntryError(e)) throw;
        listRead = false;
      }
    }
    if (!listRead) owned.clear();
  }

  page_.MakeWritable();
  if (annots.IsIndirect()) annots.MakeWritable();
  auto& carried = annots->GetCarried();
  if (!carried.IsEmpty()) {
    for (std::size_t i = count; i-- > 0;)
      if (taken[i]) carried.EraseSlot(i);
  }
  std::size_t write = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (taken[i]) continue;
    if (write != i) (*annots)[write] = std::move((*annots)[i]);
    ++write;
  }
  annots->erase(annots->begin() + static_cast<std::ptrdiff_t>(write), annots->end());

  const auto remove = [&](RemovalObjectId id) {
    const Sarn::Memory::SwapablePtrBase object(&document, static_cast<std::int64_t>(id >> 16),
                                               static_cast<std::uint16_t>(id & 0xFFFF));
    document.DeleteObject(object);
  };
  for (const RemovalObjectId id : takenIds) remove(id);
  for (const RemovalObjectId id : owned) {
    if (kept.count(id) != 0 || takenIds.count(id) != 0) continue;
    try {
      remove(id);
    } catch (const Error& e) {
      // A name of an object the file does not hold: nothing to delete.
      if (e.GetCode() != ERR_OBJECT_NOT_FOUND) throw;
    }
  }
  return static_cast<std::uint32_t>(pending.size());
}

}  // namespace Velmora::Mosk::DAL
