// A page's line art as editable drawing objects: RTF shapes, VML shapes inside DOCX runs, or
// DXF polylines and hatches. Segments that chain end to start in one colour and width become
// one polyline; filled outlines become freeform shapes (hatches in DXF).
//
// Shape records are twips, y downwards; a segment runs from (x0, y0) to (x1, y1), an outline
// start carries its extent and the number of its vertices, a vertex its point in (x0, y0) and
// the fill colour. Colours are 0x00BBGGRR. Each shape's text is built whole before it goes to
// its stream, so an outline that breaks off early still ends as a well-formed shape.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/layout/token.h"
#include "engine/writers/document/drawing/drawing.h"
#include "engine/writers/document/graphics/acicolour.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

namespace {

// Points per polyline: a longer chain is cut into several polylines that meet end to start.
constexpr std::size_t kShapesMaxPolylinePoints = 1000;

// Twips in 64 bits, so that the differences and anchor offsets taken below from 32-bit shape
// coordinates cannot overflow.
struct ShapesPoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

// Fixed notation whatever the process locale (a decimal comma would break every output).
void ShapesFixed(std::string& out, double value, int decimals) {
  out += FormatFixed(value, decimals);
}

std::string ShapesFixed(double value, int decimals) {
  std::string text;
  ShapesFixed(text, value, decimals);
  return text;
}

// "rrggbb" of a 0x00BBGGRR colour.
std::string ShapesHexColour(std::uint32_t colour) {
  // Six digits and the terminator fit the eight bytes, since each channel is masked to two digits
  // and the top byte is dropped. 0x00ff8000 has red 00, green 80 and blue ff, and gives "0080ff".
  char text[8];
  std::snprintf(text, sizeof text, "%02x%02x%02x", colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
  return text;
}

// Red * 65536 + green * 256 + blue of a 0x00BBGGRR colour.
std::uint32_t ShapesRgb(std::uint32_t colour) {
  // 0x00ff8000 gives 0x0080ff, that is 33023: green keeps its place while red and blue change
  // ends.
  return ((colour & 0xff) << 16) | (colour & 0xff00) | ((colour >> 16) & 0xff);
}

// The size of a VML z-index; the callers print a minus before it, which puts the shape behind the
// text. A higher order gives a smaller size and so lies nearer the front: order 0 prints as
// -100000, order 5 as -99995. The floor of 1 keeps the printed value below zero, so orders from
// 99999 on share -1.
std::int32_t ShapesZIndex(std::int32_t order) {
  return static_cast<std::int32_t>(std::max<std::int64_t>(1, std::int64_t{100000} - order));
}

// Each DOCX shape is a complete run of its own, so a string of shapes can go between any two runs
// of a paragraph. The two texts have to be used as a pair.
const char* const kShapesRunOpen = "    <w:r>\n      <w:rPr>\n        <w:noProof />\n      </w:rPr>\n      <w:pict>\n";
const char* const kShapesRunClose = "      </w:pict>\n    </w:r>\n";

// The state of one WriteShapes call: the options it reads, where it writes and the shape under
// construction.
class ShapeWriter {
 public:
  // The output format is settled here once. A handle pointer to a value of zero or more means DXF
  // and overrules `docx`; DOCX needs a target string as well; whatever is left is written as RTF
  // to the writer's body.
  ShapeWriter(PDF2Document& writer, std::int32_t* dxfHandle, bool trueColour, bool docx, std::string* target,
              bool anchored)
      : w_(writer),
        options_(writer.document->GetOptions()),
        dxfHandle_(dxfHandle && *dxfHandle >= 0 ? dxfHandle : nullptr),
        trueColour_(trueColour),
        docx_(docx && !dxfHandle_ && target),
        target_(target),
        anchored_(anchored) {
    // The height from which anchored shapes measure their tops. Shape records count from the top
    // of the page, so with page margin modes 1 and 3 the top margin is added in whole twips: 36.5
    // points add 730.
    anchorY_ = writer.paragraphAnchorY;
    const std::int32_t margins = options_.GetPageMargins();
    if (margins == 1 || margins == 3) anchorY_ += static_cast<std::int64_t>(std::trunc(writer.marginTop * 20));
    // Drawing units per point, before the user's factor: 25.4 / 72 for millimetres or 1 / 72 for
    // inches. With a factor of 1, 72 points become 25.4 or 1.
    scale_ = options_.GetACADScale() * (options_.GetACADUnitsMM() ? 0.352777778 : 0.013888888888888888);
  }

  bool IsDxf() const { return dxfHandle_ != nullptr; }
  // True from the first segment of a chain until its last one is written. WriteShapes asks this
  // before it filters or stops, because a chain once begun has to reach its end.
  bool PolylineOpen() const { return !points_.empty(); }
  bool OutlineOpen() const { return outlineOpen_; }

  // A segment; `next` is the element the walk meets after it (null at the end), reoriented
  // here when it runs backwards into this one.
  void Segment(const Shape& segment, Shape* next) {
    // Only a following segment of the same colour and width can continue the chain, and it must
    // share the order too unless DXF merging is on. After a segment from (0,0) to (10,0), one
    // stored as (20,0) to (10,0) is turned round to start at (10,0). The swap changes the page's
    // own record, so the walk finds it already turned when it gets there.
    bool continues = false;
    if (next && next->kind == Shape::kSegment &&
        (next->order == segment.order || (IsDxf() && options_.GetMergeConsecLinesToPolyLine())) &&
        next->colour == segment.colour && next->width == segment.width) {
      if (next->x1 == segment.x1 && next->y1 == segment.y1) {
        std::swap(next->x0, next->x1);
        std::swap(next->y0, next->y1);
      }
      continues = next->x0 == segment.x1 && next->y0 == segment.y1;
    }
    // A chain stores only the start of each segment, as the end is the next one's start. A segment
    // with no neighbour on either side stores nothing, and that is how it is told from a chain
    // below.
    if (continues || !points_.empty()) AddPoint({segment.x0, segment.y0});
    // The end only widens the extent while the chain goes on. With 999 starts stored the test
    // fails, the end becomes point 1000 and the polyline is written; the next segment then begins
    // a new one at that same point.
    if (continues && points_.size() + 1 < kShapesMaxPolylinePoints) {
      Extend({segment.x1, segment.y1});
      return;
    }
    if (points_.empty()) {
      Line(segment);
    } else {
      // The closing point, which no later segment will add. Order, colour and width of the whole
      // polyline are taken from this last segment.
      AddPoint({segment.x1, segment.y1});
      Polyline(segment);
    }
    // An empty list means no open polyline, so it has to be cleared after every shape. The id
    // moves on only now, as the text just written used the value before the step.
    points_.clear();
    ++w_.shapeIdCounter;
  }

  // Any earlier outline must have been finished first, or its vertices are lost here; WriteShapes
  // sees to that. The id is reserved at the start and its value before the step is kept, as for
  // segments, because the text is not built until the last vertex.
  void OutlineStart(const Shape& start) {
    outlineOpen_ = true;
    outline_ = start;
    vertices_.clear();
    vertexKinds_.clear();
    fill_ = 0;
    ++w_.shapeIdCounter;
    outlineCounter_ = w_.shapeIdCounter - 1;
  }

  // Vertices without an open outline are dropped. Each one overwrites the fill, so the colour of
  // the last vertex received is the one used.
  void Vertex(const Shape& vertex) {
    if (!outlineOpen_) return;
    vertices_.push_back({vertex.x0, vertex.y0});
    vertexKinds_.push_back(vertex.kind);
    fill_ = vertex.colour;
    if (vertex.kind == Shape::kLastVertex) FinishOutline();
  }

  // Ends an outline whose last vertex never came, with the vertices it has.
  void FinishOutline() {
    // May be called at any time: with no outline open it does nothing, and the flag falls before
    // the writing, so an outline is written once. One without vertices leaves no text, which lets
    // the three outline writers rely on at least one vertex. For the bottom test that follows, a
    // page of 792 points has its limit at (792 - 10) * 20 = 15640 twips.
    if (!outlineOpen_) return;
    outlineOpen_ = false;
    if (vertices_.empty()) return;
    // An outline reaching into the page's last 10 points stays on the page.
    const bool anchored =
        anchored_ && !(std::max<std::int64_t>(outline_.y0, outline_.y1) > (std::int64_t{w_.pageHeight} - 10) * 20);
    if (IsDxf()) {
      DxfHatch();
    } else if (docx_) {
      DocxOutline(anchored);
    } else {
      RtfOutline(anchored);
    }
  }

 private:
  void AddPoint(ShapesPoint p) {
    // The first point sets the extent afresh; otherwise the box would still include the polyline
    // written before.
    if (points_.empty()) {
      minX_ = maxX_ = p.x;
      minY_ = maxY_ = p.y;
    }
    Extend(p);
    points_.push_back(p);
  }
  // Widens the extent without storing the point. Segment needs this for an end that will be stored
  // later as the next segment's start.
  void Extend(ShapesPoint p) {
    minX_ = std::min(minX_, p.x);
    maxX_ = std::max(maxX_, p.x);
    minY_ = std::min(minY_, p.y);
    maxY_ = std::max(maxY_, p.y);
  }

  // What to take off a page height for the chosen reference. It has to agree with the paragraph or
  // page keyword written beside it, otherwise the shape shifts by the whole anchor height.
  std::int64_t Anchor(bool anchored) const { return anchored ? anchorY_ : 0; }

  // DXF coordinates of a point in twips, three decimals.
  std::string DxfX(std::int64_t x) const {
    return ShapesFixed(options_.GetTransitionX() + static_cast<double>(x) / 20 * scale_, 3);
  }
  // DXF counts y upwards, so the height is taken from the page's bottom edge. On a page of 792
  // points, y = 1440 twips is 72 points down and 720 up; in inches with a factor of 1 and no shift
  // this gives "10.000".
  std::string DxfY(std::int64_t y) const {
    return ShapesFixed(options_.GetTransitionY() + (w_.pageHeight - static_cast<double>(y) / 20) * scale_, 3);
  }

  // Takes finished RTF and DOCX shapes. The target is not null when docx_ is set, as the
  // constructor made that a condition; the DXF methods write to the body directly.
  void Emit(const std::string& text) {
    if (docx_) {
      *target_ += text;
    } else {
      w_.rtfBody << text;
    }
  }

  // Opens two RTF groups, the shape and its instructions, which the caller has to close with "}}"
  // after adding its properties. Top and bottom must already be relative to the reference that
  // `anchored` selects.
  void RtfStart(std::string& out, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                bool anchored, std::int32_t order, std::int32_t counter) const {
    out += "\n\n{\\shp {\\*\\shpinst\\shpleft" + std::to_string(left) + "\\shptop" + std::to_string(top) +
           "\\shpright" + std::to_string(right) + "\\shpbottom" + std::to_string(bottom);
    out += anchored ? "\\shpfhdr0\\shpbxpage\\shpbypara\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz"
                    : "\\shpfhdr0\\shpbxpage\\shpbypage\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz";
    out += std::to_string(order) + "\\shplid" + std::to_string(counter);
  }

  // The array opens with its element size and count. The count of 2n + 1 has to match what
  // follows: two opening values, two for each further point and the one in `end`. Three points
  // give seven: 16384, 45824, 1, 45824, 1, 45824 and 32768. `end` also closes the value and
  // property groups.
  static void RtfSegmentInfo(std::string& out, std::size_t n, const char* end) {
    out += "\n{\\sp{\\sn pSegmentInfo}{\\sv 2;" + std::to_string(2 * n + 1) + ";16384;45824;";
    for (std::size_t i = 1; i < n; ++i) out += "1;45824;";
    out += end;
  }

  // Reached only for a segment outside any chain, when points_ is empty. DXF has no separate form
  // for it, so the list is lent to DxfPolyline for the two ends and emptied again.
  void Line(const Shape& s) {
    if (IsDxf()) {
      points_ = {{s.x0, s.y0}, {s.x1, s.y1}};
      DxfPolyline(s);
      points_.clear();
      return;
    }
    const std::int64_t anchor = Anchor(anchored_);
    std::string out;
    if (docx_) {
      DocxPolylineHead(out, s, {{s.x0, s.y0}, {s.x1, s.y1}}, std::llabs(std::int64_t{s.x1} - s.x0),
                       std::llabs(std::int64_t{s.y1} - s.y0));
      out += "         <v:path arrowok=\"t\" /> \n";
      if (!anchored_) out += "         <w10:wrap anchorx=\"page\" anchory=\"page\" /> \n";
      out += "       </v:polyline>\n";
      out += kShapesRunClose;
    } else {
      // A plain line shape is given by its box alone, so it needs no vertex or segment arrays.
      // Only the heights are moved by the anchor.
      out += "\n{\\shp {\\*\\shpinst\\shpleft" + std::to_string(s.x0) + "\\shptop" +
             std::to_string(s.y0 - anchor) + "\\shpright" + std::to_string(s.x1) + "\\shpbottom" +
             std::to_string(s.y1 - anchor);
      out += anchored_ ? "\\shpfhdr0\\shpbxpage\\shpbypara\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz"
                       : "\\shpfhdr0\\shpbxpage\\shpbypage\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz";
      out += std::to_string(s.order) + "\\shplid" + std::to_string(w_.shapeIdCounter);
      out += "{\\sp{\\sn shapeType}{\\sv 20}}{\\sp{\\sn fBehindDocument}{\\sv 1}}{\\sp{\\sn lineColor}{\\sv " +
             std::to_string(s.colour) + "}}{\\sp{\\sn lineWidth}{\\sv " + std::to_string(s.width) + "}}\n}}";
    }
    Emit(out);
  }

  // The points are points_, the last one the end point.
  void Polyline(const Shape& s) {
    if (IsDxf()) {
      DxfPolyline(s);
      return;
    }
    // The anchor moves only the box of the shape. The vertices are offsets within that box and
    // stay the same for either reference.
    const std::int64_t anchor = Anchor(anchored_);
    std::string out;
    if (docx_) {
      DocxPolylineHead(out, s, points_, maxX_ - minX_, maxY_ - minY_);
      out += "         <v:stroke joinstyle=\"bevel\" /> \n";
      out += anchored_ ? "         <w10:wrap anchorx=\"page\" anchory=\"paragraph\" /> \n"
                       : "         <w10:wrap anchorx=\"page\" anchory=\"page\" /> \n";
      out += "         <v:path arrowok=\"t\" /> \n";
      out += "       </v:polyline>\n";
      out += kShapesRunClose;
      Emit(out);
      return;
    }
    // Vertices count from the top left of the extent, and the geometry is as large as the box, so
    // one path unit is one twip. Points (100,200), (300,200) and (300,500) give a geometry of 200
    // by 300 and the vertices (0,0), (200,0) and (200,300).
    const std::size_t n = points_.size();
    RtfStart(out, minX_, minY_ - anchor, maxX_, maxY_ - anchor, anchored_, s.order, w_.shapeIdCounter);
    out += "\n{\\sp{\\sn shapeType}{\\sv 0}}{\\sp{\\sn fFlipH}{\\sv 0}}{\\sp{\\sn fFlipV}{\\sv 0}}";
    out += "{\\sp{\\sn geoRight}{\\sv " + std::to_string(maxX_ - minX_) + "}}{\\sp{\\sn geoBottom}{\\sv " +
           std::to_string(maxY_ - minY_) + "}}{\\sp{\\sn shapePath}{\\sv 4}}";
    out += "\n{\\sp{\\sn pVerticies}{\\sv 8;" + std::to_string(n) + ";";
    for (std::size_t i = 0; i < n; ++i) {
      out += "(" + std::to_string(points_[i].x - minX_) + "," + std::to_string(points_[i].y - minY_) +
             (i + 1 < n ? ");" : ")}}");
    }
    RtfSegmentInfo(out, n, "32768}}");
    out += "\n{\\sp{\\sn fFillOK}{\\sv 1}}{\\sp{\\sn fFilled}{\\sv 0}}{\\sp{\\sn lineWidth}{\\sv " +
           std::to_string(s.width) + "}}{\\sp{\\sn lineType}{\\sv 0}}";
    if (n == 3) out += "{\\sp{\\sn lineJoinStyle}{\\sv 0}}";
    out += "{\\sp{\\sn fBehindDocument}{\\sv 1}}{\\sp{\\sn lineColor}{\\sv " + std::to_string(s.colour) + "}}\n}}";
    Emit(out);
  }

  // Leaves the polyline element open after its start tag, so that the caller can add stroke, wrap
  // and path children before closing it and the run. `w` and `h` are the extent in twips.
  void DocxPolylineHead(std::string& out, const Shape& s, const std::vector<ShapesPoint>& points, std::int64_t w,
                        std::int64_t h) const {
    const std::int64_t anchor = Anchor(anchored_);
    out += kShapesRunOpen;
    out += "       <v:polyline style=\"position:absolute;z-index:-" + std::to_string(ShapesZIndex(s.order)) + ";";
    out += anchored_ ? "mso-position-horizontal:absolute;mso-position-horizontal-relative:page;"
                       "mso-position-vertical:absolute;mso-position-vertical-relative:paragraph\" points=\""
                     : "mso-position-horizontal:absolute;mso-position-horizontal-relative:page;"
                       "mso-position-vertical:absolute;mso-position-vertical-relative:page\" points=\"";
    // A twip is 0.05 points, so two decimals hold each coordinate exactly. Heights become negative
    // for points above the anchor.
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (i > 0) out += ",";
      ShapesFixed(out, static_cast<double>(points[i].x) / 20, 2);
      out += "pt,";
      ShapesFixed(out, static_cast<double>(points[i].y - anchor) / 20, 2);
      out += "pt";
    }
    out += "\" coordsize=\"" + std::to_string(w) + "," + std::to_string(h) +
           "\" o:allowincell=\"f\" filled=\"f\" strokecolor=\"#" + ShapesHexColour(s.colour) + "\" strokeweight=\"" +
           std::to_string(s.width) + "\">\n";
  }

  // Writes whatever points_ holds, so it must be filled beforehand. The vertex count goes out
  // ahead of the coordinates and has to equal the number of pairs after it.
  void DxfPolyline(const Shape& s) {
    std::string out = "  0\nLWPOLYLINE\n  5\n" + std::to_string(*dxfHandle_) +
                      "\n 100\nAcDbEntity\n  8\nP\n 100\nAcDbPolyline\n";
    out += " 90\n     " + std::to_string(points_.size()) + "\n";
    // The width comes in EMU, 12700 to the point. A line of 12700 in inches with a factor of 1
    // gives 1 / 72, written as "0.014".
    out += " 43\n" + ShapesFixed(options_.GetZeroWidthForACADLines() ? 0.0 : s.width / 12700.0 * scale_, 3) + "\n";
    for (const ShapesPoint& p : points_) out += " 10\n" + DxfX(p.x) + "\n 20\n" + DxfY(p.y) + "\n";
    // Both forms of the colour go out: the nearest entry of the indexed palette, then the exact
    // 24-bit value.
    if (trueColour_) {
      out += " 62\n" + std::to_string(GetNearestACIColor(ShapesRgb(s.colour))) + "\n";
      out += " 420\n" + std::to_string(ShapesRgb(s.colour)) + "\n";
    }
    w_.rtfBody << out;
    // The counter belongs to the caller, so numbering runs on from one call to the next. It halts
    // at the largest value instead of overflowing; a negative handle would also make the
    // constructor choose another format.
    if (*dxfHandle_ < std::numeric_limits<std::int32_t>::max()) ++*dxfHandle_;
  }

  // The box is the extent carried by the outline start, not one measured from the vertices, and
  // the vertices are offsets from its top left corner. The shape id is the one reserved in
  // OutlineStart, since the counter has moved on.
  void RtfOutline(bool anchored) {
    const std::int64_t anchor = Anchor(anchored);
    const std::int64_t left = outline_.x0, top = outline_.y0;
    const std::size_t n = vertices_.size();
    std::string out;
    RtfStart(out, left, top - anchor, outline_.x1, outline_.y1 - anchor, anchored, outline_.order, outlineCounter_);
    out += "\n{\\sp{\\sn shapeType}{\\sv 0}}{\\sp{\\sn fFlipH}{\\sv 0}}{\\sp{\\sn fFlipV}{\\sv 0}}";
    out += "{\\sp{\\sn geoRight}{\\sv " + std::to_string(std::int64_t{outline_.x1} - left) +
           "}}{\\sp{\\sn geoBottom}{\\sv " + std::to_string(std::int64_t{outline_.y1} - top) + "}}";
    out += "\n{\\sp{\\sn pVerticies}{\\sv 8;" + std::to_string(n) + ";";
    for (std::size_t i = 0; i < n; ++i) {
      out += "(" + std::to_string(vertices_[i].x - left) + "," + std::to_string(vertices_[i].y - top) +
             (i + 1 < n ? ");" : ")}}");
    }
    RtfSegmentInfo(out, n, "32768}}");
    // A filled shape without a line, so that the fill does not grow by the width of a stroke.
    out += "\n{\\sp{\\sn fFillOK}{\\sv 1}}{\\sp{\\sn fFilled}{\\sv 1}}{\\sp{\\sn fillColor}{\\sv " +
           std::to_string(fill_) +
           "}}{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn lineType}{\\sv 0}}{\\sp{\\sn fBehindDocument}{\\sv "
           "1}}{\\sp{\\sn lineColor}{\\sv 0}}\n}}";
    Emit(out);
  }

  void DocxOutline(bool anchored) {
    const std::int64_t anchor = Anchor(anchored);
    const std::int64_t left = outline_.x0, top = outline_.y0;
    std::string out = kShapesRunOpen;
    // Place and size are in points with one decimal while the path below stays in twips; coordsize
    // ties the two together. A box of 200 by 100 twips gives "10.0pt" by "5.0pt" and, if the
    // vertices fill it, a coordsize of "200,100".
    out += "       <v:shape style=\"position:absolute;margin-left:" + ShapesFixed(left / 20.0, 1) +
           "pt;margin-top:" + ShapesFixed(static_cast<double>(top - anchor) / 20, 1) +
           "pt;width:" + ShapesFixed(static_cast<double>(std::int64_t{outline_.x1} - left) / 20, 1) +
           "pt;height:" + ShapesFixed(static_cast<double>(std::llabs(std::int64_t{outline_.y1} - top)) / 20, 1) +
           "pt;z-index:-" + std::to_string(ShapesZIndex(outline_.order)) + ";";
    out += anchored ? "mso-position-horizontal-relative:page;mso-position-vertical-relative:paragraph"
                    : " mso-position-horizontal-relative:page;mso-position-vertical-relative:page";
    // The path runs through the vertices but the closing one, in offsets from the box, and is
    // closed before it ends ("xe"): readers leave an open path unfilled.
    std::string path;
    std::int64_t width = 0, height = 0;
    std::size_t written = 0;
    const std::size_t last = vertices_.size() - 1;
    for (std::size_t i = 0; i < vertices_.size(); ++i) {
      // A true last vertex is left out because the path is closed explicitly. An outline that
      // broke off keeps its final vertex, and a single vertex is kept so that the path has a
      // starting point.
      if (i == last && vertexKinds_[i] == Shape::kLastVertex && i > 0) break;
      const std::int64_t x = vertices_[i].x - left, y = vertices_[i].y - top;
      width = std::max(width, x);
      height = std::max(height, y);
      if (written == 0) {
        // The first point is followed by the line command and the second needs no comma after it.
        // Vertices (0,0), (200,0), (200,100) and a last one at (0,0) give "m0,0l200,0,200,100",
        // closed by "xe".
        path += "m" + std::to_string(x) + "," + std::to_string(y) + "l";
      } else {
        path += (written == 1 ? "" : ",") + std::to_string(x) + "," + std::to_string(y);
      }
      ++written;
    }
    out += "\" coordsize=\"" + std::to_string(width) + "," + std::to_string(height) + "\" o:allowincell=\"f\"" +
           " path=\"" + path + "xe\" fillcolor=\"#" + ShapesHexColour(fill_) + "\" stroked=\"f\">\n";
    out += "         <v:path arrowok=\"t\" /> \n";
    out += anchored ? "         <w10:wrap anchorx=\"page\" /> \n"
                    : "         <w10:wrap anchorx=\"page\" anchory=\"page\" /> \n";
    out += "       </v:shape>\n";
    out += kShapesRunClose;
    Emit(out);
  }

  void DxfHatch() {
    std::string out = "  0\nHATCH\n  5\n" + std::to_string(*dxfHandle_) + "\n  8\nH\n  6\nCONTINUOUS\n 100\nAcDbEntity\n";
    std::size_t placeholder = std::string::npos;
    // Reserves a field of eleven blanks for the colour and notes where it starts, to be filled in
    // once the entity is complete.
    if (trueColour_) {
      out += " 62\n  0\n 420\n";
      placeholder = out.size();
      out += "           \n";
    }
    out += " 100\nAcDbHatch\n";
    out += " 10\n0.0\n 20\n0.0\n 30\n0.0\n210\n0.0\n220\n0.0\n230\n1.0\n  2\nSOLID\n";
    out += " 70\n1\n 71\n0\n 91\n1\n 92\n1\n 93\n" + std::to_string(vertices_.size()) + "\n";
    const std::size_t n = vertices_.size();
    // Each pass ends the edge before it and starts its own, so there are as many edges as
    // vertices, matching the count just written. Three vertices give the edges 0-1, 1-2 and 2-0,
    // the last of them ended after the loop.
    for (std::size_t i = 0; i < n; ++i) {
      const std::string x = DxfX(vertices_[i].x), y = DxfY(vertices_[i].y);
      if (i > 0) out += " 11\n" + x + "\n 21\n" + y + "\n";
      out += " 72\n1\n 10\n" + x + "\n 20\n" + y + "\n";
    }
    // The last edge runs back to the first vertex.
    out += " 11\n" + DxfX(vertices_[0].x) + "\n 21\n" + DxfY(vertices_[0].y) + "\n";
    out += " 97\n0\n 75\n0\n 76\n1\n 98\n0\n";
    if (placeholder != std::string::npos) {
      // Sets the number flush right in the field without changing the length. 33023 has five
      // digits and starts six places in; the largest colour, 16777215, has eight and still fits.
      const std::string rgb = std::to_string(ShapesRgb(fill_));
      out.replace(placeholder + 11 - rgb.size(), rgb.size(), rgb);
    }
    w_.rtfBody << out;
    if (*dxfHandle_ < std::numeric_limits<std::int32_t>::max()) ++*dxfHandle_;
  }

  PDF2Document& w_;
  const Options& options_;
  // Null unless the output is DXF, which makes it the format flag as well as the handle counter.
  std::int32_t* dxfHandle_;
  bool trueColour_;
  bool docx_;
  std::string* target_;
  bool anchored_;
  std::int64_t anchorY_ = 0;
  double scale_ = 1;
  // The polyline being collected: its points and extent.
  std::vector<ShapesPoint> points_;
  std::int64_t minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
  // The outline being collected.
  bool outlineOpen_ = false;
  Shape outline_;
  std::vector<ShapesPoint> vertices_;
  // Runs parallel to vertices_, one kind for each point, so that DocxOutline can tell a real last
  // vertex from the end of a broken outline.
  std::vector<std::int32_t> vertexKinds_;
  std::uint32_t fill_ = 0;
  std::int32_t outlineCounter_ = 0;
};

}  // namespace

