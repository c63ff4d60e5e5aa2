#include "pdf/core/core.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "pdf/content/content.h"
#include "pdf/core/handles.h"
#include "pdf/core/pagetree.h"
#include "pdf/core/walkguard.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarydocumentinformation.h"
#include "pdf/typed/dictionaryinteractiveform.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryresource.h"

namespace Velmora::Mosk::DAL {

namespace {

using Sarn::Memory::ObjRep;

// A widget of the form's Fields that its Parent's Kids leave out (some writers list the
// buttons of a radio group in Fields and give the group no Kids) is walked as a kid of its
// Parent: it joins the Parent's Kids, and the topmost field above it takes its place in
// `entry`, or an empty handle where that field is in `listed` already.
void AdoptListedWidget(FieldPtr& entry, std::unordered_set<const ObjRep*>& listed) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Core::EnumTerminalFormFields";
  if (!IsField(entry) || GetFieldWidgetKind(entry) != 2) return;
  const FieldPtr widget = entry;
  FieldPtr parent;
  {
    const Sarn::Memory::AutoLockPtr pin(widget);
    parent = widget->Parent;
  }
  if (!IsField(parent)) return;
  {
    const Sarn::Memory::AutoLockPtr pin(parent);
    // A parent that is a widget itself has no place for widget kids.
    if (IsWidgetDictionary(*parent)) return;
    const auto& kids = parent->Kids;
    if (std::any_of(kids.begin(), kids.end(),
                    [&widget](const FieldPtr& kid) { return SameObject(kid, widget); }))
      return;
    parent.MakeWritable();
    parent->Kids.push_back(widget);
  }
  FieldPtr top = parent;
  WalkGuard guard(kFunction);
  std::size_t depth = 1;
  guard.EnterOnce(widget, depth, __LINE__);
  for (FieldPtr node = parent; IsField(node) && guard.EnterOnce(node, ++depth, __LINE__); node = node->Parent)
    top = node;
  entry = listed.insert(top.GetRep()).second ? top : FieldPtr();
}

// `fields` (the form's Fields) with every widget adopted as AdoptListedWidget does.
void AdoptListedWidgets(std::vector<FieldPtr>& fields) {
  std::unordered_set<const ObjRep*> listed;
  for (const FieldPtr& field : fields) listed.insert(field.GetRep());
  for (FieldPtr& entry : fields) {
    // A tree the walk cannot follow is left as it is, for the walk to name.
    try {
      AdoptListedWidget(entry, listed);
    } catch (const Error& e) {
      if (e.GetCode() == ERR_NOT_ENOUGH_MEMORY || e.GetCode() == ERR_NOT_ENOUGH_RESOURCES) throw;
    }
  }
}

}  // namespace

// Page numbers by page identity, with what the index was built under.
struct Core::PageIndex {
  std::uint64_t stamp = 0;
  PageTreeNodePtr root;
  std::uint32_t rootCount = 0;
  // False when the walk that builds the index failed: look-ups then walk the tree each time.
  bool usable = false;
  // Held so that the representations the map is keyed by stay alive.
  std::vector<PagePtr> pages;
  std::unordered_map<const ObjRep*, std::int32_t> numbers;
};

Core::Core(IO::InputStreamPtr stream, std::shared_ptr<COS::SecurityHandler> securityHandler,
           const DocumentOptions& options)
    : undoDepth_(options.UndoDepth < 0 ? 0 : options.UndoDepth), writeFieldValues_(options.WriteFieldValues) {
  document_ = std::make_unique<Sarn::Document>(std::move(stream), std::move(securityHandler), this,
                                               static_cast<std::uint32_t>(undoDepth_));
  fonts_ = std::make_unique<Helpers::Fonts>();
  functions_ = std::make_unique<Functions>();
  colors_ = std::make_unique<Colors>(document_.get(), functions_.get());
}

