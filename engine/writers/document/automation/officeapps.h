/*
 * Turns typed C++ calls into late-bound ones and reads the answers back as wrappers, text or
 * numbers. A caller creates an application wrapper, then walks down to documents, sheets, slides
 * or pages. The calls run through OfficeObject, whose single handle does the calling, while the
 * derived classes add ids and argument lists. The wrapper type is not checked against the object
 * received, and an id has meaning only on its own object: 1105 closes a Word document but quits
 * the Word application. Calls on an empty wrapper throw ERR_NOT_INITIALIZED instead of
 * DispatchException.
 */
#pragma once
// Thin wrappers over the objects of the four office applications: one class per object the
// conversions use, one method per operation, each a single late-bound call with the member's
// dispatch id, call kind and argument types. Objects a call answers come back as wrappers of
// their own, each holding its handle; a refused call throws DispatchException.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/writers/document/automation/automation.h"

namespace Velmora::Tolk {

// One object of an office application, held by its own handle.
class OfficeObject {
 public:
  OfficeObject() = default;
  // Holds the object a call answered; an answer that is no object leaves the wrapper empty.
  explicit OfficeObject(const Variant& answer) {
    // An empty wrapper is the lenient outcome here; passing the answer through ObjectAnswer first
    // makes a missing object an exception instead.
    if (answer.type == Variant::kDispatch && answer.dispatch) handle_.AttachDispatch(answer.dispatch);
  }
  // Shares the object another handle holds.
  explicit OfficeObject(const DispatchDriver& other) {
    if (!other.IsEmpty()) handle_.AttachDispatch(other.GetObject());
  }
  // DispatchDriver can be neither copied nor moved, so moving a wrapper attaches the object anew
  // and releases the source. Declaring the moves also rules out copying. The derived classes
  // follow suit, which lets their methods return a named wrapper by value.
  OfficeObject(OfficeObject&& other) noexcept { Take(other); }
  OfficeObject& operator=(OfficeObject&& other) noexcept {
    // Take releases this handle before reading the other, so a self-assignment without the test
    // would lose the object.
    if (this != &other) Take(other);
    return *this;
  }

  bool IsEmpty() const { return handle_.IsEmpty(); }
  DispatchDriver& Handle() { return handle_; }
  void Release() { handle_.ReleaseDispatch(); }
  // The object as a by-value argument.
  Variant AsArgument() const { return Variant::Dispatch(handle_.GetObject()); }
  // Hands the object to `target`, which holds it from then on.
  void MoveTo(DispatchDriver& target) {
    // Attaching first releases whatever `target` held before. An empty wrapper hands over null, so
    // `target` ends up empty too.
    target.AttachDispatch(handle_.GetObject());
    handle_.ReleaseDispatch();
  }

 protected:
  Variant Get(std::int32_t id, const std::vector<Variant>& arguments = {}) {
    return handle_.InvokeHelper(id, CallKind::kPropertyGet, arguments);
  }
  void Put(std::int32_t id, const Variant& value) { handle_.InvokeHelper(id, CallKind::kPropertyPut, {value}); }
  Variant Call(std::int32_t id, const std::vector<Variant>& arguments = {}) {
    return handle_.InvokeHelper(id, CallKind::kMethod, arguments);
  }
  // The object a call answered; an answer without one is refused like a failed call.
  static Variant ObjectAnswer(const Variant& answer) {
    // Keeps a chain such as Documents().Open(path) from going on with an empty wrapper: the caller
    // sees the same exception type as for a refusal, carrying kCallFailed.
    if (answer.type != Variant::kDispatch || !answer.dispatch) throw DispatchException(kCallFailed);
    return answer;
  }
  static std::u16string TextAnswer(const Variant& answer) { return answer.type == Variant::kBstr ? answer.text : u""; }
  // Reals are cut towards zero, so 12.9 gives 12. A true Bool gives -1, not 1, and text, dates,
  // objects and Missing give 0.
  static std::int32_t IntegerAnswer(const Variant& answer) {
    switch (answer.type) {
      case Variant::kI2:
      case Variant::kI4:
      case Variant::kBool:
        return answer.integer;
      case Variant::kR4:
      case Variant::kR8:
        return static_cast<std::int32_t>(answer.real);
      default:
        return 0;
    }
  }
  static double RealAnswer(const Variant& answer) {
    // Integer answers widen by way of IntegerAnswer, so an I4 of 12 gives 12.0, while text or
    // Missing gives 0.
    return answer.type == Variant::kR4 || answer.type == Variant::kR8 ? answer.real : IntegerAnswer(answer);
  }
  // False as the applications take it: a 2-byte integer 0.
  static Variant False() { return Variant::I2(0); }
  // `count` missing arguments after `head`.
  static std::vector<Variant> Padded(std::vector<Variant> head, std::size_t count) {
    // `count` is the length of the whole list: three arguments padded to 16 gain 13 Missing ones.
    // A head longer than `count` would be cut, so it must not exceed it.
    head.resize(count, Variant::Missing());
    return head;
  }

