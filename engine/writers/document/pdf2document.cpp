/*
 * Runs a whole conversion of a document's selected pages inside a constructor: checks, decoding of
 * the mode into switches, a page loop, assembly of the output, clean-up. Convert and ConvertPage
 * fix the order, while format-specific work goes through the functions of PageSteps, which get the
 * writer itself and share its fields. RTF text gathers in rtfBody across the pages and gets its
 * head at the end; packages and office documents are opened before the loop and finished after it.
 * CleanUpDocument ends successful and failed runs alike.
 */
#include "engine/writers/document/pdf2document.h"

#include <new>
#include <string>
#include <typeinfo>

#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/base/progressmonitor.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/draw.h"
#include "engine/writers/document/automation/automation.h"
#include "engine/writers/document/pagesteps.h"

namespace Velmora::Tolk {

namespace {

constexpr const char* kPdf2documentFunction = "Velmora::Tolk::PDF2Document::PDF2Document";

}  // namespace

PDF2Document::PDF2Document(Document* document_, std::int32_t mode_, const std::u16string& path,
                           ProgressMonitor* monitor_)
    : mode(mode_), document(document_), outputPath(path), monitor(monitor_) {
  // Both checks stand before the try block because CleanUpDocument dereferences `document`, which
  // is known to be non-null only once CheckRequest has passed.
  CheckRequest();
  CheckAutomationAndKits();
  try {
    // If this throws, the destructor does not run, since the object was never fully constructed;
    // that is why each handler calls CleanUpDocument itself.
    Convert();
  } catch (const Platform::ErrorChain&) {
    // Errors of the engine and of the PDF and text libraries go on as they are.
    CleanUpDocument();
    throw;
  } catch (const std::bad_alloc&) {
    CleanUpDocument();
    throw Error(kPdf2documentFunction, ERR_NOT_ENOUGH_MEMORY, __LINE__, pageNumber);
  } catch (const std::bad_cast&) {
    CleanUpDocument();
    throw Error(kPdf2documentFunction, ERR_INCONSISTENCY, __LINE__);
  } catch (...) {
    CleanUpDocument();
    throw Error(kPdf2documentFunction, ERR_UNKNOWN, __LINE__, pageNumber);
  }
  CleanUpDocument();
}

// ResetPageState deletes the token copies only when another page starts, so those of the last page
// are still here.
PDF2Document::~PDF2Document() { DeletePageTokenCopies(); }

void PDF2Document::CheckRequest() {
  if (!document) throw Error(kPdf2documentFunction, ERR_WRONG_PARAM, __LINE__);
  for (const auto& [number, rects] : document->GetSelection()) {
    // A page whose selection holds no rectangles counts as not selected; a selection made only of
    // such pages ends in ERR_NO_SELECTION below.
    if (!rects.empty()) pages.push_back(number);
  }
  if (pages.empty()) throw Error(kPdf2documentFunction, ERR_NO_SELECTION, __LINE__);
  if (outputPath.empty()) throw Error(kPdf2documentFunction, ERR_WRONG_PARAM, __LINE__);
  // Only these modes are produced by the conversion requests; any other would convert into
  // nothing.
  const bool known = (mode >= 0 && mode <= 1) || (mode >= 4 && mode <= 14) || (mode >= 17 && mode <= 19);
  // Rejects 2, 3, 15, 16, negative values and those above 19; the error carries the mode.
  if (!known) throw Error(kPdf2documentFunction, ERR_WRONG_PARAM, __LINE__, mode);
}

void PDF2Document::CheckAutomationAndKits() {
  // Modes 10 and 11 pass CheckRequest and stop here, so DecodeMode never yields drawing kinds 3
  // and 4.
  if (mode == 10 || mode == 11) {
    throw Error(kPdf2documentFunction, ERR_FEATURE_NOT_AVAILABLE, __LINE__, 0,
                "DWG drawings need the DWG drawing kit, which is not installed");
  }
}

void PDF2Document::DecodeMode() {
  const Options& options = document->GetOptions();
  variant = mode == 1 || mode == 5 || mode == 7;
  wordAutomationMode = mode == 4 || mode == 5;
  docx = mode == 6 || mode == 7;
  odt = mode == 19;
  // The subtractions turn a mode range into a kind counted from 1: mode 9 gives drawing kind 2,
  // mode 13 gives Publisher layout 2.
  drawingKind = mode >= 8 && mode <= 11 ? mode - 7 : 0;
  publisherLayout = mode >= 12 && mode <= 14 ? mode - 11 : 0;
  presentationKind = mode == 17 ? 2 : mode == 18 ? 1 : 0;

  // With automation switched off by the option, modes 4 and 5 still count as RTF writers through
  // `wordAutomationMode`, and FinishOutput then writes the RTF straight to the output path.
  useWordAutomation = wordAutomationMode && !options.GetNoWordAuto();
  wordFormControls = useWordAutomation && !variant && options.GetFormConversionMethod1() == 2;
  // The later assignment wins: the options may raise 1 to 3, Word form controls replace that with
  // 2, and drawings go back to 1. First method 2 with second method 3 therefore gives 3 for DOCX
  // but 2 for mode 4 with automation.
  formFieldMode = 1;
  if (options.GetFormConversionMethod1() == 3 ||
      (options.GetFormConversionMethod1() == 2 && options.GetFormConversionMethod2() == 3))
    formFieldMode = 3;
  if (wordFormControls) formFieldMode = 2;
  if (IsDrawing()) formFieldMode = 1;
  flowingDocument = mode >= 0 && mode <= 7 && !variant && !wordFormControls;
  const auto count = static_cast<std::uint32_t>(pages.size());
  // The two limits differ at equality: with both options at 50, a 50-page RTF job is drawn up
  // front yet already uses the disk buffer, and page-at-a-time drawing starts at 51 pages.
  pageAtATime = mode >= 0 && mode <= 7 && count > options.GetNumOfPagesToCleanTokVHLines();
  useDiskBuffer = count >= options.GetNumOfPagesToUseDiskBuf() && (docx || odt || WritesRtf());
  discardOld = IsDrawing();
  // Units per point: 25.4/72 for millimetres, 1/72 for inches. At scale 1, 72 points become 25.4
  // mm or 1 inch.
  dxfScale = options.GetACADScale() * (options.GetACADUnitsMM() ? 0.352777778 : 0.013888888888888888);
}

void PDF2Document::Convert() {
  // Step 2: automation conversions of one application run one at a time system-wide.
  if (mode >= 12 && mode <= 14) automationLock_.emplace(kPublisherAutomationMutexName);
  if (mode == 17) automationLock_.emplace(kPowerPointAutomationMutexName);

  // The office application is asked for before any page work: without it nothing can come of
  // the conversion.
  StartOfficeApplication();

  // Until this call the decoded fields hold their defaults, so the lock tests above compare `mode`
  // itself, and IsDrawing() answers false if starting the application fails.
  DecodeMode();
  // Set only now, so that a failure before this point leaves the document's flags as the caller
  // had them.
  flagsSet_ = true;
  document->drawingOutput = IsDrawing();
  document->flowingTextOutput = !IsDrawing();
  const PageSteps& steps = GetPageSteps();
  Options& options = document->options;
  if (flowingDocument && ((options.GetAddHeader() && options.GetAutoHeader()) ||
                          (options.GetAddFooter() && options.GetAutoFooter())))
    steps.sizeHeaderFooter(*this);

  if (!pageAtATime) DrawAllPages();

  marginLeft = options.GetLeftMargin();
  marginRight = options.GetRightMargin();
  marginTop = options.GetTopMargin();
  marginBottom = options.GetBottomMargin();
  // Replaces all four margins just read, with none at the sides and 1 point at top and bottom.
  if (options.GetPageMargins() == 2) {
    marginLeft = marginRight = 0;
    marginTop = marginBottom = 1.0;
  }

  // DrawAllPages leaves the number of the last page it reported here; errors from the set-up below
  // should name the first page.
  pageNumber = static_cast<std::int32_t>(pages.front());
  if (docx || odt || presentationKind == 1) steps.openPackage(*this);
  if (publisherLayout != 0 || presentationKind == 2) steps.startApplication(*this);

  // `options` refers to the document's own options, so code that reads them through the document
  // sees these switches too. The side margins become one inch even where the margin option above
  // set them to 0.
  if (options.GetNoColPars()) {
    options.SetNoGraphicsInRTF(true);
    options.SetNoRightIndent(true);
    options.SetNoJustifyAlign(true);
    options.SetLFInEachParRow(true);
    marginLeft = marginRight = 72.0;
  }

  const auto count = static_cast<std::int32_t>(pages.size());
  // Four steps per page: with 3 pages the range is 0 to 12, and page 2 reports 4, 5, 6 and 7.
  ProgressMonitorWrapper conversion(monitor, 0, 4 * count, 0, PROGRESS_MSG_OPERATION, 1);
  // Points at a local object, so it is valid only while Convert runs; it is cleared below and,
  // after an exception, in CleanUpDocument.
  progress = &conversion;
  page = document->GetPage(pages.front());
  page->CreateTokenizer();
  if (WritesRtf()) {
    // No buffer file leaves the body in memory.
    if (useDiskBuffer && !rtfBody.OpenDiskBuffer(u"buf", u"rtf")) useDiskBuffer = false;
    WriteRtfDocumentSettings();
  }

  // `k` counts from 1 for ConvertPage, so pages[k] is the following page. ConvertPage relies on
  // `page` and `pageNumber` being set beforehand, by the lines above for the first page and by the
  // loop for later ones.
  for (std::size_t k = 1; k <= pages.size(); ++k) {
    ConvertPage(k);
    if (k < pages.size()) {
      pageNumber = static_cast<std::int32_t>(pages[k]);
      page = document->GetPage(pages[k]);
      page->CreateTokenizer();
    }
  }

  document->backgroundContentPresent = false;
  document->vectorGraphicsAsShapes = false;
  document->imagesToBkgrnd = false;
  FinishOutput();
  progress = nullptr;
}

void PDF2Document::DrawAllPages() {
  const std::shared_ptr<Draw>& drawer = document->GetDrawer();
  if (!drawer)
    throw Error(kPdf2documentFunction, ERR_INCONSISTENCY, __LINE__, 0, "the document has no page drawer");
  // The callback keeps `pageNumber` on the page being drawn, so that an error raised meanwhile
  // reports that page.
  drawer->DrawSelectedPages(pages, discardOld, monitor, formFieldMode,
                            [this](std::uint32_t number) { pageNumber = static_cast<std::int32_t>(number); });
  document->MarkAllSelectedTokens(0);
  for (const std::uint32_t number : pages) document->GetPage(number)->GetPageType();
}

void PDF2Document::ResetPageState() {
  DeletePageTokenCopies();
  frameMode = false;
  firstTokenWritten = nullptr;
  targetY = currentY = lastLineY = 0;
  carriedDescent = savedDescent = 0;
  positionedTokenCount = 0;
  currentTableNumber = currentParagraphGroup = -1;
  graphicsStepRan = false;
  ocrRetried = false;
  pageTextDropped = false;
  zCounter = -10000;
  backgroundJpeg = {};
  backgroundParts.clear();
  partsKeptForAnchoring = partsToHeaderFooter = headerPicturePending = false;
  tokenOrderChanged = false;
  suppressNextPar = false;
  // Needs `variant` and `marginTop`, which Convert settles before the page loop; layout variants
  // measure from the page's top edge.
  pageTopOffset = variant ? 0 : marginTop;
  sectionStartY = sectionLowestY = 0;
  sectionStartDescent = sectionLowestDescent = 0;
  odtColumnOffset = 0;
  odtMarginPosition = -1;
  docxColumnBreakPending = false;
  rtfSpaceBeforeFix = -1;
  firstFrameToken = nullptr;
  columnSectionUsable.clear();
  pptxShapeId = 0;
  // A drawing's entities belong to one page, so the body starts empty each time; RTF outputs must
  // keep theirs, which grows over all pages.
  if (IsDrawing()) rtfBody.Clear();
  if (odt) {
    odtParagraphStyleCounter = odtTextStyleCounter = odtFrameCounter = 0;
    odtBackgroundFrame.clear();
    // Only scale and spacing go back to neutral; font, size and colour carry over from the
    // previous page.
    odtTextState.textScale = 100;
    odtTextState.letterSpacing = 0;
  }
}

void PDF2Document::ConvertPage(std::size_t ordinal) {
  const PageSteps& steps = GetPageSteps();
  const auto k = static_cast<std::int32_t>(ordinal);
  pageOrdinal = k;
  ResetPageState();
  progress->SetProgress(4 * k - 4);
  if (page->IsOCRPage()) progress->SetMessage();
  if (pageAtATime) {
    const std::shared_ptr<Draw>& drawer = document->GetDrawer();
    if (!drawer)
      throw Error(kPdf2documentFunction, ERR_INCONSISTENCY, __LINE__, 0, "the document has no page drawer");
    drawer->DrawSelectedPage(static_cast<std::uint32_t>(pageNumber), true, true, monitor, formFieldMode);
    document->MarkAllSelectedTokens(static_cast<std::uint32_t>(pageNumber));
    page->GetPageType();
  }
  steps.preparePage(*this);

  // Takes what preparePage left in `currentY` (0 if untouched), so it must come before the start
  // value of 200 is set.
  lastLineY = currentY;
  targetY = currentY = 200;
  // The casts drop fractions, and the landscape test below compares the results: 612.9 by 612.1
  // becomes 612 by 612 and is not landscape.
  pageWidth = static_cast<std::int32_t>(page->GetWidth(true));
  pageHeight = static_cast<std::int32_t>(page->GetHeight(true));

  progress->SetProgress(4 * k - 3);
  if (publisherLayout != 0 || presentationKind == 2) steps.startApplicationPage(*this);
  if (presentationKind == 1 || odt) steps.startPackagePage(*this);
  if (WritesRtf() && document->GetOptions().GetLandscape() && pageWidth > pageHeight) rtfBody << "\\landscape";

  // Drawings and Publisher layout 1 place single tokens and work on copies; the other outputs need
  // the paragraph chain, which the RTF page properties follow.
  if (IsDrawing() || publisherLayout == 1) {
    steps.copyPageTokens(*this);
  } else {
    steps.buildParagraphs(*this);
    if (WritesRtf()) WriteRtfPageProperties();
  }
  steps.placeBackground(*this);
  // Publisher layout 3: the page's text goes into one box over the page, above its picture.
  if (publisherLayout == 3) AddPublisherPageTextBox();

  if (!IsDrawing()) steps.guardPage(*this);
  document->ClearCache();
  progress->SetProgress(4 * k - 2);

  if (IsDrawing()) {
    steps.writeDrawingPage(*this);
  } else {
    steps.writePageText(*this);
  }

  // Not the mirror of startPackagePage: ODT has only the start step, DOCX only this closing one,
  // and PPTX both.
  if (docx || presentationKind == 1) steps.closePackagePage(*this);
  progress->SetProgress(4 * k - 1);

  // Drops the analysis before the next page is drawn, which keeps long jobs from piling it up;
  // pages drawn up front skip this.
  if (pageAtATime) page->ResetAnalysis(true, true);
  // The page's picture buffers go with it.
  backgroundJpeg = {};
  backgroundParts.clear();
}

void PDF2Document::FinishOutput() {
  const PageSteps& steps = GetPageSteps();
  if (WritesRtf()) {
    // The section the last break opens is empty: without a break of its own it adds no page.
    if (rtfBody.EndsWith("\\sect\\sectd\\fs24")) rtfBody << "\\sbknone";
    // Closes the group that the head opens with "{\rtf1"; the head itself is written later, in
    // front of this body.
    rtfBody << "}\n";
    if (useWordAutomation) {
      // Word reads the whole RTF from a file of its own, removed when Word is done with it.
      wordInput = std::make_unique<TempFile>(u"tmp", u"rtf", false);
      TempFile& input = *wordInput;
      wordInputPath = input.GetPath();
      std::string head;
      WriteRtfDocumentHead(head, *document);
      input.Write(head.data(), head.size());
      rtfBody.CopyTo([&](std::string_view block) { input.Write(block.data(), block.size()); });
      rtfBody.Clear();
      // Closed before Word is started, so that the complete RTF is in the file when Word opens it.
      input.Close();
      steps.runWord(*this);
      wordInput.reset();
      wordInputPath.clear();
    } else {
      AssembleRtf(outputPath);
    }
  }
  if (IsDrawing()) steps.finishDrawings(*this);
  if (docx || odt || presentationKind == 1) steps.finishPackage(*this);
  if (publisherLayout != 0 || presentationKind == 2) steps.finishApplication(*this);
}

void PDF2Document::AssembleRtf(const std::u16string& path) {
  // Text mode: every line feed of head and body is stored as CR LF.
  File file(path, true, false, true, false);
  // Attached only once the file object exists: an exception from opening leaves whatever was at
  // the path alone.
  outputGuard.Attach(path);
  // The head comes first in the file but is built last, from the document as it stands after all
  // pages.
  std::string head;
  WriteRtfDocumentHead(head, *document);
  file.Write(head.data(), head.size());
  rtfBody.CopyTo([&](std::string_view block) { file.Write(block.data(), block.size()); });
  rtfBody.Clear();
  file.Close();
  // Detached only after Close, so a failure while writing or closing still removes the incomplete
  // output when the writer's members are destroyed.
  outputGuard.Detach();
}

// Runs after success as well as failure, and perhaps before DecodeMode has run. Each step that may
// throw has its own try block, so one failure does not keep the later steps from running.
void PDF2Document::CleanUpDocument() noexcept {
  // A package left open by a failure is closed; its guard removes the incomplete file.
  try {
    CloseArchive();
  } catch (...) {
  }
  try {
    document->UnmarkAllTokens();
  } catch (...) {
  }
  if (IsDrawing()) {
    try {
      document->ResetAllPages();
    } catch (...) {
    }
  }
  progress = nullptr;
  if (flagsSet_) {
    document->drawingOutput = false;
    document->flowingTextOutput = false;
    document->backgroundContentPresent = false;
    document->vectorGraphicsAsShapes = false;
    document->imagesToBkgrnd = false;
  }
  // Office automation: what a failure leaves is shown to the user; the handles go before the
  // lock does.
  ShowApplicationAfterFailure();
  wordInput.reset();
  // Handles are released from the inside out: text range, frame, shape and collection first, then
  // pages or presentation, and the application last.
  for (OfficeTextBox* box : {&publisherShapes, &powerPointShapes}) {
    for (DispatchDriver* handle : {&box->extra, &box->textRange, &box->textFrame, &box->shape, &box->shapes})
      handle->ReleaseDispatch();
  }
  publisherPages.Release();
  publication.Release();
  publisherWindow.Release();
  publisher.Release();
  presentation.Release();
  powerPoint.Release();
  automationLock_.reset();
}

}  // namespace Velmora::Tolk
