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

 private:
  QPointer<QWidget> shown_;
};

}  // namespace Velmora::Kax
