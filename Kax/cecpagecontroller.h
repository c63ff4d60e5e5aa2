#pragma once
// The custom spreadsheet editor of one page of the main view. It places its items in the page
// item's two spreadsheet layers.
#include <QObject>

namespace Velmora::Kax {

class MainDocViewPageItem;

class CECPageController : public QObject {
  Q_OBJECT

 public:
  explicit CECPageController(MainDocViewPageItem* pageItem);

  MainDocViewPageItem* GetPageItem() const { return pageItem_; }

 private:
  MainDocViewPageItem* pageItem_;
};

}  // namespace Velmora::Kax
