#pragma once
// The handle of one annotation on a page: the typed annotation dictionary (an indirect
// object), the page dictionary that holds it and the document core. It keeps nothing else:
// every getter reads the dictionary and every setter writes it at once, so any number of
// handles over one dictionary agree, and each change joins the document's current undo step
// and its next save. Operations that hand out other annotations (pop-up, parent, related
// annotation, replies) make a fresh handle each time.
//
// A setter that changes data makes the dictionary writable (backed up for undo), sets M to
// the current time and then writes the value. The border and width setters leave M alone.
//
// Kept as the design has them:
// - a stored dash pattern of more than three entries is ERR_PDF_SYNTAX when read;
// - SetColor removes AP before it looks at C, so storing the same colour again still
//   drops the appearance (C and M stay); its arguments are checked first, and a refused
//   call changes nothing.
//
// Handles come from the counting allocator and are always held by std::shared_ptr (the
// reply operations hand a shared pointer to themselves to the page). The caller holds the
// document lock.
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "pdf/core/core.h"
#include "pdf/memory.h"
#include "pdf/string.h"
#include "pdf/typed/dictionaryannotation.h"

namespace Velmora::Mosk::Sarn::Content {
class Operators;
}

namespace Velmora::Mosk::DAL {

class Page;
class Annotation;
class StickyNote;

using AnnotationDictPtr = Sarn::SwapablePtr<Sarn::Dictionary_Annotation>;
using AnnotationPtr = std::shared_ptr<Annotation>;
using AnnotationList = std::vector<AnnotationPtr, Memory::Allocator<AnnotationPtr>>;

// A date as the annotation operations return it. Unset fields are 0 (year) and 255 (the
// others). The zone fields are the signed offset of the stored local time from UT, hours
// and minutes with the same sign; they are 16-bit so that a negative offset and the unset
// mark 255 stay apart.
struct DateFields {
  static constexpr std::uint8_t kUnset = 255;
  std::uint16_t year = 0;
  std::uint8_t month = kUnset;
  std::uint8_t day = kUnset;
  std::uint8_t hour = kUnset;
  std::uint8_t minute = kUnset;
  std::uint8_t second = kUnset;
  std::int16_t zoneHour = kUnset;
  std::int16_t zoneMinute = kUnset;
};

// The clock behind M and the creation dates of new annotations: the current time broken
// down as local time, with the offset of local time from UT in whole minutes (the seconds of
// a historical offset are dropped). Tests replace the time source; an empty function
// restores time().
namespace AnnotationClock {
using TimeSource = std::function<std::time_t()>;
void SetTimeSourceForTesting(TimeSource source);
// Fills a new date with the current local time; ERR_WRONG_PARAM (naming `function`) when
// the date type refuses the values.
Sarn::SwapablePtr<Sarn::Date> Now(const char* function);
}  // namespace AnnotationClock

// Appends `annotation` at the end of `page`'s Annots, giving the page a new direct Annots
// when it has none. The page is marked changed, and Annots too when it is indirect.
void AppendAnnotationToPage(PagePtr page, const AnnotationDictPtr& annotation);

// While one lives on the calling thread, every annotation dictionary that a handle begins to
// change or whose appearance it removes is noted (each once). DrawMissingAppearances then
// gives every noted annotation that is left without a normal appearance and whose subtype
// has a generated one (Annotation::CanGenerateAppearance) that appearance, so that readers
// which draw only appearances show what was changed or made. Logs nest: a change is noted in
// the innermost. The caller holds the document lock (annotation.cpp).
class AnnotationChangeLog {
 public:
  AnnotationChangeLog();
  ~AnnotationChangeLog();
  AnnotationChangeLog(const AnnotationChangeLog&) = delete;
  AnnotationChangeLog& operator=(const AnnotationChangeLog&) = delete;

  // The number of annotations drawn; a library error reaches the caller.
  std::size_t DrawMissingAppearances();
  // How many annotations were noted.
  std::size_t GetCount() const { return entries_.size(); }

  // Notes `annotation` in the log that lives on this thread; nothing without one.
  static void Note(const AnnotationDictPtr& annotation, const PagePtr& page, const CorePtr& core);

 private:
  struct Entry {
    AnnotationDictPtr annotation;
    PagePtr page;
    CorePtr core;
  };
  std::vector<Entry> entries_;
  AnnotationChangeLog* previous_;
};

class Annotation : public Memory::MemCountable, public std::enable_shared_from_this<Annotation> {
 public:
  // The ten annotation flags, by their bit in F.
  enum Flag : std::uint32_t {
    FLAG_INVISIBLE = 1,
    FLAG_HIDDEN = 2,
    FLAG_PRINT = 4,
    FLAG_NO_ZOOM = 8,
    FLAG_NO_ROTATE = 16,
    FLAG_NO_VIEW = 32,
    FLAG_READ_ONLY = 64,
    FLAG_LOCKED = 128,
    FLAG_TOGGLE_NO_VIEW = 256,
    FLAG_LOCKED_CONTENTS = 512,
  };