 private:
  // Shares the object, then releases the source, so that it passes from one wrapper to the other.
  // An empty source leaves this wrapper empty as well.
  void Take(OfficeObject& other) {
    handle_.ReleaseDispatch();
    if (!other.handle_.IsEmpty()) handle_.AttachDispatch(other.handle_.GetObject());
    other.handle_.ReleaseDispatch();
  }

  // The wrapper's only state. Its destructor lets the object go, so a temporary wrapper in a call
  // chain drops its hold at the end of the full expression.
  DispatchDriver handle_;
};

// --- Word ---------------------------------------------------------------------------------

class WordDocument : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  // The current form, 16 arguments.
  void SaveAs(const std::u16string& path, std::int32_t format) {
    // Three arguments are given and 13 follow as Missing, for which Word uses its defaults.
    Call(376, Padded({Variant::Bstr(path), Variant::I4(format), False()}, 16));
  }
  // The 11-argument form of Word 97.
  void SaveAs2000(const std::u16string& path, std::int32_t format) {
    Call(102, Padded({Variant::Bstr(path), Variant::I4(format), False()}, 11));
  }
  // The first argument declines to save, so SaveAs has to come before Close if the changes are to
  // last.
  void Close() { Call(1105, {False(), Variant::Missing(), Variant::Missing()}); }
  // Bookmarks and Shapes come back as plain OfficeObjects, so their members are reached through
  // Handle(), by id or by name.
  OfficeObject Bookmarks() { return OfficeObject(ObjectAnswer(Get(4))); }
  OfficeObject Shapes() { return OfficeObject(ObjectAnswer(Get(62))); }
};

class WordDocuments : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  // The current form, 16 arguments.
  WordDocument Open(const std::u16string& path) {
    // Seven arguments are given and nine Missing added. The list is positional, so the two Missing
    // in the middle keep the last False in seventh place.
    return WordDocument(ObjectAnswer(Call(19, Padded({Variant::Bstr(path), False(), False(), False(),
                                                      Variant::Missing(), Variant::Missing(), False()},
                                                     16))));
  }
  // The 10-argument form of Word 97.
  WordDocument OpenOld(const std::u16string& path) {
    return WordDocument(ObjectAnswer(Call(12, Padded({Variant::Bstr(path), False(), False(), False(),
                                                      Variant::Missing(), Variant::Missing(), False()},
                                                     10))));
  }
};

class WordApplication : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  // False leaves the wrapper empty, so callers must check it before asking for Documents(), which
  // would then throw ERR_NOT_INITIALIZED.
  bool Create() { return Handle().CreateDispatch("Word.Application"); }
  WordDocuments Documents() { return WordDocuments(ObjectAnswer(Get(6))); }
  std::u16string GetBuild() { return TextAnswer(Get(47)); }
  void SetVisible(bool visible) { Put(23, Variant::Bool(visible)); }
  // SaveChanges as given (False, or the version probe's 4-byte 0).
  void Quit(const Variant& saveChanges) { Call(1105, {saveChanges, Variant::Missing(), Variant::Missing()}); }
  void Quit() { Quit(False()); }
};

