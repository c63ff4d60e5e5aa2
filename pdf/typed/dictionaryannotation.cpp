/*
 * Reads a PDF annotation dictionary into a typed object and writes it back, driven by one key
 * table per subtype. Each table row joins a key to a locator, which finds the member in the
 * annotation or in its kind's part, and to a codec, which converts the value. The constructor
 * settles Subtype first, because both the part to make and the table to read with depend on it.
 * Saving hands the table of the current Subtype to the writer. The name arrays, the table list and
 * the Kind enum share one numbering, so they must change together.
 */
#include "pdf/typed/dictionaryannotation.h"

#include <type_traits>
#include <utility>

#include "pdf/error.h"
#include "pdf/typed/customkey.h"
#include "pdf/typed/navigation/defaultedenum.h"
#include "pdf/typed/readers.h"
#include "pdf/typed/standin.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

namespace {

using Annotation = Dictionary_Annotation;
using Kind = Annotation::Kind;
using LineEnding = Annotation::LineEnding;

// Also passed by ReadInkList, so a malformed InkList is reported under the constructor's name; the
// line number tells the throwing places apart.
constexpr const char* kDictionaryannotationConstructor =
    "Velmora::Mosk::Sarn::Dictionary_Annotation::Dictionary_Annotation";

// Position is the Kind code: "Ink" stands at index 14, which is Kind::Ink. The constructor turns a
// found index straight into a Kind and SubtypeName goes the other way. The assertion below checks
// the length only, so two swapped names would still compile and give every such annotation the
// wrong part.
const char* const kSubtypes[] = {
    "Text",           "Link",      "FreeText", "Line",      "Square",      "Circle",  "Polygon",   "PolyLine",
    "Highlight",      "Underline", "Squiggly", "StrikeOut", "Stamp",       "Caret",   "Ink",       "Popup",
    "FileAttachment", "Sound",     "Movie",    "Screen",    "PrinterMark", "TrapNet", "Watermark", "3D"};
static_assert(std::size(kSubtypes) == Annotation::kKindCount);

// Position is the LineEnding code. "None" at index 5 is also the default given for a free text's
// LE, so moving it means changing that 5 too.
const char* const kLineEndings[] = {"Square", "Circle", "Diamond",    "OpenArrow",    "ClosedArrow",
                                    "None",   "Butt",   "ROpenArrow", "RClosedArrow", "Slash"};
// In the order of HighlightingMode; a link's default of 1 selects "I".
const char* const kHighlightingModes[] = {"N", "I", "O", "P"};
const char* const kCaptionPositions[] = {"Inline", "Top"};
// One-element arrays, because InIcon takes an array and WriteIcon compares with its first element.
// Each must equal the initialiser of the member it serves (Text::Name, RubberStamp::Name): an
// omitted name is read back as that initialiser.
const char* const kNoteIcon[] = {"Note"};
const char* const kDraftIcon[] = {"Draft"};

// ---- Codecs of the keys whose form the member codecs do not cover ----

// Rect: four numbers, read leniently (an unreadable rectangle is all 0) and normalised so
// that the lower-left corner comes first.
bool ReadRect(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  auto& rect = *static_cast<std::array<double, 4>*>(member);
  std::array<double, 4> read{};
  if (!GetArrayOfDoubleT2(document, read.data(), 4, false, value)) read = {};
  // The two axes are ordered separately, so any pair of opposite corners works: [100 200 50 80]
  // becomes 50 200 100 80 after the first swap and 50 80 100 200 after the second.
  if (read[2] < read[0]) std::swap(read[0], read[2]);
  if (read[3] < read[1]) std::swap(read[1], read[3]);
  rect = read;
  return true;
}

// Writes the corners as they are stored. Only reading puts them in order, so code that sets Rect
// itself has to give the lower-left corner first.
COS::ObjectPtr WriteRect(const void* member, const MemberInfo&) {
  const auto& rect = *static_cast<const std::array<double, 4>*>(member);
  return MakeArrayOfDouble(4, rect.data());
}

constexpr MemberCodec kRectCodec{&ReadRect, &WriteRect};

// Border: [hr vr w] or [hr vr w [dash]], a reference followed one level. The numbers are
// taken up to the first element that is no number.
bool ReadBorder(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  auto& border = *static_cast<Annotation::BorderArray*>(member);
  const COS::ObjectPtr array = ResolveReference(document, false, value);
  if (!array || !array->IsArray()) return false;
  const COS::Array& elements = array->GetArray();
  const std::uint32_t count = elements.GetCount();
  // Any other length is refused before a member is touched, so the border keeps its defaults of 0,
  // 0, 1 and no dash.
  if (count != 3 && count != 4) return false;
  // The dash is read into a local list and independently of the numbers: if the fourth element is
  // no array of numbers, Dash stays as it was and the radii and width are still taken.
  if (count == 4) {
    List<double> dash;
    if (GetArrayOfDoubleT1(document, dash, false, elements.Get(3))) border.Dash = std::move(dash);
  }
  double* const numbers[] = {&border.HorizontalRadius, &border.VerticalRadius, &border.Width};
  // With [2 /X 5] the first radius becomes 2 and the loop stops at the name; the 5 is not looked
  // at, so Width keeps its 1. The border still counts as read.
  for (std::uint32_t i = 0; i < 3; ++i) {
    if (!GetDouble(document, *numbers[i], false, elements.Get(i))) break;
  }
  return true;
}

COS::ObjectPtr WriteBorder(const void* member, const MemberInfo&) {
  const auto& border = *static_cast<const Annotation::BorderArray*>(member);
  // A border of 0, 0, 1 without dash is what PDF assumes when the key is missing, so nothing is
  // produced for it, even if the file had spelled out [0 0 1].
  if (border.IsDefault()) return nullptr;
  const double numbers[] = {border.HorizontalRadius, border.VerticalRadius, border.Width};
  COS::ObjectPtr array = MakeArrayOfDouble(3, numbers);
  // The fourth element is added only when the dash list yields an array; otherwise the result
  // keeps the three-number form, which ReadBorder accepts as well.
  if (COS::ObjectPtr dash = MakeArrayOfDouble(border.Dash)) array->GetArray().PushBack(std::move(dash));
  return array;
}

constexpr MemberCodec kBorderCodec{&ReadBorder, &WriteBorder};

// C and IC: an array of numbers, a reference followed one level. An empty array is kept
// as such (transparent) and written back empty; an absent entry is not written.
bool ReadColorArray(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  auto& colour = *static_cast<Annotation::ColorArray*>(member);
  List<double> numbers;
  // The numbers go to a local list first, so a value that cannot be read leaves the member's
  // colour and its flag alone.
  if (!GetArrayOfDoubleT1(document, numbers, false, value)) return false;
  colour.assign(numbers.begin(), numbers.end());
  // Set on every successful read, in both directions: [] gives true, [1 0 0] gives three numbers
  // and false.
  colour.Transparent = numbers.empty();
  return true;
}

COS::ObjectPtr WriteColorArray(const void* member, const MemberInfo&) {
  const auto& colour = *static_cast<const Annotation::ColorArray*>(member);
  // Has to come before the general case: an absent entry and a transparent one both hold an empty
  // list, and only the flag tells them apart.
  if (colour.IsTransparent()) return COS::Object::NewArray();
  return MakeArrayOfDouble(colour);
}

constexpr MemberCodec kColorArrayCodec{&ReadColorArray, &WriteColorArray};

// An icon name with a default that is not written back (a text's Note, a stamp's Draft):
// any name is taken. The default is info.names[0].
bool ReadIcon(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  return GetName(document, *static_cast<Mosk::String*>(member), false, value);
}

COS::ObjectPtr WriteIcon(const void* member, const MemberInfo& info) {
  const auto& name = *static_cast<const Mosk::String*>(member);
  // Needs a row built with InIcon, which sets names; a plain InCustom row does not fill that field
  // in. An empty name has nothing to write and is treated like the default.
  if (name.empty() || name == info.names[0]) return nullptr;
  return MakeName(name);
}

constexpr MemberCodec kIconCodec{&ReadIcon, &WriteIcon};

// RT: "R" reads as 0 and "Group" as 1. The document model stores relation codes unchecked,
// so every code but 0 (a reply, not written) is written as Group.
bool ReadReplyType(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  Mosk::String name;
  if (!GetName(document, name, false, value)) return false;
  if (name == "R") {
    *static_cast<Annotation::ReplyType*>(member) = Annotation::ReplyType::R;
  } else if (name == "Group") {
    *static_cast<Annotation::ReplyType*>(member) = Annotation::ReplyType::Group;
  } else {
    // Any other name leaves the member untouched, which is ReplyType::R in a new annotation.
    return false;
  }
  return true;
}

COS::ObjectPtr WriteReplyType(const void* member, const MemberInfo&) {
  if (*static_cast<const Annotation::ReplyType*>(member) == Annotation::ReplyType::R) return nullptr;
  return MakeName("Group");
}

constexpr MemberCodec kReplyTypeCodec{&ReadReplyType, &WriteReplyType};

// A free text's justification: 0, 1 or 2; another number leaves 0.
bool ReadQuadding(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  std::int64_t q = 0;
  // The number is checked in a local variable before it is stored, so a 3 or a -1 never reaches
  // the member.
  if (!GetInteger(document, q, false, value) || q < 0 || q > 2) return false;
  *static_cast<std::int64_t*>(member) = q;
  return true;
}

COS::ObjectPtr WriteQuadding(const void* member, const MemberInfo&) {
  const std::int64_t q = *static_cast<const std::int64_t*>(member);
  // The range is checked again on writing because Q is a plain integer that code can set to
  // anything: 0 is the default and is omitted, and a 7 is omitted as well.
  return q == 1 || q == 2 ? MakeInteger(q) : nullptr;
}

constexpr MemberCodec kQuaddingCodec{&ReadQuadding, &WriteQuadding};

// The LE pair of lines, polygons and polylines: an array of exactly two names; a name
// outside the list leaves its end None.
LineEnding LineEndingOf(const Mosk::String& name) {
  // The index found is the enum code, so "Butt" at 6 gives LineEnding::Butt.
  for (std::size_t i = 0; i < std::size(kLineEndings); ++i) {
    if (name == kLineEndings[i]) return static_cast<LineEnding>(i);
  }
  return LineEnding::None;
}

bool ReadLineEndings(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  List<Mosk::String> names;
  // The length decides whether the pair is accepted, while an unknown name spoils only its own
  // end: [/Circle /Foo] reads as Circle and None, and [/Circle] alone is refused.
  if (!GetArrayOfName(document, names, false, value) || names.size() != 2) return false;
  *static_cast<Annotation::LineEndingPair*>(member) = {LineEndingOf(names[0]), LineEndingOf(names[1])};
  return true;
}

COS::ObjectPtr WriteLineEndings(const void* member, const MemberInfo&) {
  const auto& pair = *static_cast<const Annotation::LineEndingPair*>(member);
  // Only the pair None, None is the default. With one end set both are written, as in [/None
  // /Circle], since the reader insists on two names.
  if (pair[0] == LineEnding::None && pair[1] == LineEnding::None) return nullptr;
  auto nameOf = [](LineEnding ending) {
    const auto index = static_cast<std::size_t>(ending);
    // The cast to an unsigned type lets one comparison cover both sides of the range: a code of -1
    // becomes a huge index and is written as "None", as is a 10.
    return MakeName(index < std::size(kLineEndings) ? kLineEndings[index] : "None");
  };
  COS::ObjectPtr array = COS::Object::NewArray();
  array->GetArray().PushBack(nameOf(pair[0]));
  array->GetArray().PushBack(nameOf(pair[1]));
  return array;
}

constexpr MemberCodec kLineEndingsCodec{&ReadLineEndings, &WriteLineEndings};

// InkList: an array (a reference followed strictly) of arrays of numbers, every element
// read strictly. Its absence is the constructor's matter.
bool ReadInkList(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  auto& strokes = *static_cast<List<List<double>>*>(member);
  const COS::ObjectPtr array = ResolveReference(document, true, value);
  // Throws where the other readers here return false: an ink annotation without a usable list of
  // strokes is rejected as a whole.
  if (!array || !array->IsArray()) throw Error(ERR_PDF_SYNTAX, kDictionaryannotationConstructor, __LINE__);
  // Strokes are gathered apart and moved over at the end, so an exception halfway leaves the
  // member as it was.
  List<List<double>> read;
  read.reserve(array->GetArray().GetCount());
  for (const COS::ObjectPtr& element : array->GetArray()) {
    // The list is appended before it is filled so that the numbers land directly in place. One
    // list is added per element, which keeps the strokes in file order.
    read.emplace_back();
    GetArrayOfDoubleT1(document, read.back(), true, element);
  }
  strokes = std::move(read);
  return true;
}

// Always written; a stroke without points is an empty array.
COS::ObjectPtr WriteInkList(const void* member, const MemberInfo&) {
  const auto& strokes = *static_cast<const List<List<double>>*>(member);
  COS::ObjectPtr array = COS::Object::NewArray();
  for (const List<double>& stroke : strokes) {
    COS::ObjectPtr points = MakeArrayOfDouble(stroke);
    // An empty stroke may yield no array object; an empty one is put in its place so that the
    // number of strokes survives. Strokes of {1 2 3 4} and {} are written as [[1 2 3 4] []].
    array->GetArray().PushBack(points ? std::move(points) : COS::Object::NewArray());
  }
  return array;
}

constexpr MemberCodec kInkListCodec{&ReadInkList, &WriteInkList};

// ---- Table entries for members of the annotation and of its parts ----

// The non-const accessor of a part: the part is made when the table first reaches it.
template <class P>
using PartGetter = P& (Annotation::*)();

// Matches the locator signature of the table rows, so the cast relies on the table being used with
// an Annotation only. The non-const accessor creates a part that is not there yet. The address is
// therefore valid even when Subtype was changed after construction and the new kind's part was
// never touched.
template <auto Part, auto Member>
void* LocateInPart(Memory::Swapable* object) {
  auto& part = (static_cast<Annotation*>(object)->*Part)();
  return &(part.*Member);
}

// The choice is made by member type alone. Any other type that should survive undecodable values
// has to be added here.
template <class M>
constexpr bool kTolerant = std::is_same_v<M, SwapablePtr<TextString>> || std::is_same_v<M, SwapablePtr<Date>>;

// The member codec of M: text strings and dates that do not decode leave the member empty
// and are carried as read, instead of making the annotation unreadable.
template <class M>
constexpr const MemberCodec* CodecOf() {
  // Two different things share a name: the unqualified kTolerant is the flag above, while
  // Codec::kTolerant is the codec object.
  if constexpr (kTolerant<M>) {
    return &Codec::kTolerant<M>;
  } else {
    return &Codec::kPlain<M>;
  }
}

// Builds a row for a member that lies in the annotation itself. The codec follows from the
// member's declared type, so changing that type in the class also changes how the key is read and
// written. The key pointer is kept as given, hence the string literals in the tables.
template <auto Member>
constexpr MemberInfo Own(const char* key, std::uint16_t flags = 0, double defaultValue = 0) {
  using M = typename MemberPointerTraits<decltype(Member)>::Member;
  MemberInfo info;
  info.key = key;
  info.locate = &LocateMember<Member>;
  info.codec = CodecOf<M>();
  info.flags = flags;
  info.defaultValue = defaultValue;
  return info;
}

// Like Own, but the member is reached through a part accessor. Part is a template argument, so
// each kind gets its own locator function even where two kinds share a struct.
template <auto Part, auto Member>
constexpr MemberInfo In(const char* key, std::uint16_t flags = 0, double defaultValue = 0) {
  using M = typename MemberPointerTraits<decltype(Member)>::Member;
  MemberInfo info;
  info.key = key;
  info.locate = &LocateInPart<Part, Member>;
  info.codec = CodecOf<M>();
  info.flags = flags;
  info.defaultValue = defaultValue;
  return info;
}

// The row keeps the codec's address, so the codec must outlive the tables; the ones passed here
// are constants at namespace scope.
template <auto Part, auto Member>
constexpr MemberInfo InCustom(const char* key, const MemberCodec& codec, std::uint16_t flags = 0) {
  MemberInfo info;
  info.key = key;
  info.locate = &LocateInPart<Part, Member>;
  info.codec = &codec;
  info.flags = flags;
  return info;
}

// An enumeration (an enum class) whose default `defaultValue` is not written back.
template <auto Part, auto Member, std::size_t N>
constexpr MemberInfo InEnum(const char* key, const char* const (&names)[N], int defaultValue) {
  using M = typename MemberPointerTraits<decltype(Member)>::Member;
  MemberInfo info;
  info.key = key;
  info.locate = &LocateInPart<Part, Member>;
  info.codec = &Codec::kDefaultedEnum<M>;
  // The default is an enum code and must agree with the member's initialiser: 1 for H (I), 5 for a
  // free text's LE (None), 0 for CP (Inline). If they differed, leaving the default out would
  // change the value on the next read.
  info.defaultValue = defaultValue;
  info.names = names;
  info.nameCount = static_cast<std::uint32_t>(N);
  return info;
}

// Here names holds the default icon alone and is no list of permitted names, unlike in InEnum.
template <auto Part, auto Member, std::size_t N>
constexpr MemberInfo InIcon(const char* key, const char* const (&defaultName)[N]) {
  MemberInfo info = InCustom<Part, Member>(key, kIconCodec);
  info.names = defaultName;
  info.nameCount = static_cast<std::uint32_t>(N);
  return info;
}

using M = Annotation::Markup;

// A macro, because the rows are spliced into the initialiser of each table. M and OC have two rows
// each, one per type the value can have, filling separate members. The kCheck flag appears only on
// keys that are listed more than once with different member types.
#define COMMON_KEYS                                                                                      \
  CustomKey<&Annotation::Rect>("Rect", kRectCodec), Own<&Annotation::Contents>("Contents"),              \
      Own<&Annotation::P>("P"), Own<&Annotation::NM>("NM"), Own<&Annotation::M_Date>("M", kCheck),       \
      Own<&Annotation::M_TextString>("M", kCheck), Own<&Annotation::F>("F"), Own<&Annotation::AP>("AP"), \
      Own<&Annotation::AS>("AS"), CustomKey<&Annotation::Border>("Border", kBorderCodec),                \
      CustomKey<&Annotation::C>("C", kColorArrayCodec), Own<&Annotation::StructParent>("StructParent"),  \
      Own<&Annotation::OC_Group>("OC", kCheck), Own<&Annotation::OC_Membership>("OC", kCheck)

// The member pointers belong to Markup while Part returns a struct derived from it; the conversion
// takes place in LocateInPart. CA is flagged to be written always: a missing CA means 1 in PDF, so
// dropping a stored 0 would turn an invisible annotation opaque.
#define MARKUP_KEYS(Part)                                                                               \
  In<Part, &M::T>("T"), In<Part, &M::PopupAnnotation>("Popup"), In<Part, &M::CA>("CA", kWriteAlways),   \
      In<Part, &M::RC_TextString>("RC", kCheck), In<Part, &M::RC_TextStream>("RC", kCheck),             \
      In<Part, &M::CreationDate>("CreationDate"), In<Part, &M::IRT>("IRT"), In<Part, &M::Subj>("Subj"), \
      InCustom<Part, &M::RT>("RT", kReplyTypeCodec), In<Part, &M::IT>("IT"), In<Part, &M::ExData>("ExData")

// Defines a function whose table is built on its first call and then kept. The member array is
// static too, because the table is constructed from a pointer to it. Type is not marked required,
// as PDF lets an annotation leave it out; Subtype is.
#define KIND_TABLE(Function, Subtype, ...)                                               \
  const KeyTable& Function() {                                                           \
    static const MemberInfo members[] = {Fixed("Type", "Annot", kStrict),                \
                                         Fixed("Subtype", Subtype, kStrict | kRequired), \
                                         COMMON_KEYS __VA_OPT__(, ) __VA_ARGS__};        \
    static const KeyTable table(Annotation::GetTypeName(), members, std::size(members)); \
    return table;                                                                        \
  }

// The markup rows must stay in front of the kind's own rows: a free text lists RC and IT in both
// groups and relies on its own coming last.
#define MARKUP_TABLE(Function, Subtype, Part, ...) \
  KIND_TABLE(Function, Subtype, MARKUP_KEYS(Part), __VA_ARGS__)

// The declared type picks the non-const one of the two TextPart overloads; auto could not choose
// between them. Being constexpr lets the pointer serve as a template argument. The same holds for
// the other accessor constants below.
constexpr PartGetter<Annotation::Text> kDictionaryannotationText = &Annotation::TextPart;
using TextP = Annotation::Text;
MARKUP_TABLE(TextTable, "Text", kDictionaryannotationText,
             In<kDictionaryannotationText, &TextP::Open>("Open"),
             InIcon<kDictionaryannotationText, &TextP::Name>("Name", kNoteIcon),
             In<kDictionaryannotationText, &TextP::State>("State"),
             In<kDictionaryannotationText, &TextP::StateModel>("StateModel"))

constexpr PartGetter<Annotation::Link> kLink = &Annotation::LinkPart;
using LinkP = Annotation::Link;
// Link does not derive from Markup, so it uses KIND_TABLE; the markup rows would not compile for
// it. Dest has three rows because the value may be an explicit destination, a name or a byte
// string.
KIND_TABLE(LinkTable, "Link", In<kLink, &LinkP::A>("A"), In<kLink, &LinkP::Dest_Destination>("Dest", kCheck),
           In<kLink, &LinkP::Dest_Name>("Dest", kCheck), In<kLink, &LinkP::Dest_ByteString>("Dest", kCheck),
           InEnum<kLink, &LinkP::H>("H", kHighlightingModes, 1), In<kLink, &LinkP::PA>("PA"),
           In<kLink, &LinkP::QuadPoints>("QuadPoints"), In<kLink, &LinkP::BS>("BS"))

constexpr PartGetter<Annotation::FreeText> kFreeText = &Annotation::FreeTextPart;
using FreeTextP = Annotation::FreeText;
// RC and IT here are FreeText's own members, distinct from those of the same name in its Markup
// base. LE is a single name here, so it uses the enum codec rather than the pair codec of lines
// and polygons.
MARKUP_TABLE(FreeTextTable, "FreeText", kFreeText, In<kFreeText, &FreeTextP::DA>("DA"),
             InCustom<kFreeText, &FreeTextP::Q>("Q", kQuaddingCodec),
             In<kFreeText, &FreeTextP::RC_TextString>("RC", kCheck),
             In<kFreeText, &FreeTextP::RC_TextStream>("RC", kCheck), In<kFreeText, &FreeTextP::DS>("DS"),
             In<kFreeText, &FreeTextP::CL>("CL"), In<kFreeText, &FreeTextP::IT>("IT"),
             In<kFreeText, &FreeTextP::BE>("BE"), In<kFreeText, &FreeTextP::RD>("RD"),
             In<kFreeText, &FreeTextP::BS>("BS"), InEnum<kFreeText, &FreeTextP::LE>("LE", kLineEndings, 5))

constexpr PartGetter<Annotation::Line> kLine = &Annotation::LinePart;
using LineP = Annotation::Line;
// L is required in a line annotation and four zeros are a legitimate value, so it is flagged to be
// written whatever it holds.
MARKUP_TABLE(LineTable, "Line", kLine, In<kLine, &LineP::L>("L", kStrict | kWriteAlways),
             In<kLine, &LineP::BS>("BS"), InCustom<kLine, &LineP::LE>("LE", kLineEndingsCodec),
             InCustom<kLine, &LineP::IC>("IC", kColorArrayCodec), In<kLine, &LineP::LL>("LL"),
             In<kLine, &LineP::LLE>("LLE"), In<kLine, &LineP::Cap>("Cap"), In<kLine, &LineP::IT>("IT"),
             In<kLine, &LineP::LLO>("LLO"), InEnum<kLine, &LineP::CP>("CP", kCaptionPositions, 0),
             In<kLine, &LineP::Measure>("Measure"), In<kLine, &LineP::CO>("CO"))

using SquareP = Annotation::SquareAndCircle;
#define SQUARE_KEYS(Part)                                                             \
  In<Part, &SquareP::BS>("BS"), InCustom<Part, &SquareP::IC>("IC", kColorArrayCodec), \
      In<Part, &SquareP::BE>("BE"), In<Part, &SquareP::RD>("RD")
// Squares and circles share a struct but not storage: each accessor has a slot of its own, and so
// do polygons and polylines.
constexpr PartGetter<Annotation::SquareAndCircle> kSquare = &Annotation::SquarePart;
constexpr PartGetter<Annotation::SquareAndCircle> kCircle = &Annotation::CirclePart;
MARKUP_TABLE(SquareTable, "Square", kSquare, SQUARE_KEYS(kSquare))
MARKUP_TABLE(CircleTable, "Circle", kCircle, SQUARE_KEYS(kCircle))

using PolyP = Annotation::PolygonAndPolyLine;
#define POLY_KEYS(Part)                                                                                 \
  In<Part, &PolyP::Vertices>("Vertices", kStrict), InCustom<Part, &PolyP::LE>("LE", kLineEndingsCodec), \
      In<Part, &PolyP::BS>("BS"), InCustom<Part, &PolyP::IC>("IC", kColorArrayCodec),                   \
      In<Part, &PolyP::BE>("BE"), In<Part, &PolyP::IT>("IT"), In<Part, &PolyP::Measure>("Measure")
constexpr PartGetter<Annotation::PolygonAndPolyLine> kPolygon = &Annotation::PolygonPart;
constexpr PartGetter<Annotation::PolygonAndPolyLine> kPolyLine = &Annotation::PolyLinePart;
MARKUP_TABLE(PolygonTable, "Polygon", kPolygon, POLY_KEYS(kPolygon))
MARKUP_TABLE(PolyLineTable, "PolyLine", kPolyLine, POLY_KEYS(kPolyLine))

using MarkupP = Annotation::TextMarkup;
// These four kinds also have separate slots. Changing Subtype from Highlight to Underline does not
// bring QuadPoints or the markup entries along; they must be copied from one part to the other
// first.
constexpr PartGetter<Annotation::TextMarkup> kHighlight = &Annotation::HighlightPart;
constexpr PartGetter<Annotation::TextMarkup> kUnderline = &Annotation::UnderlinePart;
constexpr PartGetter<Annotation::TextMarkup> kSquiggly = &Annotation::SquigglyPart;
constexpr PartGetter<Annotation::TextMarkup> kStrikeOut = &Annotation::StrikeOutPart;
MARKUP_TABLE(HighlightTable, "Highlight", kHighlight, In<kHighlight, &MarkupP::QuadPoints>("QuadPoints"))
MARKUP_TABLE(UnderlineTable, "Underline", kUnderline, In<kUnderline, &MarkupP::QuadPoints>("QuadPoints"))
MARKUP_TABLE(SquigglyTable, "Squiggly", kSquiggly, In<kSquiggly, &MarkupP::QuadPoints>("QuadPoints"))
MARKUP_TABLE(StrikeOutTable, "StrikeOut", kStrikeOut, In<kStrikeOut, &MarkupP::QuadPoints>("QuadPoints"))

constexpr PartGetter<Annotation::RubberStamp> kStamp = &Annotation::StampPart;
MARKUP_TABLE(StampTable, "Stamp", kStamp, InIcon<kStamp, &Annotation::RubberStamp::Name>("Name", kDraftIcon))

constexpr PartGetter<Annotation::Caret> kCaret = &Annotation::CaretPart;
MARKUP_TABLE(CaretTable, "Caret", kCaret, In<kCaret, &Annotation::Caret::RD>("RD"),
             In<kCaret, &Annotation::Caret::Sy>("Sy"))

constexpr PartGetter<Annotation::Ink> kInk = &Annotation::InkPart;
MARKUP_TABLE(InkTable, "Ink", kInk, InCustom<kInk, &Annotation::Ink::InkList>("InkList", kInkListCodec),
             In<kInk, &Annotation::Ink::BS>("BS"))

constexpr PartGetter<Annotation::Popup> kPopup = &Annotation::PopupPart;
KIND_TABLE(PopupTable, "Popup", In<kPopup, &Annotation::Popup::Parent>("Parent"),
           In<kPopup, &Annotation::Popup::Open>("Open"))

constexpr PartGetter<Annotation::FileAttachment> kAttachment = &Annotation::FileAttachmentPart;
MARKUP_TABLE(FileAttachmentTable, "FileAttachment", kAttachment,
             In<kAttachment, &Annotation::FileAttachment::FS>("FS"),
             In<kAttachment, &Annotation::FileAttachment::Name>("Name"))

constexpr PartGetter<Annotation::Sound> kSound = &Annotation::SoundPart;
MARKUP_TABLE(SoundTable, "Sound", kSound, In<kSound, &Annotation::Sound::SoundStream>("Sound"),
             In<kSound, &Annotation::Sound::Name>("Name"))

constexpr PartGetter<Annotation::Movie> kMovie = &Annotation::MoviePart;
using MovieP = Annotation::Movie;
// A holds either a boolean or an activation dictionary, hence two rows. T is Movie's own member,
// since this kind has no Markup base.
KIND_TABLE(MovieTable, "Movie", In<kMovie, &MovieP::T>("T"), In<kMovie, &MovieP::MovieDictionary>("Movie"),
           In<kMovie, &MovieP::A_Boolean>("A", kCheck), In<kMovie, &MovieP::A_Activation>("A", kCheck))

constexpr PartGetter<Annotation::Screen> kScreen = &Annotation::ScreenPart;
using ScreenP = Annotation::Screen;
KIND_TABLE(ScreenTable, "Screen", In<kScreen, &ScreenP::T>("T"), In<kScreen, &ScreenP::MK>("MK"),
           In<kScreen, &ScreenP::A>("A"), In<kScreen, &ScreenP::AA>("AA"), In<kScreen, &ScreenP::BS>("BS"))

constexpr PartGetter<Annotation::PrinterMark> kPrinterMark = &Annotation::PrinterMarkPart;
KIND_TABLE(PrinterMarkTable, "PrinterMark", In<kPrinterMark, &Annotation::PrinterMark::MN>("MN"))

constexpr PartGetter<Annotation::TrapNet> kTrapNet = &Annotation::TrapNetPart;
using TrapNetP = Annotation::TrapNet;
KIND_TABLE(TrapNetTable, "TrapNet", In<kTrapNet, &TrapNetP::LastModified>("LastModified"),
           In<kTrapNet, &TrapNetP::Version>("Version"), In<kTrapNet, &TrapNetP::AnnotStates>("AnnotStates"),
           In<kTrapNet, &TrapNetP::FontFauxing>("FontFauxing"))

constexpr PartGetter<Annotation::Watermark> kWatermark = &Annotation::WatermarkPart;
KIND_TABLE(WatermarkTable, "Watermark", In<kWatermark, &Annotation::Watermark::FixedPrint>("FixedPrint"))

constexpr PartGetter<Annotation::ThreeD> k3D = &Annotation::ThreeDPart;
using ThreeDP = Annotation::ThreeD;
// The members drop the leading 3 of their keys because a C++ identifier cannot begin with a digit.
// 3DV takes four rows, for an integer, a stream, a name and a view dictionary.
KIND_TABLE(ThreeDTable, "3D", In<k3D, &ThreeDP::DD_Stream>("3DD", kCheck),
           In<k3D, &ThreeDP::DD_Reference>("3DD", kCheck), In<k3D, &ThreeDP::DV_Integer>("3DV", kCheck),
           In<k3D, &ThreeDP::DV_Stream>("3DV", kCheck), In<k3D, &ThreeDP::DV_Name>("3DV", kCheck),
           In<k3D, &ThreeDP::DV_View>("3DV", kCheck), In<k3D, &ThreeDP::DA>("3DA"),
           In<k3D, &ThreeDP::DI>("3DI"), In<k3D, &ThreeDP::DB>("3DB"))

// A kind outside the table: the common entries without Subtype.
const KeyTable& CommonTable() {
  // Reached only for a code outside 0 to 23. The constructor rejects such subtypes, but Subtype is
  // a public field, so one can be set later and then saved.
  static const MemberInfo members[] = {Fixed("Type", "Annot", kStrict), COMMON_KEYS};
  static const KeyTable table(Annotation::GetTypeName(), members, std::size(members));
  return table;
}

#undef COMMON_KEYS
#undef MARKUP_KEYS
#undef KIND_TABLE
#undef MARKUP_TABLE
#undef SQUARE_KEYS
#undef POLY_KEYS

}  // namespace