  using Rectangle = std::array<double, 4>;  // Rect order: x1 y1 x2 y2
  using RealList = std::vector<double>;
  using OperatorsPtr = std::shared_ptr<Sarn::Content::Operators>;

  // ERR_WRONG_PARAM for an empty annotation or page dictionary, ERR_INCONSISTENCY for an
  // empty core, ERR_WRONG_PARAM for an annotation dictionary that is a direct object.
  Annotation(AnnotationDictPtr annotation, PagePtr page, CorePtr core);
  virtual ~Annotation();
  Annotation(const Annotation&) = delete;
  Annotation& operator=(const Annotation&) = delete;

  // Every operation but the constructor and the three appearance operations begins with
  // ERR_OBJECT_NOT_FOUND on a handle without annotation dictionary.

  // Rect as stored; SetCoordinates stores the four values as passed (no reordering) and
  // removes AP.
  virtual Rectangle GetCoordinates();
  virtual void SetCoordinates(const Rectangle& rect);
  // The same, keeping AP when `keepAppearance` is set: readers map the appearance's box onto
  // the new Rect, so a move or a resize keeps a stamp's or an icon's picture.
  void SetCoordinates(const Rectangle& rect, bool keepAppearance);
  // Contents, empty when absent; an empty text stores an empty Contents.
  virtual WString GetContents();
  virtual void SetContents(const WString& text);
  // A new page handle over the page dictionary.
  virtual std::shared_ptr<Page> GetPage();
  // The zero-based position of the page in the page tree; ERR_OBJECT_NOT_FOUND for a page
  // the tree does not hold.
  virtual std::int32_t GetPageNumber();
  // NM, empty when absent. SetName: ERR_INCONSISTENCY when the page has no Annots;
  // ERR_WRONG_PARAM for an empty name or one an annotation of the page already has (this
  // one included).
  virtual WString GetName();
  virtual void SetName(const WString& name);
  // Clears `fields` and `text`, then fills the fields from the date form of M and the text
  // from its raw form; always true.
  virtual bool GetModificationDate(DateFields& fields, WString& text);
  // Border: width 1 and radii 0 when absent. Negative values are ERR_WRONG_PARAM.
  virtual double GetBorderLineWidth();
  virtual void SetBorderLineWidth(double width);
  virtual double GetBorderHorizontalRadii();
  virtual void SetBorderHorizontalRadii(double radius);
  virtual double GetBorderVerticalRadii();
  virtual void SetBorderVerticalRadii(double radius);
  // Zero to three entries; a stored pattern of more is ERR_PDF_SYNTAX.
  virtual RealList GetBorderDashPattern();
  // One to three entries (else ERR_WRONG_PARAM), none negative in a three-entry pattern. A
  // first entry of 0, or a last one of 0 in a longer pattern, changes nothing.
  virtual void SetBorderDashPattern(const RealList& dashes);
  // C converted into `format` (20 gray, 30 RGB, 40 CMYK) under `profile`; empty without C.
  // A C of 2 or more than 4 numbers is ERR_PDF_OBJECT_DAMAGED.
  virtual RealList GetColor(std::int32_t format, std::int32_t profile);
  // Stores `components` of `format` under `profile` as C (1, 3 or 4 components give
  // DeviceGray, DeviceRGB or DeviceCMYK); no components empties C. The count, the format
  // and the profile choice are checked first (ERR_WRONG_PARAM); then AP is removed.
  virtual void SetColor(std::int32_t format, std::int32_t profile, const RealList& components);
  // True when C is an empty array: the annotation is transparent (no border), which an absent
  // C is not. SetColor drops it: no components remove C.
  bool IsColorTransparent();

  // Whether `flag`'s bit is set in F; a value that is not one of the ten flags is
  // ERR_WRONG_PARAM. SetFlag changes nothing (M included) when the bit already agrees.
  bool GetFlag(std::uint32_t flag);
  void SetFlag(std::uint32_t flag, bool on);
  // Sets M to the current local time with its offset from UT.
  void SetModificationDate();

