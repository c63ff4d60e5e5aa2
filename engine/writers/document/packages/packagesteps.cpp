// When the driver opens, extends and finishes the DOCX, PPTX and ODT packages.
#include "engine/base/archive.h"
#include "engine/base/filesystem.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

namespace {

// Resolving the templates the package will copy makes a missing one fail before any page.
void PackageStepsCheckTemplates(std::u16string_view folder, std::initializer_list<std::u16string_view> names) {
  for (const std::u16string_view name : names) GetResourceFullPath(std::u16string(folder) + u"/" + std::u16string(name));
}

}  // namespace

void PDF2Document::OpenPackage() {
  if (docx) {
    PackageStepsCheckTemplates(u"DOCX", {u"[Content_Types].xml", u"word/fontTable.xml", u"word/settings.xml",
                                         u"word/styles.xml", u"word/webSettings.xml", u"docProps/app.xml",
                                         u"docProps/core.xml"});
    WriteDocxDocumentStart(useDiskBuffer, outputPath);
  } else if (presentationKind == 1) {
    PackageStepsCheckTemplates(u"PPTX", {u"ppt/theme/theme1.xml", u"ppt/slideMasters/slideMaster1.xml",
                                         u"ppt/slideMasters/_rels/slideMaster1.xml.rels", u"ppt/presProps.xml",
                                         u"ppt/tableStyles.xml", u"ppt/viewProps.xml"});
    OpenArchive(outputPath);
    pptxSlideCount = 0;
    pptxSlidePictures.clear();
    WritePptxAppProperties();
    WritePptxCoreProperties();
    WritePptxPackageRelationships();
  } else if (odt) {
    OpenArchive(outputPath);
    // An OpenDocument package names its type in a first entry, stored uncompressed.
    ArchiveCurrentFileOpen(archive, u"mimetype", ArchiveCompression::Store);
    ArchiveWrite("application/vnd.oasis.opendocument.text", archive);
    ArchiveCurrentFileClose(archive);
    if (useDiskBuffer && !odtBody.OpenDiskBuffer(u"buf", u"xml")) useDiskBuffer = false;
    odtPictures.clear();
  }
}

void PDF2Document::StartPackagePage() {
  if (presentationKind == 1) StartPptxSlide();
  if (odt) WriteOdtPageLayout();
}

void PDF2Document::ClosePackagePage() {
  if (docx) {
    // Every page but the last ends in a section-break paragraph; the last page's properties
    // close the body.
    WriteDocxSectionProperties(-1, pageOrdinal < static_cast<std::int32_t>(pages.size()));
    docxSectionPending = false;
    // The next page's first column section gets the section-break paragraph before it that the
    // first page's gets: its paragraphs are spaced from below that paragraph.
    docxSectionMark = -1;
  }
  if (presentationKind == 1) EndPptxSlide();
}

void PDF2Document::FinishPackage() {
  if (docx) FinishDocx();
  if (presentationKind == 1) FinishPptx();
  if (odt) FinishOdt();
  // The archive closed: the package is complete.
  outputGuard.Detach();
}

}  // namespace Velmora::Tolk