Core::~Core() {
  // Colours, functions and fonts go before the cached contents, which save themselves into
  // the typed document, which goes last.
  colors_.reset();
  functions_.reset();
  fonts_.reset();
  fallbackFonts_.reset();
  standardTextFont_ = nullptr;
  // One at a time: a changed content saves itself as it goes, and the typed document may
  // call back into ClearSnapshots, which walks the cache.
  ReleaseContents();
  pageIndex_.reset();
  pendingFieldValues_.clear();
  document_.reset();
}

Helpers::FallbackFonts& Core::GetFallbackFonts() {
  if (!fallbackFonts_) fallbackFonts_ = std::make_unique<Helpers::FallbackFonts>();
  return *fallbackFonts_;
}

Sarn::SwapablePtr<Sarn::Dictionary_Catalog> Core::GetCatalog() const {
  return document_->GetCatalogPtr().Cast<Sarn::Dictionary_Catalog>();
}

Sarn::SwapablePtr<Sarn::Dictionary_DocumentInformation> Core::GetInformation() const {
  return document_->GetInfoPtr().Cast<Sarn::Dictionary_DocumentInformation>();
}

// ---- saving ----

void Core::WritePendingFieldValues() {
  lastFieldValueCounts_ = FieldValueCounts();
  if (!fieldValueWriter_ || pendingFieldValues_.empty()) return;
  FieldValueCounts counts;
  std::vector<PendingFieldValue> kept;
  std::vector<PendingFieldValue> written;
  std::size_t next = 0;
  try {
    for (; next < pendingFieldValues_.size(); ++next) {
      // A copy: the writer may reach the list through the field getters.
      const PendingFieldValue record = pendingFieldValues_[next];
      const FieldValueResult result = fieldValueWriter_(*this, record);
      counts.AppearancesNotRebuilt += result.AppearancesNotRebuilt;
      if (result.AppearancesNotRebuilt > 0) counts.FieldsWithOldLooks.push_back(result.FieldName);
      switch (result.Outcome) {
        case FieldValueOutcome::kWritten:
          ++counts.Written;
          written.push_back(record);
          break;
        case FieldValueOutcome::kKept:
          ++counts.Kept;
          kept.push_back(record);
          break;
        case FieldValueOutcome::kDropped:
          ++counts.Dropped;
          break;
      }
    }
  } catch (...) {
    // The records handled so far are settled: only the kept ones and those not yet handed
    // over stay pending, in their order.
    kept.insert(kept.end(), pendingFieldValues_.begin() + static_cast<std::ptrdiff_t>(next),
                pendingFieldValues_.end());
    pendingFieldValues_.swap(kept);
    lastFieldValueCounts_ = counts;
    throw;
  }
  pendingFieldValues_.swap(kept);
  if (formDataWriter_ && !written.empty()) formDataWriter_(*this, written, counts);
  lastFieldValueCounts_ = counts;
}

void Core::WriteFieldsForSave() {
  WritePendingFieldValues();
  if (!formAppearanceWriter_) return;
  std::vector<std::string>& named = lastFieldValueCounts_.FieldsWithOldLooks;
  for (std::string& name : formAppearanceWriter_(*this))
    if (std::find(named.begin(), named.end(), name) == named.end()) named.push_back(std::move(name));
}

bool Core::Save() {
  WriteFieldsForSave();
  SaveContents();
  TrimContentCache();
  document_->Save();
  return true;
}

void Core::SaveTo(IO::InputStreamPtr target) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Core::SaveTo";
  if (!target) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  if (target->IsReadOnly()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  if (target->GetSize() != 0) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  WriteFieldsForSave();
  SaveContents();
  TrimContentCache();
  document_->SaveTo(std::move(target));
}

// ---- undo and redo ----

std::int32_t Core::TakeSnapshot() {
  if (undoDepth_ == 0) return 0;
  const std::uint32_t steps = document_->TakeSnapshot();
  for (const std::shared_ptr<Content>& content : contents_) content->TakeSnapshot();
  return static_cast<std::int32_t>(steps);
}

