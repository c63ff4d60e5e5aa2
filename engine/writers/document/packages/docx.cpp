// The DOCX package: the document root, relationships and content types, header and footer
// parts, picture parts, the sections of the pages and the drawings placed into paragraphs.
#include <cmath>

#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

namespace {

// Builds the package around a body that grows page by page. The archive takes one part at a time,
// so pictures, headers and footers are written to it at once, while the document body, its
// relationships and the content types are gathered and written by FinishDocx.
// WriteDocxDocumentStart has to come first, as it opens the archive and sets the counters from
// which later relationship and picture numbers follow. Drawings wait in pendingDrawing until a
// paragraph takes them, and docxParagraphMark remembers where in the body a finished paragraph can
// still receive more.
constexpr const char* kDocxDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// The list stays open, so entries can be appended until its part is written; the end tag is added
// then.
constexpr const char* kDocxRelationshipsStart =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n";
// Ends with the bracket that closes the root's start tag, so it has to come after all other
// attributes.
constexpr const char* kDocxNamespaces =
    " xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:w10=\"urn:schemas-microsoft-com:office:word\""
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\">\n";

// Cuts towards zero instead of rounding: 36.04 points are 720.8 twips and give 720.
std::int32_t DocxTwips(double points) { return static_cast<std::int32_t>(std::trunc(points * 20)); }

}  // namespace

void PDF2Document::WriteDocxDocumentStart(bool diskBuffer, const std::u16string& path) {
  // Comes before any state is reset, because it throws on an empty path or when an archive is
  // already open.
  OpenArchive(path);
  // A buffer file that cannot be opened does not end the conversion; the flag is cleared before
  // the body stream is first asked for.
  if (diskBuffer && !docxBody.OpenDiskBuffer(u"buf", u"xml")) useDiskBuffer = false;
  // Left without its end tag, since each header and footer part adds an entry of its own. Pictures
  // need none, as the jpeg extension has a default type.
  docxContentTypes = kDocxDeclaration;
  docxContentTypes +=
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
      "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\" />\n"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\" />\n"
      "<Default Extension=\"xml\" ContentType=\"application/xml\" />\n"
      "<Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\" />\n"
      "<Override PartName=\"/word/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\" /> \n"
      "<Override PartName=\"/docProps/app.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\" />\n"
      "<Override PartName=\"/word/settings.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\" />\n"
      "<Override PartName=\"/word/theme/theme1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\" />\n"
      "<Override PartName=\"/word/fontTable.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml\" />\n"
      "<Override PartName=\"/word/webSettings.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.webSettings+xml\" />\n"
      "<Override PartName=\"/docProps/core.xml\" "
      "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\" />\n";
  docxDocumentRels = kDocxDeclaration;
  docxDocumentRels += kDocxRelationshipsStart;
  docxDocumentRels +=
      "  <Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme\" "
      "Target=\"theme/theme1.xml\" />\n"
      "  <Relationship Id=\"rId3\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/webSettings\" "
      "Target=\"webSettings.xml\" />\n"
      "  <Relationship Id=\"rId7\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable\" "
      "Target=\"fontTable.xml\" />\n"
      "  <Relationship Id=\"rId2\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" "
      "Target=\"settings.xml\" />\n"
      "  <Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
      "Target=\"styles.xml\" />\n";
  // The highest id used in the fixed entries above. The counter is raised before use, so the first
  // header or picture gets rId9 and cannot clash with them.
  relationshipCounter = 8;
  docxImageCount = 0;
  WriterBody& body = GetDocxStream();
  // The document and body elements stay open until FinishDocx closes them.
  body << kDocxDeclaration << "<w:document xmlns:ve=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
       << kDocxNamespaces << "  <w:body>\n";
}

// `root` is the element name without its prefix, such as "hdr". Only the start tag is written, and
// the end tag is left to whoever completes the part.
void PDF2Document::WriteDocxPartRoot(std::string& out, std::string_view root) {
  out += kDocxDeclaration;
  out += "<w:";
  out += root;
  out += " xmlns:ve=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";
  out += kDocxNamespaces;
}

// Leaves the paragraph open as well as the root. What is added before WriteDocxHeaderFooterParts
// must therefore be content of a paragraph, such as the runs that hold shapes.
void PDF2Document::StartDocxHeaderFooter(std::string_view root, std::string& out) {
  WriteDocxPartRoot(out, root);
  out +=
      " <w:p>\n"
      "   <w:r>\n"
      "     <w:rPr>\n"
      "       <w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:cs=\"Times New Roman\" />\n"
      "       <w:sz w:val=\"24\" />\n"
      "       <w:szCs w:val=\"24\" />\n"
      "     </w:rPr>\n"
      "     <w:t></w:t>"
      "   </w:r>\n";
}

