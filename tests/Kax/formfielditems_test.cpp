// Form fields on the page: the field models and their property map against qpdf's reading of
// the saved file, field geometry and appearance image sizes, the field items of a page in a
// shown main view with the render thread's appearance images compared with the screen, the
// update slots the editing commands call, and crafted fields.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Kax/AcroForms/acroformfield.h"
#include "Kax/AcroForms/backgroundwidgetitem.h"
#include "Kax/AcroForms/checkboxacroform.h"
#include "Kax/AcroForms/comboboxacroform.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/formfieldsprediction.h"
#include "Kax/AcroForms/mainformfieldscontroler.h"
#include "Kax/AcroForms/proxyformfielditem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/renderer.h"
#include "pdf/dal/formfield.h"
#include "pdf/error.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::formfielditems_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// Per widget of page 1, from qpdf's JSON: full name, T, TU, Ff, F, the Opt pairs as
// "export=text;" and the Rect, tab-separated, in the page's widget order.
const char* kQpdfFields =
    "import json,subprocess,sys\n"
    "d=json.loads(subprocess.run(['qpdf','--json=2',sys.argv[1]],capture_output=True,text=True).stdout)\n"
    "objs=d['qpdf'][1]\n"
    "def o(ref): return objs.get('obj:'+ref,{}).get('value',{})\n"
    "def s(v): return v[2:] if isinstance(v,str) and v.startswith('u:') else (v or '')\n"
    "page=o(d['pages'][0]['object'])\n"
    "byannot={f['annotation']['object']:f for f in d['acroform']['fields']}\n"
    "def inh(ref,key):\n"
    "  seen=set()\n"
    "  while ref and ref not in seen:\n"
    "    seen.add(ref); v=o(ref)\n"
    "    if key in v: return v[key]\n"
    "    ref=v.get('/Parent')\n"
    "  return None\n"
    "for a in page.get('/Annots',[]):\n"
    "  f=byannot.get(a)\n"
    "  if f is None: continue\n"
    "  w=o(a)\n"
    "  opt=''.join(s(p[0])+'='+s(p[1])+';' if isinstance(p,list) else s(p)+';' for p in inh(a,'/Opt') or [])\n"
    "  print(f['fullname'],s(inh(a,'/T')),s(inh(a,'/TU')),f['fieldflags'],w.get('/F',0),opt,\n"
    "        ' '.join(repr(float(x)) for x in w['/Rect']),sep='\\t')\n";

// Counts a page's field renders on this thread. The render thread sends them: a spy connected
// directly would be written from that thread while the test ends and destroys it.
class FieldRenderCount {
 public:
  explicit FieldRenderCount(PdfPage* page) {
    QObject::connect(page, &PdfPage::FormFieldsAreRenderedSignal, &context_, [this] { ++count_; },
                     Qt::QueuedConnection);
  }
  int count() const { return count_; }

 private:
  QObject context_;
  int count_ = 0;
};

struct QpdfWidget {
  std::string fullName, partialName, toolTip;
  long fieldFlags = 0, annotationFlags = 0;
  std::string options;
  double rect[4] = {};
};

bool HaveOracles() { return HaveTool("qpdf") && HaveTool("python3"); }

std::vector<QpdfWidget> QpdfWidgets(const fs::path& file) {
  std::vector<QpdfWidget> out;
  std::istringstream lines(RunCommand("/usr/bin/python3 -c " + ShellQuote(kQpdfFields) + " " + ShellQuote(file)));
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> cells;
    std::istringstream row(line);
    std::string cell;
    while (std::getline(row, cell, '\t')) cells.push_back(cell);
    if (cells.size() != 7) continue;
    QpdfWidget w{cells[0], cells[1], cells[2], std::stol(cells[3]), std::stol(cells[4]), cells[5]};
    std::istringstream numbers(cells[6]);
    for (double& v : w.rect) numbers >> v;
    out.push_back(w);
  }
  return out;
}

PdfPage* FirstPage(PdfDocument& document) { return static_cast<PdfPage*>(document.GetPage(1)); }