// The wrappers of Word 12 and later: the same operations.
class WordDocument12 : public WordDocument {
 public:
  using WordDocument::WordDocument;
};

class WordDocuments12 : public WordDocuments {
 public:
  using WordDocuments::WordDocuments;
  // Hides the base method instead of overriding it, so the static type of the variable decides
  // which wrapper comes back. OpenOld is inherited unchanged and still gives a WordDocument.
  WordDocument12 Open(const std::u16string& path) {
    WordDocument opened = WordDocuments::Open(path);
    WordDocument12 result;
    // WordDocument12 has no constructor or assignment taking a WordDocument, so the handle is
    // moved through the common base; `opened` is empty afterwards.
    static_cast<OfficeObject&>(result) = std::move(opened);
    return result;
  }
};

class WordApplication12 : public WordApplication {
 public:
  using WordApplication::WordApplication;
  WordDocuments12 Documents() {
    WordDocuments documents = WordApplication::Documents();
    WordDocuments12 result;
    static_cast<OfficeObject&>(result) = std::move(documents);
    return result;
  }
};

// --- Excel --------------------------------------------------------------------------------

class ExcelFont : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  void SetName(const std::u16string& name) { Put(110, Variant::Bstr(name)); }
  void SetSize(const Variant& size) { Put(104, size); }
  void SetColor(const Variant& colour) { Put(99, colour); }
  void SetUnderline(const Variant& underline) { Put(106, underline); }
};

class ExcelRange : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  void SetValue(const Variant& value) { Put(6, value); }
  void SetNumberFormat(const std::u16string& format) { Put(193, Variant::Bstr(format)); }
  void SetOrientation(const Variant& value) { Put(134, value); }
  void SetWrapText(const Variant& value) { Put(276, value); }
  double GetColumnWidth() { return RealAnswer(Get(242)); }
  void SetColumnWidth(const Variant& width) { Put(242, width); }
  ExcelRange Columns() { return ExcelRange(ObjectAnswer(Get(241))); }
  ExcelRange EntireColumn() { return ExcelRange(ObjectAnswer(Get(246))); }
  std::int32_t Count() { return IntegerAnswer(Get(118)); }
  void AutoFit() { Call(237); }
  void Select() { Call(235); }
  // The characters come back in an ExcelRange wrapper, so Font() sends them the same id 146 as it
  // sends a whole range.
  ExcelRange Characters(std::int32_t start, std::int32_t length) {
    return ExcelRange(ObjectAnswer(Get(603, {Variant::I4(start), Variant::I4(length)})));
  }
  ExcelFont Font() { return ExcelFont(ObjectAnswer(Get(146))); }
};

class ExcelWorksheet : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  void SetName(const std::u16string& name) { Put(110, Variant::Bstr(name)); }
  ExcelRange Range(const std::u16string& cell1, const std::u16string& cell2) {
    return ExcelRange(ObjectAnswer(Get(197, {Variant::Bstr(cell1), Variant::Bstr(cell2)})));
  }
  ExcelRange Columns() { return ExcelRange(ObjectAnswer(Get(241))); }
  ExcelRange UsedRange() { return ExcelRange(ObjectAnswer(Get(412))); }
  OfficeObject Hyperlinks() { return OfficeObject(ObjectAnswer(Get(1393))); }
  void SetStandardWidth(double width) { Put(408, Variant::R8(width)); }
  void Activate() { Call(304); }
};

class ExcelSheets : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  std::int32_t Count() { return IntegerAnswer(Get(118)); }
  // The index travels as a 2-byte integer, so it has to stay within 32767; a larger one would
  // change value on its way into the parameter.
  ExcelWorksheet Item(std::int16_t index) { return ExcelWorksheet(ObjectAnswer(Get(170, {Variant::I2(index)}))); }
  // The first place stays Missing and `after` goes into the second, which makes Excel insert
  // behind that sheet. AsArgument shares the object, so `after` remains usable.
  ExcelWorksheet AddAfter(ExcelWorksheet& after) {
    return ExcelWorksheet(
        ObjectAnswer(Call(181, {Variant::Missing(), after.AsArgument(), Variant::Missing(), Variant::Missing()})));
  }
};

