#pragma once
// The conversion document over a PDF document opened by the PDF library: one conversion page
// per page of the page tree, the PDF page drawer, caches of the conversion fonts, images and
// forms the pages use, a default font that the page resource lookup falls back to, and the
// decision, taken once while the document is built, whether it looks scanned.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/document/document.h"
#include "pdf/core/core.h"
#include "pdf/core/pagetree.h"
#include "pdf/fonts/basicfont.h"

namespace Velmora::Mosk::DAL {
class Document;
}

namespace Velmora::Mosk::Sarn {
class Dictionary_Catalog;
class Dictionary_InteractiveForm;
class Stream_XObject_Image;
}  // namespace Velmora::Mosk::Sarn

namespace Velmora::Tolk {
class ProgressMonitor;
}

namespace Velmora::Tolk::PDF {

class Draw;
class Font;
class Form;
class Image;
class Page;

class Document : public Velmora::Tolk::Document {
 public:
  using ImagePtr = Mosk::Sarn::SwapablePtr<Mosk::Sarn::Stream_XObject_Image>;

  // Analysis kind 1 runs AnalyzePages, 2 AnalyzePageKinds, any other neither. A null library
  // document or one without a page tree: ERR_WRONG_PARAM; a page tree deeper than the
  // library's tree-depth limit: ERR_PDF_STRUCTURE; a cancel through `progress`: ERR_ABORTED.
  // Errors of the library pass through.
  Document(const Options& options, std::shared_ptr<Mosk::DAL::Document> pdfDocument,
           std::int32_t analysisKind, ProgressMonitor* progress);
  ~Document() override;

  // The conversion font, image or form of a handle, made on first use and cached by object;
  // an empty pointer for an empty handle or an object the engine cannot build (nothing is
  // cached then, and the next query tries again).
  std::shared_ptr<Font> GetFont(const Mosk::DAL::Helpers::FontDictionaryPtr& font);
  std::shared_ptr<Image> GetImage(const ImagePtr& image);
  std::shared_ptr<Form> GetForm(const Mosk::DAL::FormPtr& form);
  // The default resources of the interactive form; without a form: ERR_INCONSISTENCY.
  Mosk::DAL::ResourcePtr GetAcroFormResources() const;
  // As GetPage.
  std::shared_ptr<Page> GetPDFPage(std::uint32_t pageNumber) const;

  // Puts `replacement` in place of the selection, whatever the mode, and answers the selection
  // it replaced: page input draws a page for itself under a selection of its own.
  Selection ExchangeSelection(Selection replacement);

  void ClearCache() override;
  // A change of KeepOrigFontNames drops every page's analysis and resource lookup and empties
  // the font cache before the base runs.
  void SetOptions(const Options& options) override;

  const std::shared_ptr<Mosk::DAL::Document>& GetPdfDocument() const { return pdfDocument; }
  const Mosk::DAL::CorePtr& GetCore() const { return core; }
  const std::shared_ptr<Font>& GetDefaultFont() const { return defaultFont; }
  const std::shared_ptr<PDF::Draw>& GetPDFDrawer() const { return pdfDrawer; }

  // An inline image was drawn on one of the pages.
  bool hasInlineImages = false;

  // The classification of the first pages by a content analyser per page: a page counts as
  // text when it shows text and draws no picture.
  void AnalyzePages(ProgressMonitor* progress);

 private:
  void AddPages(ProgressMonitor* progress);
  void MakeDefaultFont();

  std::shared_ptr<Mosk::DAL::Document> pdfDocument;
  Mosk::DAL::CorePtr core;
  Mosk::Sarn::SwapablePtr<Mosk::Sarn::Dictionary_Catalog> catalog;
  Mosk::DAL::PageTreeNodePtr pageTreeRoot;
  Mosk::Sarn::SwapablePtr<Mosk::Sarn::Dictionary_InteractiveForm> acroForm;
  std::vector<std::shared_ptr<Font>> fontCache;
  std::vector<std::shared_ptr<Image>> imageCache;
  std::vector<std::shared_ptr<Form>> formCache;
  std::shared_ptr<PDF::Draw> pdfDrawer;
  std::shared_ptr<Font> defaultFont;
};

}  // namespace Velmora::Tolk::PDF
