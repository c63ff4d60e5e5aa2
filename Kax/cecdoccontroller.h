#pragma once
// The custom spreadsheet editor of one document view, as far as the view's mouse handler
// reaches it.
#include <QObject>

namespace Velmora::Kax {

class MainDocView;

class CECDocController : public QObject {
  Q_OBJECT

 public:
  explicit CECDocController(MainDocView* view);

  // Puts the arrow cursor back on the view's pages.
  void RestoreDefaultCursor();

 private:
  MainDocView* view_;
};

}  // namespace Velmora::Kax
