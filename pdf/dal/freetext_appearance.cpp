// FreeText: the generated normal appearance.
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "pdf/content/operator_colour.h"
#include "pdf/content/operator_graphics.h"
#include "pdf/content/operator_text.h"
#include "pdf/dal/freetext.h"
#include "pdf/dal/unicodetext.h"
#include "pdf/error.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/navigation/dictionaryborderstyle.h"
#include "pdf/typed/navigation/rectanglediff.h"
#include "pdf/typed/number.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/arrayfontencodingdifferences.h"
#include "pdf/typed/resources/dictionaryencoding.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionarygraphicsstateparameter.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL {

namespace {

namespace SarnContent = Sarn::Content;

// The glyphs of the "Helv" font's upper half: runs of names from a first code on. The run
// from 128 follows PDFDocEncoding; 160 shows a Euro sign.
struct FreeTextGlyphRun {
  // The code given to the first name in names; each further name gets the next code up.
  std::uint8_t first;
  // Glyph names parted by exactly one space. A doubled space would yield an empty name that uses
  // up a code and shifts the rest of the run.
  std::string_view names;
};

// Codes that no run covers, such as 159 or 161 to 163, get no difference and keep the font's base
// encoding. The run from 128 ends with zcaron at 158, and the run from 192 fills all 64 places up
// to 255, so one more name there would wrap round to code 0.
constexpr FreeTextGlyphRun kFreeTextHelvDifferences[] = {
    {128,
     "bullet dagger daggerdbl ellipsis emdash endash florin fraction guilsinglleft guilsinglright minus "
     "perthousand quotedblbase quotedblleft quotedblright quoteleft quoteright quotesinglbase trademark fi "
     "fl "
     "Lslash OE Scaron Ydieresis Zcaron dotlessi lslash oe scaron zcaron"},
    {160, "Euro"},
    {164, "currency"},
    {166, "brokenbar"},
    {168, "dieresis copyright ordfeminine"},
    {172, "logicalnot .notdef registered macron degree plusminus twosuperior threesuperior acute mu"},
    {183, "periodcentered cedilla onesuperior ordmasculine"},
    {188, "onequarter onehalf threequarters"},
    {192,
     "Agrave Aacute Acircumflex Atilde Adieresis Aring AE Ccedilla Egrave Eacute Ecircumflex Edieresis "
     "Igrave "
     "Iacute Icircumflex Idieresis Eth Ntilde Ograve Oacute Ocircumflex Otilde Odieresis multiply Oslash "
     "Ugrave Uacute Ucircumflex Udieresis Yacute Thorn germandbls agrave aacute acircumflex atilde adieresis "
     "aring ae ccedilla egrave eacute ecircumflex edieresis igrave iacute icircumflex idieresis eth ntilde "
     "ograve oacute ocircumflex otilde odieresis divide oslash ugrave uacute ucircumflex udieresis yacute "
     "thorn ydieresis"},
};

Sarn::SwapablePtr<Sarn::Dictionary_Encoding> FreeTextHelvEncoding() {
  Sarn::SwapablePtr<Sarn::Array_Font_Encoding_Differences> differences(
      new Sarn::Array_Font_Encoding_Differences());
  for (const FreeTextGlyphRun& run : kFreeTextHelvDifferences) {
    unsigned code = run.first;
    std::string_view rest = run.names;
    while (!rest.empty()) {
      const std::size_t space = rest.find(' ');
      const std::string_view name = rest.substr(0, space);
      differences->Differences.insert_or_assign(static_cast<std::uint8_t>(code++),
                                                Mosk::String(name.data(), name.size()));
      // The last name has no space after it: substr above then took all that was left, and the
      // empty rest ends the loop.
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
  }
  Sarn::SwapablePtr<Sarn::Dictionary_Encoding> encoding(new Sarn::Dictionary_Encoding());
  encoding->Differences = differences;
  return encoding;
}

// The font holds the very encoding object it is given, so the caller can add that same object to
// the document next to the font.
Sarn::SwapablePtr<Sarn::Dictionary_Font> FreeTextHelvFont(
    const Sarn::SwapablePtr<Sarn::Dictionary_Encoding>& encoding) {
  Sarn::SwapablePtr<Sarn::Dictionary_Font> font(new Sarn::Dictionary_Font());
  font->FontType = Sarn::Dictionary_Font::kType1;
  font->BaseFont = "Helvetica";
  font->ResourceName = "Helv";
  font->EncodingDictionary = encoding;
  return font;
}

// Takes `op` into `operators`.
void FreeTextAppend(SarnContent::Operators& operators, SarnContent::Operator* op) { operators.AddOperator(op); }

}  // namespace

// Works in three stages: check the arguments and Rect, build the form and its operators as new
// objects, then change the annotation and the document. A step that can refuse its input belongs
// before MakeWritable, or a refused call would leave a half-changed annotation.
void FreeText::SaveAppearanceStream(const RealList& lineColor, const RealList& interiorColor,
                                    const RealList& textColor, Path lineEnding, TextLines lines,
                                    const BoxStyle& boxStyle) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FreeText::SaveAppearanceStream";
  Validate(kFunction);
  // Held for the whole method, since part, cl, rect and bs are references into the annotation's
  // dictionary and not copies.
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const Sarn::Dictionary_Annotation::FreeText& part = Part();
  const std::int32_t style = static_cast<std::int32_t>(part.LE);

