#include "Kax/Token_Editing/pdfpagecontenteditor.h"

#include "pdf/edit/contenteditor.h"

namespace Velmora::Kax {

PDFPageContentEditor::PDFPageContentEditor(std::shared_ptr<Mosk::DAL::ContentEditor> editor, QObject* parent,
                                           PdfPage* page)
    : QObject(parent), editor_(std::move(editor)), page_(page) {}

// The library editor goes with this object; it lets its content go and trims the cache.
PDFPageContentEditor::~PDFPageContentEditor() = default;

}  // namespace Velmora::Kax
