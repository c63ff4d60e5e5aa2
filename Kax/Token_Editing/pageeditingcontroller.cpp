/*
 * Turns clicks and area selections on a page into a selection frame, and the frame's requests into
 * undo commands. The Process methods for requests pass token infos, redraw areas and the change to
 * a command, together with this controller. The Apply methods look the tokens up again by their
 * infos, change them if asked, redraw the page areas and refresh the frame. At most one frame is
 * current, and the selection, drop and apply paths share it through frame_.
 */
#include "Kax/Token_Editing/pageeditingcontroller.h"

#include "Kax/Token_Editing/boundingbox.h"
#include "Kax/Token_Editing/boundingboxrect.h"
#include "Kax/Token_Editing/pdfpagecontenteditor.h"
#include "Kax/Token_Editing/pdftokencommands.h"
#include "Kax/Token_Editing/tokeneditselecttool.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Views/pageitemmousehandler.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"

namespace Velmora::Kax {

namespace {

// The comparison is exact, so Ctrl together with Shift does not count, and neither does a null
// event.
bool PageEditingCtrlOnly(const QGraphicsSceneMouseEvent* event) {
  return event && event->modifiers() == Qt::ControlModifier;
}

}  // namespace

PageEditingController::PageEditingController(QObject* pageItem)
    : QObject(pageItem), pageItem_(qobject_cast<MainDocViewPageItem*>(pageItem)) {
  // The static initialiser registers the types once per process, however many controllers are
  // made, so that Qt can carry them by name, as in queued signals.
  static const int registered = [] {
    qRegisterMetaType<TokenTransformationData>("Velmora::Kax::TokenTransformationData");
    qRegisterMetaType<TokenInfo>("Velmora::Kax::TokenInfo");
    return 0;
  }();
  (void)registered;
}

// The frame's scene items belong to the page item's layer; the frame object goes with the
// controller.
PageEditingController::~PageEditingController() { delete frame_; }

BoundingBox* PageEditingController::GetBoundingBox() const { return frame_; }

// Gives null without a page item or when its page is not a PdfPage, so callers test the result
// before using it.
PdfPage* PageEditingController::Page() const {
  return pageItem_ ? dynamic_cast<PdfPage*>(pageItem_->GetPage()) : nullptr;
}

// Tool 1 installs a selection tool in the mouse handler, while 2 to 4 go to the current frame.
// Without a frame those are dropped, as a new frame starts with tool 2.
void PageEditingController::SetTool(unsigned tool) {
  if (tool < 1 || tool > 4 || !pageItem_) return;
  if (tool == 1) {
    auto* handler = qobject_cast<TokenEditMouseHandler*>(pageItem_->GetMouseHandler(3));
    // Checked before the selection tool is created, so that none is left without a handler to take
    // it.
    if (!handler) return;
    auto* select = new TokenEditSelectTool(pageItem_, pageItem_->GetLayerItem(MainDocViewPageItem::ContentEditingLayer));
    connect(select, qOverload<QGraphicsSceneMouseEvent*, QPointF>(&TokenEditSelectTool::AreaSelectionChanged), this,
            &PageEditingController::ProcessPageClickRequest);
    connect(select, qOverload<QGraphicsSceneMouseEvent*, QRectF>(&TokenEditSelectTool::AreaSelectionChanged), this,
            &PageEditingController::ProcesPageAreaSelectionRequest);
    handler->SetTool(select);
    return;
  }
  if (frame_) frame_->SetTool(static_cast<int>(tool));
}

void PageEditingController::DropFrame() {
  if (!frame_) return;
  // The call may come from inside the frame's own rectangle, through RemoveToken and
  // DropEmptyFrame, so deleting at once would destroy an object that is still running. Clearing
  // frame_ now makes the rest of the controller see no frame already.
  frame_->deleteLater();
  frame_ = nullptr;
}

void PageEditingController::DropEmptyFrame(BoundingBox* frame) {
  // A frame that is no longer current must not take its successor down with it.
  if (frame != frame_) return;
  DropFrame();
}

// Needs a page item, which the callers ensure by first getting an editor from Page(). The
// connections end with the rectangle, so a replaced frame needs no disconnecting.
void PageEditingController::MakeFrame(const PdfTokenPtr& token) {
  DropFrame();
  frame_ = new BoundingBox(token, pageItem_, pageItem_->GetLayerItem(MainDocViewPageItem::ContentEditingLayer), 2);
  BoundingBoxRect* rect = frame_->GetRectItem();
  connect(rect, &BoundingBoxRect::TranslateRequest, this, &PageEditingController::ProcessTranslateTokensRequest);
  connect(rect, &BoundingBoxRect::RotateRequest, this, &PageEditingController::ProcessRotateTokensRequest);
  connect(rect, &BoundingBoxRect::ScaleRequest, this, &PageEditingController::ProcessScaleTokensRequest);
  connect(rect, &BoundingBoxRect::SkewRequest, this, &PageEditingController::ProcessSkewTokensRequest);
}

// Reads the transformation of a lone token for TokenSelectionChanged. A selection of several has
// no single set of values and is announced with a default-built structure instead.
TokenTransformationData PageEditingController::Payload(PdfToken& token) {
  TokenTransformationData data;
  token.GetTranslate(data.translateX, data.translateY);
  data.rotation = token.GetRotate();
  token.GetScale(data.scaleX, data.scaleY);
  token.GetSkew(data.skewX, data.skewY);
  data.singleToken = true;
  return data;
}

void PageEditingController::ProcessPageClickRequest(QGraphicsSceneMouseEvent* event, QPointF point) {
  PdfPage* page = Page();
  PDFPageContentEditor* editor = page ? page->GetContentEditor() : nullptr;
  if (!editor) return;
  const PdfTokenPtr token = editor->GetTokenAt(point);
  if (!token) {
    // A click beside the tokens clears the selection, unless Ctrl is held, where a near miss would
    // lose what was gathered so far.
    if (!PageEditingCtrlOnly(event)) DropFrame();
    return;
  }
  // Ctrl extends an existing frame; with no frame yet it starts one just like a plain click.
  if (PageEditingCtrlOnly(event) && frame_) {
    frame_->AddToken(token);
    emit TokenSelectionChanged(TokenTransformationData{});
    return;
  }
  MakeFrame(token);
  emit TokenSelectionChanged(Payload(*token));
}

void PageEditingController::ProcesPageAreaSelectionRequest(QGraphicsSceneMouseEvent* event, QRectF area) {
  PdfPage* page = Page();
  PDFPageContentEditor* editor = page ? page->GetContentEditor() : nullptr;
  if (!editor) return;
  const QList<PdfTokenPtr> tokens = editor->GetTokensInArea(area);
  if (tokens.isEmpty()) {
    if (!PageEditingCtrlOnly(event)) DropFrame();
    return;
  }
  if (PageEditingCtrlOnly(event) && frame_) {
    for (const PdfTokenPtr& token : tokens) frame_->AddToken(token);
    emit TokenSelectionChanged(TokenTransformationData{});
    return;
  }
  // The first token creates the frame and the others join it, so an area with two or more distinct
  // tokens also sets the flatten flag.
  MakeFrame(tokens.first());
  for (qsizetype i = 1; i < tokens.size(); ++i) frame_->AddToken(tokens[i]);
  emit TokenSelectionChanged(tokens.size() == 1 ? Payload(*tokens.first()) : TokenTransformationData{});
}

// Infos are passed on instead of pointers, since ChangeTokens looks the tokens up anew from them.
QVector<TokenInfo> PageEditingController::FrameTokens() const {
  QVector<TokenInfo> infos;
  if (frame_)
    for (const PdfTokenPtr& token : frame_->GetTokens()) infos.append(token->GetTokenInfo());
  return infos;
}

void PageEditingController::ProcessTranslateTokensRequest(QVector<QRectF> areas, qreal dx, qreal dy) {
  // The command is created once a document is known to take it; without one the request has no
  // effect.
  if (PdfDocument* document = Document())
    document->PushUndoCommand(new PdfTokenTranslateCommand(FrameTokens(), areas, dx, dy, this, document));
}

void PageEditingController::ProcessRotateTokensRequest(QVector<QRectF> areas, QPointF pivot, qreal angle) {
  if (PdfDocument* document = Document())
    document->PushUndoCommand(new PdfTokenRotationCommand(FrameTokens(), areas, pivot, angle, this, document));
}

void PageEditingController::ProcessScaleTokensRequest(QVector<QRectF> areas, QPointF pivot, qreal sx, qreal sy) {
  if (PdfDocument* document = Document())
    document->PushUndoCommand(new PdfTokenScaleCommand(FrameTokens(), areas, pivot, sx, sy, this, document));
}

void PageEditingController::ProcessSkewTokensRequest(QVector<QRectF> areas, QPointF pivot, qreal kx, qreal ky) {
  if (PdfDocument* document = Document())
    document->PushUndoCommand(new PdfTokenSkewCommand(FrameTokens(), areas, pivot, kx, ky, this, document));
}

void PageEditingController::ChangeTokens(const QVector<TokenInfo>& tokens, bool flatten,
                                         const std::function<void(PdfToken&)>& change) {
  PdfPage* page = Page();
  PDFPageContentEditor* editor = page ? page->GetContentEditor() : nullptr;
  if (!editor) return;
  for (const TokenInfo& info : tokens) {
    const PdfTokenPtr token = editor->GetToken(info);
    // An info for which the editor finds no token is skipped, and the others are still changed.
    if (!token) continue;
    // Flattening has to come before the change, which is then applied to the flattened token.
    if (flatten) token->FlattenTransformation();
    change(*token);
  }
}

PdfDocument* PageEditingController::Document() const {
  MainDocView* view = pageItem_ ? pageItem_->GetMainDocView() : nullptr;
  return view ? dynamic_cast<PdfDocument*>(view->GetDocument()) : nullptr;
}

// The flag is read once before the loop, so the tokens of one request are treated alike, and
// cleared after it, so the next request does not flatten again. Without a page it stays set.
void PageEditingController::ChangeFlattening(const QVector<TokenInfo>& tokens,
                                             const std::function<void(PdfToken&)>& change) {
  if (!Page()) return;
  const bool flatten = frame_ && frame_->GetFlattenFlag();
  ChangeTokens(tokens, flatten, change);
  if (flatten && frame_) frame_->ClearFlattenFlag();
}

// Runs after the tokens have changed, because Refresh reads a one-token frame's shape from its
// token.
void PageEditingController::Finish(const QVector<QRectF>& areas) {
  if (PdfPage* page = Page()) page->UpdatePageArea(QList<QRectF>(areas.begin(), areas.end()));
  if (frame_) frame_->Refresh();
}

void PageEditingController::ApplyTranslate(QVector<TokenInfo> tokens, QVector<QRectF> areas, qreal dx, qreal dy,
                                           bool change) {
  // Moving needs no flattening, so false is passed and a set flag waits for the next rotation,
  // scaling or skew. With change false the tokens stay as they are, and the areas are still
  // redrawn.
  if (change) ChangeTokens(tokens, false, [&](PdfToken& token) { token.Translate(dx, dy); });
  Finish(areas);
}

void PageEditingController::ApplyRotate(QVector<TokenInfo> tokens, QVector<QRectF> areas, QPointF pivot, qreal angle,
                                        bool change) {
  if (change) ChangeFlattening(tokens, [&](PdfToken& token) { token.Rotate(pivot, angle); });
  Finish(areas);
}

void PageEditingController::ApplyScale(QVector<TokenInfo> tokens, QVector<QRectF> areas, QPointF pivot, qreal sx,
                                       qreal sy, bool change) {
  if (change) ChangeFlattening(tokens, [&](PdfToken& token) { token.Scale(pivot, sx, sy); });
  Finish(areas);
}

void PageEditingController::ApplySkew(QVector<TokenInfo> tokens, QVector<QRectF> areas, QPointF pivot, qreal kx,
                                      qreal ky, bool change) {
  if (change) ChangeFlattening(tokens, [&](PdfToken& token) { token.Skew(pivot, kx, ky); });
  Finish(areas);
}

}  // namespace Velmora::Kax
