#pragma once
// The content editor of one PDF page: the PDF library's editor over the page's content as
// currently edited, and the page it belongs to (through which the document lock is reached).
#include <QObject>
#include <memory>

namespace Velmora::Mosk::DAL {
class ContentEditor;
}

namespace Velmora::Kax {

class PdfPage;

class PDFPageContentEditor : public QObject {
  Q_OBJECT

 public:
  PDFPageContentEditor(std::shared_ptr<Mosk::DAL::ContentEditor> editor, QObject* parent, PdfPage* page);
  ~PDFPageContentEditor() override;

  const std::shared_ptr<Mosk::DAL::ContentEditor>& GetLibraryEditor() const { return editor_; }
  PdfPage* GetPage() const { return page_; }

 private:
  std::shared_ptr<Mosk::DAL::ContentEditor> editor_;
  PdfPage* page_;
};

}  // namespace Velmora::Kax
