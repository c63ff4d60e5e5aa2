#pragma once
// The footer tool bar of the main window: the page-number field with the page count, the zoom
// box and the rotate button. It follows the view of the current tab.
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include "Kax/documentswap.h"

class QLabel;
class QToolButton;

namespace Velmora::Kax {

class MainDocView;

// The page-number field: digits only; Enter asks for the typed page.
class PageNoLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit PageNoLineEdit(QWidget* parent = nullptr);

 signals:
  void PageRequested(quint32 pageNumber);
};

// The zoom box: the three named entries and percentages. Zooming in and out steps through
// the percentages; Enter in its line applies the typed value.
class ZoomComboBox : public QComboBox {
  Q_OBJECT

 public:
  static QString FitWidthText();
  static QString FitPageText();
  static QString ActualSizeText();

  explicit ZoomComboBox(QWidget* parent = nullptr);

  // The zoom in percent of the current text; 0 for the named entries or no number.
  int GetZoomPercent() const;

 public slots:
  void ZoomIn();
  void ZoomOut();
  void FitWidth();
  void FitPage();
  void ActualSize();

 signals:
  void ZoomRequested(QString text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SelectNamed(const QString& text);
};

class FooterToolBar : public QWidget, public DocumentSwap {
  Q_OBJECT

 public:
  // The stops of the background gradient, top and bottom.
  static QColor GradientTop() { return QColor(QStringLiteral("#0a0a0a")); }
  static QColor GradientBottom() { return QColor(QStringLiteral("#4e4e4e")); }

  explicit FooterToolBar(QWidget* parent = nullptr);

  PageNoLineEdit* GetPageNoLineEdit() const { return pageField_; }
  QLabel* GetPageCountLabel() const { return countLabel_; }
  ZoomComboBox* GetZoomComboBox() const { return zoomBox_; }
  QToolButton* GetRotateButton() const { return rotateButton_; }
  // Binds the rotate button to the action: it takes the action's state and triggers it.
  void BindRotateButton(QAction* action);

  void SwapDocument(MainDocView* previous, MainDocView* current) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private slots:
  void OnCurrentPageNoChanged(quint32 pageNumber);
  void OnPageRequested(quint32 pageNumber);

 private:
  PageNoLineEdit* pageField_;
  QLabel* countLabel_;
  ZoomComboBox* zoomBox_;
  QToolButton* rotateButton_;
  QPointer<MainDocView> view_;
};

}  // namespace Velmora::Kax