QMap<QString, QVariant> ItemProperties(const std::shared_ptr<AcroFormField>& model) {
  ProxyFormFieldItem item(nullptr, nullptr, model, nullptr);
  QMap<QString, QVariant> map;
  item.GetProperties(map);
  return map;
}

// A copy of forms.pdf edited by a pikepdf snippet working on `pdf` and `page`.
fs::path EditedForms(const ScratchFolder& folder, const std::string& name, const std::string& edit) {
  const fs::path out = folder / name;
  const std::string script = "import pikepdf,sys\npdf=pikepdf.open(sys.argv[1])\npage=pdf.pages[0].obj\n" + edit +
                             "\npdf.save(sys.argv[2])\n";
  RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(KaxOpenFixture("forms.pdf")) + " " +
             ShellQuote(out));
  return out;
}

// The name an item of the model's field carries: check boxes and radio buttons go by the fully
// qualified name, the other kinds by the partial one.
QString ItemName(AcroFormField& model) {
  const int type = model.GetType();
  return type == AcroFormField::FormFieldCheckBox || type == AcroFormField::FormFieldRadioButton
             ? model.GetFullName()
             : model.GetPartialName();
}

// Field indexes of forms.pdf's page 1, in the page's widget order.
constexpr int kText = 0, kAgree = 1, kAgreeSecond = 2, kCombo = 7, kCount = 10;

}  // namespace

TEST(FormFieldModels, MapReadsAndTemplatesTranslateBothWays) {
  KaxOpenStartLibraries();
  PdfDocument document(KaxOpenQPath(KaxOpenFixture("forms.pdf")), QString(), nullptr);
  PdfPage* page = FirstPage(document);
  ASSERT_EQ(page->GetNumberOfFormFields(), unsigned(kCount));
  // The radio buttons have no text settings anywhere (no DA): they read "Auto" in black.
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE(i);
    const std::shared_ptr<AcroFormField> model = page->GetFormField(i);
    ASSERT_TRUE(model);
    QMap<QString, QVariant> map;
    EXPECT_NO_THROW(map = ItemProperties(model));
    const float size = model->GetTextSize();
    EXPECT_EQ(map.value("TextSize").toString(), size == 0 ? QString("Auto") : QString::number(size, 'g', 6));
    EXPECT_EQ(map.value("Name").toString(), model->GetPartialName());
    EXPECT_FALSE(map.value("Visibility").toBool());
  }
  const std::shared_ptr<AcroFormField> text = page->GetFormField(kText);
  // The editors' template and the library's, both ways; none (0) and an unknown value read Custom.
  EXPECT_EQ(text->GetGraphicsTemplate(), AcroFormField::Custom);
  {
    LockableGuard hold(&document);
    text->GetLibraryField()->SetAPTemplate(7);
  }
  EXPECT_EQ(text->GetGraphicsTemplate(), AcroFormField::Custom);
  const struct {
    AcroFormField::GraphicsTemplates editors;
    std::int32_t library;
  } templates[] = {{AcroFormField::LightGray, 2}, {AcroFormField::Gray, 1}, {AcroFormField::DarkGray, 3}};
  for (const auto& row : templates) {
    EXPECT_NO_THROW(text->SetGraphicsTemplate(row.editors)) << row.library;
    EXPECT_EQ(text->GetLibraryField()->GetAppearanceTemplate(), row.library);
    EXPECT_EQ(text->GetGraphicsTemplate(), row.editors);
  }
  text->ApplyProperties({{"GraphicsTemplates", 1u}});
  text->ApplyProperties({{"GraphicsTemplates", 3u}});
  EXPECT_EQ(text->GetGraphicsTemplate(), AcroFormField::Gray) << "Custom keeps the stored template";
  // Visibility is the Invisible flag alone.
  text->SetFlag(AcroFormField::FlagHidden, true);
  EXPECT_TRUE(ItemProperties(text).value("Visibility").toBool());
  text->SetFlag(AcroFormField::FlagHidden, false);
  EXPECT_NO_THROW(text->SetFlag(AcroFormField::FlagLocked, true));
  EXPECT_FALSE(ItemProperties(text).value("Visibility").toBool());
  EXPECT_TRUE(ItemProperties(text).value("Locked").toBool());
}

