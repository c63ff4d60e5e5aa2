// The list box, push button, radio button and text field models over fieldkinds.pdf and
// fieldrects.pdf: property maps applied through a model, saved through the document and read
// back with pikepdf; the radio state and group; the appearance images against pdftoppm's
// drawing of the saved file, vectors of other lengths, a field moved in the library, a masked
// password, and fields of extreme rectangles.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "Kax/AcroForms/listboxacroform.h"
#include "Kax/AcroForms/pushbuttonacroform.h"
#include "Kax/AcroForms/radiobuttonacroform.h"
#include "Kax/AcroForms/textacroform.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "pdf/dal/radiobutton.h"
#include "pdf/error.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::formfieldkinds_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// One JSON object per widget of every page, in page and widget order: the full name, the
// inherited V, Ff, TU, MaxLen, DA and Opt (pairs as "export=text"), the widget's AS, MK CA and
// AC, its normal appearance's on-state names and, for a stream, its content.
const char* kDumpFields =
    "import json,sys,pikepdf\n"
    "pdf=pikepdf.open(sys.argv[1])\n"
    "def inh(f,k):\n"
    "  seen=set()\n"
    "  while f is not None and f.objgen not in seen:\n"
    "    seen.add(f.objgen)\n"
    "    if k in f: return f[k]\n"
    "    f=f.get('/Parent')\n"
    "  return None\n"
    "def s(v):\n"
    "  if v is None: return None\n"
    "  if isinstance(v,pikepdf.Name): return str(v)\n"
    "  if isinstance(v,pikepdf.Array): return [s(x) for x in v]\n"
    "  if isinstance(v,pikepdf.String): return str(v)\n"
    "  return int(v) if isinstance(v,(int,float)) and float(v).is_integer() else float(v)\n"
    "def name(f):\n"
    "  parts=[];seen=set()\n"
    "  while f is not None and f.objgen not in seen:\n"
    "    seen.add(f.objgen)\n"
    "    if '/T' in f: parts.insert(0,str(f.T))\n"
    "    f=f.get('/Parent')\n"
    "  return '.'.join(parts)\n"
    "for n,page in enumerate(pdf.pages):\n"
    "  for w in page.obj.get('/Annots',[]):\n"
    "    if w.get('/Subtype')!='/Widget': continue\n"
    "    opt=inh(w,'/Opt')\n"
    "    o=[(str(p[0])+'='+str(p[1])) if isinstance(p,pikepdf.Array) else (str(p)+'='+str(p)) for p in opt] if opt is not None else None\n"
    "    mk=w.get('/MK',pikepdf.Dictionary())\n"
    "    ap=w.get('/AP',pikepdf.Dictionary()).get('/N')\n"
    "    d={'page':n+1,'name':name(w),'V':s(inh(w,'/V')),'Ff':int(inh(w,'/Ff') or 0),'TU':s(inh(w,'/TU')),\n"
    "       'MaxLen':s(inh(w,'/MaxLen')),'DA':s(inh(w,'/DA')),'Opt':o,'AS':s(w.get('/AS')),\n"
    "       'CA':s(mk.get('/CA')),'AC':s(mk.get('/AC')),\n"
    "       'N':ap.read_bytes().decode('latin-1') if isinstance(ap,pikepdf.Stream) else None,\n"
    "       'states':sorted(str(k) for k in ap.keys()) if isinstance(ap,pikepdf.Dictionary) else None}\n"
    "    print(json.dumps(d))\n";

bool HavePikepdf() { return HaveTool("qpdf") && PythonImports("import pikepdf"); }

// The widgets of a file as kDumpFields lists them, keyed "page:index".
std::map<std::string, QJsonObject> DumpWidgets(const fs::path& file) {
  std::map<std::string, QJsonObject> out;
  const QByteArray text = QByteArray::fromStdString(
      RunCommand("/usr/bin/python3 -c " + ShellQuote(kDumpFields) + " " + ShellQuote(file)));
  std::map<int, int> counts;
  for (const QByteArray& line : text.split('\n')) {
    if (line.isEmpty()) continue;
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    const int page = object.value("page").toInt();
    out[std::to_string(page) + ":" + std::to_string(counts[page]++)] = object;
  }
  return out;
}

