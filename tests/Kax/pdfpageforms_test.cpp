// The form fields of a PDF page as the editors reach them: counting and models against
// pikepdf's reading of the field tree, the document lock a dropped model takes, removals and
// additions saved and read back by pikepdf and qpdf, a removal the library refuses halfway, and
// the appearance images of the render thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Kax/AcroForms/acroformsrenderjobinfo.h"
#include "Kax/AcroForms/checkboxacroform.h"
#include "Kax/AcroForms/comboboxacroform.h"
#include "Kax/AcroForms/listboxacroform.h"
#include "Kax/AcroForms/pushbuttonacroform.h"
#include "Kax/AcroForms/radiobuttonacroform.h"
#include "Kax/AcroForms/textacroform.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/conversions.h"
#include "Kax/error.h"
#include "Kax/geometry.h"
#include "Kax/renderer.h"
#include "pdf/core/handles.h"
#include "pdf/dal/formfield.h"
#include "pdf/error.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/pikefieldtree.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::pdfpageforms_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// Every widget of the form's tree, depth first, that lies on a page: file, page index, FT and
// Ff inherited through Parent, the field's full name and the widget's Rect (2 decimals).
const std::string kPikeWidgets =
    std::string("import pikepdf,sys\n") + kPikeFieldTreeHelpers +
    "for f in sys.argv[1:]:\n"
    "  p=pikepdf.open(f)\n"
    "  order=widgets(p)\n"
    "  for i,pg in enumerate(p.pages):\n"
    "    on={a.objgen for a in pg.get('/Annots',[])}\n"
    "    for w in order:\n"
    "      if w.objgen in on:\n"
    "        print(f,i,str(inh(w,'/FT')),int(inh(w,'/Ff') or 0),name(w),\n"
    "              ' '.join('%.2f'%float(x) for x in w.Rect),sep='\\t')\n";

struct FormsWidget {
  int page = 0;
  std::string type;
  std::uint32_t flags = 0;
  std::string name;
  std::string rect;
  bool operator==(const FormsWidget&) const = default;
};

bool FormsHaveOracles() {
  return HaveTool("qpdf") && PythonImports("import pikepdf");
}

// pikepdf's widgets of each file, by file.
std::map<std::string, std::vector<FormsWidget>> FormsWidgets(const std::vector<fs::path>& files) {
  std::string command = "/usr/bin/python3 -c " + ShellQuote(kPikeWidgets);
  for (const fs::path& file : files) command += " " + ShellQuote(file);
  std::map<std::string, std::vector<FormsWidget>> out;
  for (const fs::path& file : files) out[file.string()];
  std::istringstream lines(RunCommand(command));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream cells(line);
    std::string file, page, flags;
    FormsWidget w;
    std::getline(cells, file, '\t');
    std::getline(cells, page, '\t');
    std::getline(cells, w.type, '\t');
    std::getline(cells, flags, '\t');
    std::getline(cells, w.name, '\t');
    std::getline(cells, w.rect, '\t');
    w.page = std::stoi(page);
    w.flags = static_cast<std::uint32_t>(std::stoul(flags));
    out[file].push_back(w);
  }
  return out;
}

// The model code (0 text … 5 list box) of a widget of type `ft` with flags `ff`.
int FormsModelCode(const std::string& ft, std::uint32_t ff) {
  if (ft == "/Tx") return AcroFormField::FormFieldText;
  if (ft == "/Ch") return (ff & 0x20000) ? AcroFormField::FormFieldComboBox : AcroFormField::FormFieldListBox;
  if (ft == "/Btn") {
    if (ff & 0x10000) return AcroFormField::FormFieldPushButton;
    return (ff & 0x8000) ? AcroFormField::FormFieldRadioButton : AcroFormField::FormFieldCheckBox;
  }
  return -1;
}

