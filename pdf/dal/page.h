#pragma once
// A handle to one page of an open document: the document core and the typed page
// dictionary. It answers a viewer's questions (number, user unit, media and crop boxes
// inherited through the page tree, rotation) and hands out an editor over the page's
// cached editable content. Handles are cheap, made afresh on every query, and compare
// equal when they denote the same page object.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdf/core/core.h"
#include "pdf/error.h"
#include "pdf/geometry/rect.h"
#include "pdf/memory.h"
#include "pdf/string.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {
class Dictionary_Annotation;
}

namespace Velmora::Mosk::DAL::Rendering {
class PixArray;
struct RenderOptions;
}  // namespace Velmora::Mosk::DAL::Rendering

namespace Velmora::Mosk::DAL {

class ContentEditor;
class Annotation;
class StickyNote;
class FormField;
class PushButton;
class CheckBox;
class RadioButton;
class Text;
class ComboBox;
class ListBox;

// An annotation of a kind the library makes no handle for (RichMedia, 3D, Watermark, any
// other subtype), as its dictionary gives it: the Subtype name (empty without one), the Rect
// with x1 <= x2 and y1 <= y2, and F (0 without one).
struct ForeignAnnotation {
  std::string subtype;
  Rect rect;
  std::int64_t flags = 0;
};

class Page : public Memory::MemCountable {
 public:
  // ERR_WRONG_PARAM for an empty core or page.
  Page(CorePtr core, PagePtr page);
  virtual ~Page() = default;

  bool operator==(const Page& other) const;
  bool operator!=(const Page& other) const;

  // Counted from 1.
  std::int32_t GetPageNo() const;
  // The page's UserUnit from PDF 1.6 on, else 1.
  double GetUserUnit() const;
  // Inherited through the page tree; Letter when no node has one.
  Rect GetMediaBox() const;
  // Inherited; the media box when no node has one.
  Rect GetCropBox() const;
  // The effective rotation, inherited and reduced to 0, 90, 180 or 270. A page not in memory
  // is answered from the untyped dictionaries, without building it.
  std::uint16_t GetRotation() const;
  // Writes the page's own Rotate. The angle is unsigned: callers holding a signed angle
  // reduce it to 0..359 first (((a % 360) + 360) % 360).
  void SetRotation(std::uint16_t angle);
  // An editor over the page's cached content; every editor of a page shares that content.
  std::shared_ptr<ContentEditor> GetContentEditor();

  // ---- annotations (page_annotations.cpp) ----
  // The Annots entries that hold an annotation become handles of the class their subtype
  // names (Text a StickyNote, Highlight a Highlight ...; markup subtypes without a class of
  // their own a MarkupAnnotation). PrinterMark, TrapNet, Watermark and 3D have no class:
  // an empty handle. Widgets are passed over, but
  // count in positions. Every call makes new handles.
  using AnnotationHandle = std::shared_ptr<Annotation>;
  using AnnotationHandles = std::vector<AnnotationHandle, Memory::Allocator<AnnotationHandle>>;

