#pragma once
// The application's document of one open PDF file: the PDF library's document opened with
// the user's password, the engine's conversion document over it, one page object per page,
// the document lock and the render thread.
#include <QList>
#include <QMap>
#include <QRectF>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <memory>
#include <string>

#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/documentmutex.h"
#include "Kax/Wrappers/idocwithbookmarks.h"

namespace Velmora::Mosk::DAL {
class Attachment;
class Document;
class Outline;
}  // namespace Velmora::Mosk::DAL
namespace Velmora::Mosk::COS {
class StandardSecurityHandler;
}

namespace Velmora::Kax {

struct AttachmentRecord;
class BookmarkItemModel;
class Error;
class PdfPage;
class ProgressMonitor;
class UndoCommand;
class UndoStack;

class PdfDocument : public BasicConversionDocument, public IDocWithBookmarks {
  Q_OBJECT
  Q_INTERFACES(Velmora::Kax::IDocWithBookmarks)

 public:
  // Builds everything on the calling thread. The file is opened for reading and writing when
  // this user may write it, else for reading only. Throws Mosk::Error (28 for a wrong password)
  // and Tolk::Error (21 when the monitor was cancelled); nothing is left behind on failure.
  PdfDocument(const QString& path, const QString& password, ProgressMonitor* monitor);
  // Stops the render thread and waits for it, then removes the exported copies.
  ~PdfDocument() override;

  void Lock() override;
  void Unlock() override;
  int GetLockDepth() const override { return mutex_.DepthOfCurrentThread(); }

  QString GetFilePathName() override { return path_; }
  // The file name of the path, without its folder.
  QString GetFileName() const;
  int GetPageCount() override { return pageCount_; }
  IPage* GetPage(quint32 pageNumber) override;
  Renderer* GetRenderer() override { return renderer_; }
  int GetDefaultViewMode() override { return defaultViewMode_; }
  int GetDocumentType() override { return 0; }

  const std::shared_ptr<Mosk::DAL::Document>& GetLibraryDocument() const { return libraryDocument_; }

  // How the file at the document's path stands against the file as it was opened or last
  // saved here. Changed: the same file, but another program wrote it since (its size or time of
  // writing differs). Replaced: the path names another file now (the file was renamed over, as
  // editors and sync tools save, or deleted and made anew). Removed: the path names no file.
  enum class FileChange { None, Changed, Replaced, Removed };
  FileChange CheckOwnFile();
  // Whether the bytes the document reads from its open file are still the ones it read: the
  // file unchanged, or grown with its first and last bytes as they were (an update appended
  // after them, as a save elsewhere makes). True for a deleted or renamed-over file, which
  // stays readable through its handle; false for one cut short or written over.
  bool HoldsOwnBytes();
  // Whether `path` names the file the document reads now (by device and inode, whatever name it
  // was opened by).
  bool IsOwnFile(const QString& path);

  // Writes the changes into the open file and empties the undo stack. Library errors pass to
  // the caller (ERR_FILE_READ_ONLY when the file was opened for reading only) with the
  // commands kept. A file changed, replaced or removed since it was opened or last saved here
  // (CheckOwnFile) is not written: Error ERR_FILE_SAVE, the commands kept.
  void Save();
  // Saves the whole document as `path`; later saves go to that file. A path naming the open file
  // (by any spelling; compared with the open handle, not the path it was opened by) is saved in
  // place, under the rule of Save. Another path gets a complete copy, which needs the bytes of
  // the open file as they were read (HoldsOwnBytes): without them, ERR_FILE_SAVE and nothing
  // written. A new file is created and removed again on failure;
  // an existing one is set aside under a hidden name in its folder until the new one is
  // complete, and put back on failure. Never throws: a failure fills `err` and leaves the
  // undo stack and the path as they were.
  void SaveTo(const QString& path, Error* err);
  // What the last save that wrote anything has to tell the user beyond success, in plain words
  // (a hybrid form whose XFA data was left out because a filled value had no place in it,
  // fields whose looks could not be written), or an empty string; taken once.
  QString TakeSaveNotice();

  // The full names of the form fields the library could not place in the form's hierarchy
  // and so lists on no page. Never throws: a failure is logged and gives none.
  QStringList GetSkippedFormFieldNames();
  // Whether the document has an interactive form at all; without one no page has fields.
  // Never throws: a failure is logged and counts as a form, so that the pages are asked.
  bool HasInteractiveForm();

  // Copies written for viewing, removed when the document goes.
  void AddExportedFile(const QString& path) { exportedFiles_.append(path); }
  const QStringList& GetExportedFiles() const { return exportedFiles_; }

  // Whether the file's permission bit `bit` (PDF numbering: 3 print, 4 modify, 5 copy and
  // extract, 6 annotate, 9 fill forms) allows the operation. Everything is allowed in a file
  // without encryption and once the owner is authenticated.
  bool HasPermission(int bit) const;
  // Tries `password` as the owner password by opening the file again; true when it is (and
  // then every permission holds for the document's life). The password is kept nowhere.
  bool AuthenticateOwner(const QString& password);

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

