// The drawing outputs: every selected page becomes a DXF drawing of its own (or a DWG drawing
// made from one). A page's entities, the white page hatch of the true-colour kinds first, then
// its text as MTEXT and its vector graphics in drawing order, go into the writer's RTF body;
// they are then put between a header and a footer read from the resource folder "AutoCAD",
// the header patched for the page (handle seed, units, viewport).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/filesystem.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/draw.h"
#include "engine/layout/token.h"
#include "engine/writers/document/drawing/drawing.h"
#include "engine/writers/document/drawing/dwg.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

namespace {

constexpr const char* kDrawingFunction = "Velmora::Tolk::PDF2Document::WriteDrawingPage";

// Offsets in the header templates: the handle seed and the units are looked for in these
// ranges; the viewport's numbers stand at these distances from its record's subclass marker.
constexpr std::size_t kSeedFirst = 2501, kSeedLast = 3499;
constexpr std::size_t kUnitsFirst = 4501, kUnitsLast = 6499;
constexpr std::size_t kViewCentreX = 97, kViewCentreY = 121, kViewHeight = 268;

// Writes `text` over `header` from `at` when it stays on its line.
void DrawingOverwrite(std::string& header, std::size_t at, const std::string& text) {
  if (at > header.size() || text.size() > header.size() - at) return;
  if (header.find_first_of("\r\n", at) < at + text.size()) return;
  header.replace(at, text.size(), text);
}

void DrawingIncrement(std::int32_t& handle) {
  if (handle < std::numeric_limits<std::int32_t>::max()) ++handle;
}

}  // namespace

std::u16string DrawingPagePath(const std::u16string& path, std::uint32_t documentPages, std::int32_t pageNumber) {
  if (documentPages == 1) return path;
  const std::u16string extension = GetFileExtension(path);
  std::u16string name = GetFileDirPath(path) + GetFileStemName(path) + u"_";
  for (const char c : std::to_string(pageNumber)) name += static_cast<char16_t>(c);
  if (!extension.empty()) name += u"." + extension;
  return name;
}

void PatchDrawingHeader(std::string& header, const DrawingHeaderPatch& patch) {
  const std::size_t seed = header.find("$HANDSEED");
  if (seed >= kSeedFirst && seed <= kSeedLast && seed + 23 < header.size() && header[seed + 13] == '5') {
    const std::string digits = std::to_string(patch.seed);
    if (digits.size() > 8) {
      throw Error("Velmora::Tolk::PDF2Document::PatchDrawingHeader", ERR_UNKNOWN, __LINE__);
    }
    header.replace(seed + 24 - digits.size(), digits.size(), digits);
  }
  const std::size_t units = header.find("$INSUNITS");
  if (units >= kUnitsFirst && units <= kUnitsLast && units + 21 < header.size() && header[units + 21] == '4' &&
      !patch.millimetres)
    header[units + 21] = '1';
  const std::size_t viewport = header.find("AcDbViewportTableRecord");
  if (viewport != std::string::npos && viewport == patch.viewportAt) {
    const double s = patch.scale;
    DrawingOverwrite(header, viewport + kViewCentreX, FormatFixed(patch.offsetX + (patch.pageWidth / 2) * s, 3));
    DrawingOverwrite(header, viewport + kViewCentreY, FormatFixed(patch.offsetY + (patch.pageHeight / 2) * s, 3));
    DrawingOverwrite(header, viewport + kViewHeight, FormatFixed((patch.pageHeight + 100.0) * s, 3));
  }
}

void PDF2Document::WriteDrawingBackgroundHatch() {
  const Options& options = document->GetOptions();
  std::string out = "  0\nHATCH\n  5\n" + std::to_string(dxfHandle) +
                    "\n  8\nB\n  6\nCONTINUOUS\n 100\nAcDbEntity\n 62\n  255\n 420\n  16777215\n 100\nAcDbHatch\n"
                    " 10\n0.0\n 20\n0.0\n 30\n0.0\n210\n0.0\n220\n0.0\n230\n1.0\n  2\nSOLID\n"
                    " 70\n1\n 71\n0\n 91\n1\n 92\n1\n 93\n4\n";
  dxfDecimals = 3;
  const std::string x0 = FormatFixed(options.GetTransitionX(), dxfDecimals);
  const std::string y0 = FormatFixed(options.GetTransitionY(), dxfDecimals);
  const std::string x1 = FormatFixed(pageWidth * dxfScale + options.GetTransitionX(), dxfDecimals);
  const std::string y1 = FormatFixed(pageHeight * dxfScale + options.GetTransitionY(), dxfDecimals);
  const auto edge = [&out](const std::string& sx, const std::string& sy, const std::string& ex, const std::string& ey) {
    out += " 72\n1\n 10\n" + sx + "\n 20\n" + sy + "\n 11\n" + ex + "\n 21\n" + ey + "\n";
  };
  edge(x0, y0, x0, y1);
  edge(x0, y1, x1, y1);
  edge(x1, y1, x1, y0);
  edge(x1, y0, x0, y0);
  out += " 97\n0\n 75\n0\n 76\n1\n 98\n0\n";
  rtfBody << out;
  DrawingIncrement(dxfHandle);
}

