// The Publisher and PowerPoint conversions of the document writer: the application started
// before the first page, a publication page or slide per page, the save at the end, and what a
// failure leaves shown.
#include <new>

#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/writers/document/automation/officecontrol.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

namespace {

constexpr const char* kFlowDriver = "Velmora::Tolk::PDF2Document::PDF2Document";

}  // namespace

// Modes 4 and 5 use Word, 12 to 14 Publisher and 17 PowerPoint; any other mode starts nothing. It
// has to run before StartApplication and StartApplicationPage, which use the objects created here.
void PDF2Document::StartOfficeApplication() {
  if (mode == 4 || mode == 5) {
    // The version decides how Word is driven; probing it now finds a missing Word before any
    // page is written.
    if (!document->GetOptions().GetNoWordAuto()) GetMSWordMajorVersionNumber();
  } else if (mode >= 12 && mode <= 14) {
    // CreateDispatchPub does not return, so past this line `publisher` is a started application.
    if (!publisher.Create()) CreateDispatchPub();
  } else if (mode == 17) {
    // The format is kept until FinishApplication passes it to SaveAs.
    powerPointFormat = PptAppInitialization(document, powerPoint, presentation);
  }
}

void PDF2Document::StartApplication() {
  // Layout 0 needs nothing here: for PowerPoint, PptAppInitialization has already added the
  // presentation.
  if (publisherLayout == 0) return;
  publisherWindow = publisher.ActiveWindow();
  publication = publisher.NewDocument();
  publisherPages = publication.Pages();
  publisherPageCount = 0;
}

void PDF2Document::StartApplicationPage() {
  if (publisherLayout != 0) {
    // A new publication is taken to hold its first page already. Call one therefore only selects
    // item 1, and call two adds a page after page 1 and selects item 2.
    if (publisherPageCount >= 1) publisherPages.Add(publisherPageCount);
    ++publisherPageCount;
    PublisherPage current = publisherPages.Item(publisherPageCount);
    publication.SetPageSize(pageHeight, pageWidth);
    // The handles still point into the previous page's box. They are dropped, innermost first, so
    // that text for the new page cannot land there.
    publisherShapes.textRange.ReleaseDispatch();
    publisherShapes.textFrame.ReleaseDispatch();
    publisherShapes.shape.ReleaseDispatch();
    current.Shapes().MoveTo(publisherShapes.shapes);
    publisherShapes.paragraphCount = 0;
    return;
  }
  OfficeObject slides = presentation.Slides();
  if (InvokeMethodByName(slides.Handle(), u"Add", {Variant::I4(slideCount + 1), Variant::I4(12)}) != 0)
    throw Error(kFlowDriver, ERR_UNKNOWN, __LINE__);
  ++slideCount;
  // Page setup belongs to the whole presentation, so the first page sets the size for every slide.
  // A page 612 wide and 792 high gets orientation 2; a wider or square one gets 1.
  if (slideCount == 1) {
    OfficeObject setup = presentation.PageSetup();
    PutPropertyByName(setup.Handle(), u"SlideHeight", Variant::I4(pageHeight));
    PutPropertyByName(setup.Handle(), u"SlideWidth", Variant::I4(pageWidth));
    PutPropertyByName(setup.Handle(), u"SlideOrientation", Variant::I4(pageWidth < pageHeight ? 2 : 1));
  }
  // The new slide is fetched by its number; a failed call or an answer that is not an object ends
  // the conversion.
  const Variant index = Variant::I4(slideCount);
  Variant item;
  if (CallItemByName(slides.Handle(), &index, item) != 0 || item.type != Variant::kDispatch || !item.dispatch)
    throw Error(kFlowDriver, ERR_UNKNOWN, __LINE__);
  PowerPointSlide slide(item);
  powerPointShapes.textRange.ReleaseDispatch();
  powerPointShapes.textFrame.ReleaseDispatch();
  powerPointShapes.shape.ReleaseDispatch();
  slide.Shapes().MoveTo(powerPointShapes.shapes);
}

void PDF2Document::AddPublisherPageTextBox() {
  PublisherShapes shapes(publisherShapes.shapes);
  PublisherShape box = shapes.AddTextbox(Variant::I4(0), Variant::I4(0),
                                         Variant::I4(static_cast<std::int32_t>(pageWidth - marginLeft)),
                                         Variant::I4(static_cast<std::int32_t>(pageHeight - marginTop)));
  PublisherTextFrame frame = box.TextFrame();
  PublisherTextRange range = frame.TextRange();
  // Left, top, bottom, right.
  for (const std::int32_t margin : {15, 17, 14, 16})
    frame.Handle().InvokeHelper(margin, CallKind::kPropertyPut, {Variant::I4(0)});
  // The members are filled only after every call on the box has succeeded, so they do not end up
  // describing a half-made box.
  box.MoveTo(publisherShapes.shape);
  frame.MoveTo(publisherShapes.textFrame);
  range.MoveTo(publisherShapes.textRange);
}

void PDF2Document::FinishApplication() {
  if (publisherLayout != 0) {
    publication.SaveAs(outputPath);
    // Set between the save and Quit, so that a failing Quit does not make
    // ShowApplicationAfterFailure treat a saved file as a failure.
    officeFinished = true;
    publisher.Quit();
    return;
  }
  presentation.SaveAs(outputPath, powerPointFormat);
  officeFinished = true;
  // The presentation stays open in a visible PowerPoint for the user.
  powerPoint.SetVisible(true);
}

void PDF2Document::ShowApplicationAfterFailure() noexcept {
  // Once the file is saved there is nothing to show. The two applications below have separate try
  // blocks, so trouble with one does not keep the other hidden.
  if (officeFinished) return;
  try {
    if (!publisherWindow.IsEmpty()) PublisherApplication::ShowWindow(publisherWindow);
  } catch (...) {
  }
  try {
    if (!powerPoint.IsEmpty() && document && document->GetOptions().GetMakeMSPowerPointVisible())
      powerPoint.SetVisible(true);
  } catch (...) {
  }
}

}  // namespace Velmora::Tolk
