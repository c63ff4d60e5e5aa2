#pragma once
// The content token of one text-showing operator (Tj, ', " or TJ) of a page: the piece of
// text the page-editing views select, measure, move, rotate, scale, skew and recolour.
//
// Nothing is kept in the token. The text state that applies to its operator (font and
// size, character and word spacing, horizontal scaling, leading, the text matrix) is read
// again from the operator list on every call: the parameters by walking backwards from a
// position (skipping complete q/Q blocks), the text matrix by replaying the text object from
// its BT or last Tm up to the position.
//
// Geometry. The operator keeps a second cached transformation besides its CTM: the text
// matrix followed by the CTM (text space to page space), filled by the first token made for
// the operator. The text box in text space is, for horizontal writing, the rectangle from
// (0, 0) to (width, font size); for vertical writing the glyphs hang below the current point
// and are centred on it, so the box runs from (−width / 2, −height) to (width / 2, 0), where
// the height is the absolute vertical displacement of the text and the width the font size.
// Hit tests and bounding boxes take page-space points and give page-space rectangles.
//
// Edits change the cached transformation, then rewrite the text-positioning operators (Tm,
// Td) so that this text is drawn at its new place and the text before and after it on the
// page stays where it was. Every argument must be finite (ERR_WRONG_PARAM otherwise), and
// every lookup an edit needs is done before the first change, so a failing edit changes
// nothing.
//
// For the application's editors: a text token is never wrapped in a q/Q pair. A colour
// change that could only be confined to this text by such a pair (because the colour in
// force is shared with later painting operators and cannot be set again right before the
// text alone) is refused with ERR_OBJ_NOT_SUPPORTED_OPERATION and changes nothing; so
// recolouring text can fail where recolouring a shape succeeds. Editors show that error to
// the user rather than treat it as a fault.
#include <cstdint>
#include <memory>
#include <string_view>

#include "pdf/edit/pathtoken.h"
#include "pdf/fonts/basicfont.h"

namespace Velmora::Mosk::DAL {

class TextToken : public PathToken {
 public:
  using FontPtr = Helpers::FontDictionaryPtr;

  // Text state values when no operator sets them.
  static constexpr double kDefaultCharSpacing = 0;
  static constexpr double kDefaultWordSpacing = 0;
  static constexpr double kDefaultHorizontalScaling = 100;
  static constexpr double kDefaultLeading = 0;

  // ERR_WRONG_PARAM, with the operator's id as the extra value, unless the operator at
  // `position` shows text. Fills the operator's text-to-page cache (the text matrix in
  // force, followed by the CTM) unless an earlier token already did; a failure leaves the
  // cache unset and no token.
  TextToken(std::shared_ptr<Core> core, std::shared_ptr<Content> content, Position position);
  ~TextToken() override = default;

  // ---- text state, each in force when the operator at `position` is about to run
  // (`position` itself included); `setter` is the operator that set it, the end of the list
  // when none did and the default applies.

  // Character spacing (Tc, or the ac of a ").
  double GetTcRel(Position position, Position& setter) const;
  // Word spacing (Tw, or the aw of a ").
  double GetTwRel(Position position, Position& setter) const;
  // Horizontal scaling in percent (Tz).
  double GetThRel(Position position, Position& setter) const;
  // Leading (TL, or minus the ty of a TD).
  double GetTlRel(Position position, Position& setter) const;
  // The horizontal scaling in force before the token's operator.
  double GetTh() const;
  // The font size; the font dictionary and the operator that set both (a Tf, or a gs whose
  // graphics-state dictionary has a Font entry). ERR_PDF_SYNTAX when no font is in force,
  // ERR_INCONSISTENCY when the content has no resources or the gs dictionary no Font.
  double GetFontInfoRel(Position position, FontPtr& font, Position& setter) const;
  // The font in force before the token's operator.
  double GetFontInfo(FontPtr& font, Position& setter) const;
  // The nearest BT or Tm at or before `position` (the end of the list stands for the last
  // operator), skipping nothing. ERR_PDF_STRUCTURE when there is none.
  Position GetTmInitOpRel(Position position) const;
  // The text matrix in force when the operator at `position` is about to run, replayed
  // from the BT or Tm that starts it. `position` is a text-showing operator or the position
  // right after one; a BT or Tm there is ERR_WRONG_PARAM. ERR_PDF_SYNTAX when text is
  // shown without a font.
  Matrix GetTmRel(Position position) const;
  // The text matrix at which the token's own text starts: the one in force before its
  // operator, moved to the next line for a ' or " (which start a new line themselves).
  Matrix GetTm() const;
  // Moves `tm` over the glyphs of `text`, one character code at a time, with the font
  // `helper` at size `tfs`, character spacing `tc`, word spacing `tw` (for the single-byte
  // code 32 only) and horizontal scaling `th` in percent.
  static void AdvanceTm(Matrix& tm, std::string_view text, bool horizontal, Helpers::BasicFont& helper, double tfs,
                        double tc, double tw, double th);
  // The size of the token's text in text space: horizontal writing gives the advance as
  // the width and the font size as the height; vertical writing the absolute vertical
  // displacement as the height and the font size as the width.
  void GetTextWidthHeight(double& width, double& height) const;

