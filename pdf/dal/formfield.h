#pragma once
// The base of the library's six form-field kinds: one object per terminal field as it shows
// on one page, over its field dictionary and its widget (one merged dictionary, or a field
// and a widget kid). It keeps no copy of the field's state beyond the three text attributes
// of its default appearance (font name, size, colour): every operation reads and writes the
// typed dictionaries, so each change joins the document's current undo step and next save.
//
// Every inherited look-up (FT, Ff, the full name, DA, and the kinds' V, DV, MaxLen, Opt)
// goes through one walk up Parent that keeps a visited set and the tree-depth limit: a
// Parent loop or a chain deeper than Limits::kMaxTreeDepth is ERR_PDF_STRUCTURE.
//
// No setter checks the ReadOnly or Locked flags or the document's permissions: the
// application's form editing refuses such changes before it calls here.
//
// Objects come from the counting allocator (std::allocate_shared with Memory::Allocator)
// and hold the document core alive. The caller holds the document lock.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "pdf/colorrgb.h"
#include "pdf/core/core.h"
#include "pdf/dal/typesetter.h"
#include "pdf/dal/unicodetext.h"
#include "pdf/fonts/basicfont.h"
#include "pdf/memory.h"
#include "pdf/render/pixarray.h"
#include "pdf/render/renderoptions.h"
#include "pdf/string.h"
#include "pdf/typed/dictionaryinteractiveformfield.h"

namespace Velmora::Mosk::Sarn {
class Dictionary_Resource;
}

namespace Velmora::Mosk::DAL {

class ContentEditor;

class FormField : public Memory::MemCountable {
 public:
  enum FieldType : std::int32_t {
    FIELD_PUSH_BUTTON = 0,
    FIELD_RADIO_BUTTON = 1,
    FIELD_CHECK_BOX = 2,
    FIELD_TEXT = 3,
    FIELD_COMBO_BOX = 4,
    FIELD_LIST_BOX = 5,
  };

  // The library's flag ids. Ids 2 and 3 are bits 1 and 128 of the widget's annotation flags
  // F; the others are bits of the field flags Ff (AcceptsFlag says which kind takes which).
  enum Flag : std::int32_t {
    FLAG_READ_ONLY = 0,
    FLAG_REQUIRED = 1,
    FLAG_INVISIBLE = 2,
    FLAG_LOCKED = 3,
    FLAG_SORT = 10,
    FLAG_COMMIT_ON_SEL_CHANGE = 12,
    FLAG_DO_NOT_SPELL_CHECK = 20,
    FLAG_EDIT = 30,
    FLAG_MULTI_SELECT = 40,
    FLAG_NO_TOGGLE_TO_OFF = 50,
    FLAG_RADIOS_IN_UNISON = 51,
    FLAG_MULTILINE = 60,
    FLAG_PASSWORD = 61,
    FLAG_FILE_SELECT = 62,
    FLAG_DO_NOT_SCROLL = 63,
  };

  // The background of generated appearances, saved as the widget's VelmAPTemplate.
  enum APTemplate : std::int32_t {
    AP_TEMPLATE_NONE = 0,
    AP_TEMPLATE_GRAY = 1,
    AP_TEMPLATE_LIGHT_GRAY = 2,
    AP_TEMPLATE_DARK_GRAY = 3,
  };

  enum AppearanceKind : std::int32_t { AP_NORMAL = 0, AP_ROLLOVER = 1, AP_DOWN = 2 };

  using StringList = std::vector<Mosk::String, Memory::Allocator<Mosk::String>>;
  using WStringList = std::vector<WString, Memory::Allocator<WString>>;
  using OptionArray = Sarn::Dictionary_InteractiveForm_Field::OptionArray;
  using OptionArrayPtr = Sarn::SwapablePtr<OptionArray>;

  // The reader of default appearance strings: font name and size before Tf, a gray before g
  // or three components before rg. Numbers are unsigned digits with an optional fraction,
  // read without the process locale; any other operator empties the operand stack.
  class DAParser {
   public:
    struct Token {
      enum Kind : std::int32_t { kWord = 0, kNumber = 1, kEnd = 2 };
      Kind kind = kEnd;
      std::string_view text;
    };

