#include "Kax/Token_Editing/pdfpagecontenteditor.h"

#include "Kax/Token_Editing/pdfimagetoken.h"
#include "Kax/Token_Editing/pdftexttoken.h"
#include "Kax/Token_Editing/pdfvectortoken.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfpage.h"
#include "pdf/content/operator.h"
#include "pdf/edit/contenteditor.h"
#include "pdf/edit/imagetoken.h"
#include "pdf/edit/texttoken.h"
#include "pdf/edit/vectortoken.h"

namespace Velmora::Kax {

PDFPageContentEditor::PDFPageContentEditor(std::shared_ptr<Mosk::DAL::ContentEditor> editor, QObject* parent,
                                           PdfPage* page)
    : QObject(parent), editor_(std::move(editor)), page_(page) {}

// The library editor goes with this object; it lets its content go and trims the cache.
PDFPageContentEditor::~PDFPageContentEditor() = default;

std::shared_ptr<PdfTextToken> PDFPageContentEditor::GetTextToken(int index) {
  std::shared_ptr<Mosk::DAL::TextToken> token;
  {
    LockableGuard guard(page_ ? page_->GetDocument() : nullptr);
    token = editor_->GetTextToken(index);
  }
  return token ? std::make_shared<PdfTextToken>(std::move(token), index, page_) : nullptr;
}

std::shared_ptr<PdfVectorToken> PDFPageContentEditor::GetVectorToken(int index) {
  std::shared_ptr<Mosk::DAL::VectorToken> token;
  {
    LockableGuard guard(page_ ? page_->GetDocument() : nullptr);
    token = editor_->GetVectorToken(index);
  }
  return token ? std::make_shared<PdfVectorToken>(std::move(token), index, page_) : nullptr;
}

std::shared_ptr<PdfImageToken> PDFPageContentEditor::GetImageToken(int index) {
  std::shared_ptr<Mosk::DAL::ImageToken> token;
  {
    LockableGuard guard(page_ ? page_->GetDocument() : nullptr);
    token = editor_->GetImageToken(index);
  }
  return token ? std::make_shared<PdfImageToken>(std::move(token), index, page_) : nullptr;
}

PdfTokenPtr PDFPageContentEditor::GetToken(const TokenInfo& info) {
  switch (info.kind) {
    case 1:
      return GetTextToken(info.index);
    case 2:
      return GetVectorToken(info.index);
    case 3:
      return GetImageToken(info.index);
    default:
      return nullptr;
  }
}

namespace {

// Whether the token draws anything the user can see and mean: a path ended by "n" (a clipping
// path, or one painted with nothing) shows nothing, so a click or an area passes over it and
// it is never moved on its own (which would take the clip away from what it clips).
bool PdfContentShowsSomething(const Mosk::DAL::Token& token) {
  if (token.GetKind() != Mosk::DAL::Token::kVector || token.IsNull()) return true;
  return (*token.GetPosition())->GetId() != Mosk::Sarn::Content::kOperator_n;
}

}  // namespace

// The tokens of each kind are fetched in one walk of the operator list: fetching them one by
// one walks the list from its start each time, which a page of thousands of text runs pays
// thousands of times over.
template <class Keep>
QList<PdfTokenPtr> PDFPageContentEditor::Collect(const Keep& keep) {
  QList<PdfTokenPtr> found;
  Lockable* lock = page_ ? page_->GetDocument() : nullptr;
  const auto gather = [&](auto fetch, auto make) {
    decltype(((*editor_).*fetch)()) tokens;
    {
      LockableGuard guard(lock);
      tokens = ((*editor_).*fetch)();
    }
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      bool kept = false;
      {
        LockableGuard guard(lock);
        kept = keep(*tokens[i]);
      }
      if (kept) found.append(make(std::move(tokens[i]), int(i)));
    }
  };
  gather(&Mosk::DAL::ContentEditor::GetTextTokens, [this](auto token, int i) -> PdfTokenPtr {
    return std::make_shared<PdfTextToken>(std::move(token), i, page_);
  });
  gather(&Mosk::DAL::ContentEditor::GetVectorTokens, [this](auto token, int i) -> PdfTokenPtr {
    return std::make_shared<PdfVectorToken>(std::move(token), i, page_);
  });
  gather(&Mosk::DAL::ContentEditor::GetImageTokens, [this](auto token, int i) -> PdfTokenPtr {
    return std::make_shared<PdfImageToken>(std::move(token), i, page_);
  });
  return found;
}

QList<PdfTokenPtr> PDFPageContentEditor::GetTokensAt(QPointF point) {
  return Collect([&](const Mosk::DAL::Token& token) { return token.IsInside(point.x(), -point.y()); });
}

PdfTokenPtr PDFPageContentEditor::GetTokenAt(QPointF point) {
  QList<PdfTokenPtr> tokens = Collect([&](const Mosk::DAL::Token& token) {
    return PdfContentShowsSomething(token) && token.IsInside(point.x(), -point.y());
  });
  return tokens.isEmpty() ? nullptr : tokens.first();
}

QList<PdfTokenPtr> PDFPageContentEditor::GetTokensInArea(QRectF area) {
  if (!(area.width() > 0) || !(area.height() > 0)) return {};
  const double llx = area.left(), lly = -(area.top() + area.height());
  const double urx = area.left() + area.width(), ury = -area.top();
  return Collect([&](const Mosk::DAL::Token& token) {
    if (!PdfContentShowsSomething(token)) return false;
    Mosk::DAL::Rect r;
    token.GetBoundingRectangle(r);
    return llx < r.x1 && lly < r.y1 && urx > r.x2 && ury > r.y2;
  });
}

}  // namespace Velmora::Kax