// Whether the model is of the class its code names.
bool FormsModelHasClassOf(const AcroFormField& model, int code) {
  switch (code) {
    case AcroFormField::FormFieldText:
      return dynamic_cast<const TextAcroForm*>(&model) != nullptr;
    case AcroFormField::FormFieldCheckBox:
      return dynamic_cast<const CheckBoxAcroForm*>(&model) != nullptr;
    case AcroFormField::FormFieldRadioButton:
      return dynamic_cast<const RadioButtonAcroForm*>(&model) != nullptr;
    case AcroFormField::FormFieldPushButton:
      return dynamic_cast<const PushButtonAcroForm*>(&model) != nullptr;
    case AcroFormField::FormFieldComboBox:
      return dynamic_cast<const ComboBoxAcroForm*>(&model) != nullptr;
    case AcroFormField::FormFieldListBox:
      return dynamic_cast<const ListBoxAcroForm*>(&model) != nullptr;
  }
  return false;
}

std::string FormsUtf8(const Mosk::WString& text) { return QStringFromWString(text).toStdString(); }

fs::path FormsFixture(const char* relative) { return fs::path(Paths::TestData()) / relative; }

PdfPage* FormsPage(PdfDocument& document, quint32 number) {
  return static_cast<PdfPage*>(document.GetPage(number));
}

// The field name and widget rectangle the library gives field `index`, as pikepdf prints them.
FormsWidget FormsLibraryWidget(PdfPage& page, int index) {
  const std::shared_ptr<AcroFormField> model = page.GetFormField(index);
  FormsWidget w;
  if (!model) return w;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  model->GetLibraryField()->GetCoordinates(x1, y1, x2, y2);
  char rect[128];
  std::snprintf(rect, sizeof rect, "%.2f %.2f %.2f %.2f", x1, y1, x2, y2);
  w.name = FormsUtf8(model->GetLibraryField()->GetName());
  w.rect = rect;
  return w;
}

}  // namespace

// Every page's count and every index's model against pikepdf; -1 and the count have no model.
TEST(PdfPageFormFields, CountsAndModelsFollowTheFieldTree) {
  if (!FormsHaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  KaxOpenStartLibraries();
  const std::vector<fs::path> files = {FormsFixture("layout/forms.pdf"),
                                       FormsFixture("typed/libreoffice-fields.pdf"),
                                       FormsFixture("kax/pages.pdf")};
  const auto oracle = FormsWidgets(files);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    PdfDocument document(KaxOpenQPath(file), QString(), nullptr);
    const std::vector<FormsWidget>& widgets = oracle.at(file.string());
    for (quint32 n = 1; n <= static_cast<quint32>(document.GetPageCount()); ++n) {
      std::vector<FormsWidget> onPage;
      for (const FormsWidget& w : widgets)
        if (w.page == static_cast<int>(n) - 1) onPage.push_back(w);
      PdfPage& page = *FormsPage(document, n);
      Error err;
      const unsigned count = page.GetNumberOfFormFields(&err);
      EXPECT_TRUE(err.IsEmpty());
      ASSERT_EQ(count, onPage.size()) << "page " << n;
      for (unsigned i = 0; i < count; ++i) {
        SCOPED_TRACE(onPage[i].name);
        const std::shared_ptr<AcroFormField> model = page.GetFormField(static_cast<int>(i), &err);
        ASSERT_NE(model, nullptr);
        const int code = FormsModelCode(onPage[i].type, onPage[i].flags);
        EXPECT_EQ(model->GetType(), code);
        EXPECT_TRUE(FormsModelHasClassOf(*model, code));
        EXPECT_EQ(model->GetPage(), &page);
        EXPECT_EQ(model->parent(), nullptr);
        FormsWidget expected = onPage[i];
        const FormsWidget got = FormsLibraryWidget(page, static_cast<int>(i));
        EXPECT_EQ(got.name, expected.name);
        EXPECT_EQ(got.rect, expected.rect);
      }
      EXPECT_EQ(page.GetFormField(-1, &err), nullptr);
      EXPECT_EQ(page.GetFormField(static_cast<int>(count), &err), nullptr);
      EXPECT_TRUE(err.IsEmpty());
    }
  }
  // Two models of one index are two objects over one field.
  PdfDocument document(KaxOpenQPath(files[0]), QString(), nullptr);
  PdfPage& page = *FormsPage(document, 1);
  const auto first = page.GetFormField(2);
  const auto second = page.GetFormField(2);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_NE(first->GetLibraryField(), second->GetLibraryField());
  EXPECT_TRUE(Mosk::DAL::SameObject(first->GetLibraryField()->GetWidgetDictionary(),
                                    second->GetLibraryField()->GetWidgetDictionary()));
}