const char* Dictionary_Annotation::SubtypeName(Kind kind) {
  const auto index = static_cast<std::int32_t>(kind);
  // Both ends are tested because the enum's signed base type can carry any number: -1 and 24 both
  // give null.
  return index >= 0 && index < kKindCount ? kSubtypes[index] : nullptr;
}

bool Dictionary_Annotation::IsMarkup(Kind kind) {
  switch (kind) {
    case Kind::Link:
    case Kind::Popup:
    case Kind::Movie:
    case Kind::Screen:
    case Kind::PrinterMark:
    case Kind::TrapNet:
    case Kind::Watermark:
    case Kind::ThreeD:
      return false;
    default:
      // A kind not listed above counts as markup as long as it has a name, so a code of 24 gives
      // false. A new kind without markup entries must be added to the list, and the cases in
      // MarkupOf must agree with it.
      return SubtypeName(kind) != nullptr;
  }
}

const KeyTable& Dictionary_Annotation::GetKeyTable(Kind kind) {
  using TableFunction = const KeyTable& (*)();
  // Holds functions rather than tables, so a kind's table is built only when that kind is first
  // met. The order must follow Kind; the assertion checks the count alone.
  static constexpr TableFunction kTables[] = {
      &TextTable,        &LinkTable,           &FreeTextTable,  &LineTable,      &SquareTable,
      &CircleTable,      &PolygonTable,        &PolyLineTable,  &HighlightTable, &UnderlineTable,
      &SquigglyTable,    &StrikeOutTable,      &StampTable,     &CaretTable,     &InkTable,
      &PopupTable,       &FileAttachmentTable, &SoundTable,     &MovieTable,     &ScreenTable,
      &PrinterMarkTable, &TrapNetTable,        &WatermarkTable, &ThreeDTable};
  static_assert(std::size(kTables) == kKindCount);
  const auto index = static_cast<std::int32_t>(kind);
  return index >= 0 && index < kKindCount ? kTables[index]() : CommonTable();
}