// Completes both texts in place and stores them. `n` becomes part of the file names, so it has to
// differ between calls or two parts would share a name.
void PDF2Document::WriteDocxHeaderFooterParts(std::string& header, std::int32_t n, std::string& footer,
                                              std::int32_t headerPictures, std::int32_t footerPictures,
                                              std::string& headerRels, std::string& footerRels) {
  const std::string number = std::to_string(n);
  const auto part = [&](std::string& text, std::string& rels, std::int32_t pictures, const char* kind,
                        const char* root) {
    // The number comes from the same counter as the body's pictures, because both kinds of entry
    // stand in the document's relationship list.
    const std::int32_t id = ++relationshipCounter;
    docxDocumentRels += " <Relationship Id=\"rId" + std::to_string(id) + "\"";
    docxDocumentRels += "  Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    docxDocumentRels += std::string(kind) + "\"   Target=\"" + kind + number + ".xml\" />\n";
    text += std::string(" </w:p>\n</w:") + root + ">\n";
    const std::u16string name = u"word\\" + std::u16string(kind[0] == 'h' ? u"header" : u"footer");
    // Decimal digits are ASCII, so widening them one by one is a correct conversion.
    const std::u16string wideNumber(number.begin(), number.end());
    WritePackagePart(name + wideNumber + u".xml", text);
    if (pictures > 0) {
      // The list was opened by AddDocxImageRelationship with the first picture, so the picture
      // count has to be zero exactly when `rels` is empty.
      rels += "</Relationships>\n";
      // substr(5) drops the leading folder and its separator. For header 3 the name is
      // word\_rels\header3.xml.rels, where a reader looks for the relationships of header3.xml.
      WritePackagePart(u"word\\_rels\\" + name.substr(5) + wideNumber + u".xml.rels", rels);
    }
    return id;
  };
  // Both ids are held for the page's first section, which refers to them and resets them to -1.
  docxHeaderId = part(header, headerRels, headerPictures, "header", "hdr");
  docxFooterId = part(footer, footerRels, footerPictures, "footer", "ftr");
  docxContentTypes += "<Override PartName=\"/word/header" + number +
                      ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\" />\n";
  docxContentTypes += "<Override PartName=\"/word/footer" + number +
                      ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\" />\n";
}

// One numbering from 1 serves the pictures of body, headers and footers alike, so their file names
// never collide. The result is this picture number, not a relationship id.
std::int32_t PDF2Document::StoreDocxImagePart(std::string_view jpeg) {
  const std::int32_t k = ++docxImageCount;
  const std::string number = std::to_string(k);
  WritePackagePart(u"word\\media\\image" + std::u16string(number.begin(), number.end()) + u".jpeg", jpeg);
  return k;
}

// Relationship ids need to be unique only within one part. A header or footer therefore passes a
// counter and list of its own, while the body passes the document's.
void PDF2Document::AddDocxImageRelationship(std::int32_t& counter, std::string& relationships, std::int32_t image) {
  // The first relationship of a header or footer part opens its list.
  if (relationships.empty()) relationships = std::string(kDocxDeclaration) + kDocxRelationshipsStart;
  ++counter;
  relationships += "<Relationship Id=\"rId" + std::to_string(counter) + "\"";
  relationships += "  Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" ";
  relationships += "  Target=\"media/image" + std::to_string(image) + ".jpeg\" />\n";
}

// Returns the relationship id, which the counter still holds after the entry was added; that is
// what the body's markup has to name.
std::int32_t PDF2Document::AddDocxBodyImage(std::string_view jpeg) {
  const std::int32_t image = StoreDocxImagePart(jpeg);
  AddDocxImageRelationship(relationshipCounter, docxDocumentRels, image);
  return relationshipCounter;
}