  // Everything is checked and prepared before the annotation or the document changes.
  if (!(boxStyle.fontSize > 0) || !std::isfinite(boxStyle.fontSize))
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "font size");
  // Only a CL of six numbers counts as a callout here; with four numbers no callout line is drawn.
  const auto& cl = part.CL;
  // Only a box drawn without its edge and without a callout may go without a line colour.
  const bool hasLine = !lineColor.empty() || boxStyle.border || cl.size() == 6;
  const RealList line = hasLine ? ConvertRgb(lineColor, 30, 3) : RealList();
  const bool hasFill = !interiorColor.empty();
  // Three cases follow: a colour given writes rg and puts it in C; none given but white wanted
  // writes 1 g and puts 1 1 1 in C; otherwise neither is written and C stays empty.
  const bool whiteFill = !hasFill && boxStyle.whiteWithoutFill;
  const RealList interior = hasFill ? ConvertRgb(interiorColor, 30, 3) : RealList();
  // The text colour is converted only when there are lines, so a box without words may be given an
  // empty one.
  RealList text;
  std::vector<Mosk::String> texts;
  if (!lines.empty()) {
    text = ConvertRgb(textColor, 30, 3);
    texts.reserve(lines.size());
    for (const TextLine& each : lines) texts.push_back(each.text);
  }
  // The font the file drew its words with, when it can show these.
  std::vector<Mosk::String> drawnTexts;
  const bool drawnFont = !lines.empty() && EncodeInDrawnFont(boxStyle, lines, drawnTexts);
  const auto& rect = annotation_->Rect;
  double rd[4] = {0, 0, 0, 0};  // an absent RD insets nothing
  if (part.RD.IsNotNull()) {
    // rd is kept in the order left, bottom, right, top, like rect, so that rd[i] belongs to the
    // edge rect[i]. By the reading described in the header, the field Top therefore moves the
    // lower edge and Bottom the upper one.
    rd[0] = part.RD->Left.ToDouble();
    rd[1] = part.RD->Top.ToDouble();
    rd[2] = part.RD->Right.ToDouble();
    rd[3] = part.RD->Bottom.ToDouble();
  }
  // Insets that use up the whole width pass and give a box of width 0: a Rect 100 wide takes 50
  // and 50 but refuses 60 and 50. With insets of 0, a Rect whose right edge lies left of its left
  // edge is refused too.
  if (rect[2] - rect[0] < rd[0] + rd[2])
    throw Error(ERR_INCONSISTENCY, kFunction, __LINE__, 0, "insets wider than Rect");
  if (rect[3] - rect[1] < rd[1] + rd[3])
    throw Error(ERR_INCONSISTENCY, kFunction, __LINE__, 0, "insets higher than Rect");
  // Checked here although SaveLineEnding refuses the same paths, so that a bad ending is found
  // before any building starts.
  CheckLineEnding(style, lineEnding);

  // The form, its resources and graphics state: direct until the end. A turned box is drawn
  // in its own frame, which the form's Matrix turns onto Rect; its box and callout, given in
  // page space, are brought into that frame by a first cm.
  const std::int32_t rotation = GetRotation();
  const Mosk::Matrix frame = RotatedTextFrame({rect[0], rect[1], rect[2], rect[3]}, rotation);
  FormPtr form(new Sarn::Stream_XObject_Form());
  if (rotation == 0) {
    form->BBox = Sarn::SwapablePtr<Sarn::Rectangle>(new Sarn::Rectangle(rect[0], rect[1], rect[2], rect[3]));
    // Operators can use page coordinates as they are. For a Rect of 100 200 300 250 the Matrix
    // takes the BBox to 0 0 200 50, and the reader then moves that onto Rect.
    form->Matrix = {1, 0, 0, 1, -rect[0], -rect[1]};
  } else {
    const double across = std::abs(rect[2] - rect[0]), up = std::abs(rect[3] - rect[1]);
    // A quarter turn swaps the sides: a Rect 200 wide and 50 high gets a BBox of 0 0 50 200 at 90
    // or 270 degrees, and 0 0 200 50 at 180.
    const bool quarter = rotation % 180 != 0;
    form->BBox = Sarn::SwapablePtr<Sarn::Rectangle>(
        new Sarn::Rectangle(0, 0, quarter ? up : across, quarter ? across : up));
    const Mosk::Matrix onto = frame.Inverted();
    form->Matrix = {onto.a, onto.b, onto.c, onto.d, onto.e, onto.f};
  }
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources(new Sarn::Dictionary_Resource());
  resources->ProcSet.push_back("PDF");
  resources->ProcSet.push_back("Text");
  form->Resources = resources;
  Sarn::SwapablePtr<Sarn::Dictionary_GraphicsStateParameter> state(
      new Sarn::Dictionary_GraphicsStateParameter());
  const double opacity = GetOpacity();
  state->CA = Sarn::SwapablePtr<Sarn::Number>(new Sarn::Number(opacity));
  state->ca = Sarn::SwapablePtr<Sarn::Number>(new Sarn::Number(opacity));
  // The name is made before the insertion, while the map is still empty, which gives R0. The gs
  // operator below must use the same name.
  const Mosk::String stateName = "R" + ToString(std::to_string(resources->ExtGState.size()));
  resources->ExtGState.insert_or_assign(stateName, state);

  // A new form has no content, so the list starts empty.
  OperatorsPtr list = LoadOperatorsFromApStream(form);
  if (!list)
    list = std::allocate_shared<SarnContent::Operators>(Memory::Allocator<SarnContent::Operators>(),
                                                    COS::EncodingSettings{1, 100, 0, 0, 0},
                                                    core_->GetDocument().GetFormat().version);
  SarnContent::Operators& out = *list;
  // This cm and the form's Matrix are inverses, so box and callout can be written in page
  // coordinates. The inverse cm before BT cancels this one, leaving the text in the turned frame.
  if (rotation != 0) FreeTextAppend(out, new SarnContent::Operator_cm(frame));
  FreeTextAppend(out, new SarnContent::Operator_gs(stateName));
  const auto& bs = part.BS;
  // Without BS neither operator is written, and the PDF defaults apply: a solid line of width 1.
  if (bs.IsNotNull()) {
    FreeTextAppend(out, new SarnContent::Operator_d(SarnContent::RealList(bs->D.begin(), bs->D.end()), 0));
    FreeTextAppend(out, new SarnContent::Operator_w(bs->W));
  }
  // GetLineColor reads the first RG or G of the stream, so this has to stay ahead of the 0 G
  // written further down.
  if (hasLine) FreeTextAppend(out, new SarnContent::Operator_RG(line.at(0), line.at(1), line.at(2)));
  if (hasFill)
    FreeTextAppend(out, new SarnContent::Operator_rg(interior.at(0), interior.at(1), interior.at(2)));
  else if (whiteFill)
    FreeTextAppend(out, new SarnContent::Operator_g(1));
  if (cl.size() == 6) {
    FreeTextAppend(out, new SarnContent::Operator_m(cl[0], cl[1]));
    FreeTextAppend(out, new SarnContent::Operator_l(cl[2], cl[3]));
    FreeTextAppend(out, new SarnContent::Operator_l(cl[4], cl[5]));
    // s closes the current subpath before stroking. Moving back to the start opens a new subpath
    // of a single point, so the closing acts on that and no line is drawn from the third callout
    // point back to the first.
    FreeTextAppend(out, new SarnContent::Operator_m(cl[0], cl[1]));
    FreeTextAppend(out, new SarnContent::Operator_s());
  }
  // Takes hasFill and not whiteFill: an ending is not filled merely because the box is filled
  // white by default.
  SaveLineEnding(style, out, lineEnding, hasFill);
  const double boxX = rect[0] + rd[0];
  const double boxY = rect[1] + rd[1];
  // With a Rect of 100 200 300 260 and rd of 5 10 5 20 the box is 105 210 190 30. The checks above
  // keep both sides from being negative.
  const double boxWidth = rect[2] - rd[2] - rect[0] - rd[0];
  const double boxHeight = rect[3] - rd[3] - rect[1] - rd[1];
  FreeTextAppend(out, new SarnContent::Operator_re(boxX, boxY, boxWidth, boxHeight));
  // The box filled (white without a colour of its own, unless the style leaves it open) and
  // its edge stroked as the style says.
  const bool filled = hasFill || whiteFill;
  if (filled && boxStyle.border)
    FreeTextAppend(out, new SarnContent::Operator_B());
  else if (filled)
    FreeTextAppend(out, new SarnContent::Operator_f());
  else if (boxStyle.border)
    FreeTextAppend(out, new SarnContent::Operator_S());
  else
    FreeTextAppend(out, new SarnContent::Operator_n());
  // From here to Q the text is clipped to the box. W takes effect only with the painting operator
  // after it, and n ends the path without drawing it a second time.
  FreeTextAppend(out, new SarnContent::Operator_q());
  FreeTextAppend(out, new SarnContent::Operator_cm(Mosk::Matrix()));
  FreeTextAppend(out, new SarnContent::Operator_re(boxX, boxY, boxWidth, boxHeight));
  FreeTextAppend(out, new SarnContent::Operator_W());
  FreeTextAppend(out, new SarnContent::Operator_n());
  FreeTextAppend(out, new SarnContent::Operator_g(0));
  // Without a line colour no stroking colour is set at all, so that none is read back.
  if (hasLine) FreeTextAppend(out, new SarnContent::Operator_G(0));
  // These three stay empty when the file's own font is used or there are no lines; the later tests
  // of shown and encoding rely on that to tell the cases apart.
  Sarn::SwapablePtr<Sarn::Dictionary_Encoding> encoding;
  Sarn::SwapablePtr<Sarn::Dictionary_Font> font;
  std::optional<Helpers::ShownLines> shown;
  if (!lines.empty()) {
    // Undoes the dash and width taken from BS, so that they do not carry over into the text.
    FreeTextAppend(out, new SarnContent::Operator_d(SarnContent::RealList(), 0));
    FreeTextAppend(out, new SarnContent::Operator_w(1));
    // The lines' places are given in the turned box's own frame.
    if (rotation != 0) FreeTextAppend(out, new SarnContent::Operator_cm(frame.Inverted()));
    FreeTextAppend(out, new SarnContent::Operator_BT());
    if (drawnFont) {
      // Codes already checked against the file's own font: written as they are.
      resources->Font.insert_or_assign(boxStyle.fontName, boxStyle.font);
      FreeTextAppend(out, new SarnContent::Operator_Tf(boxStyle.fontName, boxStyle.fontSize));
    } else {
      encoding = FreeTextHelvEncoding();
      font = FreeTextHelvFont(encoding);
      resources->Font.insert_or_assign("Helv", font);
      shown.emplace(*core_, font, "Helv");
      FreeTextAppend(out, new SarnContent::Operator_Tf("Helv", boxStyle.fontSize));
    }
    // Has to stand between BT and ET, where GetTextColor looks for the text colour.
    FreeTextAppend(out, new SarnContent::Operator_rg(text.at(0), text.at(1), text.at(2)));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Td counts from the start of the line before: offsets 10 100 and then 0 -14 put the second
      // line at 10 86.
      FreeTextAppend(out, new SarnContent::Operator_Td(lines[i].x, lines[i].y));
      if (shown) {
        shown->Append(out, std::string_view(texts[i].data(), texts[i].size()), boxStyle.fontSize);
      } else {
        FreeTextAppend(out, new SarnContent::Operator_Tj(std::move(drawnTexts[i]), Sarn::Transformation(), false));
      }
    }
    FreeTextAppend(out, new SarnContent::Operator_ET());
  }
  FreeTextAppend(out, new SarnContent::Operator_Q());
  Mosk::String content;
  // The content is written out while only new objects are involved, so a failure up to here leaves
  // the annotation as it was.
  out.Save(std::make_shared<IO::StringBuffer>(&content));

  // The changes, in one go.
  Sarn::Document& document = core_->GetDocument();
  // The form already holds resources, so fonts put into its map now belong to the form that is
  // added below.
  if (shown) shown->AddFonts(resources->Font, *core_);
  annotation_.MakeWritable();
  annotation_->C.clear();
  if (hasFill) {
    annotation_->C.assign(interior.begin(), interior.begin() + 3);
  } else if (whiteFill) {
    annotation_->C.assign({1.0, 1.0, 1.0});
  }
  // Set only when Helvetica was used; a font taken over from the file is not added to the document
  // again.
  if (encoding.IsNotNull()) {
    document.AddNewObject(encoding);
    document.AddNewObject(font);
  }
  form->Data = std::move(content);
  document.AddNewObject(form);
  // Comes last, when the form has its data and is in the document, because this step gives up the
  // previous appearance.
  ReplaceNormalAppearance(form);
}

}  // namespace Velmora::Mosk::DAL