namespace {

// The markup part of `annotation`'s kind, through the accessors of its constness.
template <class A>
auto MarkupOf(A& annotation) -> decltype(annotation.GetMarkup()) {
  // One switch serves both overloads of GetMarkup: the constness of A selects the accessors and
  // the return type. Through a non-const annotation a missing part is created. Through a const one
  // the pointer may lead to the defaults shared by all annotations, so its address does not
  // identify an object.
  switch (annotation.Subtype) {
    case Kind::Text:
      return &annotation.TextPart();
    case Kind::FreeText:
      return &annotation.FreeTextPart();
    case Kind::Line:
      return &annotation.LinePart();
    case Kind::Square:
      return &annotation.SquarePart();
    case Kind::Circle:
      return &annotation.CirclePart();
    case Kind::Polygon:
      return &annotation.PolygonPart();
    case Kind::PolyLine:
      return &annotation.PolyLinePart();
    case Kind::Highlight:
      return &annotation.HighlightPart();
    case Kind::Underline:
      return &annotation.UnderlinePart();
    case Kind::Squiggly:
      return &annotation.SquigglyPart();
    case Kind::StrikeOut:
      return &annotation.StrikeOutPart();
    case Kind::Stamp:
      return &annotation.StampPart();
    case Kind::Caret:
      return &annotation.CaretPart();
    case Kind::Ink:
      return &annotation.InkPart();
    case Kind::FileAttachment:
      return &annotation.FileAttachmentPart();
    case Kind::Sound:
      return &annotation.SoundPart();
    default:
      return nullptr;
  }
}

}  // namespace

