// The options dialogs of the line, the polyline, the free text, the caret and a closed shape in
// the program's window: each dialog accepted unchanged pushes nothing; each accepted with
// changes is one command that writes the changed fields, read back by pikepdf from the saved
// file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Kax/Annotations/Caret/caretannotation.h"
#include "Kax/Annotations/Caret/caretannotationdialog.h"
#include "Kax/Annotations/FreeText/freetextoptionsdialog.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Line/lineannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/closedshapeoptionsdialog.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/openshapeoptionsdialog.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/Annotations/basiccolorpickdialog.h"
#include "tests/Kax/annotationkit.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::annotationediting_dialogs_test {

namespace fs = std::filesystem;

namespace {

// Page 1's annotations named by index, one line each: the index, then entries "key=value"
// separated by "|": Rect, LE, IC, C, CA, T, BS W, D and S, Sy; for a free text the colour
// operators of its normal appearance and the texts it shows.
const char* kDialogsDump =
    "import pikepdf,sys,re\n"
    "p=pikepdf.open(sys.argv[1])\n"
    "a=p.pages[0].Annots\n"
    "def g(v):\n"
    "  if v is None: return ''\n"
    "  if isinstance(v,pikepdf.Array): return ' '.join(g(x) for x in v)\n"
    "  if isinstance(v,pikepdf.Name): return str(v)\n"
    "  return '%g'%float(v)\n"
    "for i in map(int,sys.argv[2:]):\n"
    "  x=a[i]\n"
    "  bs=x.get('/BS',pikepdf.Dictionary())\n"
    "  f=['Rect='+g(x.Rect),'LE='+g(x.get('/LE')),'IC='+g(x.get('/IC')),'C='+g(x.get('/C')),\n"
    "     'CA='+g(x.get('/CA')),'T='+str(x.get('/T','')),'W='+g(bs.get('/W')),'D='+g(bs.get('/D')),\n"
    "     'S='+g(bs.get('/S')),'Sy='+g(x.get('/Sy'))]\n"
    "  if x.Subtype=='/FreeText' and '/AP' in x:\n"
    "    s=x.AP.N.read_bytes().decode('latin-1')\n"
    "    f.append('RG='+';'.join(' '.join(m.split()) for m in re.findall(r'((?:[\\d.]+\\s+){3})RG',s)))\n"
    "    f.append('rg='+';'.join(' '.join(m.split()) for m in re.findall(r'((?:[\\d.]+\\s+){3})rg',s)))\n"
    "    f.append('Tj='+';'.join(re.findall(r'\\((.*?)\\)\\s*Tj',s)))\n"
    "  print(i,'|'.join(f),sep='|')\n";

// The dump of `indices` as index -> "|key=value|...|" lines.
std::map<int, std::string> DialogsDump(const fs::path& file, const std::vector<int>& indices) {
  std::string command = "/usr/bin/python3 -c " + Velmora::Testing::ShellQuote(kDialogsDump) + " " +
                        Velmora::Testing::ShellQuote(file);
  for (int index : indices) command += " " + std::to_string(index);
  std::map<int, std::string> out;
  std::istringstream lines(Velmora::Testing::RunCommand(command));
  for (std::string line; std::getline(lines, line);) {
    const auto bar = line.find('|');
    if (bar == std::string::npos) continue;
    out[std::stoi(line.substr(0, bar))] = line.substr(bar) + "|";
  }
  return out;
}

// Chooses `color` in the palette that the dialog's `open` brings up.
template <class Dialog, class Form>
void DialogsPick(Dialog* dialog, void (Form::*open)(), QColor color) {
  AnnotationKitOnDialog<BasicColorPickDialog>([color](BasicColorPickDialog* palette) {
    palette->SetColor(color);
    palette->accept();
  });
  (dialog->*open)();
}

template <class Widget>
Widget* DialogsChild(QWidget* dialog, const char* name) {
  auto* child = dialog->findChild<Widget*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// One dialog of the table: the annotation's index, what the test does in the dialog before
// it accepts (nothing for the unchanged run), and the entries the saved file then holds.
struct DialogsCase {
  const char* name;
  int index;
  // Arms the answer to the dialog that opens next; `change` false accepts it untouched.
  std::function<void(bool change)> arm;
  std::vector<std::string> expected;
};

template <class Dialog>
std::function<void(bool)> DialogsArm(std::function<void(Dialog*)> change) {
  return [change](bool changing) {
    AnnotationKitOnDialog<Dialog>([change, changing](Dialog* dialog) {
      if (changing) change(dialog);
      dialog->accept();
    });
  };
}

}  // namespace

using AnnotationDialogsTest = AnnotationKitEditing;

TEST_F(AnnotationDialogsTest, DialogsWriteWhatChangedIntoTheFile) {
  const fs::path file = scratch_ / "annots.pdf";
  fs::copy_file(KaxOpenFixture("annots.pdf"), file);
  const std::vector<int> indices{3, 7, 2, 12, 5};
  const std::map<int, std::string> original = DialogsDump(file, indices);
  ASSERT_EQ(original.size(), indices.size());
  ASSERT_NE(Open(file), nullptr);
  Act(67)->trigger();
  Act(190)->trigger();
  ASSERT_EQ(Mode(), std::make_pair(4, 64));
  const auto opened = Items();

  const DialogsCase cases[] = {
      {"line: start ending Closed, red fill, width 3, dashes 3 2",
       3,
       DialogsArm<OpenShapeOptionsDialog>([](OpenShapeOptionsDialog* dialog) {
         DialogsChild<QComboBox>(dialog, "m_lineStartComboBox")
             ->setCurrentIndex(Annotations::LineEndingClosedArrow);
         DialogsChild<QSpinBox>(dialog, "m_lineThicknesSpinBox")->setValue(3);
         DialogsChild<QComboBox>(dialog, "m_lineStyleComboBox")->setCurrentIndex(2);
         DialogsPick(dialog, &ShapeOptionsForm::ShowFillColorPickDialog, Qt::red);
       }),
       {"|LE=/ClosedArrow /ClosedArrow|", "|IC=1 0 0|", "|W=3|", "|D=3 2|", "|S=/D|", "|C=0 0 1|",
        "|T=Ann|"}},
      {"polyline: end ending Closed, blue fill, width 2, dashes 4 2 2 2, opacity 0.5, title",
       7,
       DialogsArm<OpenShapeOptionsDialog>([](OpenShapeOptionsDialog* dialog) {
         DialogsChild<QComboBox>(dialog, "m_lineEndComboBox")
             ->setCurrentIndex(Annotations::LineEndingClosedArrow);
         DialogsChild<QSpinBox>(dialog, "m_lineThicknesSpinBox")->setValue(2);
         DialogsChild<QSlider>(dialog, "m_opacitySlider")->setValue(50);
         DialogsChild<QLineEdit>(dialog, "m_titleLineEdit")->setText("Reviewer");
         // Four entries: more than a Border dash array takes.
         DialogsChild<QComboBox>(dialog, "m_lineStyleComboBox")->setCurrentIndex(4);
         DialogsPick(dialog, &ShapeOptionsForm::ShowFillColorPickDialog, Qt::blue);
       }),
       {"|LE=/Circle /ClosedArrow|", "|IC=0 0 1|", "|W=2|", "|D=4 2 2 2|", "|S=/D|", "|CA=0.5|",
        "|T=Reviewer|"}},
      {"free text: blue line, yellow fill, width 2, opacity 0.5, ending Closed",
       2,
       DialogsArm<FreeTextOptionsDialog>([](FreeTextOptionsDialog* dialog) {
         DialogsPick(dialog, &FreeTextOptionsDialog::ShowLineColorPickDialog, Qt::blue);
         DialogsPick(dialog, &FreeTextOptionsDialog::ShowFillColorPickDialog, Qt::yellow);
         DialogsChild<QSpinBox>(dialog, "m_lineThicknesSpinBox")->setValue(2);
         DialogsChild<QSlider>(dialog, "m_opacitySlider")->setValue(50);
         DialogsChild<QComboBox>(dialog, "m_calloutLineEndComboBox")
             ->setCurrentIndex(Annotations::LineEndingClosedArrow);
       }),
       {"|Rect=300 492 500 542|", "|LE=/ClosedArrow|", "|W=2|", "|CA=0.5|", "|RG=0 0 1|", "|rg=1 1 0;",
        "|Tj=Free text|"}},
      {"caret: paragraph symbol",
       12,
       DialogsArm<CaretAnnotationDialog>([](CaretAnnotationDialog* dialog) {
         DialogsChild<QCheckBox>(dialog, "m_paragraphSymbolCheckBox")->setChecked(true);
       }),
       {"|Rect=357.5 697 377.5 711|", "|Sy=/P|", "|C=0 0 1|", "|T=Ann|"}},
      {"circle: dashes 4 2 2 2, written into its border style",
       5,
       DialogsArm<ClosedShapeOptionsDialog>([](ClosedShapeOptionsDialog* dialog) {
         DialogsChild<QComboBox>(dialog, "m_lineStyleComboBox")->setCurrentIndex(4);
       }),
       {"|D=4 2 2 2|", "|S=/D|", "|W=2|", "|IC=1 1 0|"}},
  };

  int pushed = 0;
  for (const DialogsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every command reloads the page: each dialog opens from the item shown now.
    for (const bool change : {false, true}) {
      AnnotationViewItem* item = Item(c.index);
      ASSERT_NE(item, nullptr);
      c.arm(change);
      item->ShowPropertiesDialog();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      if (change) ++pushed;
      EXPECT_EQ(Stack()->GetCount(), pushed) << (change ? "changed" : "unchanged");
    }
  }
  EXPECT_TRUE(Label().endsWith(" *"));

  // Undone, the items and models show the file as opened again; redone, the edits.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const auto edited = Items();
  for (int i = 0; i < pushed; ++i) Act(12)->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(Label().endsWith(" *"));
  EXPECT_EQ(Items(), opened);
  ASSERT_NE(Item(3), nullptr);
  Annotations::LINE_ENDING_STYLE start = Annotations::LineEndingNone, end = Annotations::LineEndingNone;
  qobject_cast<LineAnnotation*>(Item(3)->GetAnnotation())->GetLineEnding(start, end);
  EXPECT_EQ(std::make_pair(start, end),
            std::make_pair(Annotations::LineEndingOpenArrow, Annotations::LineEndingClosedArrow));
  ASSERT_NE(Item(12), nullptr);
  EXPECT_FALSE(qobject_cast<CaretAnnotation*>(Item(12)->GetAnnotation())->IsParagraphSymbol());
  for (int i = 0; i < pushed; ++i) Act(13)->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Items(), edited);
  Act(2)->trigger();
  EXPECT_FALSE(Label().endsWith(" *"));