// Walks the cursor backwards through the list. A stop leaves it on the first shape not yet
// written, so a later call goes on from there; shapes refused by the zone filter are passed over
// for this cursor.
void PDF2Document::WriteShapes(ShapeCursor& cursor, std::int32_t stopId, std::int32_t* dxfHandle, bool trueColour,
                               std::int32_t yStop, bool docxOutput, std::string* target, std::int32_t zoneKind,
                               Token* paragraphs) {
  const Options& options = document->GetOptions();
  // Zone -1 switches the zone filter off, but still counts as body for anchoring and for the
  // `yStop` test.
  if (pageNumber == 1 && !options.GetDrawHeadFootOn1stPage()) zoneKind = -1;
  const bool anchored = options.GetAnchorVGrToPar() && flowingDocument && (zoneKind < 1 || zoneKind > 3);
  ShapeWriter out(*this, dxfHandle, trueColour, docxOutput, target, anchored);
  const bool zoneFilter = zoneKind >= 0 && flowingDocument;
  const std::int64_t headerHeight = GetHeaderZoneHeight();
  const std::int64_t footerTop = std::int64_t{pageHeight} - GetFooterZoneHeight();
  const bool zStop = flowingDocument && !document->imagesToBkgrnd && options.GetUseZOrder() && stopId >= 0;
  const bool mergeAny = out.IsDxf() && options.GetMergeConsecLinesToPolyLine();
  // Whether the zone filter takes a segment or an outline start.
  const auto zoneTakes = [&](const Shape& s) {
    // Points, to compare with the zone heights. With a page of 792 and a footer zone of 50 the
    // footer begins at 742, so a shape whose y1 is 14900 twips, or 745 points, reaches into it.
    const double top = s.y0 / 20.0, bottom = s.y1 / 20.0;
    switch (zoneKind) {
      case 1:
        return top < headerHeight;
      case 2:
        return bottom > footerTop;
      case 3:
        return bottom > footerTop && !(top < headerHeight);
      default: {
        // Body shapes leave out what the page's header and footer hold: those zones are
        // written when the page has header (footer) text or when they are drawn regardless.
        const bool always = options.GetDrawHeadFootIfNoTokInside();
        if ((always || (page && page->hasHeader)) && headerHeight != 0 && top < headerHeight) return false;
        if ((always || (page && page->hasFooter)) && footerTop != pageHeight && bottom > footerTop) return false;
        return true;
      }
    }
  };
  // The first positioned paragraph with content, for the wait before positioned paragraphs.
  const Token* positioned = nullptr;
  if (anchored && paragraphs) {
    for (const Token* p = paragraphs; p; p = p->next) {
      if (p->isApart && !p->isBlank) {
        positioned = p;
        break;
      }
    }
  }
  // The smallest outline top from each outline start on, worked out when first needed.
  std::vector<std::int32_t> outlineTops;
  std::size_t passedOutlines = 0;
  bool topsKnown = false;

  bool outlineTaken = true;
  bool haveId = false;
  std::int32_t lastId = 0;
  while (!cursor.IsEnd()) {
    Shape& e = *cursor;
    const bool polylineOpen = out.PolylineOpen();
    // Counts outlines even if the filter then refuses them, because outlineTops has an entry for
    // every outline start from the one where it was built.
    if (e.kind == Shape::kPolygon && topsKnown) ++passedOutlines;
    // The vertices of an outline follow the decision made for its start, the segments of an
    // open polyline that of its first segment.
    if (e.kind == Shape::kSegment || e.kind == Shape::kPolygon) {
      // A new segment or outline start proves that the outline before it is over, even if its last
      // vertex never came.
      out.FinishOutline();
      bool taken = true;
      // Segments in the middle of a chain are not tested: dropping one would leave the collected
      // points without an end.
      if (zoneFilter && !polylineOpen) taken = zoneTakes(e);
      if (e.kind == Shape::kPolygon) outlineTaken = taken;
      if (!taken) {
        --cursor;
        continue;
      }
    } else if (!outlineTaken || !out.OutlineOpen()) {
      --cursor;
      continue;
    }
    // Leaves shapes of this order and above for a later call. Chained segments share one order,
    // except under DXF merging, where a chain may run past the stop and has to be completed first.
    if (zStop && e.order >= stopId && !(polylineOpen && mergeAny)) break;
    if ((zoneKind == -1 || zoneKind == 0) && anchored && !out.IsDxf() && yStop >= 0 && !polylineOpen &&
        yStop < std::min(e.y0, e.y1))
      break;
    // The test against the positioned paragraph is made once for each run of equal order. A
    // separate flag marks the first shape, since 0 may be a real order.
    if (!haveId || e.order != lastId) {
      haveId = true;
      lastId = e.order;
      if (positioned && positioned->drawOrder < e.order && e.kind == Shape::kPolygon) {
        // Clamped before the cast, because converting a double outside the integer's range is
        // undefined.
        const auto whole = [](double v) {
          return static_cast<std::int32_t>(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0));
        };
        if (RectsIntersect(e.y0 / 20, e.y1 / 20, e.x0 / 20, e.x1 / 20, whole(positioned->top), whole(positioned->left),
                           whole(positioned->baseline), whole(positioned->right)))
          break;
      }
    }
    if (e.kind == Shape::kSegment) {
      // Looks ahead with a copy, so that Segment can inspect and turn the next element while the
      // walk stays where it is.
      ShapeCursor next = cursor;
      --next;
      out.Segment(e, next.IsEnd() ? nullptr : &*next);
    } else if (e.kind == Shape::kPolygon) {
      const std::int32_t top = std::min(e.y0, e.y1);
      if ((zoneKind == 0 || zoneKind == -1) && anchored && page && top == page->nextOutlineTop) {
        if (!topsKnown) {
          // The current outline is entry 0 of the list and is counted already, hence the 1;
          // passedOutlines - 1 is then the index of the current outline from here on.
          topsKnown = true;
          passedOutlines = 1;
          for (ShapeCursor c = cursor; !c.IsEnd(); --c)
            if (c->kind == Shape::kPolygon) outlineTops.push_back(std::min(c->y0, c->y1));
          // Running minima from the back, so that each later lookup costs one step. Tops of 300,
          // 100 and 200 become 100, 100 and 200.
          for (std::size_t i = outlineTops.size(); i-- > 1;)
            outlineTops[i - 1] = std::min(outlineTops[i - 1], outlineTops[i]);
        }
        page->nextOutlineTop = outlineTops[passedOutlines - 1];
      }
      out.OutlineStart(e);
    } else {
      out.Vertex(e);
    }
    --cursor;
  }
  // Writes an outline cut short by a stop or by the end of the list. A polyline needs no such
  // call, as Segment ends a chain itself when nothing continues it.
  out.FinishOutline();
}

