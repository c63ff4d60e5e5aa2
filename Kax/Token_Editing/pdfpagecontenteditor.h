#pragma once
// The content editor of one PDF page: the PDF library's editor over the page's content as
// currently edited, and the page it belongs to (through which the document lock is reached).
// It keeps no tokens: every query asks the library and hands out new token objects, which the
// caller owns. Each library call is made under the document lock on its own; library failures
// reach the caller.
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <memory>

#include "Kax/Token_Editing/pdftoken.h"

namespace Velmora::Mosk::DAL {
class ContentEditor;
}

namespace Velmora::Kax {

class PdfPage;
class PdfTextToken;
class PdfVectorToken;
class PdfImageToken;

class PDFPageContentEditor : public QObject {
  Q_OBJECT

 public:
  PDFPageContentEditor(std::shared_ptr<Mosk::DAL::ContentEditor> editor, QObject* parent, PdfPage* page);
  ~PDFPageContentEditor() override;

  const std::shared_ptr<Mosk::DAL::ContentEditor>& GetLibraryEditor() const { return editor_; }
  PdfPage* GetPage() const { return page_; }

  std::shared_ptr<PdfTextToken> GetTextToken(int index);
  std::shared_ptr<PdfVectorToken> GetVectorToken(int index);
  std::shared_ptr<PdfImageToken> GetImageToken(int index);
  // The token of `info`'s kind and index; null for a kind outside 1..3.
  PdfTokenPtr GetToken(const TokenInfo& info);

  // Every token containing the page point (y downwards): text runs, then paths, then images,
  // each in content order.
  QList<PdfTokenPtr> GetTokensAt(QPointF point);
  // The first of those that shows something, or null: a path painted with "n" (a clipping
  // path) is passed over, so that a click on a clipped image finds the image.
  PdfTokenPtr GetTokenAt(QPointF point);
  // Every token that shows something and whose bounding rectangle lies strictly inside the
  // area, in the same order; empty, without asking the library, for an area without width or
  // height.
  QList<PdfTokenPtr> GetTokensInArea(QRectF area);

 private:
  // Walks the tokens of the three kinds in order; `keep` answers whether to keep one. The
  // fetch of a kind's tokens and each test are their own locked calls, so a render waits for
  // one of them at most.
  template <class Keep>
  QList<PdfTokenPtr> Collect(const Keep& keep);

  std::shared_ptr<Mosk::DAL::ContentEditor> editor_;
  PdfPage* page_;
};

}  // namespace Velmora::Kax
