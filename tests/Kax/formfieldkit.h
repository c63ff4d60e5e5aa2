#pragma once
// A test whose PDF is shown in a main document view in the form-field editing sub-mode, its first
// page's controller active, with the document saved into a scratch folder on request.
#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QGuiApplication>
#include <QSize>
#include <filesystem>
#include <memory>
#include <string>

#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/mainformfieldscontroler.h"
#include "Kax/PreviewPanel/thumbnailpageitemfactory.h"
#include "Kax/PreviewPanel/thumbnailviewarea.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/error.h"
#include "Kax/undostack.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/Kax/windowkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {

// The opening of the fixture scripts run with a kind and an output path: their arguments as
// `kind` and `out`, a new PDF `pdf` of one letter page `page`, and `helv`, an indirect Helvetica
// of WinAnsiEncoding.
inline constexpr const char* kFormFieldKitKindOpening = R"(import pikepdf,sys
from pikepdf import Name,String,Dictionary,Array
kind,out=sys.argv[1],sys.argv[2]
pdf=pikepdf.new()
pdf.add_blank_page(page_size=(612,792))
page=pdf.pages[0].obj
helv=pdf.make_indirect(Dictionary(Type=Name.Font,Subtype=Name.Type1,BaseFont=Name.Helvetica,Encoding=Name.WinAnsiEncoding))
)";

// The field controller of page `pageNo` of `view`, its items made: in a large form, those of a
// page not yet in sight may still be waiting for the event loop.
inline FormFieldsControler* PageFieldItems(MainDocView* view, quint32 pageNo) {
  if (MainFormFieldsControler* form = view->GetMainFormFieldsControler()) form->EnsureFieldItems(pageNo);
  MainDocViewPageItem* item = view->GetPageItem(pageNo);
  return item ? item->GetFormFieldsControler() : nullptr;
}

class FormFieldViewTest : public ::testing::Test {
 protected:
  // Shows `file` in a window of `size` (any window shown before is closed first).
  void Open(const std::filesystem::path& file, QSize size = QSize(900, 700)) {
    window_.reset();
    window_ = std::make_unique<ViewKitWindow>(file, size);
    ASSERT_TRUE(window_->Exposed());
    ASSERT_TRUE(ViewKitWaitForVisibleImages(window_->View()));
    window_->Document()->SetDocumentInteractionMode(DocumentModePdfEditing, DocumentSubModeFormFields);
    item_ = window_->View()->GetPageItem(1);
    fields_ = item_->GetFormFieldsControler();
    main_ = window_->View()->GetMainFormFieldsControler();
    ASSERT_NE(fields_, nullptr);
    main_->ManageActiveFormFieldControler(fields_);
  }
  // An override cursor a placement left is taken away.
  void TearDown() override {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  }
  QGraphicsView* Graphics() const { return window_->View()->GetGraphicsView(); }
  QWidget* Viewport() const { return Graphics()->viewport(); }
  // A point of page 1's item in the viewport, and back.
  QPoint At(QPointF inItem) const { return Graphics()->mapFromScene(item_->mapToScene(inItem)); }
  QPointF InItem(QPoint inViewport) const { return item_->mapFromScene(Graphics()->mapToScene(inViewport)); }
  PdfDocument* Document() const { return window_->Document(); }
  UndoStack* Stack() const { return Document()->GetUndoStack(); }
  PdfPage* Page() const { return static_cast<PdfPage*>(Document()->GetPage(1)); }

  // Saves the document as `name`. The save ends the undo history: later commands undo as usual.
  std::filesystem::path SaveAs(const std::string& name) {
    const std::filesystem::path path = folder_ / name;
    Error err;
    Document()->SaveTo(KaxOpenQPath(path), &err);
    EXPECT_TRUE(err.IsEmpty());
    return path;
  }

  Velmora::Testing::ScratchFolder folder_;
  std::unique_ptr<ViewKitWindow> window_;
  MainDocViewPageItem* item_ = nullptr;
  FormFieldsControler* fields_ = nullptr;
  MainFormFieldsControler* main_ = nullptr;
};

// A test in the program's window over a form made by a fixture script that goes on from
// kFormFieldKitKindOpening: its first page in view with its field items, the page's points in
// the viewport.
class FormFieldWindowTest : public KaxWindowTest {
 protected:
  // Makes `kind` of `fixtures` in the scratch folder and opens it, the window active.
  void OpenKind(const char* fixtures, const std::string& kind) {
    file_ = scratch_ / (kind + ".pdf");
    Velmora::Testing::RunCommand("/usr/bin/python3 -c " +
                                 Velmora::Testing::ShellQuote(std::string(kFormFieldKitKindOpening) + fixtures) +
                                 " " + kind + " " + Velmora::Testing::ShellQuote(file_));
    view_ = OpenAndWait(file_);
    ASSERT_NE(view_, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !view_->GetVisiblePages().isEmpty(); }, 60000));
    page_ = view_->GetPageItem(1);
    fields_ = PageFieldItems(view_, 1);
    ASSERT_NE(fields_, nullptr);
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  }
  QGraphicsView* Graphics() const { return view_->GetGraphicsView(); }
  QWidget* Viewport() const { return Graphics()->viewport(); }
  // The viewport point of the page point (x, y), y upwards as in the file.
  QPoint At(double x, double y) const {
    return Graphics()->mapFromScene(page_->mapToScene(page_->MapPointFromPage(QPointF(x, -y))));
  }
  // Shows a thumbnail view of the open document and waits for its first page's picture; that
  // page's item, null (with a failure) when it never came.
  BasicPageItem* ShowThumbnails() {
    thumbnails_ = std::make_unique<ThumbnailViewArea>(view_->GetReadOnlyDocument(),
                                                      std::make_shared<ThumbnailPageItemFactory>(), 1, nullptr,
                                                      nullptr);
    thumbnails_->FinishSetUp();
    thumbnails_->resize(QSize(260, 600));
    thumbnails_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(thumbnails_.get()));
    BasicPageItem* item = thumbnails_->GetPageItem(1);
    const bool drawn = item && QTest::qWaitFor([item] { return item->HasImage() && item->GetRenderState() == 0; },
                                               30000);
    EXPECT_TRUE(drawn);
    return drawn ? item : nullptr;
  }
  // The thumbnails go before the window and its document.
  void TearDown() override {
    thumbnails_.reset();
    KaxWindowTest::TearDown();
  }

  std::unique_ptr<ThumbnailViewArea> thumbnails_;
  std::filesystem::path file_;
  MainDocView* view_ = nullptr;
  MainDocViewPageItem* page_ = nullptr;
  FormFieldsControler* fields_ = nullptr;
};

}  // namespace Velmora::Kax::Testing
