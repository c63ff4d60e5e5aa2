// What the page view shows of a file, against pdftoppm of the same page: annotations drawn as
// their appearances say (or, without one, from their entries), hidden ones left out, borders
// of /Border, ICCBased images and translucent fills in forms; thumbnails drawn in full and
// again after an edit; and the dialogs and tab titles legible at two font sizes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kax/Annotations/annotation.h"
#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/Dialogs/passworddialog.h"
#include "Kax/Dialogs/searchtextdialog.h"
#include "Kax/Dialogs/smalldialogs.h"
#include "Kax/PreviewPanel/thumbnailpageitem.h"
#include "Kax/PreviewPanel/thumbnailpageitemfactory.h"
#include "Kax/PreviewPanel/thumbnailviewarea.h"
#include "Kax/Token_Editing/pdfpagecontenteditor.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/footertoolbar.h"
#include "Kax/Widgets/maintabbar.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/undostack.h"
#include "pdf/edit/contenteditor.h"
#include "pdf/edit/vectortoken.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {
namespace pagedisplay_test {

using Velmora::Testing::ExitsWith;
using Velmora::Testing::PythonImports;
using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ScratchFolder;
using Velmora::Testing::ShellQuote;

// The fixtures, each a 300 by 300 point page with one fault to show. Dark bars stand where
// words would, under the highlights.
constexpr const char* kFixtures = R"PY(
import sys, zlib
import pikepdf
from pikepdf import Array, Dictionary, Name, String
from PIL import ImageCms

out = sys.argv[1]
# Edges lie on whole pixels at 96 dpi (multiples of 3 points), where the two drawings' rules
# for rounding them agree.
BARS = b"0 g 36 150 30 12 re f 72 150 50 12 re f 128 150 36 12 re f 40 60 200 8 re f 0.5 g 180 200 60 40 re f\n"

def page(pdf, content=BARS):
    p = pdf.add_blank_page(page_size=(300, 300))
    p.obj.Contents = pdf.make_stream(content)
    p.obj.Resources = Dictionary()
    return p

def form(pdf, bbox, content, resources=None):
    s = pdf.make_stream(content)
    s.Type = Name.XObject; s.Subtype = Name.Form; s.BBox = Array(bbox)
    if resources is not None: s.Resources = resources
    return s

def annot(pdf, p, **entries):
    a = pdf.make_indirect(Dictionary(Type=Name.Annot, **entries))
    if '/Annots' not in p.obj: p.obj.Annots = pdf.make_indirect(Array())
    p.obj.Annots.append(a)
    return a

def save(pdf, name): pdf.save(f"{out}/{name}.pdf")

quads = [30, 168, 171, 168, 30, 144, 171, 144]
pdf = pikepdf.new(); p = page(pdf)
gs = Dictionary(GS0=Dictionary(Type=Name.ExtGState, BM=Name.Multiply))
ap = form(pdf, [30, 141, 171, 171], b"/GS0 gs 1 1 0 rg 30 144 141 24 re f\n", Dictionary(ExtGState=gs))
annot(pdf, p, Subtype=Name.Highlight, Rect=[30, 141, 171, 171], F=4, C=[1, 1, 0], QuadPoints=quads,
      AP=Dictionary(N=ap))
save(pdf, "highlight-ap")

pdf = pikepdf.new(); p = page(pdf)
annot(pdf, p, Subtype=Name.Highlight, Rect=[30, 144, 171, 168], F=4, C=[1, 1, 0], QuadPoints=quads)
save(pdf, "highlight-plain")

# An underline without appearance over the bars: readers draw a line along its quadrilateral's
# lower edge.
pdf = pikepdf.new(); p = page(pdf)
annot(pdf, p, Subtype=Name.Underline, Rect=[30, 144, 171, 168], F=4, C=[1, 0, 0], QuadPoints=quads)
save(pdf, "underline-plain")

# Text markups without appearance over two lines of bars, one quadrilateral a line; the second
# line is shorter, so the Rect holds paper beside it and between the lines.
LINES = b"0 g 36 201 40 12 re f 82 201 80 12 re f 36 150 30 12 re f 72 150 48 12 re f\n"
two = [30, 216, 171, 216, 30, 198, 171, 198, 30, 165, 126, 165, 30, 147, 126, 147]
for kind, colour in (("Highlight", [1, 1, 0]), ("Squiggly", [1, 0, 0]), ("StrikeOut", [1, 0, 0])):
    pdf = pikepdf.new(); p = page(pdf, LINES)
    annot(pdf, p, Subtype=Name("/" + kind), Rect=[30, 147, 171, 216], F=4, C=colour, QuadPoints=two)
    save(pdf, kind.lower() + "-lines")

# Kinds the program has no editor for, drawn from their appearances: a RichMedia's poster (its
# box off the origin), a hidden RichMedia, and a sound's framed picture.
pdf = pikepdf.new(); p = page(pdf, b"")
poster = form(pdf, [100, 100, 220, 160], b"0.2 0.4 0.8 rg 100 100 120 60 re f 1 g 140 115 m 185 130 l 140 145 l f\n")
annot(pdf, p, Subtype=Name.RichMedia, Rect=[30, 180, 150, 240], F=4, AP=Dictionary(N=poster),
      RichMediaContent=Dictionary(Assets=Dictionary(Names=Array([]))))
annot(pdf, p, Subtype=Name.RichMedia, Rect=[180, 180, 240, 240], F=6,
      AP=Dictionary(N=form(pdf, [0, 0, 60, 60], b"1 0 0 rg 0 0 60 60 re f\n")))
frame = form(pdf, [0, 0, 24, 24], b"0 0.5 0 rg 0 0 24 24 re 3 3 18 18 re f* 9 9 6 6 re f\n")
samples = pdf.make_stream(bytes(800))
samples.Type = Name.Sound; samples.R = 8000; samples.C = 1; samples.B = 8; samples.E = Name.Raw
annot(pdf, p, Subtype=Name.Sound, Rect=[60, 60, 84, 84], F=4, Name=Name.Speaker, C=[0, 0, 1], Sound=samples,
      AP=Dictionary(N=frame))
save(pdf, "media-ap")

# An ink whose appearance draws its stroke as two curves; its InkList keeps a few points of them.
pdf = pikepdf.new(); p = page(pdf, b"")
curve = form(pdf, [30, 60, 270, 240],
             b"0 0 1 RG 3 w 1 J 1 j 45 75 m 60 230 150 230 150 150 c 150 70 240 70 255 225 c S\n")
annot(pdf, p, Subtype=Name.Ink, Rect=[30, 60, 270, 240], F=4, C=[0, 0, 1], BS=Dictionary(W=3, S=Name.S),
      InkList=Array([Array([45, 75, 105, 210, 150, 150, 195, 90, 255, 225])]), AP=Dictionary(N=curve))
save(pdf, "ink-ap")

pdf = pikepdf.new(); p = page(pdf)
img = pdf.make_stream(bytes([255, 0, 0, 0, 128, 0, 0, 0, 255, 255, 200, 0]))
img.Type = Name.XObject; img.Subtype = Name.Image; img.Width = 2; img.Height = 2
img.ColorSpace = Name.DeviceRGB; img.BitsPerComponent = 8
ap = form(pdf, [0, 0, 200, 100], b"q 200 0 0 100 0 0 cm /Im0 Do Q\n", Dictionary(XObject=Dictionary(Im0=img)))
annot(pdf, p, Subtype=Name.Stamp, Rect=[50, 100, 250, 200], F=4, Name=Name("/Custom"), AP=Dictionary(N=ap))
save(pdf, "stamp-ap")

pdf = pikepdf.new(); p = page(pdf, b"")
annot(pdf, p, Subtype=Name.FreeText, Rect=[30, 219, 270, 249], F=4, Contents=String("Hello world"),
      DA=String("/Helv 14 Tf"))
annot(pdf, p, Subtype=Name.FreeText, Rect=[30, 171, 270, 201], F=4, Contents=String("Blue words"),
      DA=String("0 0 1 rg /Helv 12 Tf"))
annot(pdf, p, Subtype=Name.FreeText, Rect=[99, 60, 100.5, 120], F=4, Contents=String(""), DA=String("/Helv 12 Tf"))
save(pdf, "freetext-plain")

pdf = pikepdf.new(); p = page(pdf)
red = lambda w, h: form(pdf, [0, 0, w, h], b"1 0 0 rg 0 0 %d %d re f\n" % (w, h))
annot(pdf, p, Subtype=Name.Square, Rect=[20, 20, 120, 100], F=6, C=[1, 0, 0], IC=[1, 0, 0], AP=Dictionary(N=red(100, 80)))
annot(pdf, p, Subtype=Name.Square, Rect=[150, 20, 250, 100], F=36, C=[1, 0, 0], IC=[1, 0, 0],
      AP=Dictionary(N=red(100, 80)))
annot(pdf, p, Subtype=Name.Highlight, Rect=[30, 144, 171, 168], F=2, C=[1, 0, 0], QuadPoints=quads)
field = annot(pdf, p, Subtype=Name.Widget, FT=Name.Tx, T=String("secret"), Rect=[20, 230, 200, 260], F=6,
              V=String("shown"), DA=String("/Helv 12 Tf 0 g"), AP=Dictionary(N=red(180, 30)))
field.P = p.obj
pdf.Root.AcroForm = Dictionary(Fields=Array([field]), DA=String("/Helv 12 Tf 0 g"),
                               DR=Dictionary(Font=Dictionary(Helv=Dictionary(Type=Name.Font, Subtype=Name.Type1,
                                                                             BaseFont=Name.Helvetica))))
save(pdf, "hidden")

pdf = pikepdf.new(); p = page(pdf, b"")
annot(pdf, p, Subtype=Name.Square, Rect=[30, 30, 129, 129], F=4, C=[1, 0, 0], Border=[0, 0, 6])
annot(pdf, p, Subtype=Name.Line, Rect=[150, 39, 270, 141], F=4, C=[0, 0, 1], Border=[0, 0, 3], L=[159, 51, 261, 129])
annot(pdf, p, Subtype=Name.Link, Rect=[30, 201, 150, 240], C=[0, 0.6, 0], Border=[0, 0, 2],
      A=Dictionary(S=Name.URI, URI=String("http://example.invalid/")))
save(pdf, "borders")

# Links with a border style and no colour (drawn black by readers) or an empty one, and a
# circle without appearance whose border is 3 units wide.
pdf = pikepdf.new(); p = page(pdf, b"")
uri = lambda: Dictionary(S=Name.URI, URI=String("http://example.invalid/"))
annot(pdf, p, Subtype=Name.Link, Rect=[30, 240, 120, 270], BS=Dictionary(W=1, S=Name.S), A=uri())
annot(pdf, p, Subtype=Name.Link, Rect=[150, 240, 270, 270], BS=Dictionary(Type=Name.Border, W=3, S=Name.S), A=uri())
annot(pdf, p, Subtype=Name.Link, Rect=[30, 180, 120, 210], BS=Dictionary(W=1, S=Name.D, D=Array([3, 3])), A=uri())
annot(pdf, p, Subtype=Name.Link, Rect=[150, 180, 270, 210], BS=Dictionary(W=1, S=Name.U), A=uri())
annot(pdf, p, Subtype=Name.Circle, Rect=[30, 30, 129, 99], F=4, C=[0, 0, 1], Border=[0, 0, 3])
# An empty colour array is transparent: no border at all.
annot(pdf, p, Subtype=Name.Link, Rect=[150, 110, 270, 150], C=Array([]), BS=Dictionary(W=1, S=Name.S), A=uri())
save(pdf, "linkborders")

# A note whose appearance is another producer's lined-note icon: its box off the origin, no
# colour, drawn larger than its box.
pdf = pikepdf.new(); p = page(pdf, b"")
icon = form(pdf, [100, 100, 120, 120], b"q 0.2 0.6 1 rg 0 G 1 w 101 101 18 18 re B 1 1 1 RG 104 106 m 116 106 l "
            b"104 110 m 116 110 l 104 114 m 116 114 l S Q\n")
annot(pdf, p, Subtype=Name.Text, Rect=[30, 120, 60, 150], F=4, Name=Name.Note, Contents=String("Lined"),
      AP=Dictionary(N=icon))
save(pdf, "note-ap")

# A stamp and a highlight drawn by their appearances over dark bars, and a square and a
# circle without appearance, for the thumbnail.
pdf = pikepdf.new(); p = page(pdf)
annot(pdf, p, Subtype=Name.Square, Rect=[30, 210, 120, 270], F=4, C=[0, 0.6, 0], Border=[0, 0, 4])
annot(pdf, p, Subtype=Name.Circle, Rect=[195, 15, 285, 105], F=4, C=[0, 0.6, 0], IC=[0, 0.6, 0])
ap = form(pdf, [0, 0, 120, 60], b"1 0 0 RG 4 w 0.9 0.2 0.2 rg 6 6 108 48 re B 0 0 1 rg 20 20 80 20 re f\n")
annot(pdf, p, Subtype=Name.Stamp, Rect=[150, 210, 270, 270], F=4, Name=Name.Approved, AP=Dictionary(N=ap))
gs = Dictionary(GS0=Dictionary(Type=Name.ExtGState, BM=Name.Multiply))
ap = form(pdf, [30, 141, 171, 171], b"/GS0 gs 1 1 0 rg 30 144 141 24 re f\n", Dictionary(ExtGState=gs))
annot(pdf, p, Subtype=Name.Highlight, Rect=[30, 141, 171, 171], F=4, C=[1, 1, 0], QuadPoints=quads,
      AP=Dictionary(N=ap))
save(pdf, "thumbnail-annots")

pdf = pikepdf.new()
prof = pdf.make_stream(ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes())
prof.N = 3; prof.Alternate = Name.DeviceRGB
rows = []
for y in range(16):
    for x in range(16):
        rows += [230, 20, 40] if (x - 7.5) ** 2 + (y - 7.5) ** 2 < 36 else [255, 255, 255]
img = pdf.make_stream(zlib.compress(bytes(rows)))
img.Filter = Name.FlateDecode
img.Type = Name.XObject; img.Subtype = Name.Image; img.Width = 16; img.Height = 16; img.BitsPerComponent = 8
img.ColorSpace = Array([Name.ICCBased, prof])
p = page(pdf, b"q 160 0 0 160 70 70 cm /Im0 Do Q\n")
p.obj.Resources = Dictionary(XObject=Dictionary(Im0=img))
save(pdf, "iccimage")

pdf = pikepdf.new()
gs = Dictionary(GS0=Dictionary(Type=Name.ExtGState, ca=0.3, CA=0.3))
fx = form(pdf, [0, 0, 300, 300], b"/GS0 gs 0 0 1 rg 50 50 200 200 re f\n", Dictionary(ExtGState=gs))
p = page(pdf, b"0 g 20 140 260 20 re f q /Fx0 Do Q\n")
p.obj.Resources = Dictionary(XObject=Dictionary(Fx0=fx))
save(pdf, "formalpha")

# A highlight whose appearance sets the same constant alpha as its CA: drawn once at 0.4.
pdf = pikepdf.new(); p = page(pdf)
gs = Dictionary(GS0=Dictionary(Type=Name.ExtGState, CA=0.4, ca=0.4))
ap = form(pdf, [30, 141, 171, 171], b"/GS0 gs 1 0.4 0 rg 30 144 141 24 re f\n", Dictionary(ExtGState=gs))
annot(pdf, p, Subtype=Name.Highlight, Rect=[30, 141, 171, 171], F=4, C=[1, 0.4, 0], CA=0.4, QuadPoints=quads,
      AP=Dictionary(N=ap))
save(pdf, "highlight-ca")

# A stamp whose appearance paints a transparency group under ca 0.349, the group's own
# content at ca 1.
pdf = pikepdf.new(); p = page(pdf)
inner = form(pdf, [0, 0, 180, 120], b"/GS1 gs 0 0.3 1 rg 0 0 180 120 re f 0.8 0 0 rg 30 30 60 60 re f\n",
             Dictionary(ExtGState=Dictionary(GS1=Dictionary(Type=Name.ExtGState, ca=1))))
inner.Group = Dictionary(S=Name.Transparency)
ap = form(pdf, [0, 0, 180, 120], b"/GS0 gs /Fm0 Do\n",
          Dictionary(ExtGState=Dictionary(GS0=Dictionary(Type=Name.ExtGState, ca=0.349)), XObject=Dictionary(Fm0=inner)))
annot(pdf, p, Subtype=Name.Stamp, Rect=[30, 120, 210, 240], F=4, Name=Name("/Custom"), AP=Dictionary(N=ap))
save(pdf, "group-ca")

# A yellow square multiplied into the bars under it.
pdf = pikepdf.new(); p = page(pdf)
gs = Dictionary(GS0=Dictionary(Type=Name.ExtGState, BM=Name.Multiply))
ap = form(pdf, [0, 0, 144, 30], b"/GS0 gs 1 1 0 rg 0 0 144 30 re f\n", Dictionary(ExtGState=gs))
annot(pdf, p, Subtype=Name.Square, Rect=[27, 141, 171, 171], F=4, IC=[1, 1, 0], AP=Dictionary(N=ap))
save(pdf, "square-multiply")

# Widgets no field holds: another producer's watermark button and a filled text field that
# the form's Fields miss, beside a listed field; and a form's widgets in a file without
# AcroForm.
pdf = pikepdf.new(); p = page(pdf, b"")
listed = annot(pdf, p, Subtype=Name.Widget, FT=Name.Tx, T=String("listed"), Rect=[30, 240, 150, 264], F=4,
               AP=Dictionary(N=form(pdf, [0, 0, 120, 24], b"0.9 g 0 0 120 24 re f\n")))
listed.P = p.obj
annot(pdf, p, Subtype=Name.Widget, FT=Name.Btn, Ff=65536, T=String("SANDBOX"), Rect=[30, 120, 270, 201], F=4,
      AP=Dictionary(N=form(pdf, [0, 0, 240, 81], b"0.85 0.2 0.2 rg 0 0 240 81 re 6 6 228 69 re f* 30 30 180 21 re f\n")))
annot(pdf, p, Subtype=Name.Widget, FT=Name.Tx, T=String("loose"), V=String("test value"), Rect=[30, 60, 150, 84],
      F=4, AP=Dictionary(N=form(pdf, [0, 0, 120, 24], b"0 0.5 0 rg 6 6 90 12 re f\n")))
pdf.Root.AcroForm = Dictionary(Fields=Array([listed]))
save(pdf, "widgets-unlisted")

pdf = pikepdf.new(); p = page(pdf, b"")
for i in range(3):
    annot(pdf, p, Subtype=Name.Widget, FT=Name.Tx, T=String("name%d" % i), V=String("x"),
          Rect=[30 + 81 * i, 150, 99 + 81 * i, 174], F=4,
          AP=Dictionary(N=form(pdf, [0, 0, 69, 24], b"0 0 0.6 rg 6 6 48 12 re f\n")))
save(pdf, "widgets-noform")

# Markups without appearance whose Rect is written from its upper right corner and does not
# hold their points: a highlight over the bars, a strike-out through the grey block, an ink.
pdf = pikepdf.new(); p = page(pdf)
annot(pdf, p, Subtype=Name.Highlight, Rect=[45, 171, 30, 141], F=4, C=[1, 1, 0], QuadPoints=quads)
annot(pdf, p, Subtype=Name.StrikeOut, Rect=[180, 200, 190, 240], F=4, C=[1, 0, 0],
      QuadPoints=[180, 240, 240, 240, 180, 200, 240, 200])
annot(pdf, p, Subtype=Name.Ink, Rect=[60, 90, 45, 75], F=4, C=[0, 0, 1], BS=Dictionary(W=3),
      InkList=Array([Array([45, 75, 150, 120, 255, 45])]))
save(pdf, "rect-outside")

# Lines without appearance whose arrow heads are drawn from L and LE, as wide as their pens
# make them.
pdf = pikepdf.new(); p = page(pdf, b"")
for y, w, ends in ((240, 3, [Name.OpenArrow, Name.ClosedArrow]), (150, 1, [Name.ClosedArrow, Name.OpenArrow]),
                   (60, 4, [Name.ROpenArrow, Name.Butt])):
    annot(pdf, p, Subtype=Name.Line, Rect=[30, y - 30, 270, y + 30], F=4, C=[1, 0, 0], L=[60, y, 240, y],
          BS=Dictionary(W=w), LE=Array(ends))
save(pdf, "line-arrows")

pdf = pikepdf.new()
for n in range(10):
    dots = b"".join(b"%d %d 2 2 re f\n" % (12 + 9 * i, 280) for i in range(30))
    page(pdf, b"%.2f 0.2 %.2f rg %d %d 80 60 re f 0 g 20 20 260 6 re f\n" % (n / 10, 1 - n / 10, 20 + 15 * n, 200 - 12 * n) + dots)
save(pdf, "tenpages")
)PY";