    explicit DAParser(Mosk::String text);
    // True when the whole text parses; a Tf, g or rg without its operands is false.
    bool Parse();
    const Mosk::String& GetFontName() const { return fontName_; }
    float GetFontSize() const { return fontSize_; }
    float GetRed() const { return red_; }
    float GetGreen() const { return green_; }
    float GetBlue() const { return blue_; }
    Token NextToken();

   private:
    Mosk::String fontName_;
    float fontSize_ = 0;
    float red_ = 0;
    float green_ = 0;
    float blue_ = 0;
    Mosk::String text_;
    std::size_t position_ = 0;
  };

  virtual ~FormField();
  FormField(const FormField&) = delete;
  FormField& operator=(const FormField&) = delete;

  FieldType GetType() const { return fieldType_; }
  // Checks that page, field and widget are set (ERR_OBJECT_NOT_FOUND) and that the widget
  // markers fit the pairing (ERR_INCONSISTENCY). A merged dictionary that has kids becomes
  // the field over its first kid.
  void Validate();

  // The kind of a field from its inherited FT and Ff. ERR_WRONG_PARAM for an empty handle or
  // an unknown FT (the value as secondary code), ERR_PDF_STRUCTURE when no FT is found up
  // the chain, ERR_PDF_UNSUPPORTED_FEATURE for a signature field.
  static FieldType GetFieldType(FieldPtr field);
  // The fully qualified name of `field`: the T of it and its ancestors joined by ".", the
  // ancestors without T left out.
  static WString FullName(const FieldPtr& field);
  // The field or nearest ancestor with FT (ERR_PDF_STRUCTURE when there is none), or with
  // Ff (empty when there is none). Empty handles are ERR_WRONG_PARAM.
  static FieldPtr GetContainerForType(FieldPtr field);
  static FieldPtr GetContainerForFlags(FieldPtr field);
  static std::int32_t GetInheritedType(FieldPtr field);
  static std::uint32_t GetInheritedFlags(FieldPtr field);
  // The bounded walk behind every inherited look-up: `field`, then its ancestors through
  // Parent, nearest first; the first for which `has` is true, or an empty handle. A loop or
  // a chain deeper than the tree-depth limit is ERR_PDF_STRUCTURE naming `function`.
  static FieldPtr FindInherited(
      const FieldPtr& field, const char* function,
      const std::function<bool(const Sarn::Dictionary_InteractiveForm_Field&)>& has);

  // T, the fully qualified name (ancestors' T joined with "."), and TU, shown as the tool tip.
  WString GetPartialName();
  WString GetName();
  // ERR_WRONG_PARAM for an empty name or one holding ".".
  void SetPartialName(const WString& name);
  WString GetToolTip();
  void SetToolTip(const WString& text);

  // The widget's Rect as lower left, upper right; ERR_PDF_SYNTAX without one.
  void GetCoordinates(double& x1, double& y1, double& x2, double& y2);
  // True when the widget's F asks readers not to show it on screen (Hidden or NoView).
  bool IsHiddenOnScreen();
  // ERR_WRONG_PARAM unless x2 > x1 and y2 > y1 (finite). A widget whose appearance the
  // library made gets a new one for the new box.
  void SetCoordinates(double x1, double y1, double x2, double y2);

  // The choice options of the field's own Opt: export values and display texts.
  void GetOptions(WStringList& exportValues, WStringList& displayTexts);
  // Fills both lists from `opt` in order: a text string goes to both, a pair of text strings
  // to one each, anything else is passed over.
  static void ReadOptions(const OptionArrayPtr& opt, WStringList& exportValues, WStringList& displayTexts);
  // Completes the lists in place: missing display texts are their export values.
  // ERR_WRONG_PARAM for lists of different lengths or an empty export value.
  static void NormalizeOptions(WStringList& exportValues, WStringList& displayTexts);
  // A new direct Opt array (empty handle for no options): plain strings where the display
  // text is missing or the export value, pairs elsewhere. ERR_WRONG_PARAM for lists of
  // different lengths, an empty export value or one repeated.
  static OptionArrayPtr ConvertToOptVector(const WStringList& exportValues, const WStringList& displayTexts);
  // Sorts the pairs (export value, display text) by export value, comparing UTF-16 code
  // units as unsigned numbers (a prefix first); the order of equal export values is kept.
  static void SortOptions(WStringList& exportValues, WStringList& displayTexts);
  // Sets the choice field's I to `indices`, or removes I when there are none; a field whose I
  // already holds them is left untouched.
  static void WriteSelectedIndices(FieldPtr field, const std::vector<std::int64_t>& indices);