Dictionary_Annotation::Markup* Dictionary_Annotation::GetMarkup() { return MarkupOf(*this); }

const Dictionary_Annotation::Markup* Dictionary_Annotation::GetMarkup() const { return MarkupOf(*this); }

// The accessors are called only for their effect of creating the part; one that exists is kept, so
// a second call changes nothing. There is no default case: a code outside the table creates no
// part.
void Dictionary_Annotation::MakeOwnPart() {
  switch (Subtype) {
    case Kind::Text:
      TextPart();
      break;
    case Kind::Link:
      LinkPart();
      break;
    case Kind::FreeText:
      FreeTextPart();
      break;
    case Kind::Line:
      LinePart();
      break;
    case Kind::Square:
      SquarePart();
      break;
    case Kind::Circle:
      CirclePart();
      break;
    case Kind::Polygon:
      PolygonPart();
      break;
    case Kind::PolyLine:
      PolyLinePart();
      break;
    case Kind::Highlight:
      HighlightPart();
      break;
    case Kind::Underline:
      UnderlinePart();
      break;
    case Kind::Squiggly:
      SquigglyPart();
      break;
    case Kind::StrikeOut:
      StrikeOutPart();
      break;
    case Kind::Stamp:
      StampPart();
      break;
    case Kind::Caret:
      CaretPart();
      break;
    case Kind::Ink:
      InkPart();
      break;
    case Kind::Popup:
      PopupPart();
      break;
    case Kind::FileAttachment:
      FileAttachmentPart();
      break;
    case Kind::Sound:
      SoundPart();
      break;
    case Kind::Movie:
      MoviePart();
      break;
    case Kind::Screen:
      ScreenPart();
      break;
    case Kind::PrinterMark:
      PrinterMarkPart();
      break;
    case Kind::TrapNet:
      TrapNetPart();
      break;
    case Kind::Watermark:
      WatermarkPart();
      break;
    case Kind::ThreeD:
      ThreeDPart();
      break;
  }
}