  // The handle for `annotation` on this page; empty for an empty dictionary or a subtype
  // without class. A dictionary held directly in this page's Annots is adopted first (see
  // AdoptDirectAnnotations). The class constructors' errors pass through (a direct
  // dictionary from elsewhere is ERR_WRONG_PARAM).
  AnnotationHandle CreateAnnotation(const Sarn::SwapablePtr<Sarn::Dictionary_Annotation>& annotation);
  // Gives every annotation dictionary held directly in Annots (as some producers write them)
  // an object number of its own, Annots then referring to it, so that handles can be made for
  // it as for any other. The document's content does not change: no undo step records it, and
  // a save writes these objects only together with a change. The listing, drawing, adding
  // and file attachment calls below do it first.
  void AdoptDirectAnnotations();
  // The top-level annotations in Annots order: no pop-ups, no replies or group members, no
  // subtype without class. An entry whose handle cannot be built (a damaged object) is
  // passed over. Empty without Annots.
  AnnotationHandles EnumerateAnnotations();
  // The object numbers of the Annots entries, in order, 0 for an entry that is not an
  // indirect object; no annotation is loaded. `pageNumber` and `annotsNumber` (either may be
  // null) get the page object's number and the Annots array's (0 when it is written in the
  // page). Empty without Annots.
  std::vector<std::int64_t> GetAnnotationNumbers(std::int64_t* pageNumber, std::int64_t* annotsNumber);
  // The handle of the Annots entry that is object `number`, as EnumerateAnnotations makes it;
  // empty when no entry is, or when its subtype has no class.
  AnnotationHandle FindAnnotation(std::int64_t number);
  // The file attachment annotations of Annots, in order, replies and group members included.
  // A page not in memory whose untyped Annots entries name no FileAttachment subtype is not
  // built (nothing is). An entry that cannot be read is passed over. Empty without Annots.
  AnnotationHandles FindFileAttachments();
  // The position of `annotation`'s dictionary in Annots, every entry counted.
  // ERR_OBJECT_NOT_FOUND when it is not there.
  std::uint32_t GetAnnotationIndex(const AnnotationHandle& annotation);
  // The markup annotations whose IRT is `annotation`'s dictionary, with relation type 0
  // (replies) or 1 (group members), in Annots order; direct ones only. Empty for an empty
  // handle; ERR_OBJECT_NOT_FOUND when the page has no Annots.
  AnnotationHandles FindReplays(const AnnotationHandle& annotation);
  AnnotationHandles FindGroup(const AnnotationHandle& annotation);
  // A new annotation of subtype `code` at the end of Annots: NM when `name` is not empty
  // (ERR_WRONG_PARAM when an annotation of the page has it), P, a creation date for the
  // markup subtypes and DA "1 0 0 rg /Helv 7.92 Tf" for free text.
  Sarn::SwapablePtr<Sarn::Dictionary_Annotation> AddAnnotation(std::uint32_t code, const WString& name);
  // AddAnnotation(0, name) as a sticky note.
  std::shared_ptr<StickyNote> AddStickyNote(const WString& name);
  // Takes `annotation` out of Annots with everything that belongs to it: its pop-up (Popup,
  // and every pop-up whose Parent is taken), then every annotation of the page whose IRT
  // names a taken one, whatever its relation type, repeatedly. Widgets are never taken.
  // The rest of Annots keeps its order. The taken dictionaries are deleted from the store,
  // and with them the appearance streams, file references, embedded files, sounds and
  // movies they name that no annotation left in the document's pages names. Answers the number of
  // entries taken. ERR_WRONG_PARAM for an empty handle, ERR_OBJECT_NOT_FOUND (nothing
  // changed) for a detached one or one this page's Annots does not hold.
  std::uint32_t RemoveAnnotation(const AnnotationHandle& annotation);

  // ---- form fields (page_formfields.cpp) ----
  // The page's field list: one (field, widget) pair per widget of a terminal field of the
  // form that lies in this page's Annots, in the order of the form's field tree (not of
  // Annots); a field merged with its widget is paired with itself. Indexes below are
  // positions in this list. A widget no terminal field reaches is in no list. The list is
  // kept, with the form's terminal fields the core keeps, while the document's change stamp
  // does not move, so that a caller that goes through every index of an unchanged document
  // walks the form once.
  using FormFieldHandle = std::shared_ptr<FormField>;
  using FieldWidget = std::pair<FieldPtr, FieldPtr>;
  using FieldWidgetList = std::vector<FieldWidget, Memory::Allocator<FieldWidget>>;
  using WidgetList = std::vector<FieldPtr, Memory::Allocator<FieldPtr>>;

