// The VML shapes of a DOCX page: pictures, text boxes of the header and footer zones and
// rotated text, each a run of its own for the pending drawings or a header or footer part.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/base/numbertext.h"
#include "engine/document/document.h"
#include "engine/layout/token.h"
#include "engine/writers/document/pdf2document.h"
#include "engine/writers/writertext.h"

namespace Velmora::Tolk {

namespace {

// Builds VML shapes as XML text and appends them to a string: pendingDrawing for body pictures and
// rotated text, docxHeader or docxFooter for zone pictures, and a string chosen by the caller for
// text boxes. Pictures first get a relationship in the part that will hold them, and the shape
// then names it by id. Text boxes collect their inner runs in a buffer of their own before these
// are copied in. Coordinates come in twentieths of a point, except for text boxes, which take
// points.
constexpr const char* kDocxShapeRunStart =
    "    <w:r>\n      <w:rPr>\n        <w:noProof />\n      </w:rPr>\n      <w:pict>\n";
// Closes v:shape, w:pict and w:r, although the start constant opens just the last two. Each writer
// therefore has to open its own v:shape between the two constants, or the XML becomes unbalanced.
constexpr const char* kDocxShapeRunEnd = "       </v:shape>\n      </w:pict>\n    </w:r>\n";

// Points with one decimal, fixed notation.
std::string DocxShapePoints(double points) { return FormatFixed(points, 1); }

}  // namespace

// The callers print the result behind a minus sign, so a higher z gives a value nearer to zero and
// lies further in front: base 100000 with z 5 gives -99995. The floor of 1 keeps the number
// positive; z 100003 would otherwise print as "--3", which is no valid index.
std::int32_t PDF2Document::DocxZIndex(std::int32_t base, std::int32_t z) { return std::max(1, base - z); }

// The id has to exist among the relationships of the part that receives the output, as "rId" is
// resolved per part. The height accepts top and bottom in either order, while the width needs
// right to be no less than left. A left of 1440 becomes 72.0pt.
void PDF2Document::WriteDocxPicture(std::string& out, std::int32_t left, std::int32_t top, std::int32_t right,
                                    std::int32_t bottom, std::int32_t id, std::int32_t z, bool anchored) {
  out += kDocxShapeRunStart;
  out += "       <v:shape type=\"#_x0000_t75\" style=\"position:absolute;margin-left:" + DocxShapePoints(left / 20.0) +
         "pt;margin-top:" + DocxShapePoints(top / 20.0) + "pt;width:" + DocxShapePoints((right - left) / 20.0) +
         "pt;height:" + DocxShapePoints(std::abs(bottom - top) / 20.0) + "pt; z-index:-" +
         std::to_string(DocxZIndex(100000, z)) + ";";
  // An anchored picture leaves out the vertical page reference, so its top counts from where its
  // run stands and not from the page edge. The wrap element below makes the same choice, and the
  // two have to agree.
  out += anchored ? " mso-position-horizontal-relative:page\" o:allowincell=\"f\">\n"
                  : " mso-position-horizontal-relative:page;mso-position-vertical-relative:page\" o:allowincell=\"f\">\n";
  out += "         <v:imagedata r:id=\"rId" + std::to_string(id) + "\" o:title=\"\" />\n";
  out += anchored ? "         <w10:wrap anchorx=\"page\" />\n" : "         <w10:wrap anchorx=\"page\" anchory=\"page\" />\n";
  out += kDocxShapeRunEnd;
}

void PDF2Document::AddDocxPicture(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                  std::int32_t z, bool anchored) {
  // The relationship comes first because the shape then reads relationshipCounter for its id. It
  // refers to the image numbered docxImageCount at this moment, so the image has to be counted
  // before this method is called.
  AddDocxImageRelationship(relationshipCounter, docxDocumentRels, docxImageCount);
  WriteDocxPicture(pendingDrawing, left, top, right, bottom, relationshipCounter, z, anchored);
}

void PDF2Document::WriteDocxZonePicture(bool header, const BufferPtr& jpeg, std::int32_t left, std::int32_t top,
                                        std::int32_t right, std::int32_t bottom, std::int32_t z) {
  // An empty picture leaves no image part, relationship or count behind.
  if (!jpeg.bytes || jpeg.size == 0) return;
  const std::int32_t image =
      StoreDocxImagePart(std::string_view(reinterpret_cast<const char*>(jpeg.bytes.get()), jpeg.size));
  // Header and footer each have their own counter and relationship list. The reference makes the
  // call below work on the chosen counter itself, so the id passed to WriteDocxPicture matches the
  // list just extended.
  std::int32_t& counter = header ? docxHeaderRelCounter : docxFooterRelCounter;
  AddDocxImageRelationship(counter, header ? docxHeaderRels : docxFooterRels, image);
  WriteDocxPicture(header ? docxHeader : docxFooter, left, top, right, bottom, counter, z, false);
  ++(header ? docxHeaderPictures : docxFooterPictures);
}

// Unlike the pictures, the box comes in points and is not divided by 20. The line spacing goes out
// unchanged as w:line, where "atLeast" counts in twentieths of a point, so 240 means at least
// 12pt.
void PDF2Document::WriteDocxTextBox(std::string& out, double left, double top, double right, double bottom,
                                    std::int32_t lineSpacing, Token& token, double scale, bool zone) {
  out += kDocxShapeRunStart;
  out += "       <v:shape type=\"#_x0000_t202\" style=\"position:absolute;margin-left:" + DocxShapePoints(left) +
         "pt;margin-top:" + DocxShapePoints(top) + "pt;width:" + DocxShapePoints(right - left) +
         "pt;height:" + DocxShapePoints(std::abs(bottom - top)) + "pt; z-index:-" +
         std::to_string(DocxZIndex(10000, token.drawOrder)) + ";";
  out += " mso-position-horizontal-relative:page;mso-position-vertical-relative:page\" filled=\"f\" stroked=\"f\">\n";
  out += token.rotation == 90
             ? "        <v:textbox style=\"layout-flow:vertical;mso-layout-flow-alt:bottom-to-top\" inset=\"0,0,0,0\">\n"
             : "        <v:textbox style=\"layout-flow:horizontal;mso-layout-flow-alt:left-to-right\">\n";
  out += "         <w:txbxContent>\n          <w:p>\n           <w:pPr>\n            <w:spacing w:after=\"0\" w:line=\"" +
         std::to_string(lineSpacing) + "\" w:lineRule=\"atLeast\" />\n           </w:pPr>\n";
  // A header or footer part has relationships of its own: links there stay text.
  WriterBody runs;
  const bool links = docxLinksOff;
  // The flag is a member that WriteTokenDocx runs under, so the old value is put back on both the
  // normal and the throwing path. Otherwise one zone box would switch links off for the text that
  // follows. A flag that was already set stays set.
  docxLinksOff = links || zone;
  try {
    WriteTokenDocx(runs, "", 0, 0, false, scale, token);
  } catch (...) {
    docxLinksOff = links;
    throw;
  }
  docxLinksOff = links;
  out += runs.MemoryText();
  out += "          </w:p>\n         </w:txbxContent>\n        </v:textbox>\n"
         "        <w10:wrap anchorx=\"page\" anchory=\"page\" />\n";
  out += kDocxShapeRunEnd;
}

void PDF2Document::WriteDocxRotatedText(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                        Token& token) {
  if (token.text.empty()) return;
  std::uint32_t colour = token.colour;
  // The colour of the first character's font wins over the token's own. Indexes below 2, a token
  // without character fonts and a font that is not found all keep the token colour.
  const std::int32_t firstFont = token.charFonts.empty() ? 0 : token.charFonts[0];
  if (firstFont >= 2) {
    if (const FontDataPtr font = document->GetFontTracker().GetFont(static_cast<std::uint32_t>(firstFont)))
      colour = font->colour;
  }
  const std::int32_t r = token.rotation < 0 ? token.rotation + 360 : 360 - token.rotation;
  char rgb[8];
  // The mask limits the value to six hex digits, which fit the eight bytes together with the
  // terminator; 0xFF prints as "0000ff".
  std::snprintf(rgb, sizeof rgb, "%06x", static_cast<unsigned>(colour & 0xFFFFFF));
  std::string& out = pendingDrawing;
  out += kDocxShapeRunStart;
  out += "       <v:shape type=\"#_x0000_t136\" style=\"position:absolute;margin-left:" + DocxShapePoints(left / 20.0) +
         "pt;margin-top:" + DocxShapePoints(top / 20.0) + "pt;width:" + DocxShapePoints(std::abs(right - left) / 20.0) +
         "pt;height:" + DocxShapePoints(std::abs(bottom - top) / 20.0) + "pt;";
  out += " rotation:" + std::to_string(r) + ";z-index:-" + std::to_string(DocxZIndex(100000, token.drawOrder)) + ";";
  out += std::string(" mso-position-horizontal-relative:page;mso-position-vertical-relative:page\" o:allowincell=\"f\" "
                     "fillcolor=\"#") +
         rgb + "\" stroked=\"f\">\n";
  out += "        <v:textpath style=\"font-family:&quot;Arial&quot;;font-size:" + DocxShapePoints(token.averageHeight) +
         "pt;v-text-kern:t\" string=\"" + XmlText(token.text) + "\" />\n";
  out += "        <w10:wrap anchorx=\"page\" anchory=\"page\" />\n";
  out += kDocxShapeRunEnd;
}

}  // namespace Velmora::Tolk
