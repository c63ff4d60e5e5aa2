#pragma once
// A page that shows one widget at a time centred over it: the placeholder of a tab whose file
// is being opened shows the progress of the opening or the password entry on it.
#include <QPointer>
#include <QWidget>

namespace Velmora::Kax {

class MainDocViewOverlay : public QWidget {
  Q_OBJECT

 public:
  explicit MainDocViewOverlay(QWidget* parent = nullptr);

  // Shows `dialog` centred, taking it as a child; the one shown before is deleted later. None
  // only removes the one shown.
  void ShowDialog(QWidget* dialog);
  QWidget* GetShownDialog() const { return shown_; }

  // Over a document view the overlay is shown only while it shows a widget: it then covers
  // its parent and hides again when that widget goes.
  void SetFloating(bool floating);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FollowParent();

  QPointer<QWidget> shown_;
  bool floating_ = false;
};

}  // namespace Velmora::Kax
