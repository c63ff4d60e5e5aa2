// Ten annotation edits in the program's window, each one command: the saved file read back by
// pikepdf and drawn by poppler and mupdf, then ten undos step back one command at a time to
// the file as it was opened and ten redos to the edited file again, the items equal to a
// fresh load after every step and the tab's " *" following the stack.
#include <gtest/gtest.h>

#include <QTest>
#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Kax/Annotations/FileAttachment/fileattachmentannotationviewitem.h"
#include "Kax/Annotations/FreeText/freetextannotationviewitem.h"
#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/Conversion/progressdialog.h"
#include "Kax/Views/maindocview.h"
#include "tests/Kax/annotationkit.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::annotationediting_undo_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// Reads the three files (as opened, edited, all undone) and prints one line per
// check: its name, 1 or 0, and what was found. The pages are drawn at 96 dpi, 4/3 pixels a
// unit, by pdftoppm (with and without annotations) and mutool.
const char* kUndoChecks = R"PY(
import hashlib, io, subprocess, sys
import numpy, pikepdf
from PIL import Image
orig, edited, undone = sys.argv[1:4]
def out(name, ok, detail=''):
    print('%s|%d|%s' % (name, 1 if ok else 0, detail))
def canon(pdf, o, annots, depth=0):
    if isinstance(o, pikepdf.Object) and o.is_indirect:
        if o.objgen in annots: return 'annot%d' % annots[o.objgen]
        if o.objgen == pdf.pages[0].obj.objgen: return 'page'
    if depth > 12: return '...'
    if isinstance(o, pikepdf.Stream):
        return ('stream', canon(pdf, pikepdf.Dictionary(o.items()), annots, depth + 1),
                hashlib.sha1(o.read_bytes()).hexdigest())
    if isinstance(o, pikepdf.Dictionary):
        return tuple(sorted((k, canon(pdf, v, annots, depth + 1)) for k, v in o.items()))
    if isinstance(o, pikepdf.Array):
        return tuple(canon(pdf, v, annots, depth + 1) for v in o)
    if isinstance(o, pikepdf.Name): return str(o)
    if isinstance(o, pikepdf.String): return bytes(o)
    try: return round(float(o), 3)
    except Exception: return repr(o)
def annots(path):
    pdf = pikepdf.open(path)
    listed = list(pdf.pages[0].get('/Annots', []))
    ids = {a.objgen: i for i, a in enumerate(listed)}
    return pdf, listed, [canon(pdf, a, ids) for a in listed]
po, lo, co = annots(orig)
pe, le, ce = annots(edited)
pu, lu, cu = annots(undone)
out('undone', co == cu, ' '.join(str(i) for i in range(max(len(co), len(cu)))
                                 if i >= len(co) or i >= len(cu) or co[i] != cu[i]))
def by(listed, subtype, contents=None):
    for a in listed:
        if a.get('/Subtype') == subtype and (contents is None or str(a.get('/Contents', '')) == contents):
            return a
def rect(a): return [round(float(v), 2) for v in a.Rect]
sq = by(le, '/Square')
out('square', rect(sq) == [110, 272, 270, 352] and [float(v) for v in sq.RD] == [2, 2, 2, 2]
    and '/AP' in sq, '%s %s' % (rect(sq), '/AP' in sq))
note = by(le, '/Text', 'Edited note')
member = by(le, '/Text', 'A group member')
reply = by(le, '/Text', 'First reply')
state = by(le, '/Text', 'Accepted set by Bo')
out('group', note is not None and rect(note) == [61, 603, 79, 621] and rect(member) == [140, 130, 160, 150]
    and rect(reply) == [60, 150, 80, 170], '%s %s %s' % (note and rect(note), rect(member), rect(reply)))
out('state', str(state.get('/State')) == 'Rejected', str(state.get('/State')))
ft = by(le, '/FreeText')
n = ft.AP.N.read_bytes()
out('freetext', rect(ft) == [300, 392, 500, 442] and str(ft.Contents) == 'Hello Zo\u00eb' and b'\xeb' in n
    and [float(v) for v in ft.CL] == [200, 460, 250, 460, 300, 420],
    '%s %r %s' % (rect(ft), str(ft.Contents), [float(v) for v in ft.CL]))
st, st0 = by(le, '/Stamp'), by(lo, '/Stamp')
out('stamp', [round(float(v), 3) for v in st.Rect] == [350, 142.263, 500, 181.737]
    and st.AP.N.read_raw_bytes() == st0.AP.N.read_raw_bytes(), str(rect(st)))