TEST(FormFieldModels, ApplyingTheMapAndSavingIt) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and python3";
  KaxOpenStartLibraries();
  ScratchFolder folder;
  PdfDocument document(KaxOpenQPath(KaxOpenFixture("forms.pdf")), QString(), nullptr);
  PdfPage* page = FirstPage(document);
  const std::shared_ptr<AcroFormField> text = page->GetFormField(kText);

  text->ApplyProperties({{"TextSize", "12"}});
  EXPECT_FLOAT_EQ(text->GetTextSize(), 12);
  text->ApplyProperties({{"TextSize", "Auto"}});
  EXPECT_FLOAT_EQ(text->GetTextSize(), 12);
  text->ApplyProperties({{"TextColor", QColor(255, 0, 128)}});
  EXPECT_EQ(text->GetTextColor(), QColor(255, 0, 128));
  const QMap<QString, QVariant> before = ItemProperties(text);
  text->ApplyProperties({{"Locked", true}, {"Orientation", "90"}});
  EXPECT_EQ(ItemProperties(text), before);
  text->ApplyProperties({{"Name", "Renamed"}, {"ToolTip", "Your name"}, {"ReadOnly", true}, {"Visibility", true}});

  // The check box: the field-wide keys reach both widgets, the state is set, the export value
  // is not written.
  auto agree = std::dynamic_pointer_cast<CheckBoxAcroForm>(page->GetFormField(kAgree));
  ASSERT_TRUE(agree);
  const QString exported = agree->GetExportedValue();
  agree->ApplyProperties({{"ToolTip", "Both"}, {"ReadOnly", true}, {"Required", true},
                          {"CheckBoxChecked", false}, {"CheckBoxExportedValue", "Other"}});
  auto second = std::dynamic_pointer_cast<CheckBoxAcroForm>(page->GetFormField(kAgreeSecond));
  ASSERT_TRUE(second);
  for (const auto& widget : {agree, second}) {
    EXPECT_EQ(widget->GetToolTip(), "Both");
    EXPECT_TRUE(widget->GetFlag(AcroFormField::FlagReadOnly));
    EXPECT_TRUE(widget->GetFlag(AcroFormField::FlagRequired));
    EXPECT_FALSE(widget->GetState());
    EXPECT_EQ(widget->GetExportedValue(), exported);
  }

  // The combo box: display texts are the items, export values the second list, and the options
  // are set before the selection (else the new value would not be an option yet).
  auto combo = std::dynamic_pointer_cast<ComboBoxAcroForm>(page->GetFormField(kCombo));
  ASSERT_TRUE(combo);
  QStringList exports, texts;
  combo->GetOptions(exports, texts);
  EXPECT_EQ(exports, QStringList({"r", "g", "b"}));
  EXPECT_EQ(texts, QStringList({"Red", "Green", "Blue"}));
  EXPECT_EQ(combo->GetSelection(), "g");
  combo->ApplyProperties({{"ComboBoxItems", QStringList({"Cyan", "Magenta"})},
                          {"ComboBoxExportedValues", QStringList({"c", "m"})},
                          {"ComboBoxSelection", "m"},
                          {"SortComboBox", true}});
  EXPECT_EQ(combo->GetSelection(), "m");
  EXPECT_TRUE(combo->GetFlag(ComboBoxAcroForm::ComboSort));

  const fs::path saved = folder / "saved.pdf";
  Error err;
  document.SaveTo(KaxOpenQPath(saved), &err);
  ASSERT_EQ(err.GetCode(), 0);
  const std::vector<QpdfWidget> widgets = QpdfWidgets(saved);
  ASSERT_EQ(widgets.size(), std::size_t(kCount));
  EXPECT_EQ(widgets[kText].partialName, "Renamed");
  EXPECT_EQ(widgets[kText].toolTip, "Your name");
  EXPECT_EQ(widgets[kText].fieldFlags & 1, 1);
  EXPECT_EQ(widgets[kText].annotationFlags & 3, 1) << "Invisible, not Hidden";
  EXPECT_EQ(widgets[kAgree].toolTip, "Both");
  EXPECT_EQ(widgets[kAgree].fieldFlags & 3, 3);
  EXPECT_EQ(widgets[kAgreeSecond].toolTip, "Both");
  EXPECT_EQ(widgets[kAgreeSecond].fieldFlags & 3, 3);
  EXPECT_EQ(widgets[kCombo].options, "c=Cyan;m=Magenta;");
}

