// Paragraph pieces of Publisher and PowerPoint through automation: tab stops found or added on
// a paragraph or a text frame, the empty paragraph of a Publisher story, the text boxes of a
// paragraph or a column and their line spacing, and the text box of one token.
#include <cmath>

#include "engine/layout/token.h"
#include "engine/writers/document/automation/automation.h"
#include "engine/writers/document/automation/presentationtext.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

namespace {

// Finds the stop at `p` in `stops` (count member `countId`, position member `positionId`),
// adding one through `add` when it is missing and there are fewer than 20; answers the index
// where the search ended.
template <class Add>
std::int32_t FindOrAddTabStop(OfficeObject& stops, std::int32_t countId, std::int32_t positionId, std::int32_t p,
                              Add add) {
  // The scan relies on the stops standing in ascending order. With stops at 36, 72 and 108 and `p`
  // = 80 it passes the first two, breaks at 108 and answers 3, the place a stop at 80 takes in
  // that order. When every stop lies before `p` the answer is `count` + 1.
  DispatchDriver& handle = stops.Handle();
  const Variant countAnswer = handle.InvokeHelper(countId, CallKind::kPropertyGet, {});
  // An answer of another type counts as no stops, so the loop is skipped and `add` runs at once.
  const std::int32_t count = countAnswer.type == Variant::kI4 || countAnswer.type == Variant::kI2 ? countAnswer.integer : 0;
  std::int32_t i = 1;
  for (; i <= count; ++i) {
    OfficeObject stop(handle.InvokeHelper(0, CallKind::kMethod, {Variant::I4(i)}));
    if (stop.IsEmpty()) continue;
    const Variant at = stop.Handle().InvokeHelper(positionId, CallKind::kPropertyGet, {});
    // The fraction is cut off before comparing, so a stop stored at 72.6 matches `p` = 72.
    const auto position = static_cast<std::int32_t>(
        at.type == Variant::kR4 || at.type == Variant::kR8 || at.type == Variant::kDate ? at.real : at.integer);
    if (position == p) return i;
    if (position >= p) break;
  }
  // With 20 or more stops nothing is added, yet the index is still answered, so the result does
  // not prove that a stop exists at `p`.
  if (count < 20) add();
  return i;
}

}  // namespace

// `position` is in points and loses its fraction. Anything below 1 answers 0 without touching the
// paragraph, which WriteFlowingParagraph takes as no tab before the token; an answer of 1 or more
// makes it write one.
std::int32_t PDF2Document::FindOrAddPublisherTab(PublisherTextRange& range, double position) {
  const auto p = static_cast<std::int32_t>(position);
  if (p <= 0) return 0;
  PublisherParagraphFormat format = range.ParagraphFormat();
  OfficeObject stops = format.TabStops();
  return FindOrAddTabStop(stops, 3, 3, p, [&] {
    stops.Handle().InvokeHelper(5, CallKind::kMethod, {Variant::I4(p), Variant::I4(0), Variant::I4(0)});
  });
}

// The search uses the whole-point `p`, but a new stop gets the unrounded `position`. The
// truncation in FindOrAddTabStop lets a later call with the same position find that stop again
// instead of adding a second.
std::int32_t PDF2Document::FindOrAddPowerPointTab(PowerPointTextFrame& frame, double position) {
  const auto p = static_cast<std::int32_t>(position);
  if (p <= 0) return 0;
  OfficeObject ruler(frame.Handle().InvokeHelper(2005, CallKind::kPropertyGet, {}));
  OfficeObject stops(ruler.Handle().InvokeHelper(2003, CallKind::kPropertyGet, {}));
  return FindOrAddTabStop(stops, 11, 2004, p, [&] {
    stops.Handle().InvokeHelper(2004, CallKind::kMethod, {Variant::I4(1), Variant::R4(static_cast<float>(position))});
  });
}

