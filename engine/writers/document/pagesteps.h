#pragma once
// The steps of the document writer's page loop that belong to the page preparation, page text,
// package and drawing writers, as one table of replaceable entries. The driver calls them in
// its fixed order. Tests install stand-ins.
#include <functional>

namespace Velmora::Tolk {

class PDF2Document;

struct PageSteps {
  using Step = std::function<void(PDF2Document& writer)>;

  // Sizes the header and footer zones from the pages' content before any page is written (only
  // asked for with automatic header or footer sizing on a flowing document).
  Step sizeHeaderFooter;
  // Before the output page starts: token routing, OCR repair, table lines, page structure.
  Step preparePage;
  // The page's paragraph chain and, for flowing documents, the section margins from content.
  Step buildParagraphs;
  // Background pictures and graphics routing of the page.
  Step placeBackground;
  // The overlap guard and the column paragraph marks before the text is written.
  Step guardPage;
  // The page's text through the paragraph writers.
  Step writePageText;
  // Drawings and Publisher layout 1: the page's token copies, its entities and files, and the
  // check after the last page.
  Step copyPageTokens;
  Step writeDrawingPage;
  Step finishDrawings;
  // DOCX, ODT and PPTX: the package opened before the first page, each page started and
  // closed, the package finished after the last page.
  Step openPackage;
  Step startPackagePage;
  Step closePackagePage;
  Step finishPackage;
  // Word turns the finished RTF (at the writer's Word input path) into the output.
  Step runWord;
  // Publisher and PowerPoint through automation: started before the first page, a page or
  // slide per page, finished after the last.
  Step startApplication;
  Step startApplicationPage;
  Step finishApplication;
};

// The table in force; changed only while no conversion runs.
const PageSteps& GetPageSteps();
// Installs `steps` and answers the table they replace.
PageSteps SetPageSteps(PageSteps steps);
// The engine's own table.
PageSteps DefaultPageSteps();

}  // namespace Velmora::Tolk
