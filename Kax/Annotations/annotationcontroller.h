#pragma once
// The annotation items of a document view's pages, loaded page by page into each page item's
// annotation layer once the page is first drawn.
#include <QObject>
#include <QSet>

namespace Velmora::Kax {

class MainDocViewPageItem;

class AnnotationController : public QObject {
  Q_OBJECT

 public:
  explicit AnnotationController(QObject* parent = nullptr);

  bool IsPageLoaded(MainDocViewPageItem* pageItem) const;
  // Marks the page loaded; its annotations get their items from then on.
  void LoadPageAnnotations(MainDocViewPageItem* pageItem);

 private:
  QSet<const MainDocViewPageItem*> loaded_;
};

}  // namespace Velmora::Kax