  // ---- virtual operations; the kinds supply the pure ones ----
  virtual void Reset() = 0;
  virtual bool GetFlag(std::int32_t id) = 0;
  virtual void SetFlag(std::int32_t id, bool value) = 0;
  // The template as the application sees it (0 to 3); the setter takes 1 to 3 only and
  // ignores any other value, so it never removes a template.
  virtual std::int32_t GetAppearanceTemplate();
  virtual void SetAppearanceTemplate(std::int32_t value);
  // True when the field dictionary itself has AP.
  virtual bool UsesDefaultAppearance();

  // Appearance states of N, R or D (kind 0, 1, 2; another kind is ERR_WRONG_PARAM) of the
  // field dictionary's AP. A field without AP or P has none; an entry that is a single
  // stream has no states. The editors work on the core's cached content of the state's form.
  virtual StringList EnumerateAppearanceObjects(std::int32_t kind);
  virtual std::shared_ptr<ContentEditor> GetAppearanceManipulationObject(const Mosk::String& state,
                                                                         std::int32_t kind);
  // Makes sure AP and the kind's state dictionary exist (ERR_INCONSISTENCY without P), then
  // answers as GetAppearanceManipulationObject; creates no stream. An entry that is a single
  // stream is left alone (a state dictionary beside it would replace it on saving).
  virtual std::shared_ptr<ContentEditor> AddAppearanceManipulationObject(const Mosk::String& state,
                                                                         std::int32_t kind);
  // Removes a state, deleting its stream when indirect, even one another widget shares.
  // Emptied state dictionaries go; AP goes only when none of N, R and D is left, as a state
  // dictionary or as a single stream.
  virtual void DeleteAppearanceManipulationObject(const Mosk::String& state, std::int32_t kind);

  // The text attributes: each setter stores its value, rewrites DA and rebuilds the
  // appearance; each getter parses the DA in force and falls back on the member when it does
  // not parse (GetFontName then fails with ERR_UNKNOWN) or, for the size and the colour, when
  // there is no DA on the field, its ancestors or the form. A size that is not a positive
  // finite number is 0. A font name must stand unescaped after "/" (bytes 0x21 to 0x7E other
  // than ( ) < > [ ] { } / % #) or be empty, else ERR_WRONG_PARAM with nothing written.
  virtual void SetFontSize(float size);
  virtual float GetFontSize();
  virtual void SetTextColor(const ColorRGB& color);
  virtual ColorRGB GetTextColor();
  // Draws one appearance state (AP_NORMAL, AP_ROLLOVER, AP_DOWN; the kinds say what other
  // values do) into the caller's pixel array, mapping the box x1..x2, y1..y2 of the drawn
  // content's space onto the whole array, turned by `rotation` degrees (a multiple of 90).
  // Changes nothing in the document. Names in the content resolve in the form's DR only.
  virtual void Render(std::int32_t state, Rendering::PixArray target, double x1, double x2, double y1,
                      double y2, std::int32_t rotation, Rendering::RenderOptions options) = 0;
  virtual std::int32_t GetAPTemplate();
  // Stores any value (1 to 3 are saved, others not) and rebuilds the appearance.
  virtual void SetAPTemplate(std::int32_t value);
  virtual void SetFontName(const Mosk::String& name);
  virtual Mosk::String GetFontName();
  virtual void AllocateAP() = 0;
  virtual void RegenerateAP() = 0;
  // Writes DA as "/name size Tf r g b rg", numbers with six significant digits in plain
  // notation; without a font name, the name of the library's Helvetica in DR.
  virtual void RebuildDA();

