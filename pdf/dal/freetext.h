#pragma once
// The handle of a free-text annotation: a text box on the page, optionally with a callout
// line that ends in a line-ending shape. Its geometry (CL, RD, BS) is read from the
// dictionary; its colours, its text lines and the ending shape are read back from the
// operators of its normal appearance, which SaveAppearanceStream writes. The order of those
// operators is therefore part of this class's contract:
//
//   gs R0, [d w when BS is present], RG line colour, rg fill colour (or 1 g),
//   [m l l m s: a callout of three points], the ending (re, m/c/h or m/l, painted),
//   re B (the box), q cm re W n 0 g 0 G,
//   (a box the style leaves open has no fill operator and is painted with S, or with n
//   when it has no edge either; without a line colour RG and G are left out)
//   [d w BT Tf rg (Td Tj)... ET when there are lines], Q
//
// A box with a Rotate begins with a cm that takes page space into its turned frame, and sets
// a second cm, back into that frame, right before its BT.
//
// The `s` that closes the callout group is where LoadLineEnding finds the ending again.
//
// Kept as the design has them:
// - LoadLineEnding and SaveLineEnding are not mirror images: a circle reads back with six
//   elements (a closing element after the four curves) and is written from five; a closed
//   arrow reads back with three and is written from four (with its closing element).
// - Path::GetElement past the end throws std::out_of_range.
// - The text is drawn at the caller's Td offsets in Helvetica (or in the file's own font the
//   caller's style names, when it can show the words), 12 point unless the caller's style
//   gives another size; Q is neither read nor written.
// - RD is read as the left, bottom, right and top insets (ISO 32000 lists left, top, right,
//   bottom); the appearance uses the same reading.
// - The previous indirect N is deleted from the document when a new appearance replaces it.
//
// SaveAppearanceStream checks everything it is given before it changes anything (an absent
// RD counts as 0 0 0 0), so a refused call leaves the annotation and the document as they
// were.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "pdf/content/operators.h"
#include "pdf/dal/markupannotation.h"
#include "pdf/dal/path.h"
#include "pdf/geometry/matrix.h"
#include "pdf/string.h"
#include "pdf/typed/resources/dictionaryfont.h"

namespace Velmora::Mosk::DAL {

class FreeText : public MarkupAnnotation {
 public:
  // One line of appearance text: UTF-8 text and the operands of the Td that places it.
  struct TextLine {
    Mosk::String text;
    double x = 0;
    double y = 0;
  };
  using TextLines = std::vector<TextLine>;
  // x0 y0 x1 y1 x2 y2 in page space; -1 marks a point that is not there.
  using Callout = std::array<double, 6>;
  // Top, bottom, left, right.
  using Insets = std::array<double, 4>;
  struct DashPattern {
    RealList dashes;
    double phase = 0;
  };

  // The line-ending style codes of LE; an absent LE reads as STYLE_NONE.
  enum LineEndingStyle : std::int32_t {
    STYLE_SQUARE = 0,
    STYLE_CIRCLE = 1,
    STYLE_DIAMOND = 2,
    STYLE_OPEN_ARROW = 3,
    STYLE_CLOSED_ARROW = 4,
    STYLE_NONE = 5,
    STYLE_BUTT = 6,
    STYLE_R_OPEN_ARROW = 7,
    STYLE_R_CLOSED_ARROW = 8,
    STYLE_SLASH = 9,
  };