// A dropped model lets go of the library's field under the document lock: the field's typed
// handles share their counts with the objects the render thread draws. Dropped on another thread
// while this one holds the lock, the model asks for the lock and the field stays until the lock
// is given back.
TEST(PdfPageFormFields, ADroppedModelLetsGoOfItsFieldUnderTheLock) {
  KaxOpenStartLibraries();
  PdfDocument document(KaxOpenQPath(FormsFixture("layout/forms.pdf")), QString(), nullptr);
  std::shared_ptr<AcroFormField> model = FormsPage(document, 1)->GetFormField(0);
  ASSERT_NE(model, nullptr);
  const std::weak_ptr<Mosk::DAL::FormField> field = model->GetLibraryField();
  std::mutex mutex;
  std::condition_variable changed;
  bool asked = false;
  bool dropped = false;
  const std::thread::id self = std::this_thread::get_id();
  QObject context;
  // Emitted on the asking thread before it waits for the lock.
  QObject::connect(
      &document, &PdfDocument::AboutToGetLocked, &context,
      [&] {
        if (std::this_thread::get_id() == self) return;
        std::lock_guard<std::mutex> hold(mutex);
        asked = true;
        changed.notify_all();
      },
      Qt::DirectConnection);
  document.Lock();
  std::thread dropper([&] {
    model.reset();
    std::lock_guard<std::mutex> hold(mutex);
    dropped = true;
    changed.notify_all();
  });
  {
    std::unique_lock<std::mutex> hold(mutex);
    changed.wait(hold, [&] { return asked || dropped; });
    EXPECT_TRUE(asked);
    EXPECT_FALSE(dropped);
  }
  EXPECT_FALSE(field.expired());
  document.Unlock();
  dropper.join();
  EXPECT_TRUE(field.expired());
}