  // ---- transformation (the text-to-page cache instead of the CTM)

  // The operator's text-to-page cache; ERR_INCONSISTENCY when the operator shows no text.
  Sarn::Transformation& GetTMCTMCacheRef();
  const Sarn::Transformation& GetTMCTMCacheRef() const;

  // The base reset alone: the identity text-to-page transformation; colours stay.
  void ResetPropertiesToDefaults() override;
  void GetTransformationMatrix(Matrix& matrix) const override;
  void SetTransformationMatrix(const Matrix& matrix) override;
  double GetTranslateX() const override;
  void TranslateX(double dx) override;
  double GetTranslateY() const override;
  void TranslateY(double dy) override;
  void GetTranslate(double& x, double& y) const override;
  void Translate(double dx, double dy) override;
  double GetRotate() const override;
  void Rotate(double px, double py, double angle) override;
  double GetScaleX() const override;
  void ScaleX(double px, double py, double factor) override;
  double GetScaleY() const override;
  void ScaleY(double px, double py, double factor) override;
  void GetScale(double& x, double& y) const override;
  void Scale(double px, double py, double factorX, double factorY) override;
  double GetSkewX() const override;
  void SkewX(double px, double py, double angle) override;
  double GetSkewY() const override;
  void SkewY(double px, double py, double angle) override;
  void GetSkew(double& angleX, double& angleY) const override;
  void Skew(double px, double py, double angleX, double angleY) override;
  void ShearX(double px, double py, double factor) override;
  void ShearY(double px, double py, double factor) override;
  void Shear(double px, double py, double factorX, double factorY) override;
  void FlattenTransformation() override;

  // True when the page point lies in the text box, its edges included.
  bool IsInside(double x, double y) const override;
  // The smallest page rectangle holding the text box's four corners.
  void GetBoundingRectangle(Rect& rect) const override;
  // An editing frame: `matrix` is the matrix of the transformation's components alone and
  // `rect` the bounding rectangle of the text box under its matrix part.
  void GetBoundingArea(Rect& rect, Matrix& matrix) const override;

  // Rewrites the text-positioning operators so that the text is drawn by the cached
  // text-to-page transformation: a Tm right before the token (or the Tm that starts its
  // text, when no other text lies between them), after ExcludeOpFromLinePar.
  void UpdateTMOps();
  // Makes the text after the token independent of the token's text matrix: a Tm after
  // the token restores the matrix the following text expects, and the next line's first
  // positioning operator is corrected to start from the line's own start.
  void ExcludeOpFromLinePar();
  // The first text-showing operator of the token's line (the token itself for a ' or ").
  // ERR_PDF_STRUCTURE when the walk runs off the start of the content.
  Position GetLineFirstOp() const;
  // The last text-showing operator of the token's line; ERR_PDF_STRUCTURE when the walk
  // runs off the end of the content.
  Position GetLineLastOp() const;
  // The last text-showing operator before the next Tm or ET; ERR_PDF_STRUCTURE as above.
  Position GetParLastOp() const;

 private:
  struct TextState;
  struct LinePlan;
  // The text state replayed up to `position` (excluded).
  TextState Replay(Position position, const char* function) const;
  // The text box (left, bottom, right, top) in text space.
  Rect GetTextBox() const;
  // What ExcludeOpFromLinePar and UpdateTMOps will change, read before anything changes.
  LinePlan PlanLineExclusion(const char* function) const;
  void ApplyLineExclusion(const LinePlan& plan);
  LinePlan PlanTMUpdate(const Matrix& target, const char* function) const;
  void ApplyTMUpdate(const LinePlan& plan);
  // Backs the operator up, stores `next` in its cache and rewrites the positioning.
  void CommitTransformation(const Sarn::Transformation& next, const char* function);
};

using TextTokenPtr = std::shared_ptr<TextToken>;

}  // namespace Velmora::Mosk::DAL