  const std::map<int, std::string> saved = DialogsDump(file, indices);
  for (const DialogsCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(saved.count(c.index));
    const std::string& line = saved.at(c.index);
    for (const std::string& entry : c.expected)
      EXPECT_NE(line.find(entry), std::string::npos) << entry << " in " << line;
  }
  // The line's rectangle follows its wider, closed endings and still holds both end points.
  const std::string lineRect = saved.at(3).substr(6, saved.at(3).find('|', 1) - 6);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_EQ(std::sscanf(lineRect.c_str(), "%lf %lf %lf %lf", &x1, &y1, &x2, &y2), 4) << lineRect;
  EXPECT_NE(saved.at(3).substr(0, saved.at(3).find('|', 1)),
            original.at(3).substr(0, original.at(3).find('|', 1)));
  EXPECT_TRUE(x1 < 80 && y1 < 412 && x2 > 250 && y2 > 452) << lineRect;

  // Another reader draws the free text's new appearance: the box filled yellow at half
  // opacity, its text on it (pdftoppm at 72 dpi, one pixel a unit, the box at y 252 to 298).
  if (Velmora::Testing::HaveTool("pdftoppm")) {
    const fs::path prefix = scratch_ / "drawn";
    Velmora::Testing::RunCommand("pdftoppm -r 72 -f 1 -l 1 -singlefile -png " +
                                 Velmora::Testing::ShellQuote(file) + " " +
                                 Velmora::Testing::ShellQuote(prefix));
    const QImage drawn(KaxOpenQPath(prefix.string() + ".png"));
    ASSERT_FALSE(drawn.isNull());
    int filled = 0, dark = 0, area = 0;
    for (int y = 254; y < 297; ++y)
      for (int x = 304; x < 497; ++x, ++area) {
        const QColor pixel = drawn.pixelColor(x, y);
        if (pixel.red() > 200 && pixel.green() > 200 && pixel.blue() > 90 && pixel.blue() < 170) ++filled;
        if (pixel.red() < 200 && pixel.green() < 200 && pixel.blue() < 120) ++dark;
      }
    EXPECT_GT(filled, area / 2);
    EXPECT_GT(dark, 20) << "the text";
  }
}

}  // namespace Velmora::Kax::Testing::annotationediting_dialogs_test