  // The form of AP's N, descending through the first form XObject (by name) of each form's
  // resources to the innermost one. Empty without AP or when N is a state dictionary. A form
  // met again, or the depth limit Limits::kMaxResourceDepth, ends the descent at the form
  // reached so far.
  FormPtr GetNormalAppearanceForm();
  // The content of `form` parsed into a new operator list; empty for an empty form.
  OperatorsPtr LoadOperatorsFromApStream(const FormPtr& form);
  // Replaces the content of `form` with `operators` printed. The form itself is marked
  // changed when it is indirect, else AP when it is indirect, else the annotation. M is not
  // touched. ERR_OBJECT_NOT_FOUND for an empty form or list.
  void SaveOperatorsToApStream(const FormPtr& form, const OperatorsPtr& operators);

  // Replies and group members: the page's markup annotations whose IRT is this one, with
  // relation type 0 or 1, in Annots order (annotation_replies.cpp).
  AnnotationList GetReplays();
  AnnotationList GetGroup();
  // The state of the first reply that is a sticky note with a readable State;
  // ERR_NOT_INITIALIZED when no reply has one.
  std::int32_t GetAnnotationState();
  // Writes `state` (0 to 6, else ERR_WRONG_PARAM) and its model into the last state reply,
  // or into a new sticky note added to the page when there is none; returns that reply.
  std::shared_ptr<StickyNote> SetAnnotationState(std::int32_t state);

  const AnnotationDictPtr& GetDictionary() const { return annotation_; }
  const PagePtr& GetPageDictionary() const { return page_; }
  const CorePtr& GetCore() const { return core_; }

  // Whether a generated appearance can be drawn for the annotation's subtype: Square, Circle,
  // Line, Polygon, PolyLine, Ink, Underline, and a Text note that answers no other (no IRT).
  bool CanGenerateAppearance();
  // Writes a new normal appearance drawn from the annotation's own entries (Rect, C, IC, CA,
  // BS, RD, L, LE, Vertices, InkList, QuadPoints) and answers true; answers false, changing
  // nothing, for a subtype CanGenerateAppearance refuses. An appearance already there is
  // replaced; M is not touched.
  bool GenerateAppearance();
  // The form GenerateAppearance would write, neither added to the document nor stored in AP;
  // empty for a subtype CanGenerateAppearance refuses.
  FormPtr BuildGeneratedAppearance();
  // The side of the icon a Text note without appearance shows, in page units, whatever its
  // Rect: readers draw such a note at a fixed size.
  static constexpr double kNoteIconSide = 20;
  // The square of that icon (lower-left x, y, upper-right x, y) hanging from the top-left
  // corner of `rect` (ordered the same way).
  static std::array<double, 4> NoteIconRect(const std::array<double, 4>& rect);

 protected:
  // ERR_OBJECT_NOT_FOUND naming `function` on a detached handle.
  void Validate(const char* function) const;
  // Makes the annotation dictionary writable and sets M: the first two steps of a change.
  void BeginChange();
  // Removes AP when present.
  void RemoveAppearance();
  // Makes `form` (already added to the document) the normal appearance: AP is created when
  // absent, and an indirect normal form or state dictionary it held is deleted.
  void ReplaceNormalAppearance(const FormPtr& form);
  // `components` of `format` under `profile` checked as SetColor checks them (ERR_WRONG_PARAM
  // naming `function`) and converted into the device family of their count; empty for none.
  RealList DeviceComponents(std::int32_t format, std::int32_t profile, const RealList& components,
                            const char* function);

  // The pen, interior colour and line-ending writers the subclasses share
  // (annotation.cpp). Each checks its arguments first (ERR_WRONG_PARAM, nothing
  // changed), then removes AP, sets M and writes the entry of the dictionary's own subtype.
  // BS is created (width 1, solid) when absent.
  // W of BS: a finite width, not negative.
  void StoreLineWidth(double width, const char* function);
  // D and S of BS: entries finite, not negative, not all zero, at most
  // Limits::kMaxDashEntries; no entries, or exactly 1 0, store a solid border without D.
  void StoreLineDashPattern(const RealList& dashes, const char* function);
  // S of BS, a style code 0 to 4.
  void StoreBorderStyle(std::int32_t style, const char* function);
  // IC as DeviceComponents converts it; no components remove IC.
  void StoreInteriorColor(std::int32_t format, std::int32_t profile, const RealList& components,
                          const char* function);
  // LE of a line or polyline: two line-ending codes 0 to 9.
  void StoreLineEndings(std::int32_t start, std::int32_t end, const char* function);
  // Name of a sticky note, file attachment or sound: an empty name or one with a NUL byte is
  // ERR_WRONG_PARAM.
  void StoreIconName(const Mosk::String& name, const char* function);

  AnnotationDictPtr annotation_;
  PagePtr page_;
  CorePtr core_;
};

}  // namespace Velmora::Mosk::DAL
