#pragma once
// The open document's core: the typed-object store of the file, the document's font cache,
// function evaluator and colour management, the cache of editable page and form contents,
// and the bookkeeping of new form fields. Pages, annotations, fields, actions, outlines,
// attachments and renderers hold the core by shared pointer, so it lives until the last of
// them lets it go. The core takes no lock: every call for one document is serialised by the
// caller.
//
// Undo and redo move the typed document and every cached content together: TakeSnapshot
// opens a step in each, Undo and Redo step each back or forth, and ClearSnapshots (called by
// whoever records a change while undo steps exist) drops the redo steps of all of them.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdf/colour/colors.h"
#include "pdf/fonts/fallbackfonts.h"
#include "pdf/fonts/fonts.h"
#include "pdf/functions/functions.h"
#include "pdf/io/inputstream.h"
#include "pdf/memory.h"
#include "pdf/snapshotsynchronizer.h"
#include "pdf/typed/document.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::COS {
class SecurityHandler;
}

namespace Velmora::Mosk::Sarn {
class Dictionary_Catalog;
class Dictionary_DocumentInformation;
class Dictionary_Page;
class Dictionary_InteractiveForm_Field;
class Stream_XObject_Form;
}  // namespace Velmora::Mosk::Sarn

namespace Velmora::Mosk::DAL {

class Content;

struct DocumentOptions {
  // Undo steps kept by the typed document and by each cached content; 0 turns undo off.
  std::int32_t UndoDepth = 10;
  // True: the field value setters write V (and AS, I) at once. False: they keep the value
  // as a pending field value, which the next save hands to the registered value writer.
  bool WriteFieldValues = false;
};

using FieldPtr = Sarn::SwapablePtr<Sarn::Dictionary_InteractiveForm_Field>;
using PagePtr = Sarn::SwapablePtr<Sarn::Dictionary_Page>;
using FormPtr = Sarn::SwapablePtr<Sarn::Stream_XObject_Form>;
// (field, true) for a field merged with its widget; (field, false) for a field whose kids
// are all its widgets.
using TerminalFieldList = std::vector<std::pair<FieldPtr, bool>>;

class Core : public SnapshotSynchronizer, public Memory::MemCountable {
 public:
  // A field value set while WriteFieldValues is false, waiting for the next save.
  struct PendingFieldValue {
    FieldPtr Field;              // matched by object identity
    std::string Value;           // check boxes and radio buttons
    std::vector<std::string> Values;  // text and combo boxes (first), list boxes (all)
  };
  // What became of one record handed to the writer: written into the document, kept
  // pending (a password, a field that cannot take it now), or dropped (its field is gone).
  enum class FieldValueOutcome : std::int32_t { kWritten = 0, kKept = 1, kDropped = 2 };
  struct FieldValueResult {
    FieldValueOutcome Outcome = FieldValueOutcome::kWritten;
    // Widgets of the field that kept their old appearance because a new one could not be made.
    std::uint32_t AppearancesNotRebuilt = 0;
  };
  // The outcomes of the last save's records.
  struct FieldValueCounts {
    std::size_t Written = 0;
    std::size_t Kept = 0;
    std::size_t Dropped = 0;
    std::size_t AppearancesNotRebuilt = 0;
    // A form that also carries XFA: true when the save removed /XFA because a written value
    // had no place in its data; the fully qualified names (UTF-8) of those fields.
    bool XFARemoved = false;
    std::vector<std::string> UnboundFields;
  };
  // Puts one pending value into its field (V, AS, I) and regenerates the appearance. The
  // form-field layer registers it (RegisterFieldValueWriter); without one, pending values
  // stay pending.
  using FieldValueWriter = std::function<FieldValueResult(Core&, const PendingFieldValue&)>;
  // Called once the pending values of a save are written, with the records written, so that
  // data kept beside the fields (a hybrid form's XFA) follows them; it notes what it did in
  // the counts. The form-field layer registers it with the field value writer.
  using FormDataWriter =
      std::function<void(Core&, const std::vector<PendingFieldValue>&, FieldValueCounts&)>;