class ExcelWorkbook : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  ExcelSheets Sheets() { return ExcelSheets(ObjectAnswer(Get(485))); }
  void SaveAs(const std::u16string& path, std::int32_t format) {
    std::vector<Variant> arguments = Padded({Variant::Bstr(path), Variant::I4(format)}, 11);
    // The list has to be padded first, for the seventh place does not exist until then. Of the
    // eleven arguments, eight stay Missing.
    arguments[6] = Variant::I4(0);
    Call(284, arguments);
  }
  void Close() { Call(277, {False(), Variant::Missing(), Variant::Missing()}); }
};

class ExcelWorkbooks : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  ExcelWorkbook Add() { return ExcelWorkbook(ObjectAnswer(Call(181, {Variant::Missing()}))); }
  // The Excel 97 form, 13 arguments.
  ExcelWorkbook Open(const std::u16string& path) {
    // Written out in full because False is needed as far as the thirteenth place, which Padded
    // would fill with Missing.
    const Variant missing = Variant::Missing();
    return ExcelWorkbook(ObjectAnswer(Call(682, {Variant::Bstr(path), Variant::I4(0), False(), missing, missing,
                                                 missing, False(), missing, missing, False(), False(), missing,
                                                 False()})));
  }
};

class ExcelApplication : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  bool Create() { return Handle().CreateDispatch("Excel.Application"); }
  std::u16string GetVersion() { return TextAnswer(Get(392)); }
  std::u16string GetCaption() { return TextAnswer(Get(139)); }
  ExcelWorkbooks Workbooks() { return ExcelWorkbooks(ObjectAnswer(Get(572))); }
  void SetVisible() { Put(558, Variant::Bool(true)); }
  void SetUserControl() { Put(1210, Variant::Bool(true)); }
  // Unlike Word's Quit, this carries no save choice; ExcelWorkbook::Close is where it is made.
  void Quit() { Call(302); }
};

// --- PowerPoint ---------------------------------------------------------------------------

class PowerPointColorFormat : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  // Id 0 is the default member in automation, here the colour value itself.
  void SetRGB(std::int32_t colour) { Put(0, Variant::I4(colour)); }
};

class PowerPointFont : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  std::u16string GetName() { return TextAnswer(Get(2015)); }
  void SetName(const std::u16string& name) { Put(2015, Variant::Bstr(name)); }
  void SetSize(float size) { Put(2014, Variant::R4(size)); }
  // On is a 4-byte -1, not a Variant::Bool; italic follows the same rule, as do the Publisher
  // fonts.
  void SetBold(bool on) { Put(2004, Variant::I4(on ? -1 : 0)); }
  void SetItalic(bool on) { Put(2005, Variant::I4(on ? -1 : 0)); }
  PowerPointColorFormat Color() { return PowerPointColorFormat(ObjectAnswer(Get(2003))); }
};

class PowerPointTextRange : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  void SetText(const std::u16string& text) { Put(0, Variant::Bstr(text)); }
  std::int32_t GetLength() { return IntegerAnswer(Get(2005)); }
  PowerPointTextRange Characters(std::int32_t start, std::int32_t length) {
    return PowerPointTextRange(ObjectAnswer(Call(2013, {Variant::I4(start), Variant::I4(length)})));
  }
  PowerPointTextRange InsertSymbol(const std::u16string& fontName, std::int32_t code) {
    // The answer skips ObjectAnswer, so one without an object gives an empty wrapper and no
    // exception. Check IsEmpty() before going on to Font().
    return PowerPointTextRange(Call(2021, {Variant::Bstr(fontName), Variant::I4(code), Variant::I4(-1)}));
  }
  PowerPointFont Font() { return PowerPointFont(ObjectAnswer(Get(2022))); }
  // The paragraph format; its members are set by name.
  OfficeObject ParagraphFormat() { return OfficeObject(ObjectAnswer(Get(2023))); }
};

