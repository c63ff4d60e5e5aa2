/*
 * Builds the frame's two scene items and passes token, tool and refresh calls on to the rectangle,
 * which holds the tokens. What it keeps itself is the flag that asks for flattening.
 */
#include "Kax/Token_Editing/boundingbox.h"

#include <algorithm>

#include "Kax/Token_Editing/boundingboxrect.h"
#include "Kax/Token_Editing/pivotitem.h"
#include "Kax/Views/maindocviewpageitem.h"

namespace Velmora::Kax {

BoundingBox::BoundingBox(PdfTokenPtr firstToken, MainDocViewPageItem* pageItem, QGraphicsItem* layer, int tool)
    : pageItem_(pageItem) {
  rect_ = new BoundingBoxRect(std::move(firstToken), this, layer, tool, pageItem);
  // Made after the rectangle under the same parent, the pivot lies above it and gets the
  // presses within its square.
  pivot_ = new PivotItem(layer, pageItem, rect_.data());
  rect_->SetPivot(pivot_);
  rect_->CentrePivot();
  rect_->update();
  pivot_->update();
}

BoundingBox::~BoundingBox() {
  // Both pointers read null if the layer has already destroyed its items, and deleting null does
  // nothing.
  delete pivot_;
  delete rect_;
}

bool BoundingBox::AddToken(PdfTokenPtr token) {
  rect_->AddToken(std::move(token));
  // A lone token leaves the flag alone; it stays set until ClearFlattenFlag, even if tokens are
  // removed later.
  if (rect_->GetTokens().size() > 1) flatten_ = true;
  return true;
}

void BoundingBox::RemoveToken(PdfToken* token) { rect_->RemoveToken(token); }

BoundingBoxRect* BoundingBox::GetRectItem() const { return rect_; }

PivotItem* BoundingBox::GetPivotItem() const { return pivot_; }

void BoundingBox::SetTool(int tool) { rect_->SetTool(tool); }

const QVector<PdfTokenPtr>& BoundingBox::GetTokens() const { return rect_->GetTokens(); }

void BoundingBox::Refresh() { rect_->Refresh(); }

}  // namespace Velmora::Kax
