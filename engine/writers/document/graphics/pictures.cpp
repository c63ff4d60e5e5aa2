// Picture tokens as RTF picture shapes or VML pictures of a DOCX run, or as one freeform shape
// per clip outline filled with the picture.
//
// A clipped picture's outlines are records of the page's clip list: a first record with the
// outline's extent (twips) and vertex count, then its vertices in twips from the picture's
// top-left corner; the records of one picture share its id, those of one outline their outline
// number, and pictures follow each other in increasing id.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/numbertext.h"
#include "engine/base/error.h"
#include "engine/base/geometry.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/input/image.h"
#include "engine/input/pdfpage.h"
#include "engine/layout/token.h"
#include "engine/writers/bufferptr.h"
#include "engine/writers/document/pdf2document.h"
#include "engine/writers/imageconverter.h"
#include "engine/writers/jpegencoder.h"

namespace Velmora::Tolk {

namespace {

// Twips are a twentieth of a point and the fraction is cut towards zero: 12.37 pt gives 247.4 and
// so 247, and -0.04 pt gives 0. The clamp runs before the cast because a double outside the 32-bit
// range has no defined conversion; its symmetric limits keep the negated value representable too.
std::int32_t PicturesTwips(double points) {
  return static_cast<std::int32_t>(std::clamp(std::trunc(points * 20), -2147483647.0, 2147483647.0));
}

// Points with one decimal, fixed notation.
std::string PicturesPoints(double points) { return FormatFixed(points, 1); }

// The right and bottom edges are 64-bit sums of a position and a size, so they can pass the 32-bit
// range that the DOCX picture calls are given; such a value stops at the limit instead of
// wrapping.
std::int32_t PicturesInt(std::int64_t twips) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(twips, -2147483647, 2147483647));
}

// Leaves w:r and w:pict open; the string that ends each outline's shape closes both.
constexpr const char* kPicturesRunOpen =
    "    <w:r>\n      <w:rPr>\n        <w:noProof />\n      </w:rPr>\n      <w:pict>\n";

std::string PicturesHex(const BufferPtr& jpeg, const char* missing) {
  if (!jpeg.bytes || jpeg.size == 0) return missing;
  std::string out;
  HexadecimalEncoding(jpeg.bytes.get(), out, static_cast<std::size_t>(jpeg.size));
  return out;
}

}  // namespace

// Returns an empty buffer when the token has no object or its picture does not load, so callers
// test both the bytes and the size.
BufferPtr PDF2Document::RenderPictureToken(Token& token) {
  BufferPtr jpeg;
  if (!token.object) return jpeg;
  const bool cropped = token.cropLeft != 0 || token.cropTop != 0 || token.cropWidth != 1 || token.cropHeight != 1;
  const double crop[4] = {token.cropLeft, token.cropTop, token.cropWidth, token.cropHeight};
  // A crop of 0, 0, 1, 1 is the whole picture and is passed as null. Only the low 24 bits of the
  // colour are handed on.
  const std::shared_ptr<ImageConverter> picture = token.object->CreateConverter(
      token.colour & 0xFFFFFF, cropped ? crop : nullptr, false, InvertRotationAngle(token.rotation));
  if (!picture || !picture->IsLoaded()) return jpeg;
  picture->ShrinkToSide(kJPEGLargestSide);
  picture->EncodeJPEG(document->GetOptions().GetImageQuality(), jpeg);
  return jpeg;
}