bool ToolsPresent() {
  return HaveTool("pdftoppm") && PythonImports("import pikepdf; from PIL import ImageCms");
}

// The fixtures, made once for the whole program.
const std::filesystem::path& Fixtures() {
  static ScratchFolder folder;
  static const bool made = [] {
    const std::string script = (folder / "make.py").string();
    Velmora::Testing::WriteFile(script, kFixtures);
    return ExitsWith("/usr/bin/python3 " + ShellQuote(script) + " " + ShellQuote(folder.Path()));
  }();
  (void)made;
  return folder.Path();
}

// pdftoppm's page at 96 dpi.
QImage Peer(const std::filesystem::path& file, const std::string& name) {
  const std::filesystem::path root = Fixtures() / ("peer-" + name);
  RunCommand("pdftoppm -r 96 -png -f 1 -l 1 " + ShellQuote(file) + " " + ShellQuote(root));
  return QImage(QString::fromStdString(root.string() + "-1.png")).convertToFormat(QImage::Format_RGB888);
}

// A page-unit box (origin bottom-left) of a page `height` points high as pixels at 96 dpi.
QRect Pixels(const QRectF& box, double height = 300) {
  const double k = 96.0 / 72.0;
  return QRect(QPoint(int(std::floor(box.left() * k)), int(std::floor((height - box.bottom()) * k))),
               QPoint(int(std::ceil(box.right() * k)) - 1, int(std::ceil((height - box.top()) * k)) - 1));
}

