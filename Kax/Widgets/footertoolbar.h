#pragma once
// The footer tool bar of the main window: the social buttons, the page navigation with the
// page-number field and the page count, the rotate button, zoom in and out and the zoom box.
// It follows the view of the current tab: each swap moves the connections of the page field,
// the count label and the zoom box from the previous view to the new one.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QVariant>

#include "Kax/Widgets/documentswap.h"
#include "Kax/Widgets/maintoolbar.h"

class QAction;

namespace Velmora::Kax {

class ActionPixmapButton;
class MainDocView;

// The page-number field: digits only; Return asks for the typed page (0 when empty).
class PageNoLineEdit : public QLineEdit, public DocumentSwap {
  Q_OBJECT

 public:
  explicit PageNoLineEdit(QWidget* parent = nullptr);

  void SwapDocument(MainDocView* previous, MainDocView* current) override;

 public slots:
  void ClearValue();
  void SetPageNo(quint32 pageNumber);
  void OnReturnPressed();

 signals:
  void PageNoChanged(quint32 pageNumber);

 private:
  QMetaObject::Connection toView_;
  QMetaObject::Connection fromView_;
};

// The page count of the current view's document, as a number.
class PageCountLabel : public QLabel, public DocumentSwap {
  Q_OBJECT

 public:
  explicit PageCountLabel(QWidget* parent = nullptr);

  void SwapDocument(MainDocView* previous, MainDocView* current) override;

 private:
  QMetaObject::Connection fromDocument_;
};

// The zoom box: the presets from 400% down to 5% (their zoom factors as item data), then
// "Actual Size", "Fit Page" and "Fit Width". ZoomRequested carries a zoom factor as a double,
// or a fitting request as an int: 14 actual size, 15 fit page, 16 fit width.
class ZoomComboBox : public QComboBox, public DocumentSwap {
  Q_OBJECT

 public:
  // What is shown: a fitting entry, a preset or "Actual Size", or a zoom that is no preset.
  enum ZoomKind { FittingZoom = 0, PresetZoom = 1, CustomZoom = 2 };

  static QString FitWidthText();
  static QString FitPageText();
  static QString ActualSizeText();

  explicit ZoomComboBox(QWidget* parent = nullptr);

  // The zoom in percent of the current text; 0 for the named entries or no number.
  int GetZoomPercent() const;
  int GetZoomKind() const { return zoomKind_; }
  double GetCustomZoom() const { return customZoom_; }
  double GetFittingZoom() const { return fittingZoom_; }
  // Connects or disconnects Return in the box's line to OnReturnPressed.
  void SetReturnPressedEnabled(bool enabled);

  void SwapDocument(MainDocView* previous, MainDocView* current) override;

 public slots:
  void ZoomIn();
  void ZoomOut();
  void SetFittingZoom(qreal zoom);
  // The view of the new current tab: its fitting mode (0 fit width, 1 fit page, 2 actual
  // size, else explicit) and its zoom.
  void OnCurrentTabChanged(int fittingMode, qreal zoom);
  void OnIndexChanged();
  void OnReturnPressed();
  void FitWidth();
  void FitPage();
  void ActualSize();

 signals:
  void ZoomRequested(QVariant zoom);
  void FittingZoomChanged(double zoom);

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Notes a Return or Enter the line gets itself, which it passes up to the box once handled.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The index of the preset whose zoom is exactly `zoom`; -1 when none.
  int FindPreset(double zoom) const;
  // The first preset whose zoom is below `zoom`; -1 when none.
  int FirstPresetBelow(double zoom) const;
  bool HasZoomData(int index) const;
  // Selects a preset; nothing for an index without zoom data.
  void SelectPreset(int index);
  void SelectByText(const QString& text);
  void ZoomStep(bool in);

  // Set while a Return or Enter the line has handled travels up to the box.
  bool keyFromLine_ = false;
  int zoomKind_ = PresetZoom;
  double customZoom_ = 1.0;
  double fittingZoom_ = 1.0;
  QMetaObject::Connection returnPressed_;
  QMetaObject::Connection toView_;
  QMetaObject::Connection fromView_;
  QMetaObject::Connection takenFromView_;
};

class FooterToolBar : public HorizontalToolBar, public DocumentSwap {
  Q_OBJECT

 public:
  // The stops of the background gradient, left and right.
  static QColor GradientLeft() { return QColor(QStringLiteral("#0a0a0a")); }
  static QColor GradientRight() { return QColor(QStringLiteral("#4e4e4e")); }

  explicit FooterToolBar(QWidget* parent = nullptr);

  PageNoLineEdit* GetPageNoLineEdit() const { return pageField_; }
  PageCountLabel* GetPageCountLabel() const { return countLabel_; }
  ZoomComboBox* GetZoomComboBox() const { return zoomBox_; }
  ActionPixmapButton* GetRotateButton() const { return rotateButton_; }
  // The buttons of actions 60, 61, 24, 25, 26, 27, 39 (or the rotate action bound), 33, 34.
  QList<ActionPixmapButton*> GetActionButtons() const;
  // Binds the rotate button to the action: it takes the action's state and triggers it.
  void BindRotateButton(QAction* action);
  // Enables or disables the navigation, rotate and zoom actions and the page and zoom fields.
  void SetControlsEnabled(bool enabled);

  void SwapDocument(MainDocView* previous, MainDocView* current) override;

 public slots:
  void OnCurrentTabChanged(int fittingMode, qreal zoom, quint32 currentPageNo, int pageCount);
  void OnZoomComboBoxZoomChanged(QVariant zoom);
  void OnZoomComboBoxZoomChanged(double zoom);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ActionPixmapButton* socialButtons_[2];
  ActionPixmapButton* navigationButtons_[4];
  ActionPixmapButton* rotateButton_;
  ActionPixmapButton* zoomInButton_;
  ActionPixmapButton* zoomOutButton_;
  PageNoLineEdit* pageField_;
  QLabel* separatorLabel_;
  PageCountLabel* countLabel_;
  ZoomComboBox* zoomBox_;
  bool controlsEnabled_ = true;
};

}  // namespace Velmora::Kax