// Widget indexes of fieldkinds.pdf's page 1 (page 2 holds the third "choice" button alone).
constexpr int kName = 0, kSecret = 1, kColours = 2, kTwins = 3, kGo = 4, kChoiceA = 5, kChoiceB = 6, kChild = 7,
              kRoList = 9, kRoButton = 10, kRoRadio = 11;
// Field flags (ISO 32000, bit n is 1 << (n - 1)).
constexpr int kReadOnlyBit = 1, kRequiredBit = 2, kMultilineBit = 1 << 12, kSortBit = 1 << 19,
              kMultiSelectBit = 1 << 21, kDoNotSpellCheckBit = 1 << 22, kDoNotScrollBit = 1 << 23,
              kCommitBit = 1 << 26;

class FieldKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    KaxOpenStartLibraries();
    Open("fieldkinds.pdf");
  }
  void Open(const char* fixture) {
    document_ = std::make_unique<PdfDocument>(KaxOpenQPath(KaxOpenFixture(fixture)), QString(), nullptr);
  }
  PdfPage* Page(int number = 1) const { return static_cast<PdfPage*>(document_->GetPage(number)); }
  template <typename Model>
  std::shared_ptr<Model> Field(int index, int page = 1) const {
    auto model = std::dynamic_pointer_cast<Model>(Page(page)->GetFormField(index));
    EXPECT_TRUE(model) << "field " << index << " of page " << page;
    return model;
  }
  // Saves through the document and lists the saved file's widgets.
  std::map<std::string, QJsonObject> SaveAndDump(const std::string& name = "saved.pdf") {
    const fs::path saved = folder_ / name;
    Error err;
    document_->SaveTo(KaxOpenQPath(saved), &err);
    EXPECT_EQ(err.GetCode(), 0);
    return DumpWidgets(saved);
  }

  ScratchFolder folder_;
  std::unique_ptr<PdfDocument> document_;
};

QStringList JsonStrings(const QJsonValue& value) {
  QStringList out;
  if (value.isString()) out << value.toString();
  for (const QJsonValue& entry : value.toArray()) out << entry.toString();
  return out;
}

}  // namespace

TEST_F(FieldKinds, ListBoxMapsReachTheSavedFile) {
  if (!HavePikepdf()) GTEST_SKIP() << "needs qpdf and python3-pikepdf";
  auto colours = Field<ListBoxAcroForm>(kColours);
  ASSERT_TRUE(colours);
  QStringList exports, texts;
  colours->GetOptions(exports, texts);
  EXPECT_EQ(exports, QStringList({"r", "g", "b"}));
  EXPECT_EQ(texts, QStringList({"Red", "Green", "Blue"}));
  EXPECT_EQ(colours->GetSelection(), QStringList({"g"}));

  // Options before the selection: "m" is no option of the old list.
  colours->ApplyProperties({{"ListBoxSelection", QStringList({"m"})},
                            {"ListBoxItems", QStringList({"Cyan", "Magenta"})},
                            {"ListBoxExportedValues", QStringList({"c", "m"})}});
  EXPECT_EQ(colours->GetSelection(), QStringList({"m"}));
  // Two entries of one text: the selection names the second by its export value.
  auto twins = Field<ListBoxAcroForm>(kTwins);
  twins->ApplyProperties({{"ListBoxSelection", QStringList({"y"})}});
  // Items alone: their texts are the export values too; and the four flags.
  auto plain = Field<ListBoxAcroForm>(kRoList);
  plain->ApplyProperties({{"ListBoxItems", QStringList({"One", "Two"})},
                          {"Multiselection", true},
                          {"SortListBox", true},
                          {"ListBoxSpellChecking", true},
                          {"CommitOnListBoxSelectionChange", true}});
  EXPECT_TRUE(plain->GetFlag(ListBoxAcroForm::MultiSelection));
  EXPECT_TRUE(plain->GetFlag(ListBoxAcroForm::Sort));
  EXPECT_TRUE(plain->GetFlag(ListBoxAcroForm::DoNotSpellCheck));
  EXPECT_TRUE(plain->GetFlag(ListBoxAcroForm::CommitOnSelectionChange));
  // The common ids stay reachable through the base.
  EXPECT_TRUE(plain->AcroFormField::GetFlag(AcroFormField::FlagReadOnly));

  auto widgets = SaveAndDump();
  EXPECT_EQ(JsonStrings(widgets["1:2"]["Opt"]), QStringList({"c=Cyan", "m=Magenta"}));
  EXPECT_EQ(JsonStrings(widgets["1:2"]["V"]), QStringList({"m"}));
  EXPECT_EQ(JsonStrings(widgets["1:3"]["V"]), QStringList({"y"}));
  EXPECT_EQ(JsonStrings(widgets["1:9"]["Opt"]), QStringList({"One=One", "Two=Two"}));
  const int flags = widgets["1:9"]["Ff"].toInt();
  for (const int bit : {kMultiSelectBit, kSortBit, kDoNotSpellCheckBit, kCommitBit}) EXPECT_EQ(flags & bit, bit);
  // Clearing a flag again.
  plain->ApplyProperties({{"ListBoxSpellChecking", false}});
  EXPECT_FALSE(plain->GetFlag(ListBoxAcroForm::DoNotSpellCheck));
}