// The steps depend on their order. The family check comes first because the code after it uses the
// value as a dictionary directly. Since an exception leaves the constructor, a caller gets either
// a fully read annotation or none.
Dictionary_Annotation::Dictionary_Annotation(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  // A widget, or a dictionary without /Subtype, is a form field.
  if (GetDictionaryType(document, kAnnotationFamily, value) != kAnnotationType)
    throw Error(ERR_PDF_SYNTAX, kDictionaryannotationConstructor, __LINE__);
  CheckDictionaryType(document, value, "Annot", true, true);
  Mosk::String subtype;
  GetName(document, subtype, true, value->GetDictionary().Get("Subtype"));
  // Ends at the first match, so "Line" gives 3. Without a match it stops at 24, which is no valid
  // code and is caught below. The bound is tested before the name, which keeps the index inside
  // the array.
  std::int32_t kind = 0;
  while (kind < kKindCount && subtype != kSubtypes[kind]) ++kind;
  if (kind == kKindCount) throw Error(ERR_PDF_SYNTAX, kDictionaryannotationConstructor, __LINE__);
  Subtype = static_cast<Kind>(kind);
  // Needs Subtype to be set. It runs even when the dictionary has none of the kind's keys, so that
  // const accessors then answer with this object's own part instead of the shared defaults.
  MakeOwnPart();
  // Rect is required, but pop-ups without one are common (office suites write them so):
  // theirs reads as all 0, and is written so.
  if (Subtype != Kind::Popup && !value->GetDictionary().Contains("Rect"))
    throw Error(ERR_PDF_OBJECT_DAMAGED, kDictionaryannotationConstructor, __LINE__);
  // Only the presence of the key is tested here; an empty array passes and gives an ink annotation
  // without strokes. Without this test a missing InkList would look the same as an empty one.
  if (Subtype == Kind::Ink && !value->GetDictionary().Contains("InkList"))
    throw Error(ERR_PDF_STRUCTURE, kDictionaryannotationConstructor, __LINE__);
  ReadTable(document, value, GetKeyTable(Subtype));
}

// The kind is taken at the time of saving. Data in the parts of other kinds stays in the object
// but is not written.
COS::ObjectPtr Dictionary_Annotation::SaveSerialize() const { return WriteTable(GetKeyTable(Subtype)); }

// Asks for the same family and type as the constructor's first check, so a caller can find out
// beforehand without an exception. It does not look at the subtype table, Rect or InkList, so
// construction can still throw after a true.
bool Dictionary_Annotation::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return DictionaryBase::Accepts(document, value) &&
         StandInTests::IsCategory(document, value, kAnnotationFamily, kAnnotationType);
}

}  // namespace Velmora::Mosk::Sarn
