#include "engine/writers/document/pagesteps.h"

#include <string>
#include <utility>

#include "engine/base/error.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

namespace {

PageSteps::Step Missing(const char* function, const char* what) {
  return [function, what](PDF2Document&) {
    throw Error(function, ERR_NOT_IMPLEMENTED, __LINE__, 0, std::string(what) + " is not part of the engine yet");
  };
}

PageSteps& Table() {
  static PageSteps table = DefaultPageSteps();
  return table;
}

}  // namespace

PageSteps DefaultPageSteps() {
  PageSteps steps;
  steps.sizeHeaderFooter = [](PDF2Document& writer) { writer.CalcAutoHeaderFooterSizes(); };
  steps.preparePage = Missing("Velmora::Tolk::PDF2Document::PreparePage", "page preparation");
  steps.buildParagraphs = Missing("Velmora::Tolk::PDF2Document::BuildPageParagraphs", "the paragraph chain");
  steps.placeBackground = Missing("Velmora::Tolk::PDF2Document::PlaceBackground", "background graphics");
  steps.guardPage = Missing("Velmora::Tolk::PDF2Document::GuardPage", "the overlap guard");
  steps.writePageText = Missing("Velmora::Tolk::PDF2Document::WritePageText", "page text output");
  steps.copyPageTokens = Missing("Velmora::Tolk::PDF2Document::CopyPageTokens", "the token copies");
  steps.writeDrawingPage = Missing("Velmora::Tolk::PDF2Document::WriteDrawingPage", "the drawing writer");
  steps.finishDrawings = Missing("Velmora::Tolk::PDF2Document::FinishDrawings", "the drawing writer");
  steps.openPackage = [](PDF2Document& writer) { writer.OpenPackage(); };
  steps.startPackagePage = [](PDF2Document& writer) { writer.StartPackagePage(); };
  steps.closePackagePage = [](PDF2Document& writer) { writer.ClosePackagePage(); };
  steps.finishPackage = [](PDF2Document& writer) { writer.FinishPackage(); };
  steps.runWord = Missing("Velmora::Tolk::PDF2Document::RunWord", "the Word automation flow");
  steps.startApplication = Missing("Velmora::Tolk::PDF2Document::StartApplication", "the automation flows");
  steps.startApplicationPage =
      Missing("Velmora::Tolk::PDF2Document::StartApplicationPage", "the automation flows");
  steps.finishApplication = Missing("Velmora::Tolk::PDF2Document::FinishApplication", "the automation flows");
  return steps;
}

const PageSteps& GetPageSteps() { return Table(); }

PageSteps SetPageSteps(PageSteps steps) { return std::exchange(Table(), std::move(steps)); }

}  // namespace Velmora::Tolk
