#pragma once
// A document with bookmarks: the bookmarks panel asks it for the models of the top-level items.
#include <QVector>
#include <QtPlugin>

namespace Velmora::Kax {

class BookmarkItemModel;
class Error;

class IDocWithBookmarks {
 public:
  virtual ~IDocWithBookmarks() = default;
  // One model per top-level outline item, in outline order, each a Qt child of the document.
  virtual QVector<BookmarkItemModel*> GetBookmarks(Error* err = nullptr) = 0;
};

}  // namespace Velmora::Kax

Q_DECLARE_INTERFACE(Velmora::Kax::IDocWithBookmarks, "IDocWithBookmarks")