// The view at 100 % over the file, its first page drawn with the annotations' items.
struct ShownPage {
  ViewKitWindow kit;
  explicit ShownPage(const std::filesystem::path& file) : kit(file) {}
  bool Ready() {
    if (!kit.Exposed()) return false;
    kit.View()->SetZoomDouble(1.0);
    return ViewKitWaitForVisibleImages(kit.View());
  }
  // What the screen shows of page 1, the whole page when it is in sight.
  QImage Shown() {
    QCoreApplication::processEvents();
    QRect part;
    const QImage shown = ViewKitGrabItem(kit.View(), kit.View()->GetPageItem(1), &part);
    return part.topLeft() == QPoint(0, 0) ? shown : QImage();
  }
  // Waits until the area matches `peer` within `decibels`; answers the best match seen.
  double WaitForArea(const QImage& peer, const QRect& area, double decibels) {
    double best = 0;
    (void)QTest::qWaitFor(
        [&] {
          const QImage shown = Shown();
          if (shown.isNull() || !shown.rect().contains(area)) return false;
          best = std::max(best, ViewKitPsnr(shown.copy(area), peer.copy(area)));
          return best >= decibels;
        },
        15000);
    return best;
  }
};

// Each fixture's areas, on the screen and in pdftoppm's picture of the same page, agree.
TEST(PageDisplay, AnnotationsImagesAndFillsMatchThePeer) {
  KaxOpenStartLibraries();
  if (!ToolsPresent()) GTEST_SKIP() << "pdftoppm, pikepdf or PIL is missing";
  const std::filesystem::path corpus = Velmora::Testing::Paths::Corpus();
  // Words are compared at 20 dB: the two programs' glyph rasterizers differ by a pixel's shade
  // here and there (unreadable black boxes, the fault, give 8 to 10 dB).
  const struct {
    const char* name;
    std::filesystem::path file;
    double height;
    std::vector<QRectF> areas;
    double decibels = 30;
  } cases[] = {
      {"highlight-ap", Fixtures() / "highlight-ap.pdf", 300, {QRectF(QPointF(30, 141), QPointF(171, 171))}},
      {"highlight-plain",
       Fixtures() / "highlight-plain.pdf",
       300,
       {QRectF(QPointF(30, 144), QPointF(171, 168))}},
      {"stamp-ap", Fixtures() / "stamp-ap.pdf", 300, {QRectF(QPointF(50, 100), QPointF(250, 200))}},
      // A band over each line of bars; paper between the lines and beside the shorter one.
      {"highlight-lines",
       Fixtures() / "highlight-lines.pdf",
       300,
       {QRectF(QPointF(33, 201), QPointF(168, 213)), QRectF(QPointF(33, 150), QPointF(123, 162)),
        QRectF(QPointF(30, 168), QPointF(171, 195)), QRectF(QPointF(132, 147), QPointF(171, 165))}},
      // Three highlighted lines, the last one shorter: paper beside it.
      {"highlight-multiline",
       corpus / "pdfium" / "annotation_markup_multiline_no_ap.pdf",
       842,
       {QRectF(QPointF(390, 603), QPointF(500, 611))}},
      // A line under the words, none round them.
      {"underline-plain",
       Fixtures() / "underline-plain.pdf",
       300,
       {QRectF(QPointF(27, 141), QPointF(174, 171))}},
      // The poster and the sound's picture as their appearances draw them; the hidden one not.
      {"media-ap",
       Fixtures() / "media-ap.pdf",
       300,
       {QRectF(QPointF(27, 177), QPointF(153, 243)), QRectF(QPointF(177, 177), QPointF(243, 243)),
        QRectF(QPointF(57, 57), QPointF(87, 87))}},
      // The ink's curves, not straight segments through its points.
      {"ink-ap", Fixtures() / "ink-ap.pdf", 300, {QRectF(QPointF(27, 57), QPointF(273, 243))}},
      {"hidden", Fixtures() / "hidden.pdf", 300, {QRectF(0, 0, 300, 300)}},
      {"borders",
       Fixtures() / "borders.pdf",
       300,
       {QRectF(QPointF(30, 30), QPointF(129, 129)), QRectF(QPointF(150, 39), QPointF(270, 141)),
        QRectF(QPointF(27, 198), QPointF(153, 243))}},
      // Black borders of 1 and 3 units, dashed and underlined; a circle's 3 units give 4 pixels;
      // none for the link whose colour is an empty array.
      {"linkborders",
       Fixtures() / "linkborders.pdf",
       300,
       {QRectF(QPointF(27, 237), QPointF(123, 273)), QRectF(QPointF(147, 237), QPointF(273, 273)),
        QRectF(QPointF(27, 177), QPointF(123, 213)), QRectF(QPointF(147, 177), QPointF(273, 213)),
        QRectF(QPointF(27, 27), QPointF(132, 102)), QRectF(QPointF(147, 107), QPointF(273, 153))}},
      // The note shows the picture its file holds.
      {"note-ap", Fixtures() / "note-ap.pdf", 300, {QRectF(QPointF(27, 117), QPointF(63, 153))}},
      {"iccimage", Fixtures() / "iccimage.pdf", 300, {QRectF(0, 0, 300, 300)}},
      {"formalpha", Fixtures() / "formalpha.pdf", 300, {QRectF(0, 0, 300, 300)}},
      {"freetext-plain",
       Fixtures() / "freetext-plain.pdf",
       300,
       {QRectF(QPointF(30, 219), QPointF(270, 249)), QRectF(QPointF(30, 171), QPointF(270, 201)),
        QRectF(QPointF(93, 54), QPointF(108, 126))},
       20},
      // Appearances drawn as their own graphics states say: the constant alpha once, a group
      // under ca, a yellow square multiplied into the bars.
      {"highlight-ca", Fixtures() / "highlight-ca.pdf", 300, {QRectF(QPointF(30, 141), QPointF(171, 171))}},
      {"group-ca", Fixtures() / "group-ca.pdf", 300, {QRectF(QPointF(30, 120), QPointF(210, 240))}},
      {"square-multiply", Fixtures() / "square-multiply.pdf", 300, {QRectF(QPointF(27, 141), QPointF(171, 171))}},
      // Widgets no field holds, with and without a form.
      {"widgets-unlisted",
       Fixtures() / "widgets-unlisted.pdf",
       300,
       {QRectF(QPointF(30, 120), QPointF(270, 201)), QRectF(QPointF(30, 60), QPointF(150, 84))}},
      {"widgets-noform", Fixtures() / "widgets-noform.pdf", 300, {QRectF(QPointF(27, 147), QPointF(273, 177))}},
      // Markups drawn over their points wherever their Rect lies.
      {"rect-outside",
       Fixtures() / "rect-outside.pdf",
       300,
       {QRectF(QPointF(30, 144), QPointF(171, 168)), QRectF(QPointF(177, 197), QPointF(243, 243)),
        QRectF(QPointF(36, 36), QPointF(264, 129))},
       20},
      // Arrow heads six pen widths deep, on lines of 3, 1 and 4 units.
      {"line-arrows",
       Fixtures() / "line-arrows.pdf",
       300,
       {QRectF(QPointF(36, 210), QPointF(264, 270)), QRectF(QPointF(36, 135), QPointF(264, 165)),
        QRectF(QPointF(27, 30), QPointF(273, 90))},
       20},
      // Real files with annotations of other projects' tests.
      // The stamp lies over a page of body text, whose glyphs the two renderers rasterise
      // apart (as the free text's): the stamp itself matches stroke for stroke; an empty box in
      // its place scores 11 dB, the page without it 14.
      {"corpus stamp",
       corpus / "pdfium" / "annotation_stamp_with_ap.pdf",
       842,
       {QRectF(QPointF(57.6, 433.4), QPointF(584.6, 680.4))},
       18},
      {"corpus highlight",
       corpus / "pdfium" / "annotation_highlight_square_with_ap.pdf",
       792,
       {QRectF(QPointF(67.8, 704.3), QPointF(136.3, 721.2))}},
      // Widgets of a file without AcroForm: its check boxes.
      {"corpus widgets without form",
       corpus / "qpdf" / "annotations-no-acroform.pdf",
       792,
       {QRectF(QPointF(150, 605), QPointF(167, 662))},
       18},
      // An ink without appearance whose Rect is written from its upper right corner and lies
      // away from its points.
      {"corpus reversed rects", corpus / "samples" / "annotated_pdf.pdf", 841.89, {QRectF(QPointF(20, 465), QPointF(93, 538))}, 18},
      // Its square multiplies a yellow fill into the body text under it.
      {"corpus square",
       corpus / "pdfium" / "annotation_highlight_square_with_ap.pdf",
       792,
       {QRectF(QPointF(123.8, 560.7), QPointF(244.3, 659.7))},
       18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!std::filesystem::exists(c.file)) {
      ASSERT_TRUE(c.height != 300) << "the fixture was not made";
      continue;
    }
    const QImage peer = Peer(c.file, c.name);
    ASSERT_FALSE(peer.isNull());
    ShownPage shown(c.file);
    ASSERT_TRUE(shown.Ready());
    for (const QRectF& area : c.areas) {
      SCOPED_TRACE(testing::Message() << area.x() << "," << area.y());
      EXPECT_GE(shown.WaitForArea(peer, Pixels(area, c.height), c.decibels), c.decibels);
    }
  }
}