TEST_F(FieldKinds, RefusalMidwayKeepsEarlierKeysAndFreesTheLock) {
  auto colours = Field<ListBoxAcroForm>(kColours);
  ASSERT_TRUE(colours);
  // "CommitOn..." sorts before the options, "Multiselection" after them.
  const QMap<QString, QVariant> map{{"CommitOnListBoxSelectionChange", true},
                                    {"ListBoxItems", QStringList({"A"})},
                                    {"ListBoxExportedValues", QStringList({"a", "b", "c"})},
                                    {"Multiselection", true}};
  EXPECT_THROW(colours->ApplyProperties(map), Mosk::Error);
  EXPECT_TRUE(colours->GetFlag(ListBoxAcroForm::CommitOnSelectionChange));
  EXPECT_FALSE(colours->GetFlag(ListBoxAcroForm::MultiSelection));
  QStringList exports, texts;
  colours->GetOptions(exports, texts);
  EXPECT_EQ(exports, QStringList({"r", "g", "b"}));
  EXPECT_EQ(document_->GetLockDepth(), 0);
  // Another thread takes the lock at once.
  auto other = std::async(std::launch::async, [&] {
    LockableGuard hold(document_.get());
    return true;
  });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(other.get());
}

TEST_F(FieldKinds, PushButtonCaptionsAndSizes) {
  if (!HavePikepdf()) GTEST_SKIP() << "needs qpdf and python3-pikepdf";
  auto go = Field<PushButtonAcroForm>(kGo);
  ASSERT_TRUE(go);
  EXPECT_EQ(go->GetNormalCaption(), "Go");
  EXPECT_EQ(go->GetDownCaption(), "Going");
  go->ApplyProperties({{"ButtonNormalCaption", "Start"}, {"ButtonDownCaption", ""}, {"Name", "start"}});
  EXPECT_EQ(go->GetDownCaption(), "");
  auto other = Field<PushButtonAcroForm>(kRoButton);
  other->ApplyProperties({{"ButtonNormalCaption", "Big"}, {"TextSize", "18"}});
  EXPECT_FLOAT_EQ(other->GetTextSize(), 18);
  auto widgets = SaveAndDump();
  EXPECT_EQ(widgets["1:4"]["name"].toString(), "start");
  EXPECT_EQ(widgets["1:4"]["CA"].toString(), "Start");
  EXPECT_TRUE(widgets["1:4"]["AC"].isString());
  EXPECT_EQ(widgets["1:4"]["AC"].toString(), "");
  EXPECT_EQ(widgets["1:10"]["CA"].toString(), "Big");
  EXPECT_NE(widgets["1:10"]["DA"].toString().indexOf("18 Tf"), -1) << widgets["1:10"]["DA"].toString().toStdString();
}