// With `wrap` the properties sit in a paragraph of their own, which ends a section in the middle
// of the document. Without it they are written bare, as the body's last section requires.
void PDF2Document::WriteDocxSectionProperties(std::int32_t sectionIndex, bool wrap,
                                              const std::vector<DocxColumn>& columns) {
  const Options& options = document->GetOptions();
  WriterBody& body = GetDocxStream();
  if (wrap) {
    body << "   <w:p>\n    <w:pPr>\n     <w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"exact\" />\n"
            "     <w:rPr>\n      <w:sz w:val=\"12\" />\n      <w:szCs w:val=\"12\" />\n     </w:rPr>\n";
  }
  body << "     <w:sectPr>\n";
  std::int32_t headerDistance = 0;
  std::int32_t footerDistance = 0;
  // A page's first section starts it on a new page (the default type) and carries the page's
  // header and footer; the page's further sections, column sections among them, continue on it.
  if (!docxSectionPending) {
    docxSectionPending = true;
    if (docxHeaderId >= 0) {
      body << "      <w:headerReference w:type=\"default\" r:id=\"rId" << docxHeaderId << "\" />\n";
      headerDistance = DocxTwips(options.GetHeaderSize());
      // Reset so that the reference is written once; a later section without one keeps the header
      // of the section before.
      docxHeaderId = -1;
    }
    if (docxFooterId >= 0) {
      body << "      <w:footerReference w:type=\"default\" r:id=\"rId" << docxFooterId << "\" />\n";
      footerDistance = DocxTwips(options.GetFooterSize());
      docxFooterId = -1;
    }
  } else {
    body << "      <w:type w:val=\"continuous\" /> \n";
  }
  body << "      <w:pgSz w:w=\"" << pageWidth * 20 << "\" w:h=\"" << pageHeight * 20 << "\" />\n";
  // A negative vertical margin tells Word to keep the text at that distance even if the header or
  // footer is taller. A margin of 36 points therefore gives -720. Zero becomes -20 in page margin
  // mode 2 and stays 0 otherwise, and a margin already negative keeps its sign.
  const auto vertical = [&](double margin) {
    if (margin > 0) return -DocxTwips(margin);
    if (margin == 0 && options.GetPageMargins() == 2) return -20;
    return DocxTwips(margin);
  };
  body << "      <w:pgMar w:top=\"" << vertical(marginTop) << "\" w:right=\"" << DocxTwips(marginRight)
       << "\" w:bottom=\"" << vertical(marginBottom) << "\" w:left=\"" << DocxTwips(marginLeft) << "\" "
       << "      w:header=\"" << headerDistance << "\" w:footer=\"" << footerDistance << "\" w:gutter=\"0\" />\n";
  // A negative index leaves the column element out, which means a single column. Otherwise the
  // widths are declared unequal, so each column has to state its own, and the number given must
  // match the entries.
  if (sectionIndex >= 0) {
    body << "      <w:cols w:num=\"" << static_cast<std::int32_t>(columns.size())
         << "\" w:space=\"720\" w:equalWidth=\"0\">\n";
    for (const DocxColumn& column : columns)
      body << "        <w:col w:w=\"" << column.width << "\" w:space=\"" << column.gap + 10
           << "\" w:equalWidth=\"0\" />\n";
    body << "      </w:cols>\n";
  }
  body << "     </w:sectPr>\n";
  if (wrap) {
    body << "    </w:pPr>\n";
    // Runs may only follow the paragraph's properties, so the drawings go in here. The exchange
    // empties the store in the same step, so nothing is placed twice.
    if (!pendingDrawing.empty()) body << std::exchange(pendingDrawing, std::string());
    body << "   </w:p>\n";
    docxSectionMark = static_cast<std::int32_t>(body.Size());
  }
}

// `leftIndent` and `lineHeight` are in twips, and the exact line rule keeps the paragraph at that
// height whatever its font size.
void PDF2Document::WriteDocxEmptyParagraph(std::int32_t leftIndent, std::int32_t lineHeight, bool columnBreak) {
  WriterBody& body = GetDocxStream();
  body << "   <w:p>\n    <w:pPr>\n      <w:spacing w:before=\"0\" w:after=\"0\" w:line=\"" << lineHeight
       << "\" w:lineRule=\"exact\" />\n      <w:ind w:left=\"" << leftIndent
       << "\" />\n      <w:rPr>\n        <w:sz w:val=\"24\" />\n        <w:szCs w:val=\"24\" />\n      </w:rPr>\n"
          "    </w:pPr>\n";
  if (!pendingDrawing.empty()) body << std::exchange(pendingDrawing, std::string());
  // Taken after the waiting drawings and before the break and the end tag, so drawings that come
  // later are still put into this paragraph and ahead of the column break.
  docxParagraphMark = static_cast<std::int32_t>(body.Size());
  if (columnBreak) {
    body << "    <w:r>\n      <w:rPr>\n        <w:sz w:val=\"24\" />\n        <w:szCs w:val=\"24\" />\n"
            "      </w:rPr>\n      <w:br w:type=\"column\" />\n    </w:r>\n";
  }
  body << "   </w:p>\n";
}

