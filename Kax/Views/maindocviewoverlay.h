#pragma once
// A page that shows one widget at a time centred over it: the placeholder of a tab whose file
// is being opened shows the progress of the opening or the password entry on it, and a
// document view shows conversion progress, spreadsheet dialogs and printing on it.
#include <QPointer>
#include <QWidget>

namespace Velmora::Kax {

class MainDocViewOverlay : public QWidget {
  Q_OBJECT

 public:
  explicit MainDocViewOverlay(QWidget* parent = nullptr);
  ~MainDocViewOverlay() override;

  // Shows `dialog` centred, taking it as a child; the one shown before is hidden and deleted
  // later. A dialog's finished(int) removes it. None only removes the one shown.
  void ShowDialog(QWidget* dialog);
  QWidget* GetShownDialog() const { return shown_; }

  // Over a document view the overlay is shown only while it shows a widget: it then covers
  // its parent, following its size, and hides again when that widget goes.
  void SetFloating(bool floating);

 public slots:
  // Deletes the dialog shown later and forgets it, when the sender is that dialog or the call
  // comes from no signal.
  void RemoveDialog();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CenterDialog();
  void Forget();

  QPointer<QWidget> shown_;
  bool floating_ = false;
};

}  // namespace Velmora::Kax