TEST(FormFieldModels, GeometryAndImageSizes) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and python3";
  KaxOpenStartLibraries();
  PdfDocument document(KaxOpenQPath(KaxOpenFixture("forms.pdf")), QString(), nullptr);
  PdfPage* page = FirstPage(document);
  const std::vector<QpdfWidget> widgets = QpdfWidgets(KaxOpenFixture("forms.pdf"));
  ASSERT_EQ(widgets.size(), std::size_t(kCount));
  for (int i = 0; i < kCount; ++i) {
    const QRectF rect = page->GetFormField(i)->GetSceneRect();
    const double* r = widgets[i].rect;
    EXPECT_NEAR(rect.left(), std::min(r[0], r[2]), 1e-6) << i;
    EXPECT_NEAR(rect.top(), -std::max(r[1], r[3]), 1e-6) << i;
    EXPECT_NEAR(rect.right(), std::max(r[0], r[2]), 1e-6) << i;
    EXPECT_NEAR(rect.bottom(), -std::min(r[1], r[3]), 1e-6) << i;
  }
  const std::shared_ptr<AcroFormField> field = page->GetFormField(kText);
  field->SetSceneRect(QRectF(50, -300, 100, 20));
  field->SetSize(-1, 30);
  EXPECT_EQ(field->GetSceneRect(), QRectF(50, -300, 100, 30));
  field->MoveLeftEdgeTo(70);
  field->MoveBottomEdgeTo(200);
  EXPECT_EQ(field->GetSceneRect(), QRectF(70, -230, 100, 30));
  field->SetSceneRect(QRectF(50, -300, 100, 20));

  // qRound(100 x 1.3889 x 1.5) = 208, qRound(20 x 1.3889 x 1.5) = 42; entries past the third
  // are left alone.
  const QImage marker(1, 1, QImage::Format_Mono);
  for (const int count : {1, 3, 5}) {
    QVector<QImage> images(count, marker);
    field->PrepareImages(1.5, 1.3889, 1.3889, &images);
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(images[i].size(), i < 3 ? QSize(208, 42) : QSize(1, 1)) << count << " " << i;
  }
  EXPECT_EQ(field->GetImageWidth(), 208);
  EXPECT_EQ(field->GetImageHeight(), 42);
}

// ---- the page's field items in a shown view ----

class FormFieldItems : public ::testing::Test {
 protected:
  void Open(const fs::path& file) {
    window_ = std::make_unique<ViewKitWindow>(file, QSize(900, 700));
    ASSERT_TRUE(window_->Exposed());
    ASSERT_TRUE(ViewKitWaitForVisibleImages(window_->View()));
    item_ = window_->View()->GetPageItem(1);
    fields_ = item_->GetFormFieldsControler();
    ASSERT_NE(fields_, nullptr);
  }
  // Opens a copy of forms.pdf that a pikepdf snippet edited (EditedForms).
  void OpenEdited(const std::string& name, const std::string& edit) { Open(EditedForms(folder_, name, edit)); }
  PdfPage* Page() const { return FirstPage(*window_->Document()); }
  bool WaitForImages() {
    return QTest::qWaitFor([&] {
      for (int i = 0; i < fields_->GetItemCount(); ++i)
        if (fields_->GetItem(i)->GetModel() && !fields_->GetItem(i)->GetBackground()->HasImages()) return false;
      return true;
    }, 30000);
  }

  ScratchFolder folder_;
  std::unique_ptr<ViewKitWindow> window_;
  MainDocViewPageItem* item_ = nullptr;
  FormFieldsControler* fields_ = nullptr;
};