out('attachment', str(by(le, '/FileAttachment').get('/Name')) == '/Tag', '')
left = [o for o in pe.objects if isinstance(o, pikepdf.Dictionary) and o.get('/Subtype') == '/Highlight']
out('highlight', by(le, '/Highlight') is None and not left and len(le) == len(lo) - 1, str(len(left)))
check = subprocess.run(['qpdf', '--check', edited], capture_output=True, text=True)
out('qpdf', check.returncode == 0 and 'WARNING' not in check.stdout + check.stderr, check.stdout[-200:])
def draw(args):
    png = subprocess.run(args, capture_output=True, check=True).stdout
    return numpy.asarray(Image.open(io.BytesIO(png)).convert('RGB')).astype(int)
poppler = lambda path, *more: draw(['pdftoppm', '-r', '96', '-f', '1', '-l', '1', '-png', *more, path])
o, e, bare = poppler(orig), poppler(edited), poppler(edited, '-hide-annotations')
m = draw(['mutool', 'draw', '-q', '-r', '96', '-F', 'png', '-o', '-', edited, '1'])
def box(l, b, r, t):
    k = 96 / 72
    return slice(int(round((792 - t) * k)), int(round((792 - b) * k))), slice(int(round(l * k)), int(round(r * k)))
def red(img, *r):
    p = img[box(*r)]
    return int(((p[..., 0] > 180) & (p[..., 1] < 90) & (p[..., 2] < 90)).sum())
def green(img, *r):
    p = img[box(*r)]
    return int(((p[..., 1] > 180) & (p[..., 0] < 90) & (p[..., 2] < 90)).sum())
def dark(img, *r):
    return int((img[box(*r)].max(axis=2) < 110).sum())
# The square's border (drawn anew inside RD): on its new left edge and on its new right edge
# by both readers, on neither of its old edges (the old right edge lies inside the new square,
# below its top border); its fill left the strip it no longer covers.
found = (red(e, 106, 280, 114, 344), red(e, 76, 300, 86, 364), red(e, 196, 290, 204, 345),
         green(e, 86, 354, 106, 368), red(e, 262, 274, 274, 292), red(m, 262, 274, 274, 292))
out('square-drawn', found[0] > 20 and found[1] == 0 and found[2] == 0 and found[3] == 0 and found[4] > 5
    and found[5] > 5, str(found))
found = (dark(o, 300, 492, 500, 542), dark(e, 300, 392, 500, 442), dark(e, 300, 492, 500, 542))
out('freetext-drawn', found[0] > 20 and found[1] > 20 and found[2] == 0, str(found))
sb = box(350, 202.26316, 500, 241.73685)
shifted = (slice(sb[0].start + 80, sb[0].stop + 80), sb[1])
out('stamp-drawn', numpy.array_equal(o[sb], e[shifted]) and (e[sb] >= 250).all() and red(o, 350, 202, 500, 242) > 50,
    str(int(abs(o[sb] - e[shifted]).max())))
hb, ub = box(67.75722, 694.875, 144.24279, 715.125), box(148.875, 694.875, 211.125, 715.125)
out('highlight-drawn', numpy.array_equal(e[hb], bare[hb]) and not numpy.array_equal(o[hb], bare[hb])
    and not numpy.array_equal(e[ub], bare[ub]), str(int(abs(e[hb] - bare[hb]).max())))
)PY";

// Runs the script once over the files and turns its output into a map from check name to pass flag
// and detail. The files must come as opened, edited, undone, because the script unpacks its
// arguments in that order.
std::map<std::string, std::pair<bool, std::string>> UndoChecks(const std::vector<fs::path>& files) {
  // The whole script travels as one quoted argument to -c, so its own quotes and line breaks reach
  // Python unchanged.
  std::string command = "/usr/bin/python3 -c " + ShellQuote(kUndoChecks);
  for (const fs::path& file : files) command += " " + ShellQuote(file);
  std::map<std::string, std::pair<bool, std::string>> checks;
  // Merging stderr brings a Python traceback into the same stream, where the loop below can keep
  // its text for the failure message.
  std::istringstream out(RunCommand(command, nullptr, StdErr::Merge));
  for (std::string line; std::getline(out, line);) {
    const size_t first = line.find('|');
    const size_t second = first == std::string::npos ? first : line.find('|', first + 1);
    // A line without two bars is no check result. Each one overwrites the last, so after a
    // traceback "output" holds the exception's message. The qpdf detail may itself span lines, and
    // its later lines land here too, so an "output" entry alone is not a failure.
    if (second == std::string::npos) {
      checks["output"] = {false, line};
      continue;
    }
    // For "state|1|Rejected", first is 5 and second is 7: the name is the first 5 characters, the
    // flag is character 6 and the detail starts at 8. Bars inside the detail survive, since only
    // the first two are looked for.
    checks[line.substr(0, first)] = {line.substr(first + 1, 1) == "1", line.substr(second + 1)};
  }
  return checks;
}

}  // namespace