// Inside a highlight, with or without appearance, the bars under it stay dark and the paper
// beside them takes the highlight's colour.
TEST(PageDisplay, WordsUnderAHighlightStayReadable) {
  KaxOpenStartLibraries();
  if (!ToolsPresent()) GTEST_SKIP() << "pdftoppm, pikepdf or PIL is missing";
  for (const char* name : {"highlight-ap", "highlight-plain", "square-multiply"}) {
    SCOPED_TRACE(name);
    ShownPage shown(Fixtures() / (std::string(name) + ".pdf"));
    ASSERT_TRUE(shown.Ready());
    const QPoint glyph = Pixels(QRectF(50, 155, 1, 1)).topLeft();
    const QPoint paper = Pixels(QRectF(68, 146, 1, 1)).topLeft();  // between two bars
    QColor dark, lit;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          const QImage image = shown.Shown();
          if (image.isNull()) return false;
          dark = image.pixelColor(glyph);
          lit = image.pixelColor(paper);
          return lit.red() > 200 && lit.green() > 200 && lit.blue() < 80;
        },
        15000))
        << lit.name().toStdString();
    // Darker than the highlight's colour in every channel that colour has.
    EXPECT_LT(dark.red(), 80) << dark.name().toStdString();
    EXPECT_LT(dark.green(), 80) << dark.name().toStdString();
  }
}

