#pragma once
// One choice cell of a conversion choice dialog: an icon beside a title (and, for some cells, a
// subtitle under it), a description below and one push button at the bottom. The builders
// make the cells of the spreadsheet and Publisher dialogs with their fixed texts and icons.
#include <QFrame>
#include <QPixmap>
#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Velmora::Kax {

class ConversionDialogCellWidget : public QFrame {
  Q_OBJECT

 public:
  explicit ConversionDialogCellWidget(QWidget* parent = nullptr);

  // Makes and arranges the labels and the button. A null subtitle means none; an empty one
  // still leaves its line under the title. The button's object name tells the style sheet
  // whether it starts a conversion ("cellConversionButton") or not ("cellButton").
  void SetContents(const QPixmap& icon, const QString& title, const QString& description,
                   const QString& buttonText, const QString& subtitle, bool conversionButton);

  QPushButton* GetButton() const { return button_; }
  QLabel* GetTitleLabel() const { return titleLabel_; }
  QLabel* GetSubtitleLabel() const { return subtitleLabel_; }
  QLabel* GetDescriptionLabel() const { return descriptionLabel_; }

  // The six cells; each is made without a parent and becomes the dialog's child when laid out.
  static ConversionDialogCellWidget* CreateExcelAutomaticCell(QWidget* parent);
  static ConversionDialogCellWidget* CreateExcelCustomCell(QWidget* parent);
  static ConversionDialogCellWidget* CreatePublisherStandardCell(QWidget* parent);
  static ConversionDialogCellWidget* CreatePublisherCustomCell(QWidget* parent);
  static ConversionDialogCellWidget* CreatePublisherFramePerParagraphCell(QWidget* parent);
  static ConversionDialogCellWidget* CreatePublisherFramePerTokenCell(QWidget* parent);

 private:
  QVBoxLayout* cellLayout_;
  QPushButton* button_ = nullptr;
  QLabel* iconLabel_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QLabel* subtitleLabel_ = nullptr;
  QLabel* descriptionLabel_ = nullptr;
};

}  // namespace Velmora::Kax