TEST_F(FormFieldItems, RenderThreadImagesMatchTheScreen) {
  Open(KaxOpenFixture("forms.pdf"));
  ASSERT_EQ(fields_->GetItemCount(), kCount);
  ASSERT_TRUE(WaitForImages());
  QTest::qWait(100);
  QGraphicsView* graphics = window_->View()->GetGraphicsView();
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE(i);
    ProxyFormFieldItem* item = fields_->GetItem(i);
    EXPECT_EQ(item->GetName(), ItemName(*Page()->GetFormField(i)));
    const QVector<QImage> images = item->GetBackground()->GetImages();
    ASSERT_EQ(images.size(), 3);
    QVector<QImage> own(3);
    Page()->GetFormField(i)->Render(item_->scale(), item_->GetScaleX(), item_->GetScaleY(), &own);
    EXPECT_EQ(ViewKitMaxDifference(images[0], own[0]), 0);
    // The screen shows image 0 over the field's rectangle.
    const QRectF scene = item->GetBackground()->sceneBoundingRect();
    const QPoint topLeft = graphics->mapFromScene(QPointF(std::round(scene.left()), std::round(scene.top())));
    const QPoint global = graphics->viewport()->mapToGlobal(topLeft);
    const QImage shown = graphics->screen()
                             ->grabWindow(0, global.x(), global.y(), own[0].width(), own[0].height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB888);
    // What the field leaves unpainted shows the page (its frames and marks).
    if (i != int(kCombo)) {
      EXPECT_LE(ViewKitMaxDifferenceWherePainted(shown, own[0]), 2);
      continue;
    }
    // The drop-down's button with its arrow covers the right end of its field; the rest shows
    // image 0, and the button is drawn.
    const int button = own[0].width() * 3 / 10;
    const QRect text(0, 0, own[0].width() - button, own[0].height());
    EXPECT_LE(ViewKitMaxDifferenceWherePainted(shown.copy(text), own[0].copy(text)), 2);
    const QRect arrow(own[0].width() - button, 0, button, own[0].height());
    EXPECT_GT(ViewKitMaxDifference(shown.copy(arrow), own[0].copy(arrow)), 64);
  }
  // The combo box's down image is drawn without text.
  auto combo = std::dynamic_pointer_cast<ComboBoxAcroForm>(Page()->GetFormField(kCombo));
  const QImage down = fields_->GetItem(kCombo)->GetBackground()->GetImages()[2];
  QImage plain(down.size(), QImage::Format_RGB888);
  plain.fill(Qt::white);
  {
    LockableGuard hold(window_->Document());
    Mosk::DAL::Rendering::PixArray pixels(plain.bits(), plain.width(), plain.height(), Mosk::DAL::Rendering::kFormatRgb,
                                          3, {}, nullptr, nullptr, -int(plain.bytesPerLine()));
    Mosk::DAL::Rendering::RenderOptions options;
    options.DrawText = false;
    const QRectF rect = combo->GetSceneRect();
    combo->GetLibraryField()->Render(2, pixels, 0, rect.width(), 0, rect.height(), 0, options);
  }
  EXPECT_EQ(ViewKitMaxDifference(down, plain), 0);
  EXPECT_GT(ViewKitMaxDifference(down, fields_->GetItem(kCombo)->GetBackground()->GetImages()[0]), 0);
}

TEST_F(FormFieldItems, FieldsRenderOncePerZoomAndPaintWhatBothHold) {
  Open(KaxOpenFixture("forms.pdf"));
  ASSERT_TRUE(WaitForImages());
  FieldRenderCount rendered(Page());
  // Main-view renders of page 1 that the render thread finished, counted on this thread: the
  // field step of a render comes before its page's end.
  int finished = 0;
  QObject context;
  QObject::connect(
      window_->Document()->GetRenderer(), &Renderer::PageFinished, &context,
      [&](quint32 number, QImage, IPage*, RenderJob job) { finished += number == 1 && job.view == 0; },
      Qt::QueuedConnection);
  const auto contentChange = [&] {
    const int before = finished;
    Page()->UpdatePageArea({QRectF(0, -792, 612, 792)});
    return QTest::qWaitFor([&] { return finished > before; }, 30000);
  };
  // A content change re-renders the page at the same zoom and size: no field is drawn.
  ASSERT_TRUE(contentChange());
  EXPECT_EQ(rendered.count(), 0);
  // A zoom change draws them once, and the renders after it at that zoom not again.
  window_->View()->SetZoomDouble(1.5);
  EXPECT_TRUE(QTest::qWaitFor([&] { return rendered.count() >= 1; }, 30000));
  ASSERT_TRUE(contentChange());
  EXPECT_EQ(rendered.count(), 1);

  // Fewer entries than items, then more: each item gets the entry of its index while both hold.
  const QImage red = [] { QImage i(4, 4, QImage::Format_RGB888); i.fill(Qt::red); return i; }();
  fields_->PaintFormFields(ImageVector(2, QVector<QImage>(3, red)));
  EXPECT_EQ(fields_->GetItem(1)->GetBackground()->GetShownImage(), red);
  EXPECT_NE(fields_->GetItem(2)->GetBackground()->GetShownImage(), red);
  fields_->PaintFormFields(ImageVector(kCount + 4, QVector<QImage>(3, red)));
  EXPECT_EQ(fields_->GetItem(kCount - 1)->GetBackground()->GetShownImage(), red);
  fields_->PaintFormFields(ImageVector());
}