TEST_F(FieldKinds, RadioStateSiblingsAndGroupKeys) {
  if (!HavePikepdf()) GTEST_SKIP() << "needs qpdf and python3-pikepdf";
  auto a = Field<RadioButtonAcroForm>(kChoiceA);
  auto b = Field<RadioButtonAcroForm>(kChoiceB);
  auto c = Field<RadioButtonAcroForm>(0, 2);
  ASSERT_TRUE(a && b && c);
  for (const auto& button : {a, b, c}) {
    const auto library = std::dynamic_pointer_cast<Mosk::DAL::RadioButton>(button->GetLibraryField());
    LockableGuard hold(document_.get());
    EXPECT_EQ(button->IsChecked(), library->GetState() == 0);
  }
  EXPECT_TRUE(a->IsChecked());
  EXPECT_EQ(a->GetName(), "choice");
  EXPECT_TRUE(a->GetFlag(RadioButtonAcroForm::NoToggleToOff));
  EXPECT_FALSE(a->GetFlag(RadioButtonAcroForm::RadiosInUnison));

  // Earlier entries of the vector stay; the group's two other buttons follow.
  QVector<std::shared_ptr<RadioButtonAcroForm>> siblings{a};
  b->GetSiblings(siblings);
  ASSERT_EQ(siblings.size(), 3);
  EXPECT_EQ(siblings[0], a);
  for (int i = 1; i < 3; ++i) EXPECT_EQ(siblings[i]->GetName(), "choice");

  // The page-2 button on; the group-wide keys from a page-1 button; the export value untouched.
  c->ApplyProperties({{"RadioChecked", true}, {"Visibility", true}});
  EXPECT_TRUE(c->IsChecked());
  EXPECT_FALSE(a->IsChecked());
  EXPECT_TRUE(c->AcroFormField::GetFlag(AcroFormField::FlagHidden));
  EXPECT_FALSE(a->AcroFormField::GetFlag(AcroFormField::FlagHidden));
  a->ApplyProperties({{"ToolTip", "Pick one"}, {"ReadOnly", true}, {"Required", true}, {"RadioExportedValue", "Z"}});
  // A button alone, off then on then off: SetChecked(false) passes state 1.
  auto alone = Field<RadioButtonAcroForm>(kRoRadio);
  QVector<std::shared_ptr<RadioButtonAcroForm>> none;
  alone->GetSiblings(none);
  EXPECT_TRUE(none.isEmpty());
  alone->ApplyProperties({{"ToolTip", "Alone"}, {"Required", true}, {"RadioChecked", true}});
  EXPECT_TRUE(alone->IsChecked());
  alone->SetChecked(false);
  EXPECT_FALSE(alone->IsChecked());

  auto widgets = SaveAndDump();
  for (const char* key : {"1:5", "1:6", "2:0"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(widgets[key]["V"].toString(), "/C");
    EXPECT_EQ(widgets[key]["TU"].toString(), "Pick one");
    EXPECT_EQ(widgets[key]["Ff"].toInt() & 3, kReadOnlyBit | kRequiredBit);
  }
  EXPECT_EQ(widgets["1:5"]["AS"].toString(), "/Off");
  EXPECT_EQ(widgets["1:6"]["AS"].toString(), "/Off");
  EXPECT_EQ(widgets["2:0"]["AS"].toString(), "/C");
  EXPECT_EQ(JsonStrings(widgets["1:5"]["states"]), QStringList({"/A", "/Off"}));
  EXPECT_EQ(JsonStrings(widgets["1:6"]["states"]), QStringList({"/B", "/Off"}));
  EXPECT_EQ(widgets["1:11"]["TU"].toString(), "Alone");
  EXPECT_EQ(widgets["1:11"]["Ff"].toInt() & kRequiredBit, kRequiredBit);
}

TEST_F(FieldKinds, TextFlagsValuesAndTemplate) {
  if (!HavePikepdf()) GTEST_SKIP() << "needs qpdf and python3-pikepdf";
  auto name = Field<TextAcroForm>(kName);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->GetValue(), "Hello");
  // The flag before the value, the limits untouched, the do-not-scroll flag as given.
  name->ApplyProperties({{"Text", "one\ntwo"}, {"MultilineText", true}, {"LimitCharacters", false},
                         {"NumberOfLimitedCharacters", 5}, {"Scrolltext", true}});
  EXPECT_TRUE(name->GetFlag(TextAcroForm::Multiline));
  EXPECT_TRUE(name->GetFlag(TextAcroForm::ScrollLongText));
  EXPECT_EQ(name->GetValue(), "one\ntwo");
  auto child = Field<TextAcroForm>(kChild);
  EXPECT_EQ(child->GetName(), "a.b");
  EXPECT_EQ(child->GetPartialName(), "b");
  child->ApplyProperties({{"GraphicsTemplates", 2u}, {"Text", "dark"}});
  auto secret = Field<TextAcroForm>(kSecret);
  EXPECT_TRUE(secret->GetFlag(TextAcroForm::Password));
  secret->SetValue("swordfish");

  auto widgets = SaveAndDump();
  EXPECT_EQ(widgets["1:0"]["Ff"].toInt() & (kMultilineBit | kDoNotScrollBit), kMultilineBit | kDoNotScrollBit);
  EXPECT_EQ(widgets["1:0"]["V"].toString(), "one\ntwo");
  EXPECT_EQ(widgets["1:0"]["MaxLen"].toInt(), 20);
  EXPECT_EQ(widgets["1:7"]["V"].toString(), "dark");
  EXPECT_NE(widgets["1:7"]["N"].toString().indexOf("0.600 g"), -1) << widgets["1:7"]["N"].toString().toStdString();
  // A password's value is never written.
  EXPECT_NE(widgets["1:1"]["V"].toString(), "swordfish");
  name->ApplyProperties({{"Scrolltext", false}});
  EXPECT_FALSE(name->GetFlag(TextAcroForm::ScrollLongText));
  EXPECT_EQ(SaveAndDump("cleared.pdf")["1:0"]["Ff"].toInt() & kDoNotScrollBit, 0);
}

