/*
 * Keeps one process-wide table of callable page steps, through which the page loop reaches the
 * methods of the document writer. Each default entry is a lambda that forwards to one method of
 * the writer passed in, so the table holds no writer itself. Replacing works on the whole table:
 * an entry left unset in the new one is an empty std::function, which throws when called.
 */
#include "engine/writers/document/pagesteps.h"

#include <utility>

#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

namespace {

// Built on the first call, so it is ready even if another static object asks for it during
// start-up.
PageSteps& Table() {
  static PageSteps table = DefaultPageSteps();
  return table;
}

}  // namespace

PageSteps DefaultPageSteps() {
  PageSteps steps;
  steps.sizeHeaderFooter = [](PDF2Document& writer) { writer.CalcAutoHeaderFooterSizes(); };
  steps.preparePage = [](PDF2Document& writer) { writer.PreparePage(); };
  steps.buildParagraphs = [](PDF2Document& writer) { writer.BuildPageParagraphs(); };
  steps.placeBackground = [](PDF2Document& writer) { writer.PlaceBackground(); };
  steps.guardPage = [](PDF2Document& writer) { writer.GuardPage(); };
  steps.writePageText = [](PDF2Document& writer) { writer.WritePageText(); };
  steps.copyPageTokens = [](PDF2Document& writer) { writer.CopyPageTokens(); };
  steps.writeDrawingPage = [](PDF2Document& writer) { writer.WriteDrawingPage(); };
  steps.finishDrawings = [](PDF2Document& writer) { writer.FinishDrawings(); };
  steps.openPackage = [](PDF2Document& writer) { writer.OpenPackage(); };
  steps.startPackagePage = [](PDF2Document& writer) { writer.StartPackagePage(); };
  steps.closePackagePage = [](PDF2Document& writer) { writer.ClosePackagePage(); };
  steps.finishPackage = [](PDF2Document& writer) { writer.FinishPackage(); };
  steps.runWord = [](PDF2Document& writer) { writer.RunWordAutomation(); };
  steps.startApplication = [](PDF2Document& writer) { writer.StartApplication(); };
  steps.startApplicationPage = [](PDF2Document& writer) { writer.StartApplicationPage(); };
  steps.finishApplication = [](PDF2Document& writer) { writer.FinishApplication(); };
  return steps;
}

const PageSteps& GetPageSteps() { return Table(); }

// Passing the returned table back in restores the former steps. A reference from GetPageSteps
// stays valid, but shows the new entries.
PageSteps SetPageSteps(PageSteps steps) { return std::exchange(Table(), std::move(steps)); }

}  // namespace Velmora::Tolk
