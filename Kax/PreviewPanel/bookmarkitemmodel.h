#pragma once
// The model of one bookmark (an outline item of a PDF document): its title, destination page,
// open state, action and children, each read or changed in the PDF library under the
// document's lock. A failure is logged, fills the error when one is given and gives the empty
// result; nothing is emitted then.
#include <QObject>
#include <QString>
#include <QVector>
#include <memory>

#include "Kax/Views/pageplace.h"

namespace Velmora::Mosk::DAL {
class Outline;
}

namespace Velmora::Kax {

class Error;
class IReadOnlyDoc;
class PDFAction;

class BookmarkItemModel : public QObject {
  Q_OBJECT

 public:
  BookmarkItemModel(std::shared_ptr<Mosk::DAL::Outline> outline, IReadOnlyDoc* document, QObject* parent);

  const std::shared_ptr<Mosk::DAL::Outline>& GetOutline() const { return outline_; }
  // The outline dictionary itself: two models over one item answer the same key.
  const void* GetItemKey() const;
  // Empty on failure.
  QString GetTitle(Error* err = nullptr) const;
  // The page (from 1) of the item's destination; 0 without one, for a named destination, or
  // on failure. A destination that refers to its page dictionary answers that page's number.
  // An item with neither a destination nor an action answers the page of the structure
  // element it names (SE), if any.
  quint32 GetDestinationPageNo(Error* err = nullptr) const;
  // The place the item's destination names (PlaceOfDestination), or the whole page of its
  // structure element as above; page 0 as above.
  PagePlace GetDestinationPlace(Error* err = nullptr) const;
  bool IsOpen(Error* err = nullptr) const;
  // Opens or closes the item; emits OpenChanged after success.
  void Open(bool open, Error* err = nullptr);
  // The item's action wrapped for the view (PDFAction::Create), owned by the caller; null when
  // the item has none or it has no wrapper.
  PDFAction* GetAction(Error* err = nullptr) const;
  // Points the item at the whole page `pageNo`; page 0 fails.
  void SetDestinationPageNo(quint32 pageNo, Error* err = nullptr);
  void SetTitle(const QString& title, Error* err = nullptr);
  // A new first child to page `pageNo`; its model is a Qt child of this one. Null on failure.
  BookmarkItemModel* AddKid(quint32 pageNo, const QString& title, Error* err = nullptr);
  // One new model (a Qt child of this one) per child item, in outline order.
  QVector<BookmarkItemModel*> GetKids(Error* err = nullptr);

 signals:
  void TitleChanged(QString title);
  void DestinationPageNoChanged(quint32 pageNo);
  void OpenChanged(bool open);
  void ItalicChanged(bool italic);
  void BoldChanged(bool bold);

 private:
  // The page of the structure element of an item without an action; 0 for none. Under the
  // document lock; library errors pass through.
  quint32 StructureElementPageNo() const;

  std::shared_ptr<Mosk::DAL::Outline> outline_;
  IReadOnlyDoc* document_;
};

}  // namespace Velmora::Kax