using AnnotationEditingUndoTest = AnnotationKitEditing;

TEST_F(AnnotationEditingUndoTest, TenEditsSavedDrawnUndoneAndRedone) {
  if (!HaveTool("pdftoppm") || !HaveTool("mutool") || !HaveTool("qpdf") ||
      !PythonImports("import numpy, PIL"))
    GTEST_SKIP() << "poppler-utils, mupdf-tools, qpdf, numpy and PIL are needed";
  // The test saves over its file, so it works on a scratch copy. The fixture stays untouched and
  // serves the script later as the file as opened.
  const fs::path file = scratch_ / "annots.pdf";
  fs::copy_file(KaxOpenFixture("annots.pdf"), file);
  MainDocView* view = Open(file);
  ASSERT_NE(view, nullptr);
  AnnotationController* annotations = view->GetAnnotationController();
  ASSERT_NE(annotations, nullptr);
  Act(67)->trigger();
  Act(190)->trigger();
  ASSERT_EQ(Mode(), std::make_pair(4, 64));

  // The items after each command; every command reloads the page, so each request comes from
  // the item shown now.
  using ItemStates = std::vector<std::map<int, std::pair<int, QRectF>>>;
  // The index into states is the number of commands applied: states[0] is the page as opened,
  // states[10] the page after all ten edits.
  ItemStates states{Items()};
  const auto pushed = [&](const char* what) {
    // Objects given to deleteLater are destroyed now, so that items replaced by a reload are gone
    // before Items() is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The new state is not yet appended, so states.size() equals the number of commands expected:
    // 1 after the first edit, 10 after the last. An edit that pushed two commands, or none, fails
    // here.
    EXPECT_EQ(Stack()->GetCount(), static_cast<int>(states.size())) << what;
    EXPECT_TRUE(Label().endsWith(" *")) << what;
    states.push_back(Items());
  };
  // The ten edits, each one command, from the file as opened; false when an item is missing.
  const auto edit = [&]() -> bool {
    // The edits run twice. Without this reset the second run would start with 11 states and the
    // count check in pushed would be off from its first edit.
    states = ItemStates{Items()};
    AnnotationViewItem* item = Item(4);
    if (!item) return false;
    // Offsets count y downwards, while PDF coordinates count it upwards. This move takes the
    // square's /Rect from [80, 292, 200, 372] to [110, 272, 230, 352].
    emit item->ItemMoved(item, QPointF(30, 20));
    pushed("the square moved");
    item = Item(4);
    if (!item) return false;
    const QRectF square = item->GetAnnotation()->GetBoundingRect();
    // The signal carries the old and the new rectangle. Only the right edge moves, by 40, which
    // takes it from 230 to the 270 the script expects in the saved /Rect.
    emit item->BoundingRectChanged(item, square, square.adjusted(0, 0, 40, 0));
    pushed("the square's right edge dragged");
    // The note moved: its group member moves with it, its replies stay.
    item = Item(0);
    if (!item) return false;
    emit item->ItemMoved(item, QPointF(20, 20));
    pushed("the note and its group member moved");
    // Item 25 is the group member. Comparing with the state as opened is valid because the two
    // edits before this one touched only the square.
    EXPECT_EQ(states.back().at(25).second, states.front().at(25).second.translated(20, 20));
    EXPECT_EQ(states.back().at(0).second, states.front().at(0).second.translated(20, 20));
    item = Item(2);
    if (!item) return false;
    // The script also reads the callout line after this move: its last point, (300, 420), has to
    // lie on the left edge of the moved box, [300, 392, 500, 442].
    emit item->ItemMoved(item, QPointF(0, 100));
    pushed("the free text moved");
    // The cast gives null both when the item is missing and when it has another type, so the one
    // check below covers both.
    auto* freeText = qobject_cast<FreeTextAnnotationViewItem*>(Item(2));
    if (!freeText) return false;
    // The ë lies outside ASCII on purpose: the script looks for it in /Contents and as the single
    // byte EB in the regenerated appearance stream.
    freeText->ProcessContentTextChanged(QStringLiteral("Hello Zoë"));
    pushed("the free text typed");
    item = Item(14);
    if (!item) return false;
    // At 96 dpi a move of 60 units is 60 * 96 / 72 = 80 whole pixels, so the script can compare
    // the stamp's old and new pixels exactly. The appearance stream must keep its raw bytes.
    emit item->ItemMoved(item, QPointF(0, 60));
    pushed("the stamp moved");
    item = Item(0);
    if (!item) return false;
    // The new state goes into the existing reply "Accepted set by Bo", whose /State the script
    // expects to read Rejected. An added reply would break its count of one annotation fewer than
    // at the start.
    emit item->StateChanged(item, StateRejected);
    pushed("the note's state");
    item = Item(0);
    if (!item) return false;
    QMap<AnnotationInfo, QPair<QString, QString>> text;
    // The pair holds the old text, then the new one. The script finds the note in the edited file
    // by the new text.
    text.insert(item->GetAnnotation()->GetAnnotationInfo(), {QStringLiteral("A note"), QStringLiteral("Edited note")});
    emit item->SaveContent(item, text);
    pushed("the note's text");
    auto* attachment = qobject_cast<FileAttachmentAnnotationViewItem*>(Item(15));
    if (!attachment) return false;
    InDialogFileAttachAnnotationProperties icon;
    icon.iconType = Annotations::FileAttachmentIconTag;
    emit attachment->InDialogPropertiesChanged(attachment, {}, icon);
    pushed("the attachment's icon");
    item = Item(8);
    if (!item) return false;
    // Unlike the edits above, which emit the item's signals or call it directly, this one goes
    // through real mouse and key events. The click has to select the highlight alone, since the
    // Delete key that follows acts on the selection.
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(item));
    EXPECT_EQ(annotations->GetSelection(), QVector<AnnotationViewItem*>{item});
    QTest::keyClick(Viewport(), Qt::Key_Delete);
    pushed("the highlight deleted");
    // Eleven states are the page as opened and one for each of the ten edits.
    return states.size() == 11;
  };
  // Undo steps back one command at a time, redo forward; the items equal those after the
  // command before, and those of the page loaded afresh; " *" shows but on the file as opened.
  const auto step = [&](int action, size_t state) {
    // The caller passes 12 to undo or 13 to redo, along with the index of the state that must
    // result.
    Act(action)->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Items(), states[state]) << state;
    // State 0 is the clean one in both rounds, since each starts from a file just opened or just
    // saved.
    EXPECT_EQ(Label().endsWith(" *"), state != 0) << state;
    // Rebuilding the page's items from the document shows that the command changed the document
    // itself and not only the items on view.
    annotations->ReloadPage(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Items(), states[state]) << state;
  };
  // Saving empties the stack: ten undos are saved once, then the same edits are made again,
  // undone, redone and saved.
  ASSERT_TRUE(edit());
  // A copy is needed because the second call of edit overwrites states.
  const ItemStates first = states;
  // The test compares before it decrements, so the body sees 9 down to 0 and the unsigned counter
  // ends the loop without a further pass.
  for (size_t state = 10; state-- > 0;) step(12, state);
  EXPECT_FALSE(Stack()->CanUndo());
  const fs::path undone = scratch_ / "undone.pdf";
  Act(2)->trigger();
  // The copy has to be taken before the second round, whose final save replaces this file with the
  // edited one.
  fs::copy_file(file, undone);
  ASSERT_TRUE(edit());
  // Repeating the edits on the undone and saved document must give the same items at all eleven
  // states, which shows that the undos left nothing behind.
  EXPECT_EQ(states, first);
  for (size_t state = 10; state-- > 0;) step(12, state);
  for (size_t state = 1; state <= 10; ++state) step(13, state);
  EXPECT_FALSE(Stack()->CanRedo());
  // The script reads this save as the edited file, so it covers the result of ten redos and not
  // just of the first application.
  Act(2)->trigger();
  EXPECT_FALSE(Label().endsWith(" *"));

  // One python start reads and draws the files.
  const auto checks = UndoChecks({KaxOpenFixture("annots.pdf"), file, undone});
  // The names stand in the order the script prints them, so if it stops early, the first name
  // missing shows how far it got.
  for (const char* name : {"undone", "square", "group", "state", "freetext", "stamp", "attachment",
                           "highlight", "qpdf", "square-drawn", "freetext-drawn", "stamp-drawn",
                           "highlight-drawn"}) {
    const auto found = checks.find(name);
    // This has to be an ASSERT, because the next line dereferences the iterator. The message adds
    // the last stray output line, such as the exception that ended the script.
    ASSERT_NE(found, checks.end()) << name << (checks.count("output") ? checks.at("output").second : "");
    EXPECT_TRUE(found->second.first) << name << ": " << found->second.second;
  }
}

}  // namespace Velmora::Kax::Testing::annotationediting_undo_test