// Requires the cursor order and the bands that SortShapesIntoBands made together. nextShapeBand
// keeps the place between calls, so each call takes up the bands after those already handled.
void PDF2Document::WriteShapeBandsAbove(ShapeCursor& cursor, std::int32_t yLimit, bool docxOutput,
                                        Token* paragraphs) {
  if (!page) return;
  const std::int64_t margin = static_cast<std::int64_t>(std::trunc(marginTop * 20));
  std::vector<Page::ShapeBand>& bands = page->shapeBands;
  while (!cursor.IsEnd() && nextShapeBand < bands.size()) {
    const Page::ShapeBand band = bands[nextShapeBand];
    // Bands are sorted by top, so the first one too low ends the loop. With a top margin of 36
    // points, or 720 twips, and a limit of 1000, a band at 1600 counts as 880 and goes in, while
    // one at 1800 counts as 1080 and waits.
    if (band.top - margin >= yLimit) break;
    // The band's bottom serves as the stop height. Every shape of the band starts at or above it
    // and the next band starts below it, so the walk halts between the two.
    WriteShapes(cursor, -1, nullptr, false, band.bottom, docxOutput, docxOutput ? &pendingDrawing : nullptr, 0,
                paragraphs);
    ++nextShapeBand;
  }
  // Written out: the page keeps no bands.
  if (nextShapeBand != 0 && nextShapeBand == bands.size()) {
    // The swap gives the memory back, which clear() need not do. The index returns to 0 together
    // with the emptied list, so that the two still agree.
    std::vector<Page::ShapeBand>().swap(bands);
    nextShapeBand = 0;
  }
  // The bands go into the paragraph just written, the first one reaching below them.
  if (docxOutput && !pendingDrawing.empty() && firstTokenWritten && docxParagraphMark > 0) FlushPendingDrawings();
}

}  // namespace Velmora::Tolk
