#include "Kax/Wrappers/pdfdocument.h"

#include "Kax/Options/tolkoptions.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/messageslogger.h"
#include "Kax/progressmonitor.h"
#include "Kax/renderer.h"
#include "Kax/undostack.h"
#include "engine/document/page.h"
#include "engine/document/pdfdocument.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"

namespace Velmora::Kax {

namespace {

// Catalog page layout (0 SinglePage ... 5 TwoPageRight) to the view mode a view starts in.
int PdfViewModeOfLayout(std::int32_t layout) {
  switch (layout) {
    case 1:
      return 2;
    case 2:
    case 3:
      return 3;
    case 4:
    case 5:
      return 4;
    default:
      return 1;
  }
}

}  // namespace

std::string PdfPasswordBytes(const QString& password) {
  // Through UTF-8 back to code points, so that characters outside the BMP count as one "?".
  const std::u32string points = QString::fromUtf8(password.toUtf8()).toStdU32String();
  std::string bytes;
  for (char32_t c : points) {
    if (bytes.size() == 32) break;
    bytes.push_back(c > 255 ? '?' : static_cast<char>(c));
  }
  return bytes;
}

PdfDocument::PdfDocument(const QString& path, const QString& password, ProgressMonitor* monitor)
    : BasicConversionDocument(nullptr), path_(path) {
  const QByteArray utf8Path = path.toUtf8();
  auto file = std::make_shared<Mosk::IO::File>(std::string_view(utf8Path.constData(), utf8Path.size()), false, true);
  const std::string bytes = PdfPasswordBytes(password);
  auto handler = std::make_shared<Mosk::COS::StandardSecurityHandler>(Mosk::String(bytes.data(), bytes.size()));
  Mosk::DAL::DocumentOptions options;
  options.UndoDepth = 10;
  options.WriteFieldValues = false;
  libraryDocument_ = std::make_shared<Mosk::DAL::Document>(file, handler, options);

  // Analysis kind 1: the content analyser looks at the first pages to tell a scan.
  SetConversionDocument(new Tolk::PDF::Document(TolkOptions::Instance(), libraryDocument_, 1,
                                                monitor ? monitor->GetTolkProgressMonitor() : nullptr));
  std::vector<Mosk::DAL::PageHandle> handles;
  {
    LockableGuard guard(this);
    handles = libraryDocument_->GetPages();
  }
  pageCount_ = static_cast<int>(handles.size());
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::PdfDocument::PdfDocument"))
      << "Start creating all PdfPages objects!";
  for (quint32 n = 1; n <= handles.size(); ++n) {
    auto* page = new PdfPage(this, handles[n - 1], n);
    {
      LockableGuard guard(this);
      page->SetTolkPage(m_conversionDocument->GetPage(n));
    }
    pages_.insert(n, page);
    connect(page, &IPage::PageContentChanged, this, &PdfDocument::PageContentChanged);
    connect(page, &BasicConversionPage::ConversionSelectionChanged, this,
            &BasicConversionDocument::EmitConversionSelection);
  }
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::PdfDocument::PdfDocument"))
      << "All PdfPages object created!";
  // As deep as the library's journal.
  undoStack_ = new UndoStack(10, this);
  renderer_ = new Renderer(this);
  LockableGuard guard(this);
  defaultViewMode_ = PdfViewModeOfLayout(libraryDocument_->GetPageLayout());
}

PdfDocument::~PdfDocument() {
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::PdfDocument::~PdfDocument"));
  if (renderer_) {
    renderer_->Stop();
    renderer_->wait();
  }
}

void PdfDocument::Lock() {
  emit AboutToGetLocked();
  mutex_.lock();
  emit Locked();
}

void PdfDocument::Unlock() {
  mutex_.unlock();
  emit Unlocked();
}

IPage* PdfDocument::GetPage(quint32 pageNumber) { return pages_.value(pageNumber, nullptr); }

bool PdfDocument::PushUndoCommand(UndoCommand* command) { return undoStack_->Push(command); }

void PdfDocument::CommitChanges() {
  LockableGuard guard(this);
  libraryDocument_->TakeSnapshot();
}

void PdfDocument::UndoChanges(bool keepRedo) {
  LockableGuard guard(this);
  libraryDocument_->Undo(keepRedo);
}

void PdfDocument::RedoChanges() {
  LockableGuard guard(this);
  libraryDocument_->Redo();
}

}  // namespace Velmora::Kax