  // Opens the typed document over `stream`; errors of opening pass through. Then builds the
  // fonts, the functions and the colours (which read the start-up's profile choices).
  Core(IO::InputStreamPtr stream, std::shared_ptr<COS::SecurityHandler> securityHandler,
       const DocumentOptions& options);
  ~Core() override;
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // ---- what the other layers reach directly ----
  Sarn::Document& GetDocument() { return *document_; }
  const Sarn::Document& GetDocument() const { return *document_; }
  Sarn::SwapablePtr<Sarn::Dictionary_Catalog> GetCatalog() const;
  Sarn::SwapablePtr<Sarn::Dictionary_DocumentInformation> GetInformation() const;
  Helpers::Fonts& GetFonts() { return *fonts_; }
  // The installed fonts written appearances fall back on, made on first use.
  Helpers::FallbackFonts& GetFallbackFonts();
  Functions& GetFunctions() { return *functions_; }
  Colors& GetColors() { return *colors_; }
  std::int32_t GetUndoDepth() const { return undoDepth_; }
  bool WriteFieldValues() const { return writeFieldValues_; }

  // ---- editable contents ----
  // The cached content of a page or form, made and cached on first use. An empty handle is
  // ERR_WRONG_PARAM.
  std::shared_ptr<Content> GetContent(const PagePtr& page);
  std::shared_ptr<Content> GetContent(const FormPtr& form);
  bool ContentExists(const PagePtr& page) const;
  bool ContentExists(const FormPtr& form) const;
  // Takes the cached content of `form` out of the cache with its unsaved changes dropped:
  // called before the form is deleted from the document, which could not save into it.
  void DropContent(const FormPtr& form);
  // Above 200 MiB held by the counting allocator, drops the cached contents nobody else
  // holds and that have neither undo nor redo steps.
  void TrimContentCache();
  const std::list<std::shared_ptr<Content>>& GetContentCache() const { return contents_; }
  // The counted total above which TrimContentCache drops contents (200 MiB).
  static constexpr std::uint64_t kContentTrimThreshold = 209'715'200;
  // Makes TrimContentCache see `bytes` instead of the allocator's total; nullopt restores it.
  void SetAllocatedSizeForTesting(std::optional<std::uint64_t> bytes) { allocatedForTesting_ = bytes; }

  // ---- saving ----
  // Hands pending field values to the writer, writes every cached content back, trims the
  // cache, and saves the typed document into its own file (incrementally, or in full when
  // the structure changed). Returns whether the typed document saved.
  bool Save();
  // The same into `target`, which must exist, be writable and be empty (ERR_WRONG_PARAM).
  void SaveTo(IO::InputStreamPtr target);

  // ---- undo and redo ----
  std::int32_t TakeSnapshot();
  std::int32_t Undo(bool keepForRedo);
  std::int32_t Redo();
  void ClearSnapshots() override;

  // ---- form fields ----
  // Appends `field` to the interactive form's Fields, creating the form when there is none.
  void RegisterFormField(const FieldPtr& field);
  // Sets NeedAppearances and makes sure DR holds ZapfDingbats and Helvetica as Type 1 fonts,
  // Helvetica with WinAnsiEncoding (the encoding of the library's 8-bit text from 0xA0 up).
  // A name already used by another font (a Helvetica without that encoding included) keeps
  // that font; the library's font goes in under a fresh name, which the accessors below give.
  void EnsureFormDefaultResources();
  // The name under which the form's DR holds the library's Helvetica ("F1", else the first
  // of "F1_1", "F1_2", ... that does, up to the first free name); empty when it holds none.
  // Reads only: for fields of a document the library has not yet added fonts to.
  std::string FindFormTextFontName() const;
  const std::string& GetFormSymbolFontName() const { return formSymbolFontName_; }
  const std::string& GetFormTextFontName() const { return formTextFontName_; }
  // Empties `list` and fills it with the terminal fields of the interactive form; the fields
  // the walk could not place (see EnumTerminalFormChildFields) go to `skipped` when given.
  void EnumTerminalFormFields(TerminalFieldList& list, std::vector<FieldPtr>* skipped = nullptr);
  // The list EnumTerminalFormFields makes, kept while the document's change stamp stays where
  // it was when the list was made, so that the look-ups of an unchanged document share one
  // walk of the whole form. A field the walk cannot follow is left out (see
  // GetSkippedFormFieldNames); running out of memory passes through and nothing is kept.
  std::shared_ptr<const TerminalFieldList> GetTerminalFormFields();
  // The full names of the fields that walk left out (empty for a field without a name).
  std::vector<WString> GetSkippedFormFieldNames();

