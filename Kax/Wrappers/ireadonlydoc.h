#pragma once
// What the application sees of every open document, PDF or plain text: its pages, its render
// thread, and its lock. The lock serialises every call that any thread makes into the PDF
// library, the text library or the conversion engine for the document; those libraries never
// lock a document themselves.
#include <QObject>
#include <QString>

namespace Velmora::Kax {

class IPage;
class Renderer;

// The document lock. Take it through LockableGuard.
class Lockable {
 public:
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // How many holds of the lock the calling thread has now; -1 when the lock keeps no count.
  // The render thread's hand-over asks it so that a nested lock never waits for the hand-over.
  virtual int GetLockDepth() const { return -1; }

 protected:
  ~Lockable() = default;
};

class IReadOnlyDoc : public QObject, public Lockable {
 public:
  explicit IReadOnlyDoc(QObject* parent = nullptr) : QObject(parent) {}

  // Counted from 1.
  virtual quint32 GetCurrentPageNo() = 0;
  virtual QString GetFilePathName() = 0;
  virtual int GetPageCount() = 0;
  // Page numbers from 1 to the page count; null for a number the document has no page under.
  virtual IPage* GetPage(quint32 pageNumber) = 0;
  virtual Renderer* GetRenderer() = 0;
  // The view mode, 1 to 4, that a view opened on the document starts in.
  virtual int GetDefaultViewMode() = 0;
  // 0 a PDF document, 1 a plain-text document.
  virtual int GetDocumentType() = 0;
  virtual void SetCurrentPageNo(quint32 pageNumber) = 0;

  // The lock protocol's announcements. Each concrete document declares them again as its Qt
  // signals; the lock emits them on the thread that locks or unlocks, so listeners that must
  // act before the caller blocks connect directly.
  virtual void AboutToGetLocked() = 0;
  virtual void Locked() = 0;
  virtual void Unlocked() = 0;
};

}  // namespace Velmora::Kax