std::int32_t Core::Undo(bool keepForRedo) {
  if (undoDepth_ == 0) return 0;
  // Nothing to undo: the cached contents are left alone, so that they stay in step.
  if (document_->GetUndoSteps() == 0) return 0;
  ++pageTreeStamp_;
  const std::uint32_t steps = document_->Undo(keepForRedo);
  for (const std::shared_ptr<Content>& content : contents_) content->Undo(keepForRedo);
  return static_cast<std::int32_t>(steps);
}

std::int32_t Core::Redo() {
  if (undoDepth_ == 0) return 0;
  ++pageTreeStamp_;
  const std::uint32_t steps = document_->Redo();
  // A content cached after some snapshots holds fewer steps than the document; one with no
  // step to redo is left as it is (asking it would be an error).
  for (const std::shared_ptr<Content>& content : contents_)
    if (content->GetRedoSteps() > 0) content->Redo();
  return static_cast<std::int32_t>(steps);
}

void Core::ClearSnapshots() {
  document_->ClearRedoSteps();
  for (const std::shared_ptr<Content>& content : contents_) content->ClearRedoSteps();
}

// ---- form fields ----

namespace {

using FormPtrT = Sarn::SwapablePtr<Sarn::Dictionary_InteractiveForm>;

// The interactive form, made writable; a new indirect one when the catalog has none. A form
// held directly in the catalog changes with the catalog, so the catalog is marked instead.
FormPtrT WritableForm(Sarn::Document& document, Sarn::SwapablePtr<Sarn::Dictionary_Catalog> catalog,
                      const char* function) {
  if (catalog.IsNull()) throw Error(ERR_INCONSISTENCY, function, __LINE__);
  FormPtrT form = catalog->AcroForm;
  if (form.IsNull()) {
    catalog.MakeWritable();
    form = FormPtrT(new Sarn::Dictionary_InteractiveForm());
    catalog->AcroForm = form;
    document.AddNewObject(form);
  } else if (form.IsIndirect()) {
    form.MakeWritable();
  } else {
    catalog.MakeWritable();
  }
  return form;
}

// True when `font` is the library's Type 1 font `baseFont` with the encoding name
// `encoding` (empty: none); a font that cannot be read is someone else's.
bool IsLibraryFont(const Sarn::SwapablePtr<Sarn::Dictionary_Font>& font, const char* baseFont, const char* encoding) {
  if (font.IsNull()) return false;
  try {
    return font->FontType == Sarn::Dictionary_Font::kType1 && font->BaseFont == baseFont &&
           font->FontDescriptor.IsNull() && font->EncodingName == encoding && font->EncodingDictionary.IsNull();
  } catch (const Error&) {
    return false;
  }
}

// A new Type 1 font dictionary of one of the standard fonts, without descriptor.
Sarn::SwapablePtr<Sarn::Dictionary_Font> NewLibraryFont(const char* baseFont, const char* encoding,
                                                        const std::string& resourceName) {
  auto* font = new Sarn::Dictionary_Font();
  font->FontType = Sarn::Dictionary_Font::kType1;
  font->BaseFont = baseFont;
  font->EncodingName = encoding;
  font->ResourceName = resourceName.c_str();
  return Sarn::SwapablePtr<Sarn::Dictionary_Font>(font);
}

// The name under which `resources` holds the library's font: `name` when that holds it,
// else the first of name_1, name_2, ... that does, looking no further than the first free
// name, which is answered with `found` false.
std::string FindLibraryFont(const Sarn::Dictionary_Resource& resources, const std::string& name,
                            const char* baseFont, const char* encoding, bool& found) {
  const auto& fonts = resources.Font;
  for (std::size_t suffix = 0;; ++suffix) {
    std::string candidate = suffix == 0 ? name : name + "_" + std::to_string(suffix);
    const auto entry = fonts.find(std::string_view(candidate));
    if (entry == fonts.end()) {
      if (fonts.GetCarried().Get(std::string_view(candidate))) continue;  // held, unreadable
      found = false;
      return candidate;
    }
    if (IsLibraryFont(entry->second, baseFont, encoding)) {
      found = true;
      return candidate;
    }
  }
}

// The name under which `resources` holds the library's font, a new font going in under
// the first free name when it holds none.
std::string EnsureLibraryFont(Sarn::Dictionary_Resource& resources, const std::string& name, const char* baseFont,
                              const char* encoding) {
  bool found = false;
  std::string candidate = FindLibraryFont(resources, name, baseFont, encoding, found);
  if (!found)
    resources.Font.insert_or_assign(Mosk::String(candidate.c_str()), NewLibraryFont(baseFont, encoding, candidate));
  return candidate;
}

// Filled values are the library's 8-bit text (Latin-1); under WinAnsiEncoding every byte
// from 0xA0 up shows as its Latin-1 character, under the standard encoding it would not.
constexpr const char* kTextFontEncoding = "WinAnsiEncoding";

}  // namespace