// A highlight whose appearance sets the constant alpha its CA gives is drawn at that alpha
// once: the paper under it is pdftoppm's within 3 levels (at 0.4 twice it was 255,230,215).
TEST(PageDisplay, AHighlightsAlphaCountsOnce) {
  KaxOpenStartLibraries();
  if (!ToolsPresent()) GTEST_SKIP() << "pdftoppm, pikepdf or PIL is missing";
  const std::filesystem::path file = Fixtures() / "highlight-ca.pdf";
  const QImage peer = Peer(file, "highlight-ca-paper");
  ASSERT_FALSE(peer.isNull());
  ShownPage shown(file);
  ASSERT_TRUE(shown.Ready());
  const QPoint paper = Pixels(QRectF(68, 146, 1, 1)).topLeft();  // between two bars
  const QColor want = peer.pixelColor(paper);
  QColor got;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const QImage image = shown.Shown();
        if (image.isNull()) return false;
        got = image.pixelColor(paper);
        return std::abs(got.red() - want.red()) <= 3 && std::abs(got.green() - want.green()) <= 3 &&
               std::abs(got.blue() - want.blue()) <= 3;
      },
      15000))
      << got.name().toStdString() << " against " << want.name().toStdString();
}

// Red underline, squiggly and strike-out without appearance draw along each of their
// quadrilaterals (under the words, through their middle), and nothing where their Rect alone
// would put a line: the box's upper edge, the paper beside a shorter line, between two lines.
TEST(PageDisplay, LineMarkupsFollowTheirQuadrilaterals) {
  KaxOpenStartLibraries();
  if (!ToolsPresent()) GTEST_SKIP() << "pdftoppm, pikepdf or PIL is missing";
  const struct {
    const char* name;
    std::vector<QRectF> drawn;
    std::vector<QRectF> bare;
  } cases[] = {
      {"underline-plain",
       {QRectF(QPointF(33, 142), QPointF(168, 146))},
       {QRectF(QPointF(30, 165), QPointF(171, 171))}},
      {"squiggly-lines",
       {QRectF(QPointF(33, 195), QPointF(168, 201)), QRectF(QPointF(33, 144), QPointF(123, 150))},
       {QRectF(QPointF(132, 142), QPointF(171, 152)), QRectF(QPointF(30, 168), QPointF(171, 192))}},
      {"strikeout-lines",
       {QRectF(QPointF(33, 205), QPointF(168, 209)), QRectF(QPointF(33, 154), QPointF(123, 158))},
       {QRectF(QPointF(30, 168), QPointF(171, 195)), QRectF(QPointF(132, 147), QPointF(171, 165))}},
  };
  const auto reds = [](const QImage& image, const QRect& box) {
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) {
        const QColor c = image.pixelColor(x, y);
        // Red over white or over the black bars, antialiased into two rows or not.
        n += c.red() > 100 && c.red() > c.green() + 80 && c.red() > c.blue() + 80 ? 1 : 0;
      }
    return n;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShownPage shown(Fixtures() / (std::string(c.name) + ".pdf"));
    ASSERT_TRUE(shown.Ready());
    // Every line shows in at least half of its columns (a wave's slopes are partly covered).
    const auto allDrawn = [&](const QImage& image) {
      for (const QRectF& area : c.drawn)
        if (reds(image, Pixels(area)) < Pixels(area).width() / 2) return false;
      return true;
    };
    QImage image;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          image = shown.Shown();
          return !image.isNull() && allDrawn(image);
        },
        15000));
    ASSERT_FALSE(image.isNull());
    for (const QRectF& area : c.bare) {
      SCOPED_TRACE(testing::Message() << area.x() << "," << area.y());
      EXPECT_EQ(reds(image, Pixels(area)), 0);
    }
  }
}

// The library's own drawing of the ICCBased image, as the pdfrender tool makes it.
TEST(PageDisplay, RendererDrawsAnIccBasedImageAsThePeer) {
  KaxOpenStartLibraries();
  if (!ToolsPresent()) GTEST_SKIP() << "pdftoppm, pikepdf or PIL is missing";
  const std::filesystem::path file = Fixtures() / "iccimage.pdf";
  const QImage ours = ViewKitPdfRender(file, 1, Fixtures());
  if (ours.isNull()) GTEST_SKIP() << "pdfrender is missing";
  EXPECT_GE(ViewKitPsnr(ours, Peer(file, "iccimage-tool")), 30.0);
}

// Every thumbnail of a ten-page file is drawn although each first job ends cancelled (as when
// the window takes the document while it is drawn), and after a shape moves on a page its
// thumbnail shows the page again, nothing of memory that was never drawn.
TEST(PageDisplay, ThumbnailsAreDrawnAndRedrawnInFull) {
  KaxOpenStartLibraries();
  if (!ToolsPresent()) GTEST_SKIP() << "pdftoppm, pikepdf or PIL is missing";
  PdfDocument document(KaxOpenQPath(Fixtures() / "tenpages.pdf"), QString(), nullptr);
  ThumbnailViewArea view(&document, std::make_shared<ThumbnailPageItemFactory>(), 1, nullptr, nullptr);
  {
    // Held, the document keeps the render thread from starting the jobs the view asks for;
    // each is cancelled before it runs.
    LockableGuard hold(&document);
    view.FinishSetUp();
    view.resize(QSize(260, 2000));
    view.move(0, 0);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    int cancelled = 0;
    for (quint32 n = 1; n <= view.GetPageCount(); ++n) {
      const RenderJob& job = view.GetPageItem(n)->GetLastJob();
      if (view.GetPageItem(n)->GetRenderState() == 2 && job.abortEvent) {
        job.abortEvent->Abort();
        ++cancelled;
      }
    }
    EXPECT_EQ(cancelled, 10);
  }
  const auto matches = [&](quint32 n) {
    BasicPageItem* item = view.GetPageItem(n);
    if (!item || !item->HasImage()) return false;
    return ViewKitMaxDifference(item->GetImage(),
                                ViewKitRenderPage(document.GetPage(n), item->GetImage().size())) <= 2;
  };
  ASSERT_EQ(view.GetPageCount(), 10u);
  (void)QTest::qWaitFor(
      [&] {
        for (quint32 n = 1; n <= 10; ++n)
          if (!matches(n)) return false;
        return true;
      },
      30000);
  for (quint32 n = 1; n <= 10; ++n) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(view.GetVisiblePages().contains(n));
    EXPECT_TRUE(matches(n));
  }

  // A shape of page 4 moves; the page tells the views which area changed.
  auto* page = static_cast<PdfPage*>(document.GetPage(4));
  {
    LockableGuard hold(&document);
    const auto token = page->GetContentEditor()->GetLibraryEditor()->GetVectorToken(0);
    ASSERT_NE(token, nullptr);
    token->Translate(40, -30);
  }
  page->UpdatePageArea({QRectF(20, -300, 260, 300)});
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return view.GetPageItem(4)->GetRenderState() == 0 && matches(4); }, 30000));

  // A page whose thumbnail has no picture yet is drawn whole by such a change.
  auto* fifth = view.GetPageItem(5);
  fifth->ClearImage();
  fifth->SetRenderState(2);
  static_cast<PdfPage*>(document.GetPage(5))->UpdatePageArea({QRectF(0, -40, 40, 40)});
  EXPECT_TRUE(QTest::qWaitFor([&] { return matches(5); }, 30000));
}