  // The DA in force: the field's, the nearest ancestor's, else the form's;
  // ERR_OBJECT_NOT_FOUND when none has one.
  Mosk::String GetDAStringValue();
  // The DA in force into `text`; false when there is none anywhere.
  bool DAInForce(Mosk::String& text);
  // Gives the field its own DA when it has none: the nearest ancestor's, else "/name 0 Tf 0 g"
  // with the name of the library's Helvetica in DR.
  void SetDA();
  // True when the widget carries an appearance template (the library made its look).
  bool IsMadeWithMosk();
  // Whether the core holds a value of this field waiting for the next save.
  bool HasPendingValue();
  // The font cache's font for the DA font, looked up in the form's DR (without a DA font
  // name: the library's Helvetica there). ERR_OBJECT_NOT_FOUND when DR has no such font.
  Helpers::BasicFontPtr GetBasicFont();
  // The same, with `key` set to the DR key the font is found under: the name an appearance
  // stream whose resources are DR must set, which may differ from the DA's name in case.
  Helpers::BasicFontPtr GetBasicFont(Mosk::String& key);
  // The font a generated text look is written in: the DA font as GetBasicFont finds it, else
  // (no DR, a DA without a font name or naming a font DR lacks, a font that cannot be read)
  // the standard Helvetica of WinAnsiEncoding, which TextResources puts into the look's own
  // resources under `key`, a name DR does not use.
  Helpers::BasicFontPtr GetLayoutFont(Mosk::String& key);
  // True when the form asks readers to build the looks of its fields (NeedAppearances).
  bool FormNeedsAppearances();
  // The background gray of generated appearances: 0.7, 0.8, 0.6 for the three templates,
  // white for none (and any other value).
  static float BackgroundGray(std::int32_t apTemplate);
  // Parses `content` whole, then draws it with `resources` into `target`, the box given as
  // page and visible box. A box with x1 >= x2 or y1 >= y2, or a rotation that is no multiple
  // of 90, is the renderer's ERR_WRONG_PARAM before anything is drawn.
  void RenderContent(const Mosk::String& content,
                     const Sarn::SwapablePtr<Sarn::Dictionary_Resource>& resources,
                     const Rendering::PixArray& target, double x1, double x2, double y1, double y2,
                     std::int32_t rotation, const Rendering::RenderOptions& options);
  // True when `flag` is an id that `type` accepts.
  static bool AcceptsFlag(FieldType type, std::int32_t flag);

  const CorePtr& GetCore() const { return core_; }
  const PagePtr& GetPageDictionary() const { return page_; }
  const FieldPtr& GetFieldDictionary() const { return fieldDict_; }
  const FieldPtr& GetWidgetDictionary() const { return widgetDict_; }

  // Rebuilds the widget's appearance from the field's stored value, as the write-mode value
  // setters do: false, with the old appearance kept, when it cannot be rebuilt (a box without
  // area, or of 4 points or less for a field the library made; a check box's DA font missing
  // from DR; an error of the kind's generator). Another program's box of 4 points or less gets
  // its frame and the text clipped to it.
  bool RebuildStoredAppearance();

 protected:
  // For a new field: the kind constructor builds the dictionaries. ERR_WRONG_PARAM for an
  // empty core or page.
  FormField(FieldType type, CorePtr core, PagePtr page);
  // For a field of the document: ERR_WRONG_PARAM for an empty handle, ERR_PDF_STRUCTURE for
  // a field or widget that is not an indirect object. Takes the text attributes from the DA
  // in force; without one, or with one that does not parse or cannot be reached, keeps the
  // defaults (no font name, size 0, black).
  FormField(FieldType type, CorePtr core, PagePtr page, FieldPtr field, FieldPtr widget);

  // The common flag rules: Validate, the kind's accepted ids (else ERR_WRONG_PARAM with the
  // id as secondary code), Ff bits read inherited and written whole into the field's own Ff.
  bool GetCommonFlag(std::int32_t id);
  void SetCommonFlag(std::int32_t id, bool value);
  // Sets or clears flag 1 or 128 of the widget's F (another flag is ERR_WRONG_PARAM).
  void SetWidgetFlagInternal(std::uint32_t flag, bool value);

  // The name operations without Validate (the field dictionary must be set).
  WString GetPartialNameInternal();
  WString GetNameInternal();
  void SetPartialNameInternal(const WString& name);

  // Appends the widget to the page's Annots.
  void AddWidgetToPage(const FieldPtr& widget);