  // Bookmarks and attachments (pdfdocument_bookmarks.cpp). Each call is made under the lock
  // and never throws: a failure is logged, fills `err` when one is given, and gives the empty
  // result (a list holds what was made before the failure).
  QVector<BookmarkItemModel*> GetBookmarks(Error* err = nullptr) override;
  // The outline root; empty without an outline (GetBookmarkRoot) or on failure.
  std::shared_ptr<Mosk::DAL::Outline> GetBookmarkRoot(Error* err = nullptr);
  std::shared_ptr<Mosk::DAL::Outline> AddBookmarkRoot(Error* err = nullptr);
  // A new first top-level bookmark to page `pageNo` (from 1), made with the outline when the
  // file has none; null on failure (page 0 or past the last page: the library's wrong-parameter
  // error).
  BookmarkItemModel* AddBookmark(const QString& title, int pageNo, Error* err = nullptr);
  // One record per attachment, in the library's order; the caller owns them.
  QVector<AttachmentRecord*> GetAttachments(Error* err = nullptr);
  // One record per file attachment annotation with an embedded file of its own (not one of the
  // attachments' streams), page by page in Annots order; the caller owns them. Reads the
  // annotations of every page that holds one.
  QVector<AttachmentRecord*> GetAnnotationAttachments(Error* err = nullptr);
  QString GetAttachmentName(const std::shared_ptr<Mosk::DAL::Attachment>& attachment, Error* err = nullptr);
  QString GetAttachmentDescription(const std::shared_ptr<Mosk::DAL::Attachment>& attachment, Error* err = nullptr);
  // Invalid without a modification date; the date's zone is not used.
  QDateTime GetAttachmentModifyDate(const std::shared_ptr<Mosk::DAL::Attachment>& attachment, Error* err = nullptr);
  qint64 GetAttachmentSize(const std::shared_ptr<Mosk::DAL::Attachment>& attachment, Error* err = nullptr);
  // Embeds the file at `path` / removes the attachment named `name`. `*changed` is set to true
  // whether or not the call succeeded: the attachments panel reloads then.
  void AddAttachment(const QString& path, bool* changed, Error* err = nullptr);
  void DeleteAttachment(const QString& name, bool* changed, Error* err = nullptr);
  // Writes the first attachment named `name` to `path` as given (the library writes beside it
  // and renames). With `deleteWithDocument` the path joins the exported files. An unknown
  // name writes nothing.
  void ExportAttachment(const QString& name, const QString& path, bool deleteWithDocument, Error* err = nullptr);
  // Writes the file of the file attachment annotation that is object `number` on page
  // `pageNo` (from 1) to `path`; nothing, with an error, when the page holds no such annotation.
  void ExportAnnotationAttachment(int pageNo, qint64 number, const QString& path, Error* err = nullptr);

 signals:
  // The page set of an open document never changes: nothing emits the other page-set
  // signals; the views connect to them all the same. PagesRotated tells of pages turned, by
  // an edit or a step of the undo history.
  void PageCountChanged(int count);
  void PagesRotated(QList<quint32> pageNumbers, quint16 degrees);
  void PagesResized();
  void PageContentChanged(quint32 pageNumber, QList<QRectF> regions);
  // The annotations of the page changed (an edit, or a step of the undo history): the views
  // that draw them into the page's picture (the thumbnails) draw it again.
  void PageAnnotationsChanged(quint32 pageNumber);
  void PagesDeleted(quint32 first, quint32 last);
  void PagesAdded(quint32 first, quint32 last);
  void FilePathNameChanged(QString path);
  void AboutToGetLocked();
  void Locked();
  void Unlocked();

 private:
  // Brings every page's rotation to the library's after a step of its journal and tells the
  // views of those that changed (PagesRotated). The caller holds the lock.
  void RefreshPageRotations();
  // The library's save into `path`, which is not the open file.
  void SaveToOtherFile(const std::string& path);
  // Keeps the notice of the library's save that just ended. The caller holds the lock.
  void NoteSaveOutcome();
  // Notes the state of the library's file and its first and last bytes, as opened or just
  // saved; the check before a save compares with them. The caller holds the lock.
  void RecordOwnFile();
  // The first and last bytes (at most a kilobyte each) of the library's file up to `size`.
  std::string SampleOwnFile(std::int64_t size);

  std::shared_ptr<Mosk::COS::StandardSecurityHandler> securityHandler_;
  bool ownerAuthenticated_ = false;
  std::shared_ptr<Mosk::DAL::Document> libraryDocument_;
  QString saveNotice_;
  DocumentMutex mutex_;
  int pageCount_ = 0;
  // The pages in order: page n at n - 1.
  QVector<PdfPage*> pages_;
  Renderer* renderer_ = nullptr;
  UndoStack* undoStack_ = nullptr;
  int defaultViewMode_ = 1;
  QString path_;
  QStringList exportedFiles_;
  // The library's file as opened or last saved (RecordOwnFile); not known when the system did
  // not answer, and then not checked.
  bool ownFileKnown_ = false;
  std::uint64_t ownDevice_ = 0;
  std::uint64_t ownInode_ = 0;
  std::int64_t ownSize_ = 0;
  std::int64_t ownModified_ = 0;
  std::string ownSample_;
};

// The password as the PDF library's 8-bit text: each character below 256 as its byte, any
// other as "?", cut to the 32 bytes the password algorithm uses.
std::string PdfPasswordBytes(const QString& password);

}  // namespace Velmora::Kax
