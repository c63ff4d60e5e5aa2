#pragma once
// The conversion choice dialog: two choice cells side by side, a help button and Cancel.
// Clicking a cell's button accepts the dialog and records that cell's option value. The three
// builders fill it for the spreadsheet command (0 automatic, 1 custom), the Publisher command
// (8 standard, 9 custom) and the Publisher frame layouts (10 per paragraph, 11 per token).
#include <QDialog>
#include <QMap>
#include <QPixmap>
#include <QPointF>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace Velmora::Kax {

class ConversionDialogCellWidget;
class PixmapButton;

// Paints the look the drawing and images dialogs share: a flat light-grey body over a dark
// footer band `footerHeight` pixels high, whose gradient runs from `from` to `to`.
void PaintFlatConversionDialog(QWidget* dialog, int footerHeight, const QPointF& from, const QPointF& to);

class BasicConversionDialog : public QDialog {
  Q_OBJECT

 public:
  // The empty frame; the caller sets the window title.
  explicit BasicConversionDialog(QWidget* parent);

  // Each returns a new dialog the caller owns.
  static BasicConversionDialog* CreateExcelDialog(QWidget* parent);
  static BasicConversionDialog* CreatePublisherDialog(QWidget* parent);
  static BasicConversionDialog* CreatePublisherFramesDialog(QWidget* parent);

  // The first cell's button, which the caller gives the focus before running the dialog.
  QPushButton* GetFocusButton() const { return focusButton_; }
  // The value of the cell whose button closed the dialog; meaningful once it was accepted.
  int GetSelectedOption() const { return selectedOption_; }

 public slots:
  void OnOptionButtonClicked();
  // Opens the local help page; says which file is missing when it is not installed.
  void OnHelpButtonClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void AddCells(ConversionDialogCellWidget* first, int firstValue, ConversionDialogCellWidget* second,
                int secondValue);
  void AddOption(QPushButton* button, int value);

  QPixmap footerPixmap_;
  QPushButton* focusButton_ = nullptr;
  PixmapButton* helpButton_;
  int selectedOption_ = -1;
  QMap<QPushButton*, int> optionMap_;
  QHBoxLayout* cellsRow_;
  QHBoxLayout* buttonRow_;
  QVBoxLayout* mainLayout_;
};

}  // namespace Velmora::Kax
