#pragma once
// The page-images conversion dialog: destination folder, image format with its options, and a
// target size or a resolution in percent. One dialog serves every images command of a run:
// accepting saves the state of the controls, cancelling puts the saved state back. The quality
// slider and the width and height fields are not part of that state.
#include <QDialog>
#include <QPixmap>
#include <QString>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSignalMapper;
class QSlider;
class QSpinBox;

namespace Velmora::Kax {

class ImagesDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ImagesDialog(QWidget* parent);

  // The folder of the document about to be converted. It shows in the destination field until
  // a dialog was first accepted.
  void SetSourceDirectory(const QString& folder);

  // 0 BMP, 1 JPEG, 2 PNG, 3 GIF, 4 TIFF.
  int GetImageFormat() const;
  int GetJpegQuality() const;
  int GetGifSecondsPerPage() const;
  bool IsMultipage() const;
  bool IsBlackAndWhite() const;
  bool IsCreateHtmlGallery() const;
  // The resolution choice is checked (else the size choice).
  bool IsDpiSelected() const;
  // The chosen percentage as a factor: 0.5 for 50%, the custom percentage over 100, 1 for 100%.
  double GetDpiScale() const;
  // The width choice is checked (else the height choice).
  bool IsWidthSelected() const;
  int GetWidth() const;
  int GetHeight() const;
  // The destination field's text, whether or not "Same as source" is checked.
  QString GetDestinationDirectory() const;

  // Saves the state, then accepts.
  void accept() override;
  // Puts the saved state back, then rejects.
  void reject() override;

 public slots:
  // Every control back to its default; the slider keeps its value and the saved destination
  // is not touched.
  void Reset();
  void OnCancelButtonClicked();
  void SetSliderLabelText(int value);
  void SetBrowseDestinationDisabled(bool disabled);
  void OnBrowseButtonClicked();
  // The three mapped handlers act only when the radio button they are given is now checked.
  void OnImageFormatChanged(QObject* choice);
  void OnMultipageCheckBoxToggled(bool checked);
  void OnCreateHtmlGalleryCheckBoxChecked(bool checked);
  void OnSizeDpiChanged(QObject* choice);
  void OnSizeChanged(QObject* choice);
  void OnPercentageRadioButtonToggled(bool checked);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct SavedState {
    bool sameAsSource = true;
    QString destination;
    QRadioButton* format = nullptr;
    bool galleryChecked = false;
    bool galleryEnabled = true;
    bool multipageEnabled = false;
    bool multipageChecked = false;
    quint8 gifSpeed = 1;
    bool blackAndWhite = false;
    QRadioButton* sizeOrDpi = nullptr;
    QRadioButton* widthOrHeight = nullptr;
    QRadioButton* percentage = nullptr;
    quint16 customPercentage = 100;
  };

  void BuildLayout();
  void Connect();
  void SaveState();
  void RestoreState();
  void SetGifSpeedControlsEnabled(bool enabled);
  void SetPercentagesEnabled(bool enabled);
  // The custom percentage field and its sign: enabled exactly while the resolution and the
  // custom percentage are both chosen.
  void UpdateCustomPercentageField();

  QPixmap footerPixmap_;
  QGroupBox* destinationBox_;
  QCheckBox* sameAsSource_;
  QLineEdit* destinationEdit_;
  QPushButton* browseButton_;
  QSignalMapper* formatMapper_;
  QButtonGroup* formatChoices_;
  QGroupBox* formatBox_;
  QRadioButton* bmpRadio_;
  QRadioButton* jpegRadio_;
  QRadioButton* pngRadio_;
  QRadioButton* gifRadio_;
  QRadioButton* tiffRadio_;
  QLabel* qualityTitle_;
  QLabel* qualityValue_;
  QSlider* qualitySlider_;
  QCheckBox* galleryCheckBox_;
  QCheckBox* multipageCheckBox_;
  QLabel* gifSpeedTitle_;
  QSpinBox* gifSpeed_;
  QLabel* gifSpeedUnit_;
  QCheckBox* blackAndWhite_;
  QLabel* imageTitle_;
  QSignalMapper* sizeDpiMapper_;
  QButtonGroup* sizeDpiChoices_;
  QRadioButton* sizeRadio_;
  QRadioButton* dpiRadio_;
  QSignalMapper* widthHeightMapper_;
  QButtonGroup* widthHeightChoices_;
  QGroupBox* sizeBox_;
  QRadioButton* widthRadio_;
  QRadioButton* heightRadio_;
  QSpinBox* width_;
  QSpinBox* height_;
  QButtonGroup* percentageChoices_;
  QGroupBox* resolutionBox_;
  QRadioButton* percent50_;
  QRadioButton* percent75_;
  QRadioButton* percent100_;
  QRadioButton* percent125_;
  QRadioButton* percent150_;
  QRadioButton* percent200_;
  QRadioButton* percent300_;
  QRadioButton* customPercentRadio_;
  QLabel* percentSign_;
  QSpinBox* customPercent_;
  QPushButton* convertButton_;
  QPushButton* cancelButton_;
  QPushButton* resetButton_;
  QString sourceFolder_;
  SavedState saved_;
};

}  // namespace Velmora::Kax
