/*
 * Builds an OpenDocument presentation from the selected pages. The constructor gathers the page
 * numbers, has the pages drawn, marks the selected tokens and runs CreateODP, which writes the
 * package entry by entry into one open archive. The picture pass goes through WalkPages and
 * records in `backgroundStored` and `pictureNumbers` what was stored; the XML parts come after it
 * because they depend on those records. `slideCounter` links the passes to the records, being the
 * position in `pages` of the page at hand. Pictures and XML parts are also noted in `entries`,
 * from which the manifest is made last.
 */
#include "engine/writers/pdf2ooimpress.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/base/archive.h"
#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/filesystem.h"
#include "engine/base/geometry.h"
#include "engine/base/progressmonitor.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/draw.h"
#include "engine/input/image.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/bufferptr.h"
#include "engine/writers/imageconverter.h"
#include "engine/writers/odfpackage.h"
#include "engine/writers/pdf2ooimpress_text.h"

namespace Velmora::Tolk {

namespace {

constexpr const char* kPdf2ooimpressConstructor = "Velmora::Tolk::PDF2OOoImpress::PDF2OOoImpress";
constexpr const char* kCreateODP = "Velmora::Tolk::PDF2OOoImpress::CreateODP";

constexpr const char* kMimeType = "application/vnd.oasis.opendocument.presentation";

struct OdpNamespace {
  const char* prefix;
  const char* uri;
};

constexpr OdpNamespace kOdpNamespaces[] = {
    {"style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
    {"text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
    {"table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
    {"draw", "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"},
    {"fo", "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"},
    {"xlink", "http://www.w3.org/1999/xlink"},
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"meta", "urn:oasis:names:tc:opendocument:xmlns:meta:1.0"},
    {"number", "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"},
    {"presentation", "urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"},
    {"svg", "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"},
    {"chart", "urn:oasis:names:tc:opendocument:xmlns:chart:1.0"},
    {"dr3d", "urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0"},
    {"math", "http://www.w3.org/1998/Math/MathML"},
    {"form", "urn:oasis:names:tc:opendocument:xmlns:form:1.0"},
    {"script", "urn:oasis:names:tc:opendocument:xmlns:script:1.0"},
    {"ooo", "http://openoffice.org/2004/office"},
    {"ooow", "http://openoffice.org/2004/writer"},
    {"oooc", "http://openoffice.org/2004/calc"},
    {"dom", "http://www.w3.org/2001/xml-events"},
    {"xforms", "http://www.w3.org/2002/xforms"},
    {"xsd", "http://www.w3.org/2001/XMLSchema"},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance"},
    {"smil", "urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0"},
    {"anim", "urn:oasis:names:tc:opendocument:xmlns:animation:1.0"},
};

// The "xmlns:" lines of the root element; content.xml adds the form-model prefixes.
void OdpWriteNamespaces(std::string& out, bool content) {
  // The caller must have left the root element's start tag open, since this text goes inside it
  // and its last line ends the tag. The office prefix is written by itself because the table does
  // not hold it.
  out += "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"\n";
  for (const OdpNamespace& ns : kOdpNamespaces) {
    const std::string prefix = ns.prefix;
    if (!content && (prefix == "xforms" || prefix == "xsd" || prefix == "xsi")) continue;
    out += "xmlns:" + prefix + "=\"" + ns.uri + "\"\n";
  }
  out += "office:version=\"1.1\"> \n";
}

std::string OdpBackgroundName(std::uint32_t page) { return "Pictures/bg" + OdpPadded(page, 6) + ".jpg"; }

std::string OdpPictureName(std::int32_t number) {
  // The 64-bit constant keeps the sum from overflowing 32 bits for large numbers; picture 3
  // becomes "Pictures/1000000003.bmp".
  return "Pictures/" + std::to_string(1000000000LL + number) + ".bmp";
}

}  // namespace

PDF2OOoImpress::PDF2OOoImpress(const std::u16string& path, Document* doc, ProgressMonitor* monitor)
    : document(doc) {
  if (!document) throw Error(kPdf2ooimpressConstructor, ERR_WRONG_PARAM, __LINE__);
  for (const auto& [number, rects] : document->GetSelection()) {
    // A page listed with no rectangles gets no slide, and a selection made up of such pages counts
    // as none below.
    if (!rects.empty()) pages.push_back(number);
  }
  if (pages.empty()) throw Error(kPdf2ooimpressConstructor, ERR_NO_SELECTION, __LINE__);
  // Refused before anything is drawn: no package could be written anyway.
  if (path.empty()) throw Error(kCreateODP, ERR_WRONG_PARAM, __LINE__);

  const Options& options = document->GetOptions();
  std::int32_t analysisKind = 1;
  // The second method counts only when the first is 2: methods 2 and 3 give kind 3, while 2 and 1
  // or 1 and 3 leave it at 1.
  if (options.GetFormConversionMethod1() == 3 ||
      (options.GetFormConversionMethod1() == 2 && options.GetFormConversionMethod2() == 3))
    analysisKind = 3;

  try {
    const std::shared_ptr<Draw>& drawer = document->GetDrawer();
    if (!drawer)
      throw Error(kPdf2ooimpressConstructor, ERR_INCONSISTENCY, __LINE__, 0,
                  "the document has no page drawer");
    drawer->DrawSelectedPages(pages, false, monitor, analysisKind);
    document->MarkAllSelectedTokens(0);
    pictureCounter = paragraphCounter = slideCounter = 0;
    writtenTextStyles.assign(document->GetFontTracker().GetFontCount() + 2, false);
    CreateODP(path, monitor);
  } catch (...) {
    // An error while clearing the marks is swallowed, so that the rethrow below reports what first
    // went wrong.
    try {
      document->UnmarkAllTokens();
    } catch (...) {
    }
    throw;
  }
  document->UnmarkAllTokens();
}

PDF2OOoImpress::~PDF2OOoImpress() = default;

void PDF2OOoImpress::CreateODP(const std::u16string& path, ProgressMonitor* monitor) {
  if (path.empty()) throw Error(kCreateODP, ERR_WRONG_PARAM, __LINE__);
  // The range leaves three steps for each page of the document; WalkPages takes one step per
  // selected page and pass, and the position runs on from one pass to the next.
  ProgressMonitorWrapper wrapper(monitor, 0, 3 * static_cast<std::int32_t>(document->GetNumberOfPages()), 0,
                                 PROGRESS_MSG_OPERATION, 1);
  progress = &wrapper;
  // Opened outside the try block: when opening fails, the cleanup does not run, so it cannot
  // delete a file that already stood at this path.
  archive = ArchiveOpen(path);
  try {
    // The media type comes first and uncompressed, so that it can be read at a fixed offset.
    OdfWriteMimeType(archive, kMimeType);
    progressPosition = 0;
    CreatePictures(monitor);
    CreateStylesXML();
    CreateContentXML();
    CreateManifest();
    // The member is emptied before the close, so if closing throws, the handler below finds no
    // handle and does not close it a second time.
    void* handle = std::exchange(archive, nullptr);
    ArchiveClose(handle);
  } catch (...) {
    if (archive) {
      try {
        ArchiveClose(std::exchange(archive, nullptr));
      } catch (...) {
      }
    }
    progress = nullptr;
    try {
      FileRemove(path);
    } catch (...) {
    }
    throw;
  }
  progress = nullptr;
}

// The media type is fixed, so this serves the XML parts while the pictures do their own writing
// and noting. The entry is noted after it has been closed, so the list holds no part that failed.
void PDF2OOoImpress::WriteEntry(const std::u16string& name, const std::string& text) {
  ArchiveCurrentFileOpen(archive, name);
  ArchiveWrite(text, archive);
  ArchiveCurrentFileClose(archive);
  entries.emplace_back(U16ToU8(name), "text/xml");
}

// Each pass fetches and analyses the pages afresh. With pages 3 and 7 selected, `slideCounter` is
// 1 while page 7 is visited; it moves on after the visit, and `pass` holds on to the page until
// then.
void PDF2OOoImpress::WalkPages(const std::function<void(PassPage&)>& visit) {
  slideCounter = 0;
  for (const std::uint32_t number : pages) {
    PassPage pass;
    pass.number = number;
    pass.page = document->GetPage(number);
    pass.page->CreateTokenizer();
    progress->SetProgress(++progressPosition);
    Tokenizer& analyser = *pass.page->tokenizer;
    analyser.BuildPageStructure(false, false);
    pass.first = analyser.BuildParagraphs(false, pass.page);
    // The cache is keyed by token address, and a token of the next page may be given an address
    // used before, so estimates must not outlive the page.
    lengthCache.clear();
    visit(pass);
    lengthCache.clear();
    ++slideCounter;
  }
}

void PDF2OOoImpress::CreatePictures(ProgressMonitor* monitor) {
  pictureCounter = 0;
  backgroundStored.assign(pages.size(), false);
  pictureNumbers.assign(pages.size(), {});
  WalkPages([&](PassPage& pass) {
    CreatePageBackgroundBitmap(pass.number, monitor, pass.page);
    std::vector<std::int32_t>& numbers = pictureNumbers[static_cast<std::size_t>(slideCounter)];
    for (Token* t = pass.first; t; t = t->next) {
      if (t->isSelected && t->kind == Token::kObject) CreatePicture(t, numbers);
    }
  });
}

void PDF2OOoImpress::CreatePageBackgroundBitmap(std::uint32_t pageNumber, ProgressMonitor* monitor,
                                                const std::shared_ptr<Page>& page) {
  const std::shared_ptr<Draw>& drawer = document->GetDrawer();
  if (!page || !drawer) {
    throw Error("Velmora::Tolk::PDF2OOoImpress::CreatePageBackgroundBitmap", ERR_WRONG_PARAM, __LINE__);
  }
  const std::shared_ptr<ImageConverter> picture =
      drawer->CropPageImage(!document->imagesToBkgrnd, true, 0, 0, 0, 0, monitor, page);
  // Without a picture, or with an empty JPEG below, the flag stays false and no entry is noted, so
  // the slide goes without a background instead of failing the conversion.
  if (!picture || !picture->IsLoaded()) return;
  BufferPtr jpeg;
  picture->EncodeJPEG(document->GetOptions().GetImageQuality(), jpeg);
  if (!jpeg.bytes || jpeg.size == 0) return;
  const std::string name = OdpBackgroundName(pageNumber);
  ArchiveCurrentFileOpen(archive, U8ToU16(name));
  ArchiveWriteN(jpeg.bytes.get(), archive, static_cast<std::size_t>(jpeg.size));
  ArchiveCurrentFileClose(archive);
  entries.emplace_back(name, "image/jpeg");
  backgroundStored[static_cast<std::size_t>(slideCounter)] = true;
}

// Adds exactly one number on every path that returns, to keep the list in step with the tokens. If
// the second of three pictures cannot be stored, the list reads 0, -1, 1.
void PDF2OOoImpress::CreatePicture(Token* token, std::vector<std::int32_t>& numbers) {
  if (!token) throw Error("Velmora::Tolk::PDF2OOoImpress::CreatePicture", ERR_WRONG_PARAM, __LINE__);
  if (!token->object) {
    numbers.push_back(-1);
    return;
  }
  const double crop[4] = {token->cropLeft, token->cropTop, token->cropWidth, token->cropHeight};
  const std::shared_ptr<ImageConverter> picture =
      token->object->CreateConverter(token->colour & 0xffffff, crop, false, InvertRotationAngle(token->rotation));
  if (!picture || !picture->IsLoaded()) {
    numbers.push_back(-1);
    return;
  }
  std::unique_ptr<std::uint8_t[]> bytes;
  std::uint64_t size = 0;
  picture->EncodeBMP(bytes, size);
  const std::string name = OdpPictureName(pictureCounter);
  ArchiveCurrentFileOpen(archive, U8ToU16(name));
  ArchiveWriteN(bytes.get(), archive, static_cast<std::size_t>(size));
  ArchiveCurrentFileClose(archive);
  entries.emplace_back(name, "image/bmp");
  // Counted up only after the picture is stored and not reset between pages, so names are unique
  // in the package and leave no gaps.
  numbers.push_back(pictureCounter++);
}

void PDF2OOoImpress::CreateStylesXML() {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?> \n<office:document-styles ";
  OdpWriteNamespaces(out, false);
  out += "<office:styles>\n";
  std::uint32_t maxWidth = 0;
  std::uint32_t maxHeight = 0;
  for (std::size_t k = 0; k < pages.size(); ++k) {
    const std::uint32_t p = pages[k];
    if (backgroundStored[k]) {
      out += "\t<draw:fill-image draw:name=\"bg" + std::to_string(p) + "\" xlink:href=\"" + OdpBackgroundName(p) +
             "\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/>\n";
    }
    const std::shared_ptr<Page> page = document->GetPage(p);
    // Width and height are maximised apart, as one layout serves all slides: pages of 595 x 842
    // and 842 x 595 give 842 x 842. Equal sides then count as landscape.
    maxWidth = std::max(maxWidth, page->GetWidth(true));
    maxHeight = std::max(maxHeight, page->GetHeight(true));
  }
  out += "</office:styles>\n";
  out += "<office:automatic-styles> \n<style:page-layout style:name=\"PM1\"> \n";
  out += "<style:page-layout-properties fo:margin-top=\"0cm\"\nfo:margin-bottom=\"0cm\"\n"
         "fo:margin-left=\"0cm\"\nfo:margin-right=\"0cm\"\n";
  out += "fo:page-width=\"" + OdpFixed(maxWidth * kOdpCmPerPoint, 3) + "cm\"\n";
  out += "fo:page-height=\"" + OdpFixed(maxHeight * kOdpCmPerPoint, 3) + "cm\"\n";
  out += maxWidth < maxHeight ? "style:print-orientation=\"portrait\" /> \n"
                              : "style:print-orientation=\"landscape\" /> \n";
  out += "</style:page-layout> \n</office:automatic-styles> \n";
  out += "<office:master-styles> \n<style:master-page style:name=\"Default\"\n"
         "style:page-layout-name=\"PM1\" /> \n</office:master-styles> \n</office:document-styles> \n";
  WriteEntry(u"styles.xml", out);
}

void PDF2OOoImpress::CreateManifest() { OdfWriteManifest(archive, kMimeType, entries); }

// The three steps append to one string in document order, and the header leaves the root element
// open for what follows. Nothing reaches the archive until the whole text stands.
void PDF2OOoImpress::CreateContentXML() {
  std::string out;
  WriteContentHeader(out);
  WriteContentAutomaticStyles(out);
  WriteContentBody(out);
  WriteEntry(u"content.xml", out);
}

void PDF2OOoImpress::WriteContentHeader(std::string& out) {
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\" ?> \n<office:document-content ";
  OdpWriteNamespaces(out, true);
  out += "<office:scripts /> \n";
}

}  // namespace Velmora::Tolk