class PowerPointTextFrame : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  // Bottom, left, right, top.
  void SetMargins(float bottom, float left, float right, float top) {
    // Four separate calls: if one is refused, the margins put before it stay changed.
    Put(100, Variant::R4(bottom));
    Put(101, Variant::R4(left));
    Put(102, Variant::R4(right));
    Put(103, Variant::R4(top));
  }
  PowerPointTextRange TextRange() { return PowerPointTextRange(ObjectAnswer(Get(2004))); }
  void SetWordWrap(bool on) { Put(2009, Variant::I4(on ? 1 : 0)); }
  // All four margins 0: top, bottom, left, right.
  void ClearMargins() {
    for (const std::int32_t margin : {103, 100, 101, 102}) Put(margin, Variant::R4(0.0f));
  }
  // The indent of the ruler's first level (points).
  void SetFirstLevelIndent(float indent) {
    // Goes from the frame to the ruler, its levels and then item 1 through member 0. Get and Put
    // are protected and out of reach on plain OfficeObjects here, so the calls go through
    // Handle(). The intermediate wrappers release their objects on return or when a step throws.
    OfficeObject ruler(ObjectAnswer(Get(2005)));
    OfficeObject levels(ObjectAnswer(ruler.Handle().InvokeHelper(2004, CallKind::kPropertyGet, {})));
    OfficeObject first(ObjectAnswer(levels.Handle().InvokeHelper(0, CallKind::kMethod, {Variant::I4(1)})));
    first.Handle().InvokeHelper(2003, CallKind::kPropertyPut, {Variant::R4(indent)});
  }
};

class PowerPointShape : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  PowerPointTextFrame TextFrame() { return PowerPointTextFrame(ObjectAnswer(Get(121))); }
  // The shape's left edge on the slide (points).
  float GetLeft() { return static_cast<float>(RealAnswer(Get(111))); }
  // A click on the shape opens `address`.
  void SetHyperlink(const std::u16string& address) {
    OfficeObject settings(ObjectAnswer(Get(2007)));
    // Held as a PowerPointShape although it is a setting, not a shape: C++ lets this class use the
    // protected Get and Put only on wrappers of its own type. The same holds for `link`.
    PowerPointShape setting(ObjectAnswer(settings.Handle().InvokeHelper(0, CallKind::kMethod, {Variant::I4(1)})));
    setting.Put(2003, Variant::I4(7));
    PowerPointShape link(ObjectAnswer(setting.Get(2008)));
    link.Put(2004, Variant::Bstr(address));
  }
};

class PowerPointShapes : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  // The leading 1 is fixed; left, top, width and height go on as given, so their Variant types are
  // the caller's choice.
  PowerPointShape AddTextbox(const Variant& left, const Variant& top, const Variant& width, const Variant& height) {
    return PowerPointShape(ObjectAnswer(Call(19, {Variant::I4(1), left, top, width, height})));
  }
  PowerPointShape AddPicture(const std::u16string& path, const Variant& left, const Variant& top,
                             const Variant& width, const Variant& height) {
    return PowerPointShape(ObjectAnswer(
        Call(15, {Variant::Bstr(path), Variant::I4(0), Variant::I4(-1), left, top, width, height})));
  }
};

class PowerPointSlide : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  PowerPointShapes Shapes() { return PowerPointShapes(ObjectAnswer(Get(2003))); }
};

class PowerPointPresentation : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  OfficeObject Slides() { return OfficeObject(ObjectAnswer(Get(2011))); }
  OfficeObject PageSetup() { return OfficeObject(ObjectAnswer(Get(2012))); }
  void SaveAs(const std::u16string& path, std::int32_t format) {
    Call(2036, {Variant::Bstr(path), Variant::I4(format), Variant::I4(0)});
  }
};