void Core::RegisterFormField(const FieldPtr& field) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Core::RegisterFormField";
  if (field.IsNull()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  FormPtrT form = WritableForm(*document_, GetCatalog(), kFunction);
  form->Fields.push_back(field);
}

void Core::EnsureFormDefaultResources() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Core::EnsureFormDefaultResources";
  FormPtrT form = WritableForm(*document_, GetCatalog(), kFunction);
  const Sarn::Memory::AutoLockPtr formPin(form);
  // NeedAppearances is left as the form has it: every field the library makes carries its own
  // appearance, and asking readers to redraw the whole form would lose the looks of the others.
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources = form->DR;
  if (resources.IsNull()) {
    resources = Sarn::SwapablePtr<Sarn::Dictionary_Resource>(new Sarn::Dictionary_Resource());
    form->DR = resources;
  } else if (resources.IsIndirect()) {
    resources.MakeWritable();
  }
  const Sarn::Memory::AutoLockPtr resourcesPin(resources);
  formSymbolFontName_ = EnsureLibraryFont(*resources, "ZaDb", "ZapfDingbats", "");
  formTextFontName_ = EnsureLibraryFont(*resources, "F1", "Helvetica", kTextFontEncoding);
}

Sarn::SwapablePtr<Sarn::Dictionary_Font> Core::NewStandardTextFont(const std::string& resourceName) {
  return NewLibraryFont("Helvetica", kTextFontEncoding, resourceName);
}

const Sarn::SwapablePtr<Sarn::Dictionary_Font>& Core::GetStandardTextFont() {
  if (standardTextFont_.IsNull()) standardTextFont_ = NewStandardTextFont("Helv");
  return standardTextFont_;
}

std::string Core::FindFormTextFontName() const {
  const auto catalog = GetCatalog();
  if (catalog.IsNull()) return {};
  const FormPtrT form = catalog->AcroForm;
  if (form.IsNull()) return {};
  const Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources = form->DR;
  if (resources.IsNull()) return {};
  const Sarn::Memory::AutoLockPtr pin(resources);
  bool found = false;
  std::string name = FindLibraryFont(*resources, "F1", "Helvetica", kTextFontEncoding, found);
  return found ? name : std::string();
}