  FreeText(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
      : MarkupAnnotation(std::move(annotation), std::move(page), std::move(core)) {}
  ~FreeText() override = default;

  // CL of four numbers gives x2 = y2 = -1; of six, all six; anything else six times -1.
  Callout GetCalloutCoordinates();
  // Sets M, then CL: x0 y0 x1 y1 when x0 >= 0, with x2 y2 when x2 >= 0 too; emptied (and not
  // written) when x0 is negative. The appearance stays as it is.
  void SetCalloutCoordinates(double x0, double y0, double x1, double y1, double x2, double y2);

  // The colours read from the appearance, converted from DeviceRGB into `kind` (20, 30,
  // 40) under the profile choice `layout`.
  // The first RG (or grey G) of N; ERR_WRONG_PARAM without AP, N or either.
  RealList GetLineColor(std::int32_t kind, std::int32_t layout);
  // The first rg (or grey g) after the last BT, before its ET; ERR_NOT_INITIALIZED without
  // AP or N, ERR_WRONG_PARAM without such a colour.
  RealList GetTextColor(std::int32_t kind, std::int32_t layout);
  // The fill colour set before the text box of the resolved normal form; empty when the box
  // has no fill of its own or there is no text. ERR_NOT_INITIALIZED without AP or N.
  RealList GetInteriorColor(std::int32_t kind, std::int32_t layout);

  // W of BS; without BS the width of Border, 1 when that is absent too.
  double GetLineWidth();
  // D of BS (empty without BS or D), phase 0; S is not consulted.
  DashPattern GetLineDashPattern();
  // W, and D with S, of BS as the shape annotations write them (annotation.cpp): each
  // removes AP and sets M; the phase is not stored.
  void SetLineWidth(double width);
  void SetLineDashPattern(const RealList& dashes, double phase);
  // RD as top, bottom, left, right; four times -1 without RD; ERR_INCONSISTENCY when the
  // insets do not fit into Rect.
  Insets GetInnerIndent();
  // The Td Tj pairs of the first text object of the resolved normal form, the text
  // converted to UTF-8. ERR_OBJECT_NOT_FOUND without a form or a text object closed by ET;
  // ERR_PDF_STRUCTURE for a Td not followed by Tj.
  TextLines GetTextFromApStream();

  // The size operand of the first Tf inside the first text object of the resolved normal
  // form, in the form's own units; 0 without a form, a text object or a Tf there.
  double GetAppearanceFontSize();
  // Where the normal form's space lies on the page: N's Matrix, then the scaling and
  // translation that take the BBox, so transformed, onto Rect, as readers place an
  // appearance. The identity without AP, N or a BBox, or for a BBox of no area.
  Mosk::Matrix GetAppearancePlacement();

  // What the normal appearance draws its words with, read through the content parser: at the
  // first operator that shows text inside a text object, the font in force (its resource name,
  // and its dictionary when the form's resources hold it), its size (the Tf operand scaled by
  // the text matrix and by the form's own cm, in the form's units) and the fill colour in force
  // as DeviceRGB, converted from its colour space (a device space, or one the form's resources
  // name for cs) as the renderer draws it on screen (black when the stream sets none; the
  // colour before where the renderer refuses one, as for a space the resources lack; empty for
  // a pattern).
  // drawsText is false, and the rest empty, without a form or without text shown in it.
  struct DrawnText {
    bool drawsText = false;
    Mosk::String fontName;
    Sarn::SwapablePtr<Sarn::Dictionary_Font> font;
    double fontSize = 0;
    RealList fill;
  };
  DrawnText GetDrawnText();
  // Rotate as 0, 90, 180 or 270 (degrees counterclockwise); 0 without it, for a value that is
  // not a number or not a multiple of 90.
  std::int32_t GetRotation();
  // The map from page space into the frame the words of a box turned by `rotation` are laid out
  // in: its origin at the lower left of the turned box as its text reads, its x axis along the
  // lines. Page space itself (the identity) for 0. `rect` is left, bottom, right, top.
  static Mosk::Matrix RotatedTextFrame(const std::array<double, 4>& rect, std::int32_t rotation);

  // LE as a LineEndingStyle code.
  std::int32_t GetLineEndingStyle();
  // Stores `style` (0 to 9, else ERR_WRONG_PARAM) as LE and sets M. The appearance stays:
  // the caller draws the new ending with SaveAppearanceStream.
  void SetLineEndingStyle(std::int32_t style);
  // Stores `text` as DA, the default appearance of text typed into the box (for example
  // "0 g /Helv 12 Tf"); an empty text is refused with ERR_WRONG_PARAM.
  void SetDefaultAppearance(const Mosk::String& text);
  // DA as stored; empty without DA.
  Mosk::String GetDefaultAppearance();
  // DS, the default style string, as UTF-8; empty without DS.
  Mosk::String GetDefaultStyle();
  // The ending shape drawn in the resolved normal form; empty without one.
  Path GetLineEnding();
  // Fills `path` with the shape that follows the first `s` of `operators`, read as the
  // annotation's style; ERR_PDF_SYNTAX for a missing or unexpected operator, the elements
  // read before it kept.
  void LoadLineEnding(const Sarn::Content::Operators& operators, Path& path);
  // Appends the operators drawing `path` as the annotation's style, filled when `hasFill`;
  // ERR_WRONG_FORMAT, appending nothing, when the path has not the shape the style needs.
  void SaveLineEnding(Sarn::Content::Operators& operators, const Path& path, bool hasFill);

  // The same two conversions for a given style code.
  static void LoadLineEnding(std::int32_t style, const Sarn::Content::Operators& operators, Path& path);
  static void SaveLineEnding(std::int32_t style, Sarn::Content::Operators& operators, const Path& path,
                             bool hasFill);
  // ERR_WRONG_FORMAT (naming SaveLineEnding) when `path` has not the shape `style` needs.
  static void CheckLineEnding(std::int32_t style, const Path& path);

  // How SaveAppearanceStream draws the box and its text beyond the colours.
  struct BoxStyle {
    // The Tf size of the text; a size that is not above 0 and finite is refused.
    double fontSize = 12;
    // Without an interior colour the box is filled white and C becomes 1 1 1; when false it
    // is left unfilled, so the page shows through, and C is removed.
    bool whiteWithoutFill = true;
    // Whether the box's edge is stroked. Without it, and without a callout, the line colour
    // may be empty: no RG is written then.
    bool border = true;
    // The font the file's appearance drew its words with (GetDrawnText): used under its resource
    // name when it has a code and a glyph for every character of the lines; Helvetica otherwise.
    Mosk::String fontName;
    Sarn::SwapablePtr<Sarn::Dictionary_Font> font;
  };

  // Writes a new normal appearance: the box in `lineColor` (required) filled with
  // `interiorColor` (empty: as `style` says), the callout with `lineEnding`, and `lines`
  // in `textColor`; C becomes the fill colour. A box with a Rotate gets a form whose BBox is the
  // turned box and whose Matrix turns it onto Rect; its lines' Td are then in the frame
  // RotatedTextFrame gives. Colours are DeviceRGB triples. Every argument
  // is checked first (ERR_WRONG_PARAM for a colour, ERR_WRONG_FORMAT for the ending,
  // ERR_INCONSISTENCY for RD wider or higher than Rect, ERR_WRONG_PARAM for text that is not
  // UTF-8 or a font size not above 0); a refused call changes nothing.
  void SaveAppearanceStream(const RealList& lineColor, const RealList& interiorColor,
                            const RealList& textColor, Path lineEnding, TextLines lines,
                            const BoxStyle& style);
  void SaveAppearanceStream(const RealList& lineColor, const RealList& interiorColor,
                            const RealList& textColor, Path lineEnding, TextLines lines) {
    SaveAppearanceStream(lineColor, interiorColor, textColor, std::move(lineEnding), std::move(lines), BoxStyle());
  }

 private:
  const Sarn::Dictionary_Annotation::FreeText& Part() const { return annotation_->FreeTextPart(); }
  // The operators of N itself (not the resolved form); empty without AP or N.
  OperatorsPtr LoadNormalOperators();
  RealList ConvertRgb(const RealList& rgb, std::int32_t kind, std::int32_t layout);
  // Each line's text in the codes of `style`'s font; false when there is no such font, or it
  // lacks a code or a glyph for some character.
  bool EncodeInDrawnFont(const BoxStyle& style, const TextLines& lines, std::vector<Mosk::String>& encoded);
};

}  // namespace Velmora::Mosk::DAL
