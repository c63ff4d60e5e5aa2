#pragma once
// The model of one bookmark (an outline item of a PDF document): its title and its action,
// each read from the PDF library under the document's lock.
#include <QObject>
#include <QString>
#include <memory>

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
  // Empty on failure.
  QString GetTitle(Error* err = nullptr) const;
  // The item's action wrapped for the view (PDFAction::Create), owned by the caller; null when
  // the item has none or it has no wrapper.
  PDFAction* GetAction(Error* err = nullptr) const;

 private:
  std::shared_ptr<Mosk::DAL::Outline> outline_;
  IReadOnlyDoc* document_;
};

}  // namespace Velmora::Kax