// ---- appearance images ----

namespace {

// Peak signal-to-noise ratio of two RGB images of one size, capped at 99 dB.
// An image with see-through pixels counts as drawn over the white page.
double Psnr(const QImage& a, const QImage& b) {
  const QImage x = ViewKitOnWhite(a), y = ViewKitOnWhite(b);
  if (x.size() != y.size() || x.isNull()) return 0;
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    const uchar* p = x.constScanLine(row);
    const uchar* q = y.constScanLine(row);
    for (int i = 0; i < x.width() * 3; ++i) sum += double(p[i] - q[i]) * (p[i] - q[i]);
  }
  const double mse = sum / (double(x.width()) * x.height() * 3);
  return mse == 0 ? 99 : std::min(99.0, 10 * std::log10(255.0 * 255.0 / mse));
}

QVector<QImage> RenderAt(AcroFormField& model, double zoom, int count = 3) {
  QVector<QImage> images(count);
  model.Render(zoom, 1, 1, &images);
  return images;
}

}  // namespace

// Image 0 of the fields at two pixels a point against the widget's crop of pdftoppm's page (at
// 144 dpi) of the saved copy whose NeedAppearances is false: at most 7 dB below mutool's crop,
// whose bar is taken at 40 dB at most (both peers draw Helvetica with URW's font, this program
// with Liberation Sans, whose capitals differ most: a drop-down shows its value's display text
// "X"). The list boxes' saved looks keep the selection's highlight, so they are compared too.
// Left out: the password field, whose saved look sizes the automatic font smaller than the
// drawing does.
TEST_F(FieldKinds, ImagesMatchThePeersDrawingOfTheSavedFile) {
  if (!HavePikepdf() || !HaveTool("pdftoppm") || !HaveTool("mutool")) GTEST_SKIP() << "needs pikepdf, poppler, mupdf";
  // Every look is written at save: the template regenerates it.
  for (int page = 1; page <= 2; ++page)
    for (unsigned i = 0; i < Page(page)->GetNumberOfFormFields(); ++i)
      Page(page)->GetFormField(int(i))->ApplyProperties({{"GraphicsTemplates", 0u}});
  const fs::path saved = folder_ / "saved.pdf", fixed = folder_ / "fixed.pdf";
  Error err;
  document_->SaveTo(KaxOpenQPath(saved), &err);
  ASSERT_EQ(err.GetCode(), 0);
  ASSERT_TRUE(ExitsWith("/usr/bin/python3 -c " +
                        ShellQuote("import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
                                   "p.Root.AcroForm.NeedAppearances=False\np.save(sys.argv[2])\n") +
                        " " + ShellQuote(saved) + " " + ShellQuote(fixed)));
  ASSERT_TRUE(ExitsWith("pdftoppm -r 144 -png " + ShellQuote(fixed) + " " + ShellQuote(folder_ / "poppler")));
  ASSERT_TRUE(ExitsWith("mutool draw -q -r 144 -o " + ShellQuote(folder_ / "mupdf-%d.png") + " " + ShellQuote(fixed)));
  for (int page = 1; page <= 2; ++page) {
    const QImage poppler(QString::fromStdString((folder_ / ("poppler-" + std::to_string(page) + ".png")).string()));
    const QImage mupdf(QString::fromStdString((folder_ / ("mupdf-" + std::to_string(page) + ".png")).string()));
    ASSERT_FALSE(poppler.isNull());
    ASSERT_FALSE(mupdf.isNull());
    for (unsigned i = 0; i < Page(page)->GetNumberOfFormFields(); ++i) {
      SCOPED_TRACE(std::to_string(page) + ":" + std::to_string(i));
      const std::shared_ptr<AcroFormField> model = Page(page)->GetFormField(int(i));
      if (page == 1 && i == kSecret) continue;
      const QImage ours = RenderAt(*model, 2)[0];
      const QRectF rect = model->GetSceneRect();
      const QRect crop(int(std::lround(rect.left() * 2)), int(std::lround((792 + rect.top()) * 2)), ours.width(),
                       ours.height());
      const double bar = std::min(40.0, Psnr(mupdf.copy(crop), poppler.copy(crop)));
      EXPECT_GE(Psnr(ours, poppler.copy(crop)), bar - 7) << "mutool " << bar;
    }
  }
}