class PowerPointPresentations : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  PowerPointPresentation Add() { return PowerPointPresentation(ObjectAnswer(Call(2003, {Variant::I4(-1)}))); }
  PowerPointPresentation Open(const std::u16string& path) {
    return PowerPointPresentation(
        ObjectAnswer(Call(2005, {Variant::Bstr(path), Variant::I4(0), Variant::I4(0), Variant::I4(1)})));
  }
};

class PowerPointApplication : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  bool Create() { return Handle().CreateDispatch("PowerPoint.Application"); }
  PowerPointPresentations Presentations() { return PowerPointPresentations(ObjectAnswer(Get(2001))); }
  std::u16string GetVersion() { return TextAnswer(Get(2014)); }
  void Quit() { Call(2021); }
  // Test for non-zero: a true Bool answer reads as -1, while SetVisible sends 1.
  std::int32_t GetVisible() { return IntegerAnswer(Get(2030)); }
  void SetVisible(bool on) { Put(2030, Variant::I4(on ? 1 : 0)); }
};

// --- Publisher ----------------------------------------------------------------------------

class PublisherFont : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  void SetName(const std::u16string& name) { Put(0, Variant::Bstr(name)); }
  void SetBold(bool on) { Put(3, Variant::I4(on ? -1 : 0)); }
  void SetItalic(bool on) { Put(10, Variant::I4(on ? -1 : 0)); }
  void SetSize(const Variant& size) { Put(5, size); }
  // Horizontal scale in per cent.
  void SetScale(std::int32_t percent) { Put(19, Variant::I4(percent)); }
  // The colour object; its default member takes the colour.
  OfficeObject Colour() { return OfficeObject(ObjectAnswer(Get(21))); }
  // Works on the object Colour() answered, not on a font. It takes a non-const reference, so that
  // answer must sit in a variable first.
  static void SetColour(OfficeObject& colour, std::int32_t value) {
    colour.Handle().InvokeHelper(0, CallKind::kPropertyPut, {Variant::I4(value)});
  }
};

class PublisherParagraphFormat : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  // Indents go as 4-byte integers and spacings as doubles; no units are converted here.
  void SetFirstLineIndent(std::int32_t v) { Put(5, Variant::I4(v)); }
  void SetLeftIndent(std::int32_t v) { Put(6, Variant::I4(v)); }
  void SetRightIndent(std::int32_t v) { Put(7, Variant::I4(v)); }
  void SetSpaceAfter(double v) { Put(8, Variant::R8(v)); }
  void SetSpaceBefore(double v) { Put(9, Variant::R8(v)); }
  void SetLineSpacing(double v) { Put(10, Variant::R8(v)); }
  void SetLineSpacingRule(std::int32_t v) { Put(11, Variant::I4(v)); }
  void SetProperty3(std::int32_t v) { Put(3, Variant::I4(v)); }
  OfficeObject TabStops() { return OfficeObject(ObjectAnswer(Get(12))); }
};

class PublisherTextRange : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  void SetText(const std::u16string& text) { Put(0, Variant::Bstr(text)); }
  PublisherTextRange Characters(std::int32_t start, std::int32_t length) {
    return PublisherTextRange(ObjectAnswer(Call(9, {Variant::I4(start), Variant::I4(length)})));
  }
  // Two arguments where PowerPoint's version sends three, but equally lenient: no object in the
  // answer means an empty wrapper.
  PublisherTextRange InsertSymbol(const std::u16string& fontName, std::int32_t code) {
    return PublisherTextRange(Call(24, {Variant::Bstr(fontName), Variant::I4(code)}));
  }
  PublisherFont Font() { return PublisherFont(ObjectAnswer(Get(3))); }
  PublisherParagraphFormat ParagraphFormat() { return PublisherParagraphFormat(ObjectAnswer(Get(17))); }
  // The length is fixed at 1, so Paragraphs(3) sends start 3 and length 1, a single paragraph.
  PublisherTextRange Paragraphs(std::int32_t start) {
    return PublisherTextRange(ObjectAnswer(Call(26, {Variant::I4(start), Variant::I4(1)})));
  }
};

