#pragma once
// The model of a free text annotation: a box of text on the page, with an optional callout of
// up to three points (start with its ending shape, knee, end on the box). It is the one model
// that writes an appearance: a change of box, colour or text regenerates the annotation's
// appearance through the library, so that other readers show what the user sees.
//
// Callout points and text positions are scene coordinates (y downwards). The text lines are
// (text, position) pairs: the first position is absolute, each further one the offset from
// the line before, as the appearance's Td operators place them.
#include <QPair>
#include <QTransform>
#include <QVector>
#include <memory>

#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class FreeText;
}

namespace Velmora::Kax {

using FreeTextLines = QVector<QPair<QString, QPointF>>;

// How a box's text is laid out when its appearance is drawn again: the first baseline's
// offset from the box's top left corner, the step from one baseline to the next and the
// font size, all in page units; and the text's colour.
struct FreeTextLayout {
  QPointF first{2, 14};
  qreal step = 14.4;
  qreal size = 12;
  QColor color{Qt::black};
};

// The font a file's appearance drew a box's words with, kept so that a new appearance can draw
// them in it again.
struct FreeTextDrawnFont;

// The box's looks beyond its colours that an appearance is drawn with: the text's size, whether
// a box without a fill colour is filled white (else the page shows through), whether its edge
// is drawn, and the font of the file's appearance (none: the usual one).
struct FreeTextBoxLook {
  qreal fontSize = 12;
  bool whiteWithoutFill = true;
  bool border = true;
  std::shared_ptr<const FreeTextDrawnFont> font;
};

class FreeTextAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  FreeTextAnnotation(std::shared_ptr<Mosk::DAL::FreeText> annotation, IPage* page);
  ~FreeTextAnnotation() override;

  int GetType() const override { return AnnotationFreeText; }
  // Moves the rectangle and the callout; the appearance stays as it is, placed by readers on
  // the moved rectangle, so that the box shows what it showed. A zero offset only
  // re-announces the geometry.
  void MoveBy(const QPointF& offset) override;

  // The box the text is laid out in: the bounding rectangle less the inner indents (RD), in
  // scene coordinates. The bounding rectangle itself without indents or when they cannot be read.
  QRectF GetTextEditRect();
  // Reads the text edit rectangle, keeps it and returns it.
  QRectF CacheTextEditRect();
  // The rectangle kept by the last CacheTextEditRect; (0, 0, 0, 0) before the first.
  QRectF GetCachedTextEditRect() const { return textEditRect_; }

  // Zero to three points; empty on failure.
  QVector<QPointF> GetCalloutCoordinates();
  // Writes a changed callout (none or more than three points remove it). With `force` only
  // announces the points.
  void SetCalloutCoordinates(const QVector<QPointF>& points, bool force = false);
  // 1 on failure.
  qreal GetLineWidth();
  // LineEndingNone on failure.
  Annotations::LINE_ENDING_STYLE GetCalloutEndingStyle();
  // The ending shape drawn in the appearance; empty on failure.
  QPainterPath GetCalloutEndingPath();
  // Transparent when there is no fill colour, on failure, or for a colour that is not RGB.
  QColor GetInteriorColor();
  // Transparent when there is none; invalid on failure or for a colour that is not RGB.
  QColor GetTextColor();
  // The font size and text colour DA gives for typed text: the operand of Tf (12 without one)
  // and the last g, rg or k colour (black without one).
  void ReadDefaultStyle(qreal* size, QColor* color);
  // The size and colour the file gives the text: what the appearance's words are drawn with
  // (their first Tf and the fill colour in force there, in page units), else what DS names,
  // else what RC's style names, and DA's only when the appearance draws no words; 12 and black
  // when none of them gives one. With `font`, also the font the words are drawn in, when the
  // appearance's resources hold it.
  void ReadTextStyle(qreal* size, QColor* color, std::shared_ptr<const FreeTextDrawnFont>* font = nullptr);
  // Rotate: 0, 90, 180 or 270 degrees counterclockwise; 0 on failure.
  int GetRotation();
  // The map from scene coordinates into the frame a turned box's words are laid out in, for the
  // bounding rectangle `rect` (scene coordinates): y downwards, its origin at the top left of
  // the box as its words read. The identity for a box that is not turned.
  QTransform GetTextFrame(const QRectF& rect);
  // The layout of the text the appearance shows, for drawing it again: its first line's place
  // in the box and its line step when the appearance gives them, with ReadTextStyle's size and
  // colour.
  FreeTextLayout ReadTextLayout();
  // Writes `color` into DA as the colour of typed text, keeping DA's font.
  void SetDefaultTextColor(const QColor& color);
  QColor GetLineColor();
  // The solid pattern for an empty dash list; no dashes at all on failure.
  DashPattern GetDashPattern();
  // Each writes its entry and announces it; a failure writes nothing and announces nothing.
  // The width and the dash pattern (W, D and S of BS) remove the appearance, the ending
  // style (LE) keeps it: SaveAppearanceStream draws them anew.
  void SetLineWidth(qreal width);
  void SetDashPattern(const DashPattern& pattern);
  void SetCalloutEndingStyle(Annotations::LINE_ENDING_STYLE style);
  // The appearance's text lines where they show on the page (the appearance placed on the
  // rectangle as readers place it), in the frame of GetTextFrame for a turned box; empty on
  // failure, which `*read` (when given) tells apart from an appearance without text.
  FreeTextLines GetTextFromAppStream(bool* read = nullptr);
  // Regenerates the appearance from the colours (transparent or invalid: none), the ending
  // shape and the text lines, with the annotation's own box, indents, callout, border and
  // opacity, and `look`.
  void SaveAppearanceStream(const QColor& lineColor, const QColor& interiorColor, const QColor& textColor,
                            const QPainterPath& calloutEnding, const FreeTextLines& lines,
                            const FreeTextBoxLook& look = FreeTextBoxLook());

 signals:
  void TextEditRectChanged(QRectF rect);
  void CalloutCoordinatesChanged(QVector<QPointF> points);
  void InteriorColorChanged(QColor color);
  void TextColorChanged(QColor color);
  void LineColorChanged(QColor color);
  void LineWidthChanged(qreal width);
  void DashPatternChanged(Velmora::Kax::DashPattern pattern);
  void CalloutEndingStyleChanged(Velmora::Kax::Annotations::LINE_ENDING_STYLE style);
  void AppearanceStreamChanged();

 private:
  QColor ReadColor(int which, const char* function, const QColor& failure);
  // What DA gives: the Tf size (0 without one) and the colour (invalid without one).
  void ReadDefaultAppearance(qreal* size, QColor* color);

  std::shared_ptr<Mosk::DAL::FreeText> freeText_;
  QRectF textEditRect_{0, 0, 0, 0};
};

// A copy of `path` with every point moved by `offset`, element kinds kept.
QPainterPath TranslatedFreeTextPath(const QPainterPath& path, const QPointF& offset);

// `text` laid out in `box` (scene coordinates, y downwards) as `layout` says: each paragraph
// broken into lines at spaces where it is wider than the box, a word wider than the box broken
// between its characters, so that no word is cut off at the box's side. The first position
// is absolute, each further one the offset from the line before.
FreeTextLines LayOutFreeText(const QString& text, const QRectF& box, const FreeTextLayout& layout);

}  // namespace Velmora::Kax