// The units differ: `leftIndent` and `lineSpacing` are passed on in points, while `rightValue` is
// in twips and divided as an integer, so 50 becomes 2.
void PDF2Document::WritePublisherEmptyParagraph(std::int32_t leftIndent, std::int32_t rightValue,
                                                PublisherTextRange& range, double lineSpacing) {
  PublisherParagraphFormat format = range.ParagraphFormat();
  format.SetSpaceBefore(0.0);
  format.SetSpaceAfter(0.0);
  format.SetLineSpacingRule(4);
  format.SetLineSpacing(lineSpacing);
  format.SetLeftIndent(leftIndent);
  format.SetRightIndent(rightValue / 20);
  // The carriage return closes the paragraph, so what follows belongs to the next one. The caller
  // must then raise `paragraphCount`, as WriteFlowingParagraph does, or its next line would
  // address this paragraph again.
  range.Characters(1, 1).SetText(u"\r");
}

// Fills the caller's three objects in order, since the frame comes from the new shape and the
// range from that frame.
void PDF2Document::AddPublisherParagraphBox(std::int32_t left, std::int32_t top, std::int32_t width,
                                            std::int32_t height, PublisherShape& shape, PublisherTextFrame& frame,
                                            PublisherTextRange& range) {
  PublisherShapes shapes(publisherShapes.shapes);
  shape = shapes.AddTextbox(Variant::I4(left), Variant::I4(top), Variant::I4(width), Variant::I4(height));
  shape.ClearMember80();
  frame = shape.TextFrame();
  range = frame.TextRange();
  frame.ClearMargins();
}

void PDF2Document::AddPowerPointTextBox(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                                        PowerPointShape& shape, PowerPointTextFrame& frame,
                                        PowerPointTextRange& range) {
  PowerPointShapes shapes(powerPointShapes.shapes);
  shape = shapes.AddTextbox(Variant::I4(left), Variant::I4(top), Variant::I4(width), Variant::I4(height));
  frame = shape.TextFrame();
  range = frame.TextRange();
  frame.ClearMargins();
  // Without wrapping, text a little wider than the box stays on one line.
  frame.SetWordWrap(false);
}

void PDF2Document::SetPowerPointLineSpacing(PowerPointTextRange& range, std::int32_t within) {
  // The paragraph format answers its members by name only; one it refuses keeps its value.
  OfficeObject format = range.ParagraphFormat();
  // The rules are switched to points before the spacings are set, so that `within` is read as
  // points and not as a number of lines.
  PutPropertyByName(format.Handle(), u"LineRuleBefore", Variant::I4(0));
  PutPropertyByName(format.Handle(), u"LineRuleWithin", Variant::I4(0));
  PutPropertyByName(format.Handle(), u"SpaceBefore", Variant::I4(0));
  PutPropertyByName(format.Handle(), u"SpaceWithin", Variant::I4(within));
}

// One box per token, sized by FlowingBoxGeometry. For a top of 100, a baseline of 110, a width of
// 50 and a size of 10, with no overlapping line below, the box is 15 high and 65 wide. Exactly one
// of the two range arguments of PutTokenTextPubPPT is set, according to the application being
// driven.
void PDF2Document::FlowingWriteOfficeBox(Token& V, double c) {
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  FlowingBoxGeometry(V, left, top, width, height);
  if (presentationKind == 2) {
    PowerPointShape shape;
    PowerPointTextFrame frame;
    PowerPointTextRange range;
    AddPowerPointTextBox(left, top, width, height, shape, frame, range);
    PutTokenTextPubPPT(document, V, nullptr, &range, currentFont, false, 0, false, false, false, c);
    return;
  }
  PublisherShapes shapes(publisherShapes.shapes);
  PublisherShape shape = shapes.AddTextbox(Variant::I4(left), Variant::I4(top), Variant::I4(width), Variant::I4(height));
  PublisherTextFrame frame = shape.TextFrame();
  frame.ClearMargins();
  PublisherTextRange range = frame.TextRange();
  PutTokenTextPubPPT(document, V, &range, nullptr, currentFont, false, 0, false, false, false, c);
}

}  // namespace Velmora::Tolk
