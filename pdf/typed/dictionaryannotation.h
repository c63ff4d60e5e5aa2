#pragma once
// An annotation dictionary of any subtype but the widget (a widget is read as the form
// field it belongs to). One class serves the twenty-four subtypes: the entries every
// annotation has, the subtype as a kind code, and one part per kind, of which only the part
// of the object's own kind is read and written. The parts are held apart from the object and
// made when first asked for, so that an annotation carries only its own kind's (a typed
// annotation with all of them inline took 2.8 KB). The sixteen markup kinds' parts derive
// from Markup, which holds the markup entries (T, Popup, CA, RC ...).
//
// The kind codes are shared with the document model: keep the numbering.
//
// Popup, IRT and Parent are bound lazily and never followed here: a walker keeps a visited
// set. Keys no table lists are carried and written back after the modelled ones.
#include <array>
#include <cstdint>
#include <memory>

#include "pdf/string.h"
#include "pdf/typed/array.h"
#include "pdf/typed/boolean.h"
#include "pdf/typed/bytestring.h"
#include "pdf/typed/date.h"
#include "pdf/typed/dictionaryaction.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/dictionaryappearancecharacteristics.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/list.h"
#include "pdf/typed/name.h"
#include "pdf/typed/navigation/destination.h"
#include "pdf/typed/navigation/dictionary3dactivation.h"
#include "pdf/typed/navigation/dictionary3dannotationsmarkupexternaldata.h"
#include "pdf/typed/navigation/dictionary3dreference.h"
#include "pdf/typed/navigation/dictionary3dview.h"
#include "pdf/typed/navigation/dictionaryadditionalactions.h"
#include "pdf/typed/navigation/dictionarybordereffect.h"
#include "pdf/typed/navigation/dictionaryborderstyle.h"
#include "pdf/typed/navigation/dictionaryfileref.h"
#include "pdf/typed/navigation/dictionaryfixedprint.h"
#include "pdf/typed/navigation/dictionarymovie.h"
#include "pdf/typed/navigation/dictionarymovieactivation.h"
#include "pdf/typed/navigation/rectanglediff.h"
#include "pdf/typed/navigation/streamsound.h"
#include "pdf/typed/number.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/stream.h"
#include "pdf/typed/string.h"
#include "pdf/typed/structure/dictionarymeasure.h"
#include "pdf/typed/structure/dictionaryocgroup.h"
#include "pdf/typed/structure/dictionaryocmembership.h"
#include "pdf/typed/stub.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstream.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Annotation : public DictionaryBase {
 public:
  using TypedBase = DictionaryBase;
  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::Dictionary_Annotation"; }

  // Throws ERR_PDF_SYNTAX for a widget, a dictionary without /Subtype and a subtype outside
  // the kind table; ERR_PDF_OBJECT_DAMAGED without Rect.
  Dictionary_Annotation(ObjectStore* document, const COS::ObjectPtr& value);
  // A new text annotation at the origin, every part at its defaults.
  Dictionary_Annotation() { MakeOwnPart(); }

  // The common entries and the part of the object's kind; a kind outside the table writes
  // the common entries alone, without Subtype.
  COS::ObjectPtr SaveSerialize() const override;
  // A dictionary the annotation family classifies as an annotation (not a field).
  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);

  enum class Kind : std::int32_t {
    Text = 0,
    Link = 1,
    FreeText = 2,
    Line = 3,
    Square = 4,
    Circle = 5,
    Polygon = 6,
    PolyLine = 7,
    Highlight = 8,
    Underline = 9,
    Squiggly = 10,
    StrikeOut = 11,
    Stamp = 12,
    Caret = 13,
    Ink = 14,
    Popup = 15,
    FileAttachment = 16,
    Sound = 17,
    Movie = 18,
    Screen = 19,
    PrinterMark = 20,
    TrapNet = 21,
    Watermark = 22,
    ThreeD = 23,
  };
  static constexpr std::int32_t kKindCount = 24;
  // The /Subtype name of `kind`; null outside the table.
  static const char* SubtypeName(Kind kind);
  // Whether the part of `kind` carries the markup entries.
  static bool IsMarkup(Kind kind);

  enum class LineEnding : std::int32_t {
    Square = 0,
    Circle = 1,
    Diamond = 2,
    OpenArrow = 3,
    ClosedArrow = 4,
    None = 5,
    Butt = 6,
    ROpenArrow = 7,
    RClosedArrow = 8,
    Slash = 9,
  };
  enum class HighlightingMode : std::int32_t { N = 0, I = 1, O = 2, P = 3 };
  enum class CaptionPosition : std::int32_t { Inline = 0, Top = 1 };
  enum class ReplyType : std::int32_t { R = 0, Group = 1 };

  using LineEndingPair = std::array<LineEnding, 2>;  // start, end

  // Border as its array gives it: corner radii, width and dash pattern.
  struct BorderArray {
    double HorizontalRadius = 0;
    double VerticalRadius = 0;
    double Width = 1;
    List<double> Dash;

    bool IsDefault() const {
      return HorizontalRadius == 0 && VerticalRadius == 0 && Width == 1 && Dash.empty();
    }
  };

  // A colour array (C, IC): its numbers, and whether the file gave an empty array. An empty
  // array means "transparent" (no border for C) and is kept apart from an absent key, so that
  // it is written back as it was read. `Transparent` only counts while the array is empty.
  struct ColorArray : List<double> {
    bool Transparent = false;

    // Removes the entry: nothing is written for it.
    void Remove() {
      clear();
      Transparent = false;
    }
    bool IsTransparent() const { return Transparent && empty(); }
  };

  // The markup entries, read and written before the kind's own keys.
  struct Markup {
    SwapablePtr<TextString> T;
    SwapablePtr<Dictionary_Annotation> PopupAnnotation;  // /Popup
    double CA = 1.0;
    SwapablePtr<TextString> RC_TextString;
    SwapablePtr<TextStream> RC_TextStream;
    SwapablePtr<Date> CreationDate;
    SwapablePtr<Dictionary_Annotation> IRT;
    SwapablePtr<TextString> Subj;
    ReplyType RT = ReplyType::R;
    SwapablePtr<Sarn::Name> IT;
    SwapablePtr<Dictionary_3D_AnnotationsMarkupExternalData> ExData;
  };

  struct Text : Markup {
    bool Open = false;
    Mosk::String Name = "Note";  // the icon
    SwapablePtr<TextString> State;
    SwapablePtr<TextString> StateModel;
  };

  struct Link {
    SwapablePtr<Dictionary_Action> A;
    SwapablePtr<Destination> Dest_Destination;
    SwapablePtr<Sarn::Name> Dest_Name;
    SwapablePtr<ByteString> Dest_ByteString;
    HighlightingMode H = HighlightingMode::I;
    SwapablePtr<Dictionary_Action> PA;
    List<double> QuadPoints;
    SwapablePtr<Dictionary_BorderStyle> BS;
  };

  // RC and IT are also markup entries; the part's own are written after them and win.
  struct FreeText : Markup {
    SwapablePtr<Sarn::String> DA;
    std::int64_t Q = 0;
    SwapablePtr<TextString> RC_TextString;
    SwapablePtr<TextStream> RC_TextStream;
    SwapablePtr<TextString> DS;
    List<double> CL;
    SwapablePtr<Sarn::Name> IT;
    SwapablePtr<Dictionary_BorderEffect> BE;
    SwapablePtr<RectangleDiff> RD;
    SwapablePtr<Dictionary_BorderStyle> BS;
    LineEnding LE = LineEnding::None;
  };

  struct Line : Markup {
    std::array<double, 4> L{};  // x1 y1 x2 y2
    SwapablePtr<Dictionary_BorderStyle> BS;
    LineEndingPair LE{LineEnding::None, LineEnding::None};
    ColorArray IC;
    SwapablePtr<Number> LL;
    SwapablePtr<Number> LLE;
    SwapablePtr<Boolean> Cap;
    SwapablePtr<Sarn::Name> IT;
    SwapablePtr<Number> LLO;
    CaptionPosition CP = CaptionPosition::Inline;
    SwapablePtr<Dictionary_Measure> Measure;
    List<double> CO;
  };

  struct SquareAndCircle : Markup {
    SwapablePtr<Dictionary_BorderStyle> BS;
    ColorArray IC;
    SwapablePtr<Dictionary_BorderEffect> BE;
    SwapablePtr<RectangleDiff> RD;
  };

  struct PolygonAndPolyLine : Markup {
    List<double> Vertices;
    LineEndingPair LE{LineEnding::None, LineEnding::None};
    SwapablePtr<Dictionary_BorderStyle> BS;
    ColorArray IC;
    SwapablePtr<Dictionary_BorderEffect> BE;
    SwapablePtr<Sarn::Name> IT;
    SwapablePtr<Dictionary_Measure> Measure;
  };

  struct TextMarkup : Markup {
    List<double> QuadPoints;
  };

  struct RubberStamp : Markup {
    Mosk::String Name = "Draft";  // the icon
  };

  struct Caret : Markup {
    SwapablePtr<RectangleDiff> RD;
    SwapablePtr<Sarn::Name> Sy;
  };

  struct Ink : Markup {
    List<List<double>> InkList;  // one list of coordinates per stroke
    SwapablePtr<Dictionary_BorderStyle> BS;
  };

  struct Popup {
    SwapablePtr<Dictionary_Annotation> Parent;
    SwapablePtr<Boolean> Open;
  };

  struct FileAttachment : Markup {
    SwapablePtr<Dictionary_Filespec> FS;
    SwapablePtr<Sarn::Name> Name;
  };

  struct Sound : Markup {
    SwapablePtr<Stream_Sound> SoundStream;  // /Sound
    SwapablePtr<Sarn::Name> Name;
  };

  struct Movie {
    SwapablePtr<TextString> T;
    SwapablePtr<Dictionary_Movie> MovieDictionary;  // /Movie
    SwapablePtr<Boolean> A_Boolean;
    SwapablePtr<Dictionary_MovieActivation> A_Activation;
  };

  struct Screen {
    SwapablePtr<TextString> T;
    SwapablePtr<Dictionary_AppearanceCharacteristics> MK;
    SwapablePtr<Dictionary_Action> A;
    SwapablePtr<Dictionary_AdditionalActions> AA;
    SwapablePtr<Dictionary_BorderStyle> BS;
  };

  struct PrinterMark {
    SwapablePtr<Sarn::Name> MN;
  };

  struct TrapNet {
    SwapablePtr<Date> LastModified;
    SwapablePtr<Stub> Version;
    SwapablePtr<Array<SwapablePtr<Sarn::Name>>> AnnotStates;
    SwapablePtr<Array<SwapablePtr<Dictionary_Font>>> FontFauxing;
  };

  struct Watermark {
    SwapablePtr<Dictionary_FixedPrint> FixedPrint;
  };

  // /3DD, /3DV, /3DA, /3DI, /3DB.
  struct ThreeD {
    SwapablePtr<Stream> DD_Stream;
    SwapablePtr<Dictionary_3D_Reference> DD_Reference;
    SwapablePtr<Integer> DV_Integer;
    SwapablePtr<Stream> DV_Stream;
    SwapablePtr<Sarn::Name> DV_Name;
    SwapablePtr<Dictionary_3D_View> DV_View;
    SwapablePtr<Dictionary_3D_Activation> DA;
    SwapablePtr<Boolean> DI;
    SwapablePtr<Rectangle> DB;
  };

  Kind Subtype = Kind::Text;
  std::array<double, 4> Rect{};  // lower-left x, y, upper-right x, y
  SwapablePtr<TextString> Contents;
  SwapablePtr<Dictionary_Page> P;
  SwapablePtr<TextString> NM;
  SwapablePtr<Date> M_Date;
  SwapablePtr<TextString> M_TextString;
  std::uint32_t F = 0;
  SwapablePtr<Dictionary_Appearance> AP;
  SwapablePtr<Sarn::Name> AS;
  BorderArray Border;
  ColorArray C;
  SwapablePtr<Integer> StructParent;
  SwapablePtr<Dictionary_OC_Group> OC_Group;
  SwapablePtr<Dictionary_OC_Membership> OC_Membership;

  // The parts, one per kind. Each is made when first asked for through a non-const object
  // (the part of the object's own kind when the object is made); a const object answers a
  // part not made yet with one at its defaults.
  Text& TextPart() { return textPart_.Get(); }
  const Text& TextPart() const { return textPart_.Get(); }
  Link& LinkPart() { return linkPart_.Get(); }
  const Link& LinkPart() const { return linkPart_.Get(); }
  FreeText& FreeTextPart() { return freeTextPart_.Get(); }
  const FreeText& FreeTextPart() const { return freeTextPart_.Get(); }
  Line& LinePart() { return linePart_.Get(); }
  const Line& LinePart() const { return linePart_.Get(); }
  SquareAndCircle& SquarePart() { return squarePart_.Get(); }
  const SquareAndCircle& SquarePart() const { return squarePart_.Get(); }
  SquareAndCircle& CirclePart() { return circlePart_.Get(); }
  const SquareAndCircle& CirclePart() const { return circlePart_.Get(); }
  PolygonAndPolyLine& PolygonPart() { return polygonPart_.Get(); }
  const PolygonAndPolyLine& PolygonPart() const { return polygonPart_.Get(); }
  PolygonAndPolyLine& PolyLinePart() { return polyLinePart_.Get(); }
  const PolygonAndPolyLine& PolyLinePart() const { return polyLinePart_.Get(); }
  TextMarkup& HighlightPart() { return highlightPart_.Get(); }
  const TextMarkup& HighlightPart() const { return highlightPart_.Get(); }
  TextMarkup& UnderlinePart() { return underlinePart_.Get(); }
  const TextMarkup& UnderlinePart() const { return underlinePart_.Get(); }
  TextMarkup& SquigglyPart() { return squigglyPart_.Get(); }
  const TextMarkup& SquigglyPart() const { return squigglyPart_.Get(); }
  TextMarkup& StrikeOutPart() { return strikeOutPart_.Get(); }
  const TextMarkup& StrikeOutPart() const { return strikeOutPart_.Get(); }
  RubberStamp& StampPart() { return stampPart_.Get(); }
  const RubberStamp& StampPart() const { return stampPart_.Get(); }
  Caret& CaretPart() { return caretPart_.Get(); }
  const Caret& CaretPart() const { return caretPart_.Get(); }
  Ink& InkPart() { return inkPart_.Get(); }
  const Ink& InkPart() const { return inkPart_.Get(); }
  Popup& PopupPart() { return popupPart_.Get(); }
  const Popup& PopupPart() const { return popupPart_.Get(); }
  FileAttachment& FileAttachmentPart() { return fileAttachmentPart_.Get(); }
  const FileAttachment& FileAttachmentPart() const { return fileAttachmentPart_.Get(); }
  Sound& SoundPart() { return soundPart_.Get(); }
  const Sound& SoundPart() const { return soundPart_.Get(); }
  Movie& MoviePart() { return moviePart_.Get(); }
  const Movie& MoviePart() const { return moviePart_.Get(); }
  Screen& ScreenPart() { return screenPart_.Get(); }
  const Screen& ScreenPart() const { return screenPart_.Get(); }
  PrinterMark& PrinterMarkPart() { return printerMarkPart_.Get(); }
  const PrinterMark& PrinterMarkPart() const { return printerMarkPart_.Get(); }
  TrapNet& TrapNetPart() { return trapNetPart_.Get(); }
  const TrapNet& TrapNetPart() const { return trapNetPart_.Get(); }
  Watermark& WatermarkPart() { return watermarkPart_.Get(); }
  const Watermark& WatermarkPart() const { return watermarkPart_.Get(); }
  ThreeD& ThreeDPart() { return threeDPart_.Get(); }
  const ThreeD& ThreeDPart() const { return threeDPart_.Get(); }

  // The markup part of the object's kind; null for the eight kinds without one.
  Markup* GetMarkup();
  const Markup* GetMarkup() const;

  // The key table of `kind`: the common entries, the markup entries for a markup kind and
  // the kind's own; a kind outside the table gives the common entries alone.
  static const KeyTable& GetKeyTable(Kind kind);

 private:
  // A part held apart from the object, so that an annotation carries only the parts it uses
  // (a page may hold tens of thousands of links). Copies copy the part.
  template <class P>
  class PartSlot {
   public:
    PartSlot() = default;
    PartSlot(const PartSlot& other) : part_(other.part_ ? std::make_unique<P>(*other.part_) : nullptr) {}
    PartSlot(PartSlot&&) noexcept = default;
    PartSlot& operator=(const PartSlot& other) {
      if (this != &other) part_ = other.part_ ? std::make_unique<P>(*other.part_) : nullptr;
      return *this;
    }
    PartSlot& operator=(PartSlot&&) noexcept = default;
    ~PartSlot() = default;

    P& Get() {
      if (!part_) part_ = std::make_unique<P>();
      return *part_;
    }
    const P& Get() const {
      if (part_) return *part_;
      static const P kDefaults{};
      return kDefaults;
    }

   private:
    std::unique_ptr<P> part_;
  };

  // Makes the part of the object's kind.
  void MakeOwnPart();

  PartSlot<Text> textPart_;
  PartSlot<Link> linkPart_;
  PartSlot<FreeText> freeTextPart_;
  PartSlot<Line> linePart_;
  PartSlot<SquareAndCircle> squarePart_;
  PartSlot<SquareAndCircle> circlePart_;
  PartSlot<PolygonAndPolyLine> polygonPart_;
  PartSlot<PolygonAndPolyLine> polyLinePart_;
  PartSlot<TextMarkup> highlightPart_;
  PartSlot<TextMarkup> underlinePart_;
  PartSlot<TextMarkup> squigglyPart_;
  PartSlot<TextMarkup> strikeOutPart_;
  PartSlot<RubberStamp> stampPart_;
  PartSlot<Caret> caretPart_;
  PartSlot<Ink> inkPart_;
  PartSlot<Popup> popupPart_;
  PartSlot<FileAttachment> fileAttachmentPart_;
  PartSlot<Sound> soundPart_;
  PartSlot<Movie> moviePart_;
  PartSlot<Screen> screenPart_;
  PartSlot<PrinterMark> printerMarkPart_;
  PartSlot<TrapNet> trapNetPart_;
  PartSlot<Watermark> watermarkPart_;
  PartSlot<ThreeD> threeDPart_;
};

}  // namespace Velmora::Mosk::Sarn