TEST_F(FormFieldItems, UpdateSlotsFollowRemovalUndoAndAddition) {
  Open(KaxOpenFixture("forms.pdf"));
  ASSERT_TRUE(WaitForImages());
  PdfDocument* document = window_->Document();
  // Five fields: the page's first five stay, the rest go for this test.
  {
    LockableGuard hold(document);
    document->CommitChanges();
  }
  Page()->RemoveFormFields({5, 6, 7, 8, 9});
  fields_->UpdateViewAfterFormFieldsDeleting(true, {5, 6, 7, 8, 9});
  ASSERT_EQ(fields_->GetItemCount(), 5);
  QStringList names;
  for (int i = 0; i < 5; ++i) names << fields_->GetItem(i)->GetName();
  {
    LockableGuard hold(document);
    document->CommitChanges();
  }
  Page()->RemoveFormFields({1, 3});
  fields_->UpdateViewAfterFormFieldsDeleting(true, {1, 3});
  ASSERT_EQ(fields_->GetItemCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(fields_->GetFrame(i)->GetFieldIndex(), quint32(i));
    EXPECT_EQ(fields_->GetItem(i)->zValue(), i);
    EXPECT_EQ(fields_->GetItem(i)->GetName(), names[QList<int>({0, 2, 4})[i]]);
  }
  document->UndoChanges(true);
  ASSERT_EQ(Page()->GetNumberOfFormFields(), 5u);
  fields_->UpdateViewAfterFormFieldsDeleting(false, {1, 3});
  ASSERT_EQ(fields_->GetItemCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(fields_->GetItem(i)->GetName(), names[i]);
    EXPECT_EQ(fields_->GetFrame(i)->GetFieldIndex(), quint32(i));
    EXPECT_TRUE(fields_->GetItem(i)->GetBackground()->HasImages());
  }

  Page()->AddNewFormField(0, "Text7", QRectF(100, -500, 120, 20));
  const quint32 added = Page()->GetNumberOfFormFields() - 1;
  fields_->UpdateViewAfterNewFormFieldIsAdded(true, true, added);
  ASSERT_EQ(fields_->GetItemCount(), 6);
  ProxyFormFieldItem* item = fields_->GetItem(added);
  EXPECT_EQ(item->GetName(), "Text7");
  EXPECT_TRUE(item->GetBackground()->HasImages());
  EXPECT_EQ(fields_->GetCurrentFrame(), fields_->GetFrame(added));
  EXPECT_TRUE(fields_->GetSelectedIndexes().contains(added));
  EXPECT_TRUE(window_->View()->GetMainFormFieldsControler()->IsFieldNumberUsed(7));
}