// A thumbnail shows the stamp, the highlight, the square and the circle the page view shows,
// as the page view scaled down does; after the stamp leaves the page, its thumbnail is drawn
// again without it.
TEST(PageDisplay, ThumbnailsShowThePagesAnnotations) {
  KaxOpenStartLibraries();
  if (!ToolsPresent()) GTEST_SKIP() << "pdftoppm, pikepdf or PIL is missing";
  const std::filesystem::path file = Fixtures() / "thumbnail-annots.pdf";
  QImage page;
  {
    ShownPage shown(file);
    ASSERT_TRUE(shown.Ready());
    // The page view once its items have drawn the appearances over the page: the stamp's area
    // matches the peer's at 20 dB, as words do (its words differ by a shade here and there, 24
    // to 25 dB); the page without the stamp gives far less.
    const QImage peer = Peer(file, "thumbnail-annots");
    EXPECT_GE(shown.WaitForArea(peer, Pixels(QRectF(QPointF(150, 210), QPointF(270, 270))), 20), 20);
    page = shown.Shown();
  }
  ASSERT_FALSE(page.isNull());

  PdfDocument document(KaxOpenQPath(file), QString(), nullptr);
  ViewKitThumbnails thumbnails(&document);
  BasicPageItem* item = thumbnails.Drawn();
  ASSERT_NE(item, nullptr);
  const QImage thumbnail = item->GetImage().convertToFormat(QImage::Format_RGB888);
  const QImage scaled =
      page.scaled(thumbnail.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
  const QImage bare = ViewKitRenderPage(document.GetPage(1), thumbnail.size());
  // A page-unit box as pixels of the thumbnail.
  const auto area = [&](const QRectF& box) {
    const double k = thumbnail.width() / 300.0;
    return QRectF(box.left() * k, (300 - box.bottom()) * k, box.width() * k, box.height() * k)
        .toAlignedRect()
        .intersected(thumbnail.rect());
  };
  const QRect stamp = area(QRectF(QPointF(150, 210), QPointF(270, 270)));
  const QRect highlight = area(QRectF(QPointF(30, 141), QPointF(171, 171)));
  const QRect square = area(QRectF(QPointF(30, 210), QPointF(120, 270)));
  const QRect circle = area(QRectF(QPointF(195, 15), QPointF(285, 105)));
  const auto count = [](const QImage& image, const QRect& box, const std::function<bool(QColor)>& test) {
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
  };
  const auto red = [](QColor c) { return c.red() > 150 && c.green() < 110 && c.blue() < 110; };
  const auto blue = [](QColor c) { return c.blue() > 150 && c.red() < 110 && c.green() < 110; };
  const auto yellow = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 100; };
  const auto dark = [](QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; };
  const auto green = [](QColor c) { return c.green() > 110 && c.red() < 90 && c.blue() < 90; };
  // The stamp's frame and bar, the highlight's paper and the bars under it stay dark.
  EXPECT_GT(count(thumbnail, stamp, red), stamp.width() * stamp.height() / 4);
  EXPECT_GT(count(thumbnail, stamp, blue), 0);
  EXPECT_GT(count(thumbnail, highlight, yellow), highlight.width() * highlight.height() / 4);
  EXPECT_GT(count(thumbnail, highlight, dark), 0);
  EXPECT_GT(count(thumbnail, square, green), 0);
  EXPECT_GT(count(thumbnail, circle, green), circle.width() * circle.height() / 2);
  EXPECT_EQ(count(bare, stamp, red), 0);
  EXPECT_EQ(count(bare, circle, green), 0);
  // Against the page view scaled down.
  for (const QRect& box : {stamp, highlight, square, circle}) {
    SCOPED_TRACE(box.x());
    EXPECT_GE(ViewKitPsnr(thumbnail.copy(box), scaled.copy(box)), 20.0);
  }

  // The stamp leaves the page in a command's way: the page tells of its annotations.
  {
    auto* pdfPage = static_cast<PdfPage*>(document.GetPage(1));
    const auto models = pdfPage->GetAnnotations();
    Annotation* stampModel = nullptr;
    for (Annotation* model : *models)
      if (model->GetType() == AnnotationStamp) stampModel = model;
    ASSERT_NE(stampModel, nullptr);
    pdfPage->RemoveAnnotation(stampModel);
    emit document.PageAnnotationsChanged(1);
  }
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return item->GetRenderState() == 0 && count(item->GetImage(), stamp, red) == 0; }, 30000));
  EXPECT_GT(count(item->GetImage(), highlight, yellow), 0);
}

// A page whose note, highlight and ink are written as dictionaries inside Annots, as some
// producers write them, beside a square of its own object: bars under the highlight (whose Rect
// runs from its upper right corner), the note's text in Cyrillic, no appearances.
std::filesystem::path DirectAnnotsFixture() {
  const std::filesystem::path file = Fixtures() / "direct-annots.pdf";
  const std::string bars = "0 g 36 150 30 12 re f 72 150 50 12 re f 128 150 36 12 re f 40 60 200 8 re f";
  KaxOpenWritePdf(
      file,
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << >> /Contents 4 0 R /Annots [\n"
       "<< /Type /Annot /Subtype /Text /Rect [210 240 234 264] /F 4 /C [1 1 0] /Name /Comment /Contents "
       "<FEFF041F04400438043204350442> >>\n"
       "<< /Type /Annot /Subtype /Highlight /Rect [171 171 30 141] /F 4 /C [1 1 0] "
       "/QuadPoints [30 171 171 171 30 141 171 141] >>\n"
       "<< /Type /Annot /Subtype /Ink /Rect [255 120 45 45] /F 4 /C [0 0 1] /BS << /W 3 >> "
       "/InkList [[45 75 150 120 255 45]] >>\n"
       "5 0 R ] >>",
       "<< /Length " + std::to_string(bars.size()) + " >>\nstream\n" + bars + "\nendstream",
       "<< /Type /Annot /Subtype /Square /Rect [30 200 120 270] /F 4 /C [1 0 0] /BS << /W 3 >> /P 3 0 R >>"});
  return file;
}