  // ---- pending field values ----
  std::vector<PendingFieldValue>& GetPendingFieldValues() { return pendingFieldValues_; }
  // The record of `field` (by identity), appended when there is none.
  PendingFieldValue& GetPendingFieldValue(const FieldPtr& field);
  void SetFieldValueWriter(FieldValueWriter writer) { fieldValueWriter_ = std::move(writer); }
  void SetFormDataWriter(FormDataWriter writer) { formDataWriter_ = std::move(writer); }
  const FieldValueCounts& GetLastFieldValueCounts() const { return lastFieldValueCounts_; }

  // ---- page numbers ----
  // The number (from 1) of `page`, from an index by page identity; 0 when the page is not in
  // the tree. The index is built on first use by one walk over the whole tree and rebuilt
  // when the page tree may have changed: after Undo and Redo, after PageTreeChanged, and
  // when the root node is another object or its Count differs from the one the index was
  // built under. A tree the index walk cannot read is answered by a walk per call, which
  // reports the damage.
  std::int32_t LookUpPageNo(const PagePtr& page);
  // Code that changes the page tree (adds, removes or moves pages or nodes) calls this, so
  // that the next page-number look-up rebuilds the index.
  void PageTreeChanged() { ++pageTreeStamp_; }

  // ---- the document model's caches ----
  // Where the document model keeps its cache of named-destination look-ups; the core only
  // holds it, so that it lives and dies with the document.
  std::shared_ptr<void>& GetNamedDestinationCache() { return namedDestinationCache_; }
  // Where the pages keep their index of the annotations that reply to or group with others.
  std::shared_ptr<void>& GetAnnotationRelationCache() { return annotationRelationCache_; }

 private:
  void WritePendingFieldValues();
  void SaveContents();
  // Releases the cached contents one by one, each taken out of the cache before it goes: a
  // changed content saves itself on the way out, and the typed document may then call
  // ClearSnapshots, which walks the cache. For the destructor, in place of clearing the list.
  void ReleaseContents() noexcept;

  std::int32_t undoDepth_ = 0;
  bool writeFieldValues_ = false;
  std::unique_ptr<Sarn::Document> document_;
  std::list<std::shared_ptr<Content>> contents_;
  std::optional<std::uint64_t> allocatedForTesting_;
  std::unique_ptr<Helpers::Fonts> fonts_;
  std::unique_ptr<Helpers::FallbackFonts> fallbackFonts_;
  std::unique_ptr<Functions> functions_;
  std::unique_ptr<Colors> colors_;
  std::vector<PendingFieldValue> pendingFieldValues_;
  FieldValueWriter fieldValueWriter_;
  FormDataWriter formDataWriter_;
  FieldValueCounts lastFieldValueCounts_;
  std::string formSymbolFontName_ = "ZaDb";
  std::string formTextFontName_ = "F1";
  // Page index: built on demand, dropped when the page tree changes.
  struct PageIndex;
  std::unique_ptr<PageIndex> pageIndex_;
  std::uint64_t pageTreeStamp_ = 0;
  std::shared_ptr<void> namedDestinationCache_;
  std::shared_ptr<void> annotationRelationCache_;
  std::shared_ptr<const TerminalFieldList> terminalFormFields_;
  std::uint64_t terminalFormFieldsStamp_ = 0;
  std::vector<FieldPtr> skippedFormFields_;
};

using CorePtr = std::shared_ptr<Core>;

}  // namespace Velmora::Mosk::DAL