// The caller keeps clipCursor between calls. As records stand in increasing id, tokens that come
// in that order walk the clip list once in total.
void PDF2Document::WriteImageToken(std::size_t& clipCursor, Token& token, bool docxOutput, bool zoneMode,
                                   std::string* zoneRelationships, std::string* target, std::int32_t* zoneCounter) {
  const Options& options = document->GetOptions();
  // A header or footer part needs its own part text and relationships to write into.
  zoneMode = zoneMode && docxOutput && target && zoneRelationships && zoneCounter;
  std::string& docxOut = zoneMode ? *target : pendingDrawing;
  BufferPtr jpeg = RenderPictureToken(token);
  const bool hasData = jpeg.bytes && jpeg.size > 0;
  const bool anchored = options.GetAnchorGraphicsToPar() && flowingDocument && !zoneMode;
  // Only vertical positions are reduced by this offset; horizontal ones stay relative to the page
  // in both modes.
  const std::int64_t offset = anchored ? paragraphAnchorY : 0;
  // The token's edges may come in either order, so they are sorted before a size is taken from
  // them.
  const double boxLeft = std::min(token.left, token.right), boxRight = std::max(token.left, token.right);
  const double boxTop = std::min(token.top, token.baseline), boxBottom = std::max(token.top, token.baseline);
  const std::int64_t left = PicturesTwips(boxLeft);
  const std::int64_t top = std::max(1, PicturesTwips(boxTop));
  // The size is truncated on its own and then added, so the far edge can differ by a twip from its
  // own conversion: edges at 10.03 and 20.06 pt give 200 + 200 = 400, not 401.
  const std::int64_t right = left + std::llabs(PicturesTwips(boxRight - boxLeft));
  const std::int64_t bottom = top + std::llabs(PicturesTwips(boxBottom - boxTop));
  const std::int32_t z = token.drawOrder;
  const std::string anchoring = anchored ? "\\shpbxpage\\shpbypara\\shpwr3\\shpfblwtxt1\\shpz"
                                         : "\\shpbxpage\\shpbypage\\shpwr3\\shpfblwtxt1\\shpz";
  // Opens the shp and shpinst groups and leaves them open. The last two of the five braces that
  // end each RTF shape below close them.
  const std::string position = "{\\shp{\\*\\shpinst\\shpleft" + std::to_string(left) + "\\shptop" +
                               std::to_string(top - offset) + "\\shpright" + std::to_string(right) +
                               "\\shpbottom" + std::to_string(bottom - offset) + anchoring + std::to_string(z) +
                               "\\shplid" + std::to_string(shapeIdCounter);
  // This view borrows the buffer of jpeg, so it must not be used after jpeg is reset near the end.
  const std::string_view bytes =
      hasData ? std::string_view(reinterpret_cast<const char*>(jpeg.bytes.get()), static_cast<std::size_t>(jpeg.size))
              : std::string_view();
  // The picture part and its relationship, stored once for all outlines of the picture.
  std::int32_t relationship = 0;
  // Zero means that no relationship exists yet. The first outline creates it and later ones reuse
  // it; without picture data it stays zero.
  const auto docxRelationship = [&] {
    if (relationship != 0 || !hasData) return;
    const std::int32_t image = StoreDocxImagePart(bytes);
    std::int32_t& counter = zoneMode ? *zoneCounter : relationshipCounter;
    AddDocxImageRelationship(counter, zoneMode ? *zoneRelationships : docxDocumentRels, image);
    relationship = counter;
  };
  // The style attribute is complete here but the v:shape tag stays open, because each outline adds
  // its own coordsize and path.
  const std::string docxPosition =
      "       <v:shape style=\"position:absolute;margin-left:" + PicturesPoints(left / 20.0) +
      "pt;margin-top:" + PicturesPoints((top - offset) / 20.0) + "pt;width:" + PicturesPoints((right - left) / 20.0) +
      "pt;height:" + PicturesPoints((bottom - top) / 20.0) + "pt;z-index:-" +
      std::to_string(DocxZIndex(100000, z)) + ";" +
      (anchored ? " mso-position-horizontal-relative:page\" o:allowincell=\"f\" \n"
                : " mso-position-horizontal-relative:page;mso-position-vertical-relative:page\" o:allowincell=\"f\" \n");

  // The picture's clip outlines: the cursor goes to the picture's first record, from the start
  // of the list when it stands past it.
  const std::int32_t clipId = token.isFromImage ? token.sourceIndex : -1;
  const auto* pdfPage = dynamic_cast<const PDF::Page*>(page.get());
  static const std::vector<PDF::Page::ClipPoint> noClips;
  const std::vector<PDF::Page::ClipPoint>& clips = pdfPage ? pdfPage->clipOutlines : noClips;
  std::size_t outlines = 0;
  if (clipId >= 0 && !clips.empty()) {
    // With ids 3, 3, 5, 5 and the cursor at index 2, a token of id 3 restarts from 0. A token of
    // id 4 stops at the first 5, finds no outline and is written as a plain picture.
    if (clipCursor >= clips.size() || clips[clipCursor].id > clipId) clipCursor = 0;
    while (clipCursor < clips.size() && clips[clipCursor].id < clipId) ++clipCursor;
    std::string out;
    while (clipCursor < clips.size() && clips[clipCursor].id == clipId) {
      const PDF::Page::ClipPoint& head = clips[clipCursor++];
      std::vector<const PDF::Page::ClipPoint*> vertices;
      // The outline number alone ends the run, so neighbouring outlines of one picture need
      // different numbers, or the second head would be taken for a vertex.
      while (clipCursor < clips.size() && clips[clipCursor].id == clipId && clips[clipCursor].outline == head.outline)
        vertices.push_back(&clips[clipCursor++]);
      // A head without vertices is not counted, so a picture with only such heads still gets its
      // plain form below.
      if (vertices.empty()) continue;
      ++outlines;
      const std::size_t n = vertices.size();
      if (docxOutput) {
        docxRelationship();
        out += kPicturesRunOpen;
        out += docxPosition;
        // The extent is the coordinate space, which lets the vertices go in as plain twips.
        // Vertices (0,0), (200,0), (200,100) give "m0,0l200,0,200,100xe".
        out += " coordsize=\"" + std::to_string(head.x) + "," + std::to_string(head.y) + "\" path=\"";
        for (std::size_t i = 0; i < n; ++i) {
          const std::string point = std::to_string(vertices[i]->x) + "," + std::to_string(vertices[i]->y);
          // An outline of one vertex has no line to draw.
          out += i == 0 ? "m" + point + (n > 1 ? "l" : "") : i == 1 ? point : "," + point;
        }
        out += "xe\" stroked=\"f\">\n";
        if (relationship != 0) {
          out += "        <v:fill r:id=\"rId" + std::to_string(relationship) + "\" o:title=\"\" type=\"frame\" /> \n";
        }
        out += "        <v:path arrowok=\"t\" />\n";
        out += anchored ? "         <w10:wrap anchorx=\"page\" anchory=\"paragraph\" /> \n"
                        : "         <w10:wrap anchorx=\"page\" anchory=\"page\" /> \n";
        out += "       </v:shape>\n      </w:pict>\n    </w:r>\n";
        continue;
      }
      out += position;
      out += "\n{\\sp{\\sn shapeType}{\\sv 0}}\n{\\sp{\\sn fFlipH}{\\sv 0}}\n{\\sp{\\sn fFlipV}{\\sv 0}}"
             "\n{\\sp{\\sn rotation}{\\sv 0}}";
      out += "{\\sp{\\sn geoRight}{\\sv " + std::to_string(head.x) + "}}{\\sp{\\sn geoBottom}{\\sv " +
             std::to_string(head.y) + "}}\n{\\sp{\\sn shapePath}{\\sv 4}}";
      out += "\n{\\sp{\\sn pVerticies}{\\sv 8;" + std::to_string(n) + ";";
      for (std::size_t i = 0; i < n; ++i) {
        out += (i == 0 ? "(" : ";(") + std::to_string(vertices[i]->x) + "," + std::to_string(vertices[i]->y) + ")";
      }
      // The count must match the entries written: two before the loop, two for each of the n - 1
      // further vertices and two at the end, so 2n + 2, or 10 for four vertices.
      out += "}}\n{\\sp{\\sn pSegmentInfo}{\\sv 2;" + std::to_string(2 * n + 2) + ";16384;45824;";
      for (std::size_t i = 1; i < n; ++i) out += "1;45824;";
      out += "24577;32768}}";
      out += "\n{\\sp{\\sn fFillOK}{\\sv 1}}{\\sp{\\sn fFilled}{\\sv 1}}{\\sp{\\sn fillType}{\\sv 3}}"
             "{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn lineColor}{\\sv 0}}{\\sp{\\sn lineType}{\\sv 0}}"
             "{\\sp{\\sn lineJoinStyle}{\\sv 0}}{\\sp{\\sn fBehindDocument}{\\sv 1}}";
      // Each outline carries the whole picture in hexadecimal, so RTF output grows with the number
      // of outlines, while DOCX outlines share one stored part.
      out += "\n{\\sp{\\sn fillBlip}{\\sv {\\pict\\jpegblip\n" + PicturesHex(jpeg, "NO PIC IN BASIC RUN (2)!!!") +
             "}}}}}\n";
    }
    if (!out.empty()) {
      if (docxOutput) {
        docxOut += out;
      } else {
        rtfBody << out;
      }
    }
  }
  // The plain form is used when no outline was written; with no picture data either, nothing is
  // output.
  if (outlines == 0 && hasData) {
    if (!docxOutput) {
      rtfBody << position + "\n{\\sp{\\sn shapeType}{\\sv 75}}\n{\\sp{\\sn fBehindDocument}{\\sv 1}}" +
                     "\n{\\sp{\\sn pib}{\\sv {\\pict\\jpegblip\n" + PicturesHex(jpeg, "") + "}}}}}\n";
    } else if (zoneMode) {
      docxRelationship();
      // The top and bottom need no offset here, since a header or footer part is never anchored to
      // a paragraph.
      WriteDocxPicture(docxOut, PicturesInt(left), PicturesInt(top), PicturesInt(right), PicturesInt(bottom),
                       relationship, z, false);
    } else {
      StoreDocxImagePart(bytes);
      AddDocxPicture(PicturesInt(left), PicturesInt(top - offset), PicturesInt(right), PicturesInt(bottom - offset), z,
                     anchored);
    }
  }
  jpeg = {};
  // The id moves on once per token, so all RTF outlines of one picture carry the same shplid.
  if (outlines > 0 || hasData) ++shapeIdCounter;
  // Outside the header and footer the picture joins the page's latest paragraph.
  if (docxOutput && !zoneMode && !pendingDrawing.empty() && firstTokenWritten && docxParagraphMark > 0)
    FlushPendingDrawings();
}

}  // namespace Velmora::Tolk