// Dictionaries held directly in Annots are drawn as pdftoppm draws them: on screen, in the
// page's thumbnail and in print; the corpus file written that way too. Opening and showing the
// file changes nothing.
TEST(PageDisplay, DirectAnnotationDictionariesAreDrawnAsThePeerDraws) {
  KaxOpenStartLibraries();
  if (!ToolsPresent()) GTEST_SKIP() << "pdftoppm, pikepdf or PIL is missing";
  const std::filesystem::path file = DirectAnnotsFixture();
  const std::filesystem::path corpus =
      std::filesystem::path(Velmora::Testing::Paths::Corpus()) / "samples" / "annotated_pdf.pdf";
  const auto count = [](const QImage& image, const QRect& box, const std::function<bool(QColor)>& test) {
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
  };
  const auto inked = [](QColor c) { return c.red() < 235 || c.green() < 235 || c.blue() < 235; };
  const auto yellow = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 100; };
  const QRect highlight = Pixels(QRectF(QPointF(30, 144), QPointF(171, 168)));
  const QRect ink = Pixels(QRectF(QPointF(36, 36), QPointF(264, 129)));
  const QRect square = Pixels(QRectF(QPointF(27, 197), QPointF(123, 273)));
  const QRect note = Pixels(QRectF(QPointF(210, 240), QPointF(234, 264)));
  {
    const QImage peer = Peer(file, "direct-annots");
    ASSERT_FALSE(peer.isNull());
    ShownPage shown(file);
    ASSERT_TRUE(shown.Ready());
    EXPECT_GE(shown.WaitForArea(peer, highlight, 30), 30);
    EXPECT_GE(shown.WaitForArea(peer, ink, 20), 20);
    // The square without appearance, of its own object, as the page view drew it before: its
    // corners' joins differ by a shade (29 dB).
    EXPECT_GE(shown.WaitForArea(peer, square, 25), 25);
    // The note's icon: the two programs draw icons of their own, both over most of its box.
    const QImage image = shown.Shown();
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(count(image, note, inked), note.width() * note.height() / 4);
    EXPECT_GT(count(peer, note, inked), note.width() * note.height() / 4);
    PdfDocument* document = shown.kit.Document();
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->GetUndoStack()->IsClean());

    // Printed: the page and its printable annotations.
    auto* page = static_cast<PdfPage*>(document->GetPage(1));
    QImage printed = ViewKitRenderPage(page, QSize(400, 400));
    page->RenderPrintAnnotations(&printed);
    EXPECT_GT(count(printed, highlight, yellow), highlight.width() * highlight.height() / 4);
    EXPECT_GE(ViewKitPsnr(printed.copy(ink), peer.copy(ink)), 20.0);
  }
  {
    PdfDocument document(KaxOpenQPath(file), QString(), nullptr);
    ViewKitThumbnails thumbnails(&document);
    BasicPageItem* item = thumbnails.Drawn();
    ASSERT_NE(item, nullptr);
    const QImage thumbnail = item->GetImage().convertToFormat(QImage::Format_RGB888);
    const double k = thumbnail.width() / 300.0;
    const QRect box = QRectF(36 * k, (300 - 165) * k, 120 * k, 18 * k).toAlignedRect();
    EXPECT_GT(count(thumbnail, box, yellow), box.width() * box.height() / 4);
    EXPECT_TRUE(document.GetUndoStack()->IsClean());
  }
  if (!std::filesystem::exists(corpus)) return;
  const QImage peer = Peer(corpus, "corpus-direct");
  ShownPage shown(corpus);
  ASSERT_TRUE(shown.Ready());
  // The highlight's two quadrilaterals over their words, without the ends pdftoppm rounds: the
  // words' glyphs and their edges over yellow differ by a shade between the two programs (15 to
  // 16 dB); white paper there, nothing drawn, gives about 6. Then the ink's diamond (a page of
  // 841.89 points).
  for (const QRectF& area : {QRectF(QPointF(34, 677), QPointF(108, 699)),
                             QRectF(QPointF(147, 696), QPointF(202, 718))}) {
    SCOPED_TRACE(testing::Message() << area.x() << "," << area.y());
    EXPECT_GE(shown.WaitForArea(peer, Pixels(area, 841.89), 13), 13);
  }
  const QRect diamond = Pixels(QRectF(QPointF(20, 465), QPointF(93, 538)), 841.89);
  EXPECT_GE(shown.WaitForArea(peer, diamond, 24), 24);
  const QImage image = shown.Shown();
  ASSERT_FALSE(image.isNull());
  EXPECT_GT(count(image, diamond, yellow), 0);
}

// Two notes without appearance or colour, as other producers write them: one on a Rect of 3 by
// 3 units, one on a Rect of 100 by 100, their texts in Cyrillic. (pdftoppm fills a coloured
// note's whole icon box, 24 units wide; without colour it draws the outline, about 20.)
std::filesystem::path BareNotesFixture() {
  const std::filesystem::path file = Fixtures() / "bare-notes.pdf";
  KaxOpenWritePdf(file, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << >> "
                         "/Annots [4 0 R 5 0 R] >>",
                         "<< /Type /Annot /Subtype /Text /Rect [50 200 53 203] /F 4 "
                         "/Contents <FEFF041F04400438043204350442> >>",
                         "<< /Type /Annot /Subtype /Text /Rect [150 100 250 200] /F 4 "
                         "/Name /Note /Contents <FEFF0417043504400438> >>"});
  return file;
}

// The box round the pixels of `area` that are not paper.
QRect InkBox(const QImage& image, const QRect& area) {
  QRect box;
  for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
    for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() < 235 || c.green() < 235 || c.blue() < 235) box |= QRect(x, y, 1, 1);
    }
  return box;
}

// A note without appearance shows its icon at a fixed size from its Rect's top-left corner,
// whatever the Rect, where pdftoppm shows it: on screen, in the thumbnail and in print; the
// item answers the pointer over the icon only.
TEST(PageDisplay, NotesWithoutAppearanceShowAnIconOfFixedSize) {
  KaxOpenStartLibraries();
  if (!ToolsPresent()) GTEST_SKIP() << "pdftoppm, pikepdf or PIL is missing";
  const std::filesystem::path file = BareNotesFixture();
  const QImage peer = Peer(file, "bare-notes");
  ASSERT_FALSE(peer.isNull());
  // Where to look for each icon (page units), each far from the other.
  const QRect areas[] = {Pixels(QRectF(QPointF(40, 160), QPointF(100, 215))),
                         Pixels(QRectF(QPointF(140, 90), QPointF(262, 212)))};
  QRect expected[2];
  for (int i = 0; i < 2; ++i) {
    expected[i] = InkBox(peer, areas[i]);
    ASSERT_FALSE(expected[i].isEmpty()) << i;
    // pdftoppm's icon is about 20 units wide and high (27 pixels at 96 dpi).
    EXPECT_LE(expected[i].width(), 34) << i;
    EXPECT_LE(expected[i].height(), 34) << i;
  }
  // The two programs draw icons of their own: their edges agree within a few pixels.
  const auto near = [](const QRect& got, const QRect& want, double k, const char* where, int i) {
    SCOPED_TRACE(testing::Message() << where << " " << i);
    const double tolerance = std::max(2.0, 5 * k);
    ASSERT_FALSE(got.isEmpty());
    EXPECT_LE(std::abs(got.left() - want.left() * k), tolerance);
    EXPECT_LE(std::abs(got.top() - want.top() * k), tolerance);
    EXPECT_LE(std::abs(got.right() - want.right() * k), tolerance);
    EXPECT_LE(std::abs(got.bottom() - want.bottom() * k), tolerance);
  };
  {
    ShownPage shown(file);
    ASSERT_TRUE(shown.Ready());
    QImage image;
    (void)QTest::qWaitFor(
        [&] {
          image = shown.Shown();
          return !image.isNull() && !InkBox(image, areas[0]).isEmpty() && !InkBox(image, areas[1]).isEmpty();
        },
        15000);
    ASSERT_FALSE(image.isNull());
    for (int i = 0; i < 2; ++i) near(InkBox(image, areas[i]), expected[i], 1, "screen", i);

    // The items are the icons' squares: the pointer finds the big note over its icon and not
    // elsewhere in its Rect.
    MainDocView* view = shown.kit.View();
    AnnotationController* controller = view->GetAnnotationController();
    ASSERT_NE(controller, nullptr);
    (void)QTest::qWaitFor([&] { return controller->GetItems().size() == 2; }, 15000);
    ASSERT_EQ(controller->GetItems().size(), 2);
    QGraphicsView* graphics = view->GetGraphicsView();
    for (AnnotationViewItem* item : controller->GetItems()) {
      EXPECT_EQ(item->GetAnnotation()->GetType(), AnnotationStickyNote);
      MainDocViewPageItem* pageItem = item->GetPageItem();
      const QRectF pdf = item->GetAnnotation()->GetAnnotationIndex() == 0 ? QRectF(50, -203, 20, 20) : QRectF(150, -200, 20, 20);
      const QRectF icon(pageItem->MapPointFromPage(pdf.topLeft()), pageItem->MapPointFromPage(pdf.bottomRight()));
      const QRectF border = item->mapRectToItem(pageItem, item->GetBorderRect());
      const double unit = pageItem->MapPointFromPage(QPointF(1, 0)).x() - pageItem->MapPointFromPage({}).x();
      EXPECT_NEAR(border.left(), icon.normalized().left(), unit);
      EXPECT_NEAR(border.top(), icon.normalized().top(), unit);
      EXPECT_NEAR(border.width(), icon.normalized().width(), unit);
      EXPECT_NEAR(border.height(), icon.normalized().height(), unit);
    }
    MainDocViewPageItem* pageItem = view->GetPageItem(1);
    const auto at = [&](QPointF pdf) {
      return graphics->mapFromScene(pageItem->mapToScene(pageItem->MapPointFromPage(QPointF(pdf.x(), -pdf.y()))));
    };
    const auto notesAt = [&](QPoint point) {
      int n = 0;
      for (QGraphicsItem* under : graphics->items(point))
        for (AnnotationViewItem* item : controller->GetItems()) n += under == item ? 1 : 0;
      return n;
    };
    EXPECT_EQ(notesAt(at(QPointF(160, 190))), 1);
    EXPECT_EQ(notesAt(at(QPointF(230, 120))), 0);
    EXPECT_EQ(notesAt(at(QPointF(60, 193))), 1);

    // Printed.
    auto* page = static_cast<PdfPage*>(shown.kit.Document()->GetPage(1));
    QImage printed = ViewKitRenderPage(page, QSize(400, 400));
    page->RenderPrintAnnotations(&printed);
    for (int i = 0; i < 2; ++i) near(InkBox(printed, areas[i]), expected[i], 1, "print", i);
    EXPECT_TRUE(shown.kit.Document()->GetUndoStack()->IsClean());
  }
  PdfDocument document(KaxOpenQPath(file), QString(), nullptr);
  ViewKitThumbnails thumbnails(&document);
  BasicPageItem* item = thumbnails.Drawn();
  ASSERT_NE(item, nullptr);
  const QImage thumbnail = item->GetImage().convertToFormat(QImage::Format_RGB888);
  const double k = thumbnail.width() / 400.0;
  for (int i = 0; i < 2; ++i) {
    const QRect area(QPoint(int(areas[i].left() * k), int(areas[i].top() * k)),
                     QPoint(int(areas[i].right() * k), int(areas[i].bottom() * k)));
    near(InkBox(thumbnail, area), expected[i], k, "thumbnail", i);
  }
}