  // The length of the page's field list: 0 without an interactive form.
  std::uint32_t GetNumberOfFormFields();
  // Pair `index` wrapped in the class of its kind. ERR_OBJECT_NOT_FOUND without an
  // interactive form, the typed pointer's ERR_MM_GENERAL_FAILURE without Annots,
  // ERR_OUT_OF_RANGE (the index as secondary code) past the list; the errors of
  // CreateConcreteFormField pass through.
  FormFieldHandle GetFormField(std::uint32_t index);
  // The fully qualified name of pair `index`'s field, read without making its class, so that a
  // field that cannot be made can still be named (errors as GetFormField's list).
  WString GetFormFieldName(std::uint32_t index);
  // A new field of the kind named `name` (no ".") with its widget at `rect` on this page,
  // registered in the form (made when there is none). ERR_WRONG_PARAM, with nothing changed,
  // when FormFieldNameExists finds the name; the kind's constructor refuses the rest.
  std::shared_ptr<PushButton> AddPushButton(const WString& name, const Rect& rect);
  std::shared_ptr<CheckBox> AddCheckBox(const WString& name, const Rect& rect);
  std::shared_ptr<RadioButton> AddRadioButton(const WString& name, const Rect& rect);
  std::shared_ptr<DAL::Text> AddText(const WString& name, const Rect& rect);
  std::shared_ptr<ComboBox> AddComboBox(const WString& name, const Rect& rect);
  std::shared_ptr<ListBox> AddListBox(const WString& name, const Rect& rect);
  // Removes pair `index` of the page's field list (errors as GetFormField's).
  void RemoveFormField(std::uint32_t index);
  // Removes `widget` from the page's Annots and from the field tree: a field left without
  // widgets goes, and so, level by level, does every ancestor left without kids; a top-level
  // field that goes leaves Fields, and the form goes with its last field. Everything is
  // checked before anything changes: a widget that is not in Annots, or a node missing from
  // its parent's Kids, is ERR_INCONSISTENCY with the document unchanged; a Parent loop or a
  // chain deeper than the tree-depth limit is ERR_PDF_STRUCTURE. Empty handles are
  // ERR_WRONG_PARAM.
  void RemoveFormField(const FieldPtr& field, const FieldPtr& widget);
  // The field over `widget` in the class of its kind (FormField::GetFieldType, whose errors
  // pass through, as do the wrapping constructor's). ERR_WRONG_PARAM for an empty handle.
  FormFieldHandle CreateConcreteFormField(const FieldPtr& field, const FieldPtr& widget);
  FieldWidgetList GetPageFormFields();
  // The form-field sides of the page's Annots slots, in Annots order; empty without Annots.
  WidgetList CollectPageWidgets();
  // Whether a field of the form has `name` as its complete name: the T of a top-level field,
  // or of a field reached from one only through fields without T; compared exactly. False
  // without an interactive form. A Kids loop or a tree deeper than the tree-depth limit is
  // ERR_PDF_STRUCTURE.
  bool FormFieldNameExists(const WString& name);

  // ---- printing (page_print.cpp) ----
  // Draws over the page already drawn into `target` what a printout adds to its content, in
  // Annots order: each widget with the Print flag and without Hidden as its field's Render
  // draws it (its current state, pending values included), and each other annotation with
  // those flags and a normal appearance (the AS state of a state dictionary) through the
  // renderer's form drawing, its Matrix and BBox mapped onto its Rect; one without a normal
  // appearance shows the one the library writes for its kind, if any
  // (Annotation::BuildGeneratedAppearance). A widget no field reaches, or whose look is its
  // stored one (a foreign field without MK and without a pending value), is drawn from its
  // stored appearance as an annotation is. `pageArea` (x1, x2, y1, y2 in page units) is what
  // the whole array shows, unturned, as the content editor's Render maps the crop box. An
  // entry that cannot be drawn is left out and handed to `skipped`, and the others are drawn;
  // running out of memory ends the call. Answers the number drawn.
  std::uint32_t RenderPrintableAnnotations(const Rendering::PixArray& target, const double (&pageArea)[4],
                                           const Rendering::RenderOptions& options,
                                           const std::function<void(const Error&)>& skipped);
  // The same for the widgets alone, those a screen shows (without Hidden or NoView, Print or
  // not), as the page view draws its fields: what a page's thumbnail adds for its form.
  std::uint32_t RenderShownFormFields(const Rendering::PixArray& target, const double (&pageArea)[4],
                                      const Rendering::RenderOptions& options,
                                      const std::function<void(const Error&)>& skipped);