void PDF2Document::DrawDrawingShapes() {
  // The page's paths become shapes in a drawing made with the graphics routed to shapes, as
  // the other outputs get theirs from their background picture's drawing; the analysis drawing
  // leaves them out. The picture this drawing makes is not used: it is made as small as the
  // drawing allows.
  const std::shared_ptr<Draw>& drawer = document->GetDrawer();
  if (!drawer) return;
  Options& options = document->options;
  const std::uint32_t resolution = options.GetBackgroundImageSPI();
  options.SetBackgroundImageSPI(18);
  try {
    drawer->CropPageImage(true, true, 0, 0, 0, 0, monitor, page);
  } catch (...) {
    options.SetBackgroundImageSPI(resolution);
    throw;
  }
  options.SetBackgroundImageSPI(resolution);
}

void PDF2Document::WriteDrawingPage() {
  const Options& options = document->GetOptions();
  const bool trueColour = drawingKind == 2 || drawingKind == 4;
  const std::int32_t firstHandle = dxfHandle;
  if (trueColour) WriteDrawingBackgroundHatch();
  const std::int64_t afterHatch = rtfBody.Size();
  if (document->vectorGraphicsAsShapes && page && (!page->shapes || page->shapes->empty()) &&
      ReadPageStatistics().vectorSegments > 0)
    DrawDrawingShapes();
  StartPageShapes();
  const bool shapes = document->vectorGraphicsAsShapes;
  const std::int32_t yStop =
      options.GetAnchorVGrToPar()
          ? static_cast<std::int32_t>(std::clamp(20 * pageTopOffset + currentY, -2147483647.0, 2147483647.0))
          : -1;
  for (Token* t = copiedTokens; t; t = t->next) {
    if (t->kind != Token::kText || !t->isSelected || t->isBlank) continue;
    if (shapes && !shapeCursor.IsEnd())
      WriteShapes(shapeCursor, t->drawOrder, &dxfHandle, trueColour, yStop, false, nullptr, 0, nullptr);
    TokenToMText(dxfHandle, *t, trueColour, t->left, pageHeight - (t->top - marginTop),
                 pageHeight - (t->baseline - marginTop));
    DrawingIncrement(dxfHandle);
  }
  if (shapes && !shapeCursor.IsEnd())
    WriteShapes(shapeCursor, -1, &dxfHandle, trueColour, -1, false, nullptr, 0, nullptr);
  DeletePageTokenCopies();
  if (rtfBody.Size() == afterHatch) {
    // The page hatch alone is no drawing: a page without text or graphics makes no file.
    rtfBody.Clear();
    dxfHandle = firstHandle;
    return;
  }

  const std::u16string name = DrawingPagePath(outputPath, document->GetNumberOfPages(), pageNumber);
  std::string header;
  FileGetContent(GetResourceFullPath(trueColour ? u"AutoCAD/Header18" : u"AutoCAD/Header"), header);
  DrawingHeaderPatch patch;
  patch.seed = std::int64_t{dxfHandle} + 1;
  patch.millimetres = options.GetACADUnitsMM();
  patch.scale = dxfScale;
  patch.offsetX = options.GetTransitionX();
  patch.offsetY = options.GetTransitionY();
  patch.pageWidth = pageWidth;
  patch.pageHeight = pageHeight;
  patch.viewportAt = trueColour ? 7614 : 7181;
  PatchDrawingHeader(header, patch);
  std::string footer;
  FileGetContent(GetResourceFullPath(u"AutoCAD/Footer"), footer);
  const std::string body = rtfBody.MemoryText();

  if (drawingKind == 1 || drawingKind == 2) {
    // Binary: the templates keep their CR LF, the entities their single line feeds.
    File file(name, true, false, true, true);
    file.Write(header.data(), header.size());
    file.Write(body.data(), body.size());
    file.Write(footer.data(), footer.size());
    file.Close();
  } else {
    TempFile input(u"tmp", u"dxf", true);
    input.Write(header.data(), header.size());
    input.Write(body.data(), body.size());
    input.Write(footer.data(), footer.size());
    input.Close();
    try {
      ODA_DXFtoDWG(input.GetPath(), name, drawingKind == 4);
    } catch (Error& e) {
      e.Prepend(Error(kDrawingFunction, ERR_UNKNOWN, __LINE__, pageNumber));
      throw;
    } catch (...) {
      throw Error(kDrawingFunction, ERR_UNKNOWN, __LINE__, pageNumber);
    }
  }
  drawingWritten = true;
}

void PDF2Document::FinishDrawings() {
  if (!drawingWritten) throw Error("Velmora::Tolk::PDF2Document::FinishDrawings", ERR_NOTHING_TO_CONVERT, __LINE__);
}

}  // namespace Velmora::Tolk
