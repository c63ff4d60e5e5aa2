/*
 * Carries a transformation of page tokens from the undo framework to the page's editing
 * controller. The constructor reduces the controller to a view and a page number. Each step then
 * goes through Run, which finds the controller again and hands it to the subclass's Apply, and
 * that forwards the stored values to the matching controller method. The change flag alone
 * separates the first run from undo and redo.
 */
#include "Kax/Token_Editing/pdftokencommands.h"

#include "Kax/Token_Editing/pageeditingcontroller.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/ipage.h"

namespace Velmora::Kax {

// The controller's parent must be the page item. With a null controller or another kind of parent
// the cast gives null, view_ stays empty and every later Run returns at once.
PdfTokenCommand::PdfTokenCommand(QVector<TokenInfo> tokens, QVector<QRectF> areas, PageEditingController* controller,
                                 PdfDocument* document)
    : UndoCommand(document), tokens_(std::move(tokens)), areas_(std::move(areas)) {
  if (auto* item = qobject_cast<MainDocViewPageItem*>(controller ? controller->parent() : nullptr)) {
    view_ = item->GetMainDocView();
    if (item->GetPage()) pageNumber_ = item->GetPage()->GetPageNumber();
  }
}

// view_ turns null by itself when the view is destroyed, and each lookup may also give null. Run
// then stops before Apply, and in the first run that means the tokens are not changed either.
void PdfTokenCommand::Run(bool change) {
  MainDocViewPageItem* item = view_ ? view_->GetPageItem(pageNumber_) : nullptr;
  PageEditingController* controller = item ? item->GetPageEditingController() : nullptr;
  if (!controller) return;
  Apply(*controller, change);
}

PdfTokenTranslateCommand::PdfTokenTranslateCommand(QVector<TokenInfo> tokens, QVector<QRectF> areas, qreal dx,
                                                   qreal dy, PageEditingController* controller, PdfDocument* document)
    : PdfTokenCommand(std::move(tokens), std::move(areas), controller, document), dx_(dx), dy_(dy) {}

// The offset is never inverted. For a move by dx = 10, undo still passes 10 but with change false,
// because the snapshot brings the old content back.
void PdfTokenTranslateCommand::Apply(PageEditingController& controller, bool change) {
  controller.ApplyTranslate(tokens_, areas_, dx_, dy_, change);
}

PdfTokenRotationCommand::PdfTokenRotationCommand(QVector<TokenInfo> tokens, QVector<QRectF> areas, QPointF pivot,
                                                 qreal angle, PageEditingController* controller, PdfDocument* document)
    : PdfTokenCommand(std::move(tokens), std::move(areas), controller, document), pivot_(pivot), angle_(angle) {}

void PdfTokenRotationCommand::Apply(PageEditingController& controller, bool change) {
  controller.ApplyRotate(tokens_, areas_, pivot_, angle_, change);
}

PdfTokenScaleCommand::PdfTokenScaleCommand(QVector<TokenInfo> tokens, QVector<QRectF> areas, QPointF pivot, qreal sx,
                                           qreal sy, PageEditingController* controller, PdfDocument* document)
    : PdfTokenCommand(std::move(tokens), std::move(areas), controller, document), pivot_(pivot), sx_(sx), sy_(sy) {}

void PdfTokenScaleCommand::Apply(PageEditingController& controller, bool change) {
  controller.ApplyScale(tokens_, areas_, pivot_, sx_, sy_, change);
}

PdfTokenSkewCommand::PdfTokenSkewCommand(QVector<TokenInfo> tokens, QVector<QRectF> areas, QPointF pivot, qreal kx,
                                         qreal ky, PageEditingController* controller, PdfDocument* document)
    : PdfTokenCommand(std::move(tokens), std::move(areas), controller, document), pivot_(pivot), kx_(kx), ky_(ky) {}

// Like the other Apply methods, it is called from Run after the null test, which is why it can
// take the controller by reference.
void PdfTokenSkewCommand::Apply(PageEditingController& controller, bool change) {
  controller.ApplySkew(tokens_, areas_, pivot_, kx_, ky_, change);
}

}  // namespace Velmora::Kax