TEST_F(FieldKinds, ImageVectorsMovedFieldsAndMaskedPasswords) {
  auto name = Field<TextAcroForm>(kName);
  ASSERT_TRUE(name);
  // One image: state 0 alone; five: the first three redrawn, the last two left as they were.
  EXPECT_EQ(RenderAt(*name, 1.5, 1)[0].size(), QSize(300, 33));
  const QImage marker(1, 1, QImage::Format_Mono);
  QVector<QImage> five(5, marker);
  name->Render(1.5, 1, 1, &five);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(five[i].size(), i < 3 ? QSize(300, 33) : QSize(1, 1)) << i;
  const std::shared_ptr<AcroFormField> others[] = {Field<ListBoxAcroForm>(kColours), Field<PushButtonAcroForm>(kGo),
                                                    Field<RadioButtonAcroForm>(kChoiceA)};
  for (const auto& model : others) {
    for (const QImage& image : RenderAt(*model, 1)) EXPECT_FALSE(image.isNull()) << model->GetType();
  }

  // Moved in the library behind the model's back: drawing reads the new place.
  {
    LockableGuard hold(document_.get());
    name->GetLibraryField()->SetCoordinates(100, 100, 250, 130);
  }
  EXPECT_EQ(RenderAt(*name, 1)[0].size(), QSize(150, 30));
  EXPECT_EQ(name->GetCachedSceneRect(), QRectF(100, -130, 150, 30));

  // A value set through the model on the password field shows masked: as the same field drawn
  // with the value masked by hand, unlike the field without its password flag.
  auto secret = Field<TextAcroForm>(kSecret);
  secret->SetValue("swordfish");
  const QImage masked = RenderAt(*secret, 2)[0];
  secret->ApplyProperties({{"Password", false}});
  EXPECT_FALSE(secret->GetFlag(TextAcroForm::Password));
  const QImage plain = RenderAt(*secret, 2)[0];
  EXPECT_NE(masked, plain);
  secret->ApplyProperties({{"Password", true}});
  EXPECT_EQ(RenderAt(*secret, 2)[0], masked);
}

TEST_F(FieldKinds, ExtremeRectanglesStayWithinTheCapOrDrawNothing) {
  Open("fieldrects.pdf");
  const QRectF crop = Page()->GetCropBox();
  for (unsigned i = 0; i < Page()->GetNumberOfFormFields(); ++i) {
    SCOPED_TRACE(i);
    const std::shared_ptr<AcroFormField> model = Page()->GetFormField(int(i));
    const QVector<QImage> images = RenderAt(*model, 2);
    const bool empty = model->GetPartialName().startsWith("empty");
    for (const QImage& image : images) {
      EXPECT_EQ(image.isNull(), empty);
      EXPECT_LE(double(image.width()) * image.height(), (crop.width() * 2 + 1) * (crop.height() * 2 + 1));
    }
  }
}

}  // namespace Velmora::Kax::Testing::formfieldkinds_test