void Core::EnumTerminalFormFields(TerminalFieldList& list, std::vector<FieldPtr>* skipped) {
  list.clear();
  if (skipped != nullptr) skipped->clear();
  const auto catalog = GetCatalog();
  if (catalog.IsNull()) return;
  const FormPtrT form = catalog->AcroForm;
  if (form.IsNull()) return;
  // Copied: the walks load other objects, and the form may be swapped out meanwhile.
  std::vector<FieldPtr> fields(form->Fields.begin(), form->Fields.end());
  AdoptListedWidgets(fields);
  std::vector<FieldPtr> left;
  // An element of Fields that is no field (a number, a reference to nothing or to an object
  // that is no dictionary) is passed over. A field whose hierarchy the walk cannot follow (a
  // loop, a tree too deep) is left out with what the walk had not reached, and named; the
  // fields listed before the walk stopped, and the other fields, stay.
  for (const FieldPtr& field : fields) {
    if (!IsField(field)) continue;
    try {
      EnumTerminalFormChildFields(list, field, left);
    } catch (const Error& e) {
      if (e.GetCode() == ERR_NOT_ENOUGH_MEMORY || e.GetCode() == ERR_NOT_ENOUGH_RESOURCES) throw;
      left.push_back(field);
    }
  }
  if (skipped != nullptr) skipped->swap(left);
}

std::shared_ptr<const TerminalFieldList> Core::GetTerminalFormFields() {
  if (terminalFormFields_ && terminalFormFieldsStamp_ == GetDocument().GetChangeStamp())
    return terminalFormFields_;
  terminalFormFields_.reset();
  auto list = std::make_shared<TerminalFieldList>();
  std::vector<FieldPtr> skipped;
  EnumTerminalFormFields(*list, &skipped);
  // Read after the walk: the list describes the document as the walk left it.
  terminalFormFieldsStamp_ = GetDocument().GetChangeStamp();
  terminalFormFields_ = std::move(list);
  skippedFormFields_ = std::move(skipped);
  return terminalFormFields_;
}

std::vector<WString> Core::GetSkippedFormFieldNames() {
  GetTerminalFormFields();
  std::vector<WString> names;
  for (const FieldPtr& field : skippedFormFields_) {
    try {
      names.push_back(FieldFullName(field, "Velmora::Mosk::DAL::Core::GetSkippedFormFieldNames"));
    } catch (const Error& e) {
      if (e.GetCode() == ERR_NOT_ENOUGH_MEMORY || e.GetCode() == ERR_NOT_ENOUGH_RESOURCES) throw;
      names.emplace_back();
    }
  }
  return names;
}

Core::PendingFieldValue& Core::GetPendingFieldValue(const FieldPtr& field) {
  if (field.IsNull()) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Core::GetPendingFieldValue", __LINE__);
  for (PendingFieldValue& record : pendingFieldValues_)
    if (record.Field.GetRep() == field.GetRep()) return record;
  pendingFieldValues_.push_back(PendingFieldValue{field, {}, {}});
  return pendingFieldValues_.back();
}

// ---- page numbers ----

std::int32_t Core::LookUpPageNo(const PagePtr& page) {
  if (page.IsNull()) return 0;
  const auto catalog = GetCatalog();
  if (catalog.IsNull()) return 0;
  const PageTreeNodePtr root = catalog->Pages;
  if (root.IsNull()) return 0;
  const std::uint32_t rootCount = root->Count;
  if (!pageIndex_ || pageIndex_->stamp != pageTreeStamp_ || pageIndex_->root.GetRep() != root.GetRep() ||
      pageIndex_->rootCount != rootCount) {
    auto index = std::make_unique<PageIndex>();
    index->stamp = pageTreeStamp_;
    index->root = root;
    index->rootCount = rootCount;
    try {
      CollectPageObjs(root, index->pages);
      index->numbers.reserve(index->pages.size());
      for (std::size_t i = 0; i < index->pages.size(); ++i)
        index->numbers.emplace(index->pages[i].GetRep(), static_cast<std::int32_t>(i + 1));  // first wins
      index->usable = true;
    } catch (const Error&) {
      index->pages.clear();
      index->numbers.clear();
    }
    pageIndex_ = std::move(index);
  }
  if (!pageIndex_->usable) {
    std::int32_t counter = 0;
    return GetPageRelativePos(counter, root, page) ? counter : 0;
  }
  const auto found = pageIndex_->numbers.find(page.GetRep());
  return found == pageIndex_->numbers.end() ? 0 : found->second;
}

}  // namespace Velmora::Mosk::DAL