// The WCAG contrast ratio of two colours.
double Contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double x = luminance(a), y = luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The labels and check boxes of `dialog` that are shown and cut: narrower or lower than their
// text needs.
std::vector<std::string> CutTexts(QWidget* dialog) {
  std::vector<std::string> cut;
  for (QWidget* child : dialog->findChildren<QWidget*>()) {
    if (!child->isVisible()) continue;
    QString text;
    QSize need;
    if (auto* label = qobject_cast<QLabel*>(child)) {
      if (label->text().isEmpty()) continue;
      text = label->text();
      need = label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : label->sizeHint();
    } else if (auto* box = qobject_cast<QCheckBox*>(child)) {
      text = box->text();
      need = box->sizeHint();
    } else {
      continue;
    }
    if (need.width() > child->width() || need.height() > child->height())
      cut.push_back(text.toStdString() + " needs " + std::to_string(need.width()) + "x" +
                    std::to_string(need.height()) + ", has " + std::to_string(child->width()) + "x" +
                    std::to_string(child->height()));
  }
  return cut;
}

// The dialogs read in full at the usual font size and at half as large again; the tab's title
// (with the mark of a changed document) stands out from its tab; the About box's close button
// shows a sign; Return in the Zoom To box accepts it.
TEST(PageDisplay, DialogsAndTabTitlesAreLegible) {
  KaxOpenStartLibraries();
  const QFont usual = QApplication::font();
  // The usual font comes back however the test ends.
  struct FontBack {
    QFont font;
    ~FontBack() { QApplication::setFont(font); }
  } back{usual};
  for (const double factor : {1.0, 1.5}) {
    SCOPED_TRACE(factor);
    QFont font = usual;
    if (font.pointSizeF() > 0)
      font.setPointSizeF(usual.pointSizeF() * factor);
    else
      font.setPixelSize(int(std::lround(usual.pixelSize() * factor)));
    QApplication::setFont(font);
    const std::vector<std::pair<const char*, std::function<QDialog*()>>> dialogs = {
        {"password", [] { return new PasswordDialog(QStringLiteral("/tmp/a document.pdf")); }},
        {"search", [] { return new SearchTextDialog(QString(), false, false); }},
        {"about", [] { return new HelpAboutDialog; }},
        {"zoom to", [] { return new ZoomToDialog; }},
    };
    for (const auto& [name, make] : dialogs) {
      SCOPED_TRACE(name);
      std::unique_ptr<QDialog> dialog(make());
      if (auto* password = qobject_cast<PasswordDialog*>(dialog.get())) password->SetWrongPasswordShown(true);
      dialog->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
      const std::vector<std::string> cut = CutTexts(dialog.get());
      EXPECT_TRUE(cut.empty()) << cut.front();
    }

    MainTabBar bar;
    QFile sheet(QString::fromUtf8(Velmora::Testing::Paths::Source()) +
                QStringLiteral("/data/UI/Stylesheets/main.qss"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    bar.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    bar.addTab(QStringLiteral("first.pdf"));
    bar.addTab(QStringLiteral("second.pdf"));
    bar.SetTabClean(0, false);
    bar.setCurrentIndex(0);
    bar.StyleLabels(0);
    bar.resize(500, bar.sizeHint().height());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    const QImage picture = bar.grab().toImage();
    for (int index : {0, 1}) {
      SCOPED_TRACE(index);
      QLabel* label = bar.GetTabLabel(index);
      ASSERT_NE(label, nullptr);
      label->ensurePolished();
      const QColor text = label->palette().color(label->foregroundRole());
      const QRect tab = bar.tabRect(index);
      const QColor paper = picture.pixelColor(tab.left() + 4, tab.center().y());
      EXPECT_GE(Contrast(text, paper), 4.5)
          << text.name().toStdString() << " on " << paper.name().toStdString();
    }
    EXPECT_TRUE(bar.GetTabLabel(0)->text().endsWith(QLatin1String(" *")));
  }
  QApplication::setFont(usual);

  HelpAboutDialog about;
  auto* close = about.findChild<QPushButton*>(QStringLiteral("m_closeButton"));
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(!close->text().isEmpty() || !close->icon().isNull());

  ZoomToDialog zoom;
  zoom.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&zoom));
  QLineEdit* edit = zoom.GetZoomComboBox()->lineEdit();
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("150"));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(zoom.result(), QDialog::Accepted);
  EXPECT_FALSE(zoom.isVisible());
  EXPECT_EQ(zoom.GetZoomText(), QStringLiteral("150"));

  // The help page names Go To Page where the menu bar has it.
  QFile help(QString::fromUtf8(Velmora::Testing::Paths::Source()) +
             QStringLiteral("/data/Help/wyqpro/help_frame.htm"));
  ASSERT_TRUE(help.open(QIODevice::ReadOnly));
  const QString page = QString::fromUtf8(help.readAll());
  EXPECT_TRUE(page.contains(QStringLiteral("<b>Document, Go To Page...</b> (<kbd>Ctrl</kbd>+<kbd>N</kbd>)")));
  EXPECT_FALSE(page.contains(QStringLiteral("<kbd>G</kbd>")));
}

}  // namespace pagedisplay_test
}  // namespace Velmora::Kax::Testing