// Inserts into a body that can only be changed at its end: the text after the mark is read, cut
// off and written again behind the drawings. With a size of 500 and a mark at 480, the last 20
// bytes are moved. The mark itself stays, so a second call places its drawings before those of the
// first.
void PDF2Document::FlushPendingDrawings() {
  WriterBody& body = GetDocxStream();
  const std::int64_t size = body.Size();
  // A mark beyond the end no longer belongs to this text; the drawings then go on waiting.
  if (size < docxParagraphMark) return;
  const std::string tail = body.ReadAt(static_cast<std::size_t>(size - docxParagraphMark), docxParagraphMark);
  body.RemoveTail(tail.size());
  body << std::exchange(pendingDrawing, std::string()) << tail;
}

// Stores a header and footer without content. Their references matter all the same: a section that
// has none would take over those of the section before it. With no pictures counted, no
// relationship parts are written.
void PDF2Document::WriteDocxEmptyHeaderFooter() {
  std::string header;
  std::string footer;
  std::string headerRels;
  std::string footerRels;
  StartDocxHeaderFooter("hdr", header);
  StartDocxHeaderFooter("ftr", footer);
  WriteDocxHeaderFooterParts(header, pageOrdinal, footer, 0, 0, headerRels, footerRels);
}

// Gives drawings that found no paragraph one of their own. If none are waiting, the body is left
// as it is, without an extra empty line.
void PDF2Document::CloseDocxPendingParagraph() {
  if (pendingDrawing.empty()) return;
  WriterBody& body = GetDocxStream();
  body << "   <w:p>\n    <w:pPr>\n      <w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"exact\" />\n"
          "    <w:rPr>\n      <w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" "
          "w:cs=\"Times New Roman\" />\n      <w:sz w:val=\"24\" />\n      <w:szCs w:val=\"24\" />\n"
          "    </w:rPr>\n    </w:pPr>\n"
       << std::exchange(pendingDrawing, std::string());
  // Later drawings of the page go before this paragraph's end.
  docxParagraphMark = static_cast<std::int32_t>(body.Size());
  body << "   </w:p>\n";
}

void PDF2Document::WriteDocxOpeningParagraph() {
  WriterBody& body = GetDocxStream();
  body << "   <w:p>\n    <w:pPr>\n      <w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"exact\" />\n"
          "      <w:rPr>\n        <w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" "
          "w:cs=\"Times New Roman\" />\n        <w:sz w:val=\"24\" />\n        <w:szCs w:val=\"24\" />\n"
          "      </w:rPr>\n    </w:pPr>\n";
  // The mark moves only when drawings were placed here; otherwise it still points to where it was
  // before.
  if (!pendingDrawing.empty()) {
    body << std::exchange(pendingDrawing, std::string());
    docxParagraphMark = static_cast<std::int32_t>(body.Size());
  }
  body << "   </w:p>\n";
}

void PDF2Document::MoveDocxPendingDrawings() {
  if (pendingDrawing.empty()) return;
  WriterBody& body = GetDocxStream();
  // Reopens the paragraph at the end of the body by taking off its end tag, or starts a new one if
  // the body ends in something else. The text must match, blanks included, the end tag that the
  // paragraph writers above produce.
  if (!body.ReplaceTail("   </w:p>\n", "")) body << "   <w:p>\n";
  body << std::exchange(pendingDrawing, std::string()) << "   </w:p>\n";
}

void PDF2Document::FinishDocx() {
  WriterBody& body = GetDocxStream();
  body << "  </w:body>\n</w:document>";
  WriteBodyPart(u"word\\document.xml", body);
  // Only after the part has been stored, since WriteBodyPart copies from this buffer.
  body.Clear();
  CopyTemplatePart(u"DOCX", u"word\\theme\\theme1.xml");
  // The list can be closed only now, because headers, footers and pictures add entries to it
  // throughout the conversion.
  WritePackagePart(u"word\\_rels\\document.xml.rels", docxDocumentRels + "</Relationships>\n");
  // Fixed parts copied unchanged from the DOCX resource folder. The set has to agree with the
  // relationships and content types declared in WriteDocxDocumentStart.
  for (const char16_t* name : {u"word\\fontTable.xml", u"word\\settings.xml", u"word\\styles.xml",
                               u"word\\webSettings.xml", u"docProps\\app.xml", u"docProps\\core.xml", u"_rels\\.rels"})
    CopyTemplatePart(u"DOCX", name);
  WritePackagePart(u"[Content_Types].xml", docxContentTypes + "</Types>\n");
  CloseArchive();
}

}  // namespace Velmora::Tolk