  // Called before an operation releases AP to rebuild it, with the widget box it will have:
  // throws when the rebuild could not be made, so that the old appearance stays. The base
  // refuses a box of 4 points or less either way (ERR_WRONG_PARAM) and needs a layout font
  // (GetLayoutFont; a check box the DA font in DR); a kind whose look holds no text overrides
  // it.
  virtual void CheckAppearanceRebuild(double width, double height);
  // The font part of CheckAppearanceRebuild.
  void CheckLayoutFont();

  // The common frame of generated appearance streams: a new form XObject added to the
  // document, and the writing of one stream with BBox [0 0 w h] of the widget's Rect.
  FormPtr NewAppearanceStream();
  // The AllocateAP of kinds whose look is one N stream: gives the widget an AP when it has
  // none and an N stream when its AP has none; an N already there is kept.
  void AllocateNormalAppearanceStream(const char* function);
  void WriteAppearanceStream(FormPtr stream, const Mosk::String& content);
  // The same for a look drawn in the widget's turned frame (TurnedBoxSize): BBox [0 0 w h] of
  // that frame, and the Matrix that turns it onto the widget's box as MK's R asks.
  void WriteTurnedAppearanceStream(FormPtr stream, const Mosk::String& content);
  // The quarter turns counterclockwise MK's R asks of the widget's look, 0 to 3 (0 without MK).
  std::int32_t WidgetTurns();
  // The widget box's width and height in its turned frame: Rect's, swapped for a quarter or
  // three-quarter turn. ERR_OBJECT_NOT_FOUND naming `function` when the widget has no Rect.
  void TurnedBoxSize(float& width, float& height, const char* function);
  // The matrix (a b c d e f) that puts a frame of `width` by `height`, turned `turns` quarter
  // turns counterclockwise, onto the upright box from the origin it then covers.
  static std::array<double, 6> TurnMatrix(std::int32_t turns, double width, double height);
  // `content`, drawn in the widget's turned frame, placed on its upright box.
  Mosk::String PlacedTurnedContent(const Mosk::String& content, const char* function);

  // Runs `change` (a new box, template, value or flag), puts AppearanceSkeleton's AP in place
  // of the widget's and builds it anew; when the rebuild fails, the old AP goes back and
  // `undoChange` runs before the error passes on.
  void RebuildAppearance(const std::function<void()>& change, const std::function<void()>& undoChange);
  // The AP that RebuildAppearance starts from instead of `old`, which stays untouched for the
  // way back: none in the base. Kinds whose state names live in AP keep them here.
  virtual Sarn::SwapablePtr<Sarn::Dictionary_Appearance> AppearanceSkeleton(
      const Sarn::SwapablePtr<Sarn::Dictionary_Appearance>& old);

  // The name and box of a new field, checked before anything is created: ERR_WRONG_PARAM
  // naming `function` for an empty name or one holding ".", a box that is not finite or not
  // ordered, and, when `textLayout` is true, a box 4 points or less across (the layout keeps
  // a margin of 2 on every side).
  static void CheckNewField(const WString& name, double x1, double y1, double x2, double y2,
                            const char* function, bool textLayout);
  // The widget part of a new field on this field's page: box, page, the gray template and an
  // empty AP. A single-widget field is this dictionary itself.
  FieldPtr NewWidgetDictionary(double x1, double y1, double x2, double y2);
  // Makes a new field and its widget (both already added to the document) this object's:
  // registers the field with the form, appends the widget to the page, validates, and starts
  // the DA at automatic size in black with a font of the form's default resources.
  void AdoptNewField(const FieldPtr& field, const FieldPtr& widget);
  // Gives a new one-widget field an empty normal appearance form, adds both to the document
  // and adopts the field as its own widget.
  void AdoptNewFieldWithEmptyLook(const FieldPtr& field);