class PublisherTextFrame : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  // The parameters follow the ids 14 to 17: bottom, left, right, top. All four are Variants, so
  // the compiler does not notice two swapped arguments.
  void SetMargins(const Variant& bottom, const Variant& left, const Variant& right, const Variant& top) {
    Put(14, bottom);
    Put(15, left);
    Put(16, right);
    Put(17, top);
  }
  PublisherTextRange TextRange() { return PublisherTextRange(ObjectAnswer(Get(3))); }
  // All four margins 0: left, top, bottom, right.
  void ClearMargins() {
    for (const std::int32_t margin : {15, 17, 14, 16}) Put(margin, Variant::I4(0));
  }
};

class PublisherShape : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  PublisherTextFrame TextFrame() { return PublisherTextFrame(ObjectAnswer(Get(50))); }
  // The object of member 80 takes 0 in its member 3, as the paragraph and column boxes have it.
  void ClearMember80() {
    OfficeObject settings(ObjectAnswer(Get(80)));
    settings.Handle().InvokeHelper(3, CallKind::kPropertyPut, {Variant::I4(0)});
  }
};

class PublisherShapes : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  PublisherShape AddTextbox(const Variant& left, const Variant& top, const Variant& width, const Variant& height) {
    return PublisherShape(ObjectAnswer(Call(20, {Variant::I4(1), left, top, width, height})));
  }
  PublisherShape AddPicture(const std::u16string& path, const Variant& left, const Variant& top,
                            const Variant& width, const Variant& height) {
    return PublisherShape(ObjectAnswer(
        Call(16, {Variant::Bstr(path), Variant::I4(0), Variant::I4(-1), left, top, width, height})));
  }
};

class PublisherPage : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  PublisherShapes Shapes() { return PublisherShapes(ObjectAnswer(Get(3))); }
};

class PublisherPages : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  PublisherPage Add(std::int32_t after) {
    // Not passed through ObjectAnswer, so the wrapper may come back empty even though the call
    // went through; check IsEmpty() before Shapes().
    return PublisherPage(Call(5, {Variant::I4(1), Variant::I4(after), Variant::I4(-1)}));
  }
  // Reads default member 0 as an indexed property, so the call kind is a property read, not a
  // method call.
  PublisherPage Item(std::int32_t index) { return PublisherPage(ObjectAnswer(Get(0, {Variant::I4(index)}))); }
};

class PublisherDocument : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  PublisherPages Pages() { return PublisherPages(ObjectAnswer(Get(17))); }
  // Page height and width in whole points.
  void SetPageSize(std::int32_t height, std::int32_t width) {
    OfficeObject setup(ObjectAnswer(Get(18)));
    // Height goes first: SetPageSize(842, 595) puts 842 into member 5 and 595 into member 6. If
    // the second call is refused, the new height stays.
    setup.Handle().InvokeHelper(5, CallKind::kPropertyPut, {Variant::I4(height)});
    setup.Handle().InvokeHelper(6, CallKind::kPropertyPut, {Variant::I4(width)});
  }
  void SaveAs(const std::u16string& path) {
    // The second argument is fixed at 1, and the last is a Variant::Bool, not the 2-byte 0 that
    // False() gives.
    Call(58, {Variant::Bstr(path), Variant::I4(1), Variant::Bool(false)});
  }
};

class PublisherApplication : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;
  bool Create() { return Handle().CreateDispatch("Publisher.Application"); }
  OfficeObject ActiveWindow() { return OfficeObject(ObjectAnswer(Get(2))); }
  // Static like PublisherFont::SetColour: the window comes from ActiveWindow() and must be kept in
  // a variable to be passed.
  static void ShowWindow(OfficeObject& window) {
    window.Handle().InvokeHelper(9, CallKind::kPropertyPut, {Variant::Bool(true)});
  }
  PublisherDocument NewDocument() {
    return PublisherDocument(ObjectAnswer(Call(37, {Variant::I4(0), Variant::I4(-1)})));
  }
  void Quit() { Call(39); }
};

}  // namespace Velmora::Tolk