TEST_F(FormFieldItems, UnmodelledFieldKeepsItsPlace) {
  if (!HaveOracles()) GTEST_SKIP() << "needs python3-pikepdf";
  // A signature field (a kind the library does not type) as the page's second field, and the
  // text field's look made undecodable; the form no longer asks readers to build its looks, so
  // that the stored one is what is drawn.
  OpenEdited("signature.pdf",
      "sig=pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Annot,Subtype=pikepdf.Name.Widget,"
      "FT=pikepdf.Name.Sig,T=pikepdf.String('Signed'),Rect=[300,500,400,540],P=page,F=4))\n"
      "a=list(page.Annots); a.insert(1,sig); page.Annots=pikepdf.Array(a)\n"
      "f=list(pdf.Root.AcroForm.Fields); f.insert(1,sig); pdf.Root.AcroForm.Fields=pikepdf.Array(f)\n"
      "page.Annots[0].AP.N.write(b'this is not deflated data', filter=pikepdf.Name.FlateDecode)\n"
      "pdf.Root.AcroForm.NeedAppearances=False");
  const unsigned count = Page()->GetNumberOfFormFields();
  ASSERT_EQ(count, unsigned(kCount + 1));
  ASSERT_EQ(fields_->GetItemCount(), int(count));
  EXPECT_THROW(Page()->GetFormField(1), Mosk::Error);
  EXPECT_FALSE(fields_->GetItem(1)->GetModel());
  // The render thread draws every other field: one that cannot be modelled stops nothing.
  EXPECT_TRUE(WaitForImages());
  for (unsigned i = 0; i < count; ++i) {
    if (i == 1) continue;
    const std::shared_ptr<AcroFormField> model = Page()->GetFormField(int(i));
    ASSERT_TRUE(model) << i;
    EXPECT_EQ(fields_->GetItem(i)->GetName(), ItemName(*model)) << i;
    // The field whose look cannot be drawn is left blank.
    EXPECT_EQ(fields_->GetItem(i)->GetBackground()->GetShownImage().isNull(), i == 0) << i;
  }
}

TEST_F(FormFieldItems, HugeFieldStaysWithinTheCap) {
  if (!HaveOracles()) GTEST_SKIP() << "needs python3-pikepdf";
  OpenEdited("huge.pdf", "page.Annots[0].Rect=[0,0,1e7,1e7]");
  FieldRenderCount rendered(Page());
  window_->View()->SetZoomDouble(4);
  ASSERT_TRUE(QTest::qWaitFor([&] { return rendered.count() >= 1; }, 60000));
  const QRectF crop = Page()->GetCropBox();
  const double pagePixels = (crop.width() * item_->GetScaleX() * 4 + 1) * (crop.height() * item_->GetScaleY() * 4 + 1);
  for (int i = 0; i < fields_->GetItemCount(); ++i) {
    for (const QImage& image : fields_->GetItem(i)->GetBackground()->GetImages())
      EXPECT_LE(double(image.width()) * image.height(), pagePixels) << i;
  }
  EXPECT_FALSE(fields_->GetItem(0)->GetBackground()->GetShownImage().isNull());
  EXPECT_TRUE(ViewKitWaitForVisibleImages(window_->View()));
}

TEST_F(FormFieldItems, ReadingPropertiesNeverDeadlocksWithTheRenderThread) {
  if (!HaveOracles()) GTEST_SKIP() << "needs python3-pikepdf";
  // The text and choice fields only: their renders are quick, so the hundred steps are too.
  OpenEdited("quick.pdf",
      "keep=lambda f: str(f.get('/FT','')) in ('/Tx','/Ch')\n"
      "page.Annots=pikepdf.Array([a for a in page.Annots if keep(a)])\n"
      "pdf.Root.AcroForm.Fields=pikepdf.Array([f for f in pdf.Root.AcroForm.Fields if keep(f)])");
  ASSERT_EQ(fields_->GetItemCount(), 3);
  FieldRenderCount rendered(Page());
  // Reading properties on this thread while the render thread draws the fields at new zooms.
  for (int step = 0; step < 100; ++step) {
    window_->View()->SetZoomDouble(step % 2 ? 0.5 : 0.75);
    for (int i = 0; i < fields_->GetItemCount(); ++i) {
      QMap<QString, QVariant> map;
      fields_->GetItem(i)->GetProperties(map);
      EXPECT_EQ(map.value("Name").toString(), Page()->GetFormField(i)->GetPartialName());
    }
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(ViewKitWaitForVisibleImages(window_->View()));
  EXPECT_GT(rendered.count(), 1);
}

}  // namespace Velmora::Kax::Testing::formfielditems_test