  // ---- the frame of Render ----
  // The form's DR, an empty handle when the form has none; a document without an
  // interactive form is the typed pointer's ERR_MM_GENERAL_FAILURE.
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> FormResources();
  // Sets `value` on `settings` (whose font and fontName are the DA font's) as glyphs: in the
  // DA font what it encodes, the rest in fallback fonts (unicodetext.h), whose names go to
  // settings.fallbackFontNames. The text is kept for TextResources.
  void SetLayoutText(Helpers::TypeSetter::Settings& settings, const WString& value);
  // The resources of an appearance drawn with the settings SetLayoutText filled last: the
  // form's DR itself when the DA font from DR showed everything, else a dictionary of its own
  // with the layout font (DR's, or the standard Helvetica GetLayoutFont chose) and the
  // fallback fonts: the document's (made or grown) when `write`, else drawing copies that
  // never enter the document. DR itself stays as it is.
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> TextResources(bool write);
  // Sets `content` to the look `make` draws from the field's value, for a field whose stored
  // look does not show it: one with a value waiting for the next save (an error of `make`
  // passes on), any field of a form that asks readers to build its looks, whose stored
  // ones are often empty, or a widget with no stream in N, which readers draw from its value
  // all the same (for these two an error of `make` answers false, and the stored look, if
  // any, is drawn). False when none applies. The document is left as it is.
  bool DrawnFromValue(const std::function<Mosk::String()>& make, Mosk::String& content);
  // The decoded data of the widget's stored appearance for `state`: R (state 1) or D
  // (state 2) when present, else N; an entry that is a state dictionary gives its first
  // state (in byte order) with a stream. Empty when there is none.
  // With `resources`, the stream's own Resources go there when it has them (a look names the
  // fonts and images of its own resources, not necessarily those of the form's DR).
  Mosk::String StoredAppearanceContent(std::int32_t state,
                                       Sarn::SwapablePtr<Sarn::Dictionary_Resource>* resources = nullptr);
  // The content of a form of the widget's appearance placed on the widget's box as readers
  // place it (its BBox through its Matrix fitted to the box from the origin, clipped to the
  // BBox); the data as it is when that changes nothing.
  Mosk::String PlacedFormContent(const FormPtr& form);
  // The colour operator of an MK colour: white for no components, "g" for a gray, "rg" for
  // RGB (each component followed by a space, then " rg"), "k" for CMYK; upper case for the
  // stroke colour. Numbers with up to six significant digits. Another count is ERR_UNKNOWN.
  static Mosk::String MKColorOperator(std::span<const double> components, bool stroke, const char* function);
  // The frame of a look drawn from MK over a box of `width` by `height`: the box filled in BG,
  // then a line of 1 stroked in BC inside its edge (a line on the edge would be half cut off by
  // the BBox); an empty colour (MK without it) draws nothing.
  static Mosk::String MKFrame(std::span<const double> background, std::span<const double> border,
                              double width, double height, const char* function);
  // The background and border of a generated look: for a field the library made, the box
  // clipped, filled in its template's gray and framed in black; for another, what MK asks for
  // (nothing without MK). Numbers written by `number`.
  Mosk::String LookFrame(float width, float height, const std::function<Mosk::String(double)>& number,
                         const char* function);
  // The "re" operator line of the path a line of 1 strokes to stay inside a box of `width` by
  // `height`, its numbers written by `number`.
  static Mosk::String InnerFramePath(double width, double height,
                                     const std::function<Mosk::String(double)>& number);
  // The margins of a generated look's text: 2 on each side, or a quarter of the side in a box
  // too small for that, whose text is then drawn clipped to the box.
  static void SetLayoutMargins(Helpers::TypeSetter::Settings& settings);
  // The widget box's width and height from Rect, each rounded to single precision;
  // ERR_OBJECT_NOT_FOUND naming `function` when the widget has no Rect.
  void WidgetBoxSize(float& width, float& height, const char* function);

  FieldType fieldType_;
  CorePtr core_;
  PagePtr page_;
  FieldPtr fieldDict_;
  FieldPtr widgetDict_;
  Mosk::String fontName_;
  float fontSize_ = 0;
  ColorRGB textColor_{1, 1, 1};

 private:
  std::shared_ptr<Helpers::UnicodeText> layoutText_;
  Mosk::String layoutFontKey_;
  std::vector<Mosk::String> layoutFallbackNames_;

  // The widget, or the field when no widget is set.
  FieldPtr WidgetOrField() const;
};

using FormFieldPtr = std::shared_ptr<FormField>;

}  // namespace Velmora::Mosk::DAL