  // Draws over what `target` shows the stored normal appearances of the page's annotations
  // of kinds the library makes no handle for (CreateAnnotation answers none: RichMedia, 3D,
  // Watermark and any other subtype), read from the file as it stands, in Annots order; those
  // Hidden or NoView are left out, and so is a form field's widget. `pageArea` as above. An
  // entry that cannot be drawn is left out and handed to `skipped`; running out of memory
  // ends the call. Answers the number drawn.
  std::uint32_t RenderForeignAnnotations(const Rendering::PixArray& target, const double (&pageArea)[4],
                                         const Rendering::RenderOptions& options,
                                         const std::function<void(const Error&)>& skipped);
  // The page's annotations of the kinds above, in Annots order, read from the file as it
  // stands; a form field's widget is left out, and so is an entry without a Rect of four
  // finite numbers.
  std::vector<ForeignAnnotation> GetForeignAnnotations();

  // Draws the normal appearance of one annotation of the page (the AS state of a state
  // dictionary), its Matrix and BBox mapped onto its Rect, over what `target` already shows,
  // whatever its flags: the page view decides what it shows. `pageArea` is what the whole
  // array shows, as above. False, having drawn nothing, when the annotation has no normal
  // appearance with a BBox or its Rect misses the array; the renderer's errors pass through.
  bool RenderAnnotationAppearance(const AnnotationHandle& annotation, const Rendering::PixArray& target,
                                  const double (&pageArea)[4], const Rendering::RenderOptions& options);
  // The same for the appearance the library would write for an annotation without one
  // (Annotation::BuildGeneratedAppearance), drawn without changing the document; false,
  // having drawn nothing, for a subtype it has none for.
  bool RenderGeneratedAppearance(const AnnotationHandle& annotation, const Rendering::PixArray& target,
                                 const double (&pageArea)[4], const Rendering::RenderOptions& options);
  // Whether the annotation has a normal appearance that RenderAnnotationAppearance draws.
  bool HasNormalAppearance(const AnnotationHandle& annotation);
  // Whether pair `index` of the page's field list is a signature field (FT Sig, its own or
  // inherited): a field no class of the library stands for, drawn from its stored appearance
  // and otherwise left as it is. Errors as GetFormField's list; a field without FT is false.
  bool IsSignatureField(std::uint32_t index);
  // The Rect of pair `index`'s widget as x1, y1, x2, y2 with the lower values first; false
  // when the widget has none.
  bool GetFormFieldRect(std::uint32_t index, Rect& rect);
  // Draws the stored normal appearance of pair `index`'s widget (the AS state of a state
  // dictionary), placed on its Rect, over what `target` shows, whatever its flags; `pageArea`
  // as above. False, having drawn nothing, without such an appearance.
  bool RenderStoredFieldAppearance(std::uint32_t index, const Rendering::PixArray& target,
                                   const double (&pageArea)[4], const Rendering::RenderOptions& options);
  // Whether a graphics state of that appearance's own resources sets the Multiply blend mode,
  // which the renderer does not apply: a caller that draws the appearance over white and
  // multiplies the result into the page shows it as the file means (a highlighter's marks).
  bool AppearanceMultiplies(const AnnotationHandle& annotation);

  const CorePtr& GetCore() const { return core_; }
  const PagePtr& GetDictionary() const { return page_; }

 private:
  // What the two above share: widgets and, when `printing`, the other annotations, each under
  // the flags of its purpose.
  std::uint32_t RenderOverlays(const Rendering::PixArray& target, const double (&pageArea)[4],
                               const Rendering::RenderOptions& options,
                               const std::function<void(const Error&)>& skipped, bool printing);
  AnnotationHandles FindRelated(const AnnotationHandle& annotation, std::int32_t relation,
                                const char* function);
  // The untyped value of each entry of Annots no handle is made for: the reference of an
  // object the typed annotation cannot be built from or has no class for, and the value a
  // direct entry was carried as. Form fields' widgets are not among them.
  std::vector<COS::ObjectPtr> CollectForeignAnnotations();
  // The page, the name check and the kind's creating constructor of the six creators.
  template <class Kind>
  std::shared_ptr<Kind> AddField(const WString& name, const Rect& rect, const char* function);

  CorePtr core_;
  PagePtr page_;
  // GetPageFormFields' answer and the document's change stamp when it was made.
  std::optional<FieldWidgetList> formFields_;
  std::uint64_t formFieldsStamp_ = 0;
};

using PageHandle = std::shared_ptr<Page>;

}  // namespace Velmora::Mosk::DAL
