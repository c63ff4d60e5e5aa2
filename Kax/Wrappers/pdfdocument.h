#pragma once
// The application's document of one open PDF file: the PDF library's document opened with
// the user's password, the engine's conversion document over it, one page object per page,
// the document lock and the render thread.
#include <QMap>
#include <QString>
#include <memory>

#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/documentmutex.h"

namespace Velmora::Mosk::DAL {
class Document;
}

namespace Velmora::Kax {

class PdfPage;
class ProgressMonitor;
class UndoCommand;
class UndoStack;

class PdfDocument : public BasicConversionDocument {
  Q_OBJECT

 public:
  // Builds everything on the calling thread. Throws Mosk::Error (28 for a wrong password) and
  // Tolk::Error (21 when the monitor was cancelled); nothing is left behind on failure.
  PdfDocument(const QString& path, const QString& password, ProgressMonitor* monitor);
  // Stops the render thread and waits for it before anything else goes.
  ~PdfDocument() override;

  void Lock() override;
  void Unlock() override;
  int GetLockDepth() const override { return mutex_.DepthOfCurrentThread(); }

  QString GetFilePathName() override { return path_; }
  int GetPageCount() override { return pageCount_; }
  IPage* GetPage(quint32 pageNumber) override;
  Renderer* GetRenderer() override { return renderer_; }
  int GetDefaultViewMode() override { return defaultViewMode_; }
  int GetDocumentType() override { return 0; }

  const std::shared_ptr<Mosk::DAL::Document>& GetLibraryDocument() const { return libraryDocument_; }

  // Every edit of the document goes through here: the stack executes the command and keeps
  // it. False when its first execution failed; the stack has deleted it then.
  bool PushUndoCommand(UndoCommand* command);
  UndoStack* GetUndoStack() const { return undoStack_; }
  // The bridge to the library's change journal, each under the document lock; library errors
  // pass to the caller. CommitChanges opens a new step (dropping the redo steps), UndoChanges
  // returns to the state before the newest step (kept for redo with `keepRedo`), RedoChanges
  // applies the newest undone step again.
  void CommitChanges();
  void UndoChanges(bool keepRedo);
  void RedoChanges();

 signals:
  void PageContentChanged(quint32 pageNumber, QList<QRectF> regions);
  void AboutToGetLocked();
  void Locked();
  void Unlocked();

 private:
  std::shared_ptr<Mosk::DAL::Document> libraryDocument_;
  DocumentMutex mutex_;
  int pageCount_ = 0;
  QMap<quint32, PdfPage*> pages_;
  Renderer* renderer_ = nullptr;
  UndoStack* undoStack_ = nullptr;
  int defaultViewMode_ = 1;
  QString path_;
};

// The password as the PDF library's 8-bit text: each character below 256 as its byte, any
// other as "?", cut to the 32 bytes the password algorithm uses.
std::string PdfPasswordBytes(const QString& password);

}  // namespace Velmora::Kax