// The indexes 3, 1, 1 and -2 remove the second and the fourth field, whatever their order.
TEST(PdfPageFormFields, RemovalSortsTheIndexes) {
  if (!FormsHaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  KaxOpenStartLibraries();
  ScratchFolder scratch;
  const fs::path source = FormsFixture("layout/forms.pdf");
  const fs::path copy = scratch / "forms.pdf";
  const fs::path saved = scratch / "removed.pdf";
  fs::copy_file(source, copy);
  {
    PdfDocument document(KaxOpenQPath(copy), QString(), nullptr);
    Error err;
    FormsPage(document, 1)->RemoveFormFields({3, 1, 1, -2}, &err);
    EXPECT_TRUE(err.IsEmpty());
    EXPECT_EQ(FormsPage(document, 1)->GetNumberOfFormFields(), 8u);
    document.SaveTo(KaxOpenQPath(saved), &err);
    ASSERT_TRUE(err.IsEmpty());
  }
  const auto oracle = FormsWidgets({source, saved});
  std::vector<FormsWidget> expected = oracle.at(source.string());
  ASSERT_EQ(expected.size(), 10u);
  expected.erase(expected.begin() + 3);
  expected.erase(expected.begin() + 1);
  EXPECT_EQ(oracle.at(saved.string()), expected);
  EXPECT_TRUE(ExitsWith("qpdf --check " + ShellQuote(saved) + " >/dev/null"));
}

// Each kind on a page without fields, saved after each: the field pikepdf finds has the kind's
// FT and flags and the rectangle turned into PDF coordinates. Kind 6 adds nothing.
TEST(PdfPageFormFields, AddedFieldsSaveWithTheirKindAndRectangle) {
  if (!FormsHaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  KaxOpenStartLibraries();
  ScratchFolder scratch;
  const fs::path copy = scratch / "pages.pdf";
  fs::copy_file(FormsFixture("kax/pages.pdf"), copy);
  struct Row {
    const char* type;
    std::uint32_t flagsMask;
    std::uint32_t flags;
  };
  // Ff bits: 16 radio, 17 push button, 18 combo box.
  const Row rows[] = {{"/Tx", 0, 0},
                      {"/Btn", 0x18000, 0},
                      {"/Btn", 0x18000, 0x8000},
                      {"/Btn", 0x18000, 0x10000},
                      {"/Ch", 0x20000, 0x20000},
                      {"/Ch", 0x20000, 0}};
  std::vector<fs::path> saved;
  std::vector<QRectF> rects;
  {
    PdfDocument document(KaxOpenQPath(copy), QString(), nullptr);
    PdfPage& page = *FormsPage(document, 1);
    for (int kind = 0; kind < 6; ++kind) {
      Error err;
      rects.push_back(QRectF(72 + 10.25 * kind, -700.5 + 40 * kind, 120.5, 18.75));
      page.AddNewFormField(kind, QStringLiteral("Kind%1").arg(kind), rects.back(), &err);
      EXPECT_TRUE(err.IsEmpty()) << kind;
      saved.push_back(scratch / ("kind" + std::to_string(kind) + ".pdf"));
      document.SaveTo(KaxOpenQPath(saved.back()), &err);
      ASSERT_TRUE(err.IsEmpty()) << kind;
    }
    Error err;
    page.AddNewFormField(6, QStringLiteral("Kind6"), QRectF(10, -100, 50, 20), &err);
    EXPECT_TRUE(err.IsEmpty());
    EXPECT_EQ(page.GetNumberOfFormFields(), 6u);
  }
  const auto oracle = FormsWidgets(saved);
  for (int kind = 0; kind < 6; ++kind) {
    SCOPED_TRACE(kind);
    const std::vector<FormsWidget>& widgets = oracle.at(saved[kind].string());
    ASSERT_EQ(widgets.size(), static_cast<std::size_t>(kind + 1));
    const FormsWidget& w = widgets.back();
    EXPECT_EQ(w.name, "Kind" + std::to_string(kind));
    EXPECT_EQ(w.type, rows[kind].type);
    EXPECT_EQ(w.flags & rows[kind].flagsMask, rows[kind].flags);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_EQ(std::sscanf(w.rect.c_str(), "%lf %lf %lf %lf", &x1, &y1, &x2, &y2), 4);
    const QRectF& r = rects[kind];
    EXPECT_NEAR(x1, r.left(), 0.01);
    EXPECT_NEAR(y1, -r.bottom(), 0.01);
    EXPECT_NEAR(x2, r.right(), 0.01);
    EXPECT_NEAR(y2, -r.top(), 0.01);
  }
  for (const fs::path& file : saved)
    EXPECT_TRUE(ExitsWith("qpdf --check " + ShellQuote(file) + " >/dev/null"));
}

// The second of three removals names a field missing from its parent's Kids: the library
// refuses it, the first stays removed and the third stays.
TEST(PdfPageFormFields, ARefusedRemovalEndsTheWalk) {
  if (!FormsHaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  KaxOpenStartLibraries();
  ScratchFolder scratch;
  const fs::path broken = scratch / "orphan.pdf";
  // Subscribe (the second field) names a parent whose Kids hold another field.
  ASSERT_TRUE(ExitsWith(
      "/usr/bin/python3 -c " +
      ShellQuote("import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
                 "f=[x for x in p.Root.AcroForm.Fields if str(x.get('/T'))=='Subscribe'][0]\n"
                 "o=p.make_indirect(pikepdf.Dictionary(T=pikepdf.String('Other'),FT=pikepdf.Name.Tx))\n"
                 "f.Parent=p.make_indirect(pikepdf.Dictionary(Kids=pikepdf.Array([o])))\n"
                 "p.save(sys.argv[2])\n") +
      " " + ShellQuote(FormsFixture("typed/libreoffice-fields.pdf")) + " " + ShellQuote(broken)));
  PdfDocument document(KaxOpenQPath(broken), QString(), nullptr);
  PdfPage& page = *FormsPage(document, 1);
  const unsigned before = page.GetNumberOfFormFields();
  ASSERT_EQ(FormsLibraryWidget(page, 1).name, "Subscribe");
  const std::string third = FormsLibraryWidget(page, 2).name;
  Error err;
  page.RemoveFormFields({0, 1, 2}, &err);
  EXPECT_EQ(err.GetSource(), ErrorSource::PdfLibrary);
  EXPECT_EQ(err.GetCode(), Error(Mosk::Error(Mosk::ERR_INCONSISTENCY, "", 0)).GetCode());
  EXPECT_EQ(page.GetNumberOfFormFields(), before - 1);
  EXPECT_EQ(FormsLibraryWidget(page, 0).name, "Subscribe");
  EXPECT_EQ(FormsLibraryWidget(page, 1).name, third);
}

namespace {

// What a page's FormFieldsAreRenderedSignal delivered on the GUI thread, and the renderer's
// finished jobs.
class FormsRenderWatch {
 public:
  FormsRenderWatch(PdfDocument& document, PdfPage* page) {
    QObject::connect(page, &PdfPage::FormFieldsAreRenderedSignal, &context_,
                     [this](ImageVector images) { deliveries.push_back(images); });
    QObject::connect(
        document.GetRenderer(), &Renderer::PageFinished, document.GetRenderer(),
        [this](quint32, QImage, IPage*, RenderJob) {
          std::lock_guard<std::mutex> hold(mutex_);
          ++finished_;
          changed_.notify_all();
        },
        Qt::DirectConnection);
  }
  // Waits until `count` jobs have finished, then delivers the signals they sent to the GUI
  // thread (each is posted before its job finishes).
  bool WaitForJobs(int count) {
    {
      std::unique_lock<std::mutex> hold(mutex_);
      if (!changed_.wait_for(hold, std::chrono::seconds(60), [&] { return finished_ >= count; }))
        return false;
    }
    QCoreApplication::processEvents();
    return true;
  }

  std::vector<ImageVector> deliveries;

 private:
  QObject context_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int finished_ = 0;
};

// A job as a page item of the main view makes it: its scales are screen pixels per page unit
// (96 dpi), the zoom apart.
RenderJob FormsJob(PdfPage* page, double zoom, QSize size, qint32 view, QList<QRectF> regions = {}) {
  return RenderJob(page->GetPageNumber(), zoom, 96.0 / 72, 96.0 / 72, size, view, CreateAbortEvent(page), view,
                   QImage(), regions);
}

}  // namespace

// Main-view jobs render the fields when the zoom or the size changes; thumbnails and a page
// without fields never do.
TEST(PdfPageFormRender, MainViewJobsRenderFieldsOncePerZoomAndSize) {
  if (!FormsHaveOracles()) GTEST_SKIP() << "pikepdf missing";
  KaxOpenStartLibraries();
  ScratchFolder scratch;
  const fs::path twoPages = scratch / "forms2.pdf";
  ASSERT_TRUE(ExitsWith("/usr/bin/python3 -c " +
                        ShellQuote("import pikepdf,sys\np=pikepdf.open(sys.argv[1])\np.add_blank_page()\n"
                                   "p.save(sys.argv[2])\n") +
                        " " + ShellQuote(FormsFixture("layout/forms.pdf")) + " " + ShellQuote(twoPages)));
  PdfDocument document(KaxOpenQPath(twoPages), QString(), nullptr);
  PdfPage* page = FormsPage(document, 1);
  PdfPage* blank = FormsPage(document, 2);
  FormsRenderWatch watch(document, page);
  FormsRenderWatch blankWatch(document, blank);
  const unsigned fields = page->GetNumberOfFormFields();
  ASSERT_GT(fields, 0u);
  struct Step {
    PdfPage* page;
    double zoom;
    QSize size;
    qint32 view;
    std::size_t deliveries;
  };
  const Step steps[] = {
      {page, 1.0, QSize(61, 79), 0, 1},   // the first main-view job renders
      {page, 1.0, QSize(61, 79), 0, 1},   // the same zoom and size do not
      {page, 1.5, QSize(61, 79), 0, 2},   // another zoom does
      {page, 1.5, QSize(62, 79), 0, 3},   // and another size
      {page, 2.0, QSize(40, 52), 1, 3},   // a thumbnail never does
      {blank, 2.0, QSize(61, 79), 0, 3},  // nor a page without fields
  };
  int jobs = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(jobs);
    document.GetRenderer()->AddJob(FormsJob(step.page, step.zoom, step.size, step.view));
    ASSERT_TRUE(watch.WaitForJobs(++jobs));
    EXPECT_EQ(watch.deliveries.size(), step.deliveries);
  }
  EXPECT_TRUE(blankWatch.deliveries.empty());
  for (const ImageVector& images : watch.deliveries) {
    ASSERT_EQ(images.size(), static_cast<qsizetype>(fields));
    for (const QVector<QImage>& states : images) EXPECT_EQ(states.size(), 3);
  }
  const AcroFormsRenderJobInfo* info = page->GetFormFieldsRenderInfo();
  EXPECT_EQ(info->GetZoom(), 1.5);
  EXPECT_EQ(info->GetWidth(), 62);
  EXPECT_EQ(info->GetHeight(), 79);
  const AcroFormsRenderJobInfo* blankInfo = blank->GetFormFieldsRenderInfo();
  EXPECT_EQ(blankInfo->GetZoom(), 1.0);
  EXPECT_EQ(blankInfo->GetWidth(), -1);
  EXPECT_EQ(blankInfo->GetHeight(), -1);
}

// The render thread holds the document lock while the page's own calls take it again; the GUI
// thread's calls in between get the lock handed over.
TEST(PdfPageFormRender, NestedLocksNeverDeadlock) {
  KaxOpenStartLibraries();
  PdfDocument document(KaxOpenQPath(FormsFixture("layout/forms.pdf")), QString(), nullptr);
  PdfPage* page = FormsPage(document, 1);
  FormsRenderWatch watch(document, page);
  // Every tenth job changes the zoom, and this thread asks for the fields while the render
  // thread draws them; the jobs between draw the page alone, the whole page and a part of it in
  // turn (the renderer drops a job equal to one it still holds).
  constexpr int kJobs = 1000;
  constexpr int kRun = 10;
  for (int i = 0; i < kJobs; ++i) {
    const QList<QRectF> part = i % 2 ? QList<QRectF>{QRectF(0, -792, 306, 396)} : QList<QRectF>{};
    document.GetRenderer()->AddJob(FormsJob(page, (i / kRun) % 2 ? 1.25 : 0.75, QSize(8, 10), 0, part));
    if (i % kRun == 0) {
      EXPECT_EQ(page->GetNumberOfFormFields(), 10u);
    }
    ASSERT_TRUE(watch.WaitForJobs(i + 1)) << "job " << i;
  }
  EXPECT_EQ(watch.deliveries.size(), static_cast<std::size_t>(kJobs / kRun));
}

}  // namespace Velmora::Kax::Testing::pdfpageforms_test
