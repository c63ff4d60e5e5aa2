/*
 * Lets the user choose the folder, format and size for converting pages to pictures, and keeps a
 * copy of accepted choices for a cancel to go back to. The constructor builds the controls,
 * connects them and only then calls Reset, so that the handlers bring the enabled states into line
 * with the first choices. After that, changes of the format or of the size mode run handlers that
 * enable or disable the controls depending on them. accept copies the state into saved_ and reject
 * puts it back; the getters read the controls themselves, not the copy.
 */
#include "Kax/Conversion/imagesdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalMapper>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "Kax/Conversion/basicconversiondialog.h"
#include "Kax/Options/filechoosers.h"
#include "Kax/filesystem.h"

namespace Velmora::Kax {

namespace {

// Reset gives this one value to both the width and the height field, so it has to stay within
// their common range of 1 to 5000.
constexpr int kImagesDefaultSize = 1000;
constexpr int kImagesDefaultGifSpeed = 1;
// In whole percent, as the custom field shows it; GetDpiScale divides by 100, so this default
// means a factor of 1.0.
constexpr int kImagesDefaultPercentage = 100;

QLabel* ImagesLabel(const QString& text, const char* objectName, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(objectName));
  return label;
}

// A spin box of the range; a positive width fixes its width.
QSpinBox* ImagesSpinBox(int minimum, int maximum, int width, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setRange(minimum, maximum);
  if (width > 0) box->setFixedWidth(width);
  return box;
}

}  // namespace

// Members are initialised in the order the class declares them, not in the order of this list.
// Each group box must therefore be declared before the widgets that take it as their parent.
ImagesDialog::ImagesDialog(QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint),
      footerPixmap_(GetResDirPath(false) +
                    QStringLiteral("/Images/OptionsDialog/dialog_background_footer.png")),
      destinationBox_(new QGroupBox(tr("Destination directory"), this)),
      sameAsSource_(new QCheckBox(tr("&Same as source"), destinationBox_)),
      destinationEdit_(new QLineEdit(destinationBox_)),
      browseButton_(new QPushButton(tr("B&rowse"), destinationBox_)),
      formatMapper_(new QSignalMapper(this)),
      formatChoices_(new QButtonGroup(this)),
      formatBox_(new QGroupBox(tr("Image format"), this)),
      bmpRadio_(new QRadioButton(tr("&BMP - Windows Bitmap"), formatBox_)),
      jpegRadio_(new QRadioButton(tr("&JPG - Joint Photographic Expers Group"), formatBox_)),
      pngRadio_(new QRadioButton(tr("&PNG - Portable Network Graphics"), formatBox_)),
      gifRadio_(new QRadioButton(tr("&GIF - Graphics Interchange Format"), formatBox_)),
      tiffRadio_(new QRadioButton(tr("&TIFF - Tagged Image File Format"), formatBox_)),
      qualityTitle_(ImagesLabel(tr("JPEG image's quality"), "m_jpegQualityTitleLabel", formatBox_)),
      qualityValue_(ImagesLabel(tr("100%"), "m_jpegQualityPercentLabel", formatBox_)),
      qualitySlider_(new QSlider(Qt::Horizontal, formatBox_)),
      galleryCheckBox_(new QCheckBox(tr("Create &HTML gallery"), formatBox_)),
      multipageCheckBox_(new QCheckBox(tr("&Multipage image"), formatBox_)),
      gifSpeedTitle_(ImagesLabel(tr("GIF Animation Speed:"), "m_gifAnimationSpeedLabel", formatBox_)),
      gifSpeed_(ImagesSpinBox(0, 10, -1, formatBox_)),
      gifSpeedUnit_(ImagesLabel(tr("s/page"), "m_secondsPerPageLabel", formatBox_)),
      blackAndWhite_(new QCheckBox(tr("Black and &white"), formatBox_)),
      imageTitle_(ImagesLabel(tr("Image"), "ImageDialogImageLabel", this)),
      sizeDpiMapper_(new QSignalMapper(this)),
      sizeDpiChoices_(new QButtonGroup(this)),
      sizeRadio_(new QRadioButton(tr("Si&ze"), this)),
      dpiRadio_(new QRadioButton(tr("&DPI"), this)),
      widthHeightMapper_(new QSignalMapper(this)),
      widthHeightChoices_(new QButtonGroup(this)),
      sizeBox_(new QGroupBox(tr("Size"), this)),
      widthRadio_(new QRadioButton(tr("W&idth:"), sizeBox_)),
      heightRadio_(new QRadioButton(tr("H&eight:"), sizeBox_)),
      width_(ImagesSpinBox(1, 5000, 90, sizeBox_)),
      height_(ImagesSpinBox(1, 5000, 90, sizeBox_)),
      percentageChoices_(new QButtonGroup(this)),
      resolutionBox_(new QGroupBox(tr("DPI resolution"), this)),
      percent50_(new QRadioButton(tr("50%"), resolutionBox_)),
      percent75_(new QRadioButton(tr("75%"), resolutionBox_)),
      percent100_(new QRadioButton(tr("100%"), resolutionBox_)),
      percent125_(new QRadioButton(tr("125%"), resolutionBox_)),
      percent150_(new QRadioButton(tr("150%"), resolutionBox_)),
      percent200_(new QRadioButton(tr("200%"), resolutionBox_)),
      percent300_(new QRadioButton(tr("300%"), resolutionBox_)),
      customPercentRadio_(new QRadioButton(resolutionBox_)),
      percentSign_(ImagesLabel(tr("%"), "m_dpiPercentageLabel", resolutionBox_)),
      customPercent_(ImagesSpinBox(1, 1000, 80, resolutionBox_)),
      convertButton_(new QPushButton(tr("Con&vert"), this)),
      cancelButton_(new QPushButton(tr("&Cancel"), this)),
      resetButton_(new QPushButton(tr("&Reset"), this)) {
  setWindowTitle(tr("Convert to Images"));
  setWindowIcon(QIcon(GetResDirPath(false) + QStringLiteral("/Images/OptionsDialog/menuicon_word.png")));

  destinationEdit_->setObjectName(QStringLiteral("m_destinationDirLineEdit"));
  browseButton_->setObjectName(QStringLiteral("ImagesDialog_m_browseButton"));
  browseButton_->setFixedSize(90, 26);
  // SaveState asks the group for its checked button, so a format left out here would not be
  // remembered.
  for (QRadioButton* format : {bmpRadio_, jpegRadio_, pngRadio_, gifRadio_, tiffRadio_})
    formatChoices_->addButton(format);
  qualityValue_->setFixedWidth(35);
  qualitySlider_->setRange(1, 100);
  // Set before Connect, so SetSliderLabelText does not run for it; the label's first text, 100%,
  // has to match this value by itself.
  qualitySlider_->setValue(100);
  qualitySlider_->setFixedSize(200, 40);
  // Has to be done by hand: the GIF button and the multipage box start unchecked, so the first
  // Reset toggles neither of them and no handler would disable these controls.
  SetGifSpeedControlsEnabled(false);
  sizeDpiChoices_->addButton(sizeRadio_);
  sizeDpiChoices_->addButton(dpiRadio_);
  widthHeightChoices_->addButton(widthRadio_);
  widthHeightChoices_->addButton(heightRadio_);
  widthHeightChoices_->setExclusive(true);
  // The custom choice belongs to the group too, so it excludes the fixed percentages and is
  // enabled, disabled and saved along with them.
  for (QRadioButton* percentage : {percent50_, percent75_, percent100_, percent125_, percent150_, percent200_,
                                   percent300_, customPercentRadio_})
    percentageChoices_->addButton(percentage);
  convertButton_->setObjectName(QStringLiteral("m_convertButton"));
  cancelButton_->setObjectName(QStringLiteral("m_cancelButton"));
  resetButton_->setObjectName(QStringLiteral("ImageResetButton"));
  for (QPushButton* button : {convertButton_, cancelButton_, resetButton_}) button->setFixedSize(92, 33);

  BuildLayout();
  Connect();
  // Relies on the connections made just before: checking the radio buttons for the first time runs
  // their handlers. Checking sizeRadio_, for example, reaches OnSizeDpiChanged, which disables the
  // percentages.
  Reset();
  // The first copy is taken by hand and leaves out the destination. SetSourceDirectory reads a
  // null destination as a sign that none has been accepted yet.
  saved_.sameAsSource = sameAsSource_->isChecked();
  saved_.format = bmpRadio_;
  saved_.galleryChecked = galleryCheckBox_->isChecked();
  saved_.galleryEnabled = galleryCheckBox_->isEnabled();
  saved_.multipageEnabled = multipageCheckBox_->isEnabled();
  saved_.multipageChecked = multipageCheckBox_->isChecked();
  // The narrowing casts lose nothing while the ranges of the fields fit the types: 0 to 10 in a
  // quint8 here, 1 to 1000 in a quint16 for the custom percentage.
  saved_.gifSpeed = static_cast<quint8>(gifSpeed_->value());
  saved_.blackAndWhite = blackAndWhite_->isChecked();
  saved_.sizeOrDpi = sizeRadio_;
  saved_.widthOrHeight = widthRadio_;
  saved_.percentage = percent100_;
  saved_.customPercentage = static_cast<quint16>(customPercent_->value());
  convertButton_->setFocus(Qt::OtherFocusReason);
}

// A layout made with a widget as its parent becomes that widget's layout. Those made without a
// parent are taken over by addLayout, so none needs deleting here.
void ImagesDialog::BuildLayout() {
  auto* destinationLayout = new QHBoxLayout(destinationBox_);
  destinationLayout->addWidget(sameAsSource_);
  destinationLayout->addWidget(destinationEdit_);
  destinationLayout->addWidget(browseButton_);

  auto* formatLayout = new QHBoxLayout(formatBox_);
  auto* formatsColumn = new QVBoxLayout();
  for (QRadioButton* format : {bmpRadio_, jpegRadio_, pngRadio_, gifRadio_, tiffRadio_})
    formatsColumn->addWidget(format);
  formatsColumn->addSpacing(20);
  auto* optionsColumn = new QVBoxLayout();
  optionsColumn->addWidget(qualityTitle_);
  auto* sliderRow = new QHBoxLayout();
  sliderRow->addSpacing(15);
  sliderRow->addWidget(qualitySlider_);
  sliderRow->addWidget(qualityValue_);
  optionsColumn->addLayout(sliderRow);
  optionsColumn->addWidget(galleryCheckBox_);
  optionsColumn->addWidget(multipageCheckBox_);
  auto* speedRow = new QHBoxLayout();
  speedRow->addSpacing(22);
  speedRow->addWidget(gifSpeedTitle_);
  speedRow->addSpacing(12);
  speedRow->addWidget(gifSpeed_);
  speedRow->addWidget(gifSpeedUnit_);
  optionsColumn->addLayout(speedRow);
  optionsColumn->addWidget(blackAndWhite_);
  formatLayout->addLayout(formatsColumn);
  formatLayout->addLayout(optionsColumn);

  auto* sizeLayout = new QHBoxLayout(sizeBox_);
  sizeLayout->addWidget(widthRadio_);
  sizeLayout->addWidget(width_);
  sizeLayout->addWidget(heightRadio_);
  sizeLayout->addWidget(height_);

  auto* resolutionLayout = new QGridLayout(resolutionBox_);
  // The percentages rise down each column and then to the right: 50 over 75, 100 over 125, 150
  // over 200, and 300 over the custom choice.
  resolutionLayout->addWidget(percent50_, 0, 0);
  resolutionLayout->addWidget(percent100_, 0, 1);
  resolutionLayout->addWidget(percent150_, 0, 2);
  resolutionLayout->addWidget(percent300_, 0, 3);
  resolutionLayout->addWidget(percent75_, 1, 0);
  resolutionLayout->addWidget(percent125_, 1, 1);
  resolutionLayout->addWidget(percent200_, 1, 2);
  auto* customRow = new QHBoxLayout();
  customRow->addWidget(customPercentRadio_);
  customRow->addWidget(customPercent_);
  customRow->addWidget(percentSign_);
  resolutionLayout->addLayout(customRow, 1, 3);

  auto* sizeArea = new QGridLayout();
  sizeArea->addWidget(imageTitle_, 0, 0);
  sizeArea->addWidget(sizeRadio_, 0, 1);
  sizeArea->addWidget(sizeBox_, 0, 2);
  sizeArea->addWidget(dpiRadio_, 1, 1);
  sizeArea->addWidget(resolutionBox_, 1, 2);
  // Spare width is shared 1 to 1 to 5, so the two boxes in the last column get five sevenths of
  // it.
  sizeArea->setColumnStretch(0, 1);
  sizeArea->setColumnStretch(1, 1);
  sizeArea->setColumnStretch(2, 5);

  // The button box arranges the buttons by role in the order usual on the platform. Only accepting
  // and rejecting are connected here; the reset button gets its connection in Connect.
  auto* buttonBox = new QDialogButtonBox(this);
  buttonBox->addButton(convertButton_, QDialogButtonBox::AcceptRole);
  buttonBox->addButton(cancelButton_, QDialogButtonBox::RejectRole);
  buttonBox->addButton(resetButton_, QDialogButtonBox::ResetRole);
  connect(buttonBox, &QDialogButtonBox::accepted, this, &ImagesDialog::accept);
  connect(buttonBox, &QDialogButtonBox::rejected, this, &ImagesDialog::reject);
  auto* bottomRow = new QHBoxLayout();
  bottomRow->addSpacing(250);
  bottomRow->addWidget(buttonBox);

  auto* mainLayout = new QVBoxLayout(this);
  mainLayout->setContentsMargins(11, 11, 11, 11);
  // Holds the dialog at the size its layout asks for, so the user cannot resize it.
  mainLayout->setSizeConstraint(QLayout::SetFixedSize);
  mainLayout->addWidget(destinationBox_);
  mainLayout->addWidget(formatBox_);
  mainLayout->addLayout(sizeArea);
  mainLayout->addSpacing(10);
  mainLayout->addLayout(bottomRow);
}

void ImagesDialog::Connect() {
  connect(resetButton_, &QPushButton::clicked, this, &ImagesDialog::Reset);
  connect(qualitySlider_, &QSlider::valueChanged, this, &ImagesDialog::SetSliderLabelText);
  connect(sameAsSource_, &QCheckBox::toggled, this, &ImagesDialog::SetBrowseDestinationDisabled);
  connect(browseButton_, &QPushButton::clicked, this, &ImagesDialog::OnBrowseButtonClicked);
  // Each radio button of a mapper reports every toggle; the handlers look at whether the button
  // they are given is now the checked one.
  const auto mapEach = [](QSignalMapper* mapper, std::initializer_list<QRadioButton*> buttons) {
    for (QRadioButton* button : buttons) {
      // Each button is mapped to itself, so a handler receives the button as a QObject and casts
      // it back.
      mapper->setMapping(button, button);
      // qOverload picks the map slot without parameters, which finds the button through the
      // sender; the bool of toggled is dropped.
      connect(button, &QRadioButton::toggled, mapper, qOverload<>(&QSignalMapper::map));
    }
  };
  mapEach(formatMapper_, {bmpRadio_, jpegRadio_, pngRadio_, gifRadio_, tiffRadio_});
  mapEach(sizeDpiMapper_, {sizeRadio_, dpiRadio_});
  mapEach(widthHeightMapper_, {widthRadio_, heightRadio_});
  connect(formatMapper_, &QSignalMapper::mappedObject, this, &ImagesDialog::OnImageFormatChanged);
  connect(sizeDpiMapper_, &QSignalMapper::mappedObject, this, &ImagesDialog::OnSizeDpiChanged);
  connect(widthHeightMapper_, &QSignalMapper::mappedObject, this, &ImagesDialog::OnSizeChanged);
  connect(multipageCheckBox_, &QCheckBox::toggled, this, &ImagesDialog::OnMultipageCheckBoxToggled);
  connect(galleryCheckBox_, &QCheckBox::toggled, this, &ImagesDialog::OnCreateHtmlGalleryCheckBoxChecked);
  connect(customPercentRadio_, &QRadioButton::toggled, this, &ImagesDialog::OnPercentageRadioButtonToggled);
  connect(gifRadio_, &QRadioButton::toggled, this, &ImagesDialog::SetGifSpeedControlsEnabled);
}

// The folder is kept in any case, because Reset puts it into the field. The field itself follows a
// new source only until an accept has saved a destination. On Windows a folder given as C:/docs is
// shown with backslashes.
void ImagesDialog::SetSourceDirectory(const QString& folder) {
  sourceFolder_ = QDir::toNativeSeparators(folder);
  if (saved_.destination.isNull()) destinationEdit_->setText(sourceFolder_);
}

// The numbers follow the order of the buttons: 0 BMP, 1 JPEG, 2 PNG, 3 GIF, 4 TIFF. TIFF is not
// tested, so 4 is also the answer if no button is checked.
int ImagesDialog::GetImageFormat() const {
  if (bmpRadio_->isChecked()) return 0;
  if (jpegRadio_->isChecked()) return 1;
  if (pngRadio_->isChecked()) return 2;
  if (gifRadio_->isChecked()) return 3;
  return 4;
}

// The getters answer even while their control is disabled: the quality is returned for PNG as
// well, so a caller has to look at the format first.
int ImagesDialog::GetJpegQuality() const { return qualitySlider_->value(); }
int ImagesDialog::GetGifSecondsPerPage() const { return gifSpeed_->value(); }
bool ImagesDialog::IsMultipage() const { return multipageCheckBox_->isChecked(); }
bool ImagesDialog::IsBlackAndWhite() const { return blackAndWhite_->isChecked(); }
bool ImagesDialog::IsCreateHtmlGallery() const { return galleryCheckBox_->isChecked(); }
bool ImagesDialog::IsDpiSelected() const { return dpiRadio_->isChecked(); }

// The factor for the chosen percentage: a custom 130 gives 1.3, and the field's range of 1 to 1000
// gives 0.01 to 10. The 100% button is not tested, as it shares the final 1.0 with the case of no
// checked button. IsDpiSelected tells whether the factor applies.
double ImagesDialog::GetDpiScale() const {
  if (percent50_->isChecked()) return 0.5;
  if (percent75_->isChecked()) return 0.75;
  if (percent125_->isChecked()) return 1.25;
  if (percent150_->isChecked()) return 1.5;
  if (percent200_->isChecked()) return 2.0;
  if (percent300_->isChecked()) return 3.0;
  if (customPercentRadio_->isChecked()) return customPercent_->value() / 100.0;
  return 1.0;
}

// Tells which of the two sizes the user chose; GetWidth and GetHeight each return their field's
// value either way.
bool ImagesDialog::IsWidthSelected() const { return widthRadio_->isChecked(); }
int ImagesDialog::GetWidth() const { return width_->value(); }
int ImagesDialog::GetHeight() const { return height_->value(); }
QString ImagesDialog::GetDestinationDirectory() const { return destinationEdit_->text(); }

void ImagesDialog::accept() {
  // This copy is what a later cancel returns to.
  SaveState();
  QDialog::accept();
}

// QDialog also comes here for the Escape key and for closing the window, so these put the saved
// choices back just as the button does.
void ImagesDialog::reject() {
  RestoreState();
  QDialog::reject();
}

void ImagesDialog::OnCancelButtonClicked() { reject(); }

void ImagesDialog::SaveState() {
  saved_.sameAsSource = sameAsSource_->isChecked();
  saved_.destination = destinationEdit_->text();
  // checkedButton is null when nothing in the group is checked, and the cast passes that on;
  // RestoreState tests each saved button for it.
  saved_.format = qobject_cast<QRadioButton*>(formatChoices_->checkedButton());
  saved_.galleryChecked = galleryCheckBox_->isChecked();
  saved_.galleryEnabled = galleryCheckBox_->isEnabled();
  saved_.multipageEnabled = multipageCheckBox_->isEnabled();
  saved_.multipageChecked = multipageCheckBox_->isChecked();
  saved_.gifSpeed = static_cast<quint8>(gifSpeed_->value());
  saved_.blackAndWhite = blackAndWhite_->isChecked();
  saved_.sizeOrDpi = qobject_cast<QRadioButton*>(sizeDpiChoices_->checkedButton());
  saved_.widthOrHeight = qobject_cast<QRadioButton*>(widthHeightChoices_->checkedButton());
  saved_.percentage = qobject_cast<QRadioButton*>(percentageChoices_->checkedButton());
  saved_.customPercentage = static_cast<quint16>(customPercent_->value());
}

void ImagesDialog::RestoreState() {
  sameAsSource_->setChecked(saved_.sameAsSource);
  destinationEdit_->setText(saved_.destination);
  // The format goes before the check boxes, because its handler may untick and disable multipage.
  // Put back later, it could undo what the lines below restore.
  if (saved_.format) saved_.format->setChecked(true);
  // The check states go first: toggling multipage disables the gallery and toggling the gallery
  // changes multipage, so the saved enabled states are set once both have settled.
  galleryCheckBox_->setChecked(saved_.galleryChecked);
  multipageCheckBox_->setChecked(saved_.multipageChecked);
  galleryCheckBox_->setEnabled(saved_.galleryEnabled);
  multipageCheckBox_->setEnabled(saved_.multipageEnabled);
  gifSpeed_->setValue(saved_.gifSpeed);
  blackAndWhite_->setChecked(saved_.blackAndWhite);
  // If this changes the mode, OnSizeDpiChanged enables the field of the side checked at that
  // moment; the next line then corrects it through OnSizeChanged. Going from DPI with height to a
  // saved size with width enables the height field first, then swaps it for the width field.
  if (saved_.sizeOrDpi) saved_.sizeOrDpi->setChecked(true);
  if (saved_.widthOrHeight) saved_.widthOrHeight->setChecked(true);
  if (saved_.percentage) saved_.percentage->setChecked(true);
  customPercent_->setValue(saved_.customPercentage);
}

void ImagesDialog::Reset() {
  // If the box was unticked, its toggle also disables the destination field and the browse button;
  // the text is set separately below.
  sameAsSource_->setChecked(true);
  destinationEdit_->setText(sourceFolder_);
  // Has to come before the check boxes. When GIF or TIFF with multipage was chosen, the format
  // handler unticks multipage, which disables the gallery, and then enables the gallery again. The
  // later setChecked(false) on multipage changes nothing, sends no signal and so leaves the
  // gallery enabled.
  bmpRadio_->setChecked(true);
  galleryCheckBox_->setChecked(false);
  galleryCheckBox_->setEnabled(true);
  multipageCheckBox_->setChecked(false);
  multipageCheckBox_->setEnabled(false);
  gifSpeed_->setValue(kImagesDefaultGifSpeed);
  blackAndWhite_->setChecked(false);
  // Size mode first, then width: the handler of the mode may enable the height field if height was
  // chosen, and checking the width button then moves the enabled state to the width field.
  sizeRadio_->setChecked(true);
  widthRadio_->setChecked(true);
  width_->setValue(kImagesDefaultSize);
  height_->setValue(kImagesDefaultSize);
  percent100_->setChecked(true);
  customPercent_->setValue(kImagesDefaultPercentage);
}

void ImagesDialog::SetSliderLabelText(int value) {
  qualityValue_->setText(QString::number(value) + QLatin1Char('%'));
}

// Takes the check state of the box directly: ticked means that the folder can be neither typed nor
// browsed for. The text in the field is left alone.
void ImagesDialog::SetBrowseDestinationDisabled(bool disabled) {
  destinationEdit_->setDisabled(disabled);
  browseButton_->setDisabled(disabled);
}

void ImagesDialog::OnBrowseButtonClicked() {
  const QString folder = ChooseFolder(this, tr("Choose Folder"), QString());
  // An empty result leaves the folder in the field as it was.
  if (!folder.isEmpty()) destinationEdit_->setText(QDir::toNativeSeparators(folder));
}

void ImagesDialog::OnImageFormatChanged(QObject* choice) {
  auto* radio = qobject_cast<QRadioButton*>(choice);
  // One switch of format reports two buttons, the one that went off and the one that went on; only
  // the latter is acted upon.
  if (!radio || !radio->isChecked()) return;
  if (radio == gifRadio_ || radio == tiffRadio_) {
    qualitySlider_->setEnabled(false);
    // A gallery and a multipage picture exclude each other, so multipage is offered only while the
    // gallery is unticked.
    if (!galleryCheckBox_->isChecked()) multipageCheckBox_->setEnabled(true);
    return;
  }
  qualitySlider_->setEnabled(radio == jpegRadio_);
  // The order matters: unticking multipage runs OnMultipageCheckBoxToggled, which disables the
  // gallery. Enabling the gallery has to come last, or it would stay disabled after a switch from
  // a multipage GIF to PNG.
  multipageCheckBox_->setChecked(false);
  multipageCheckBox_->setEnabled(false);
  galleryCheckBox_->setEnabled(true);
}

void ImagesDialog::OnMultipageCheckBoxToggled(bool checked) {
  galleryCheckBox_->setEnabled(false);
  SetGifSpeedControlsEnabled(checked);
}

void ImagesDialog::OnCreateHtmlGalleryCheckBoxChecked(bool checked) {
  // For the other formats there is nothing to do, since OnImageFormatChanged has already disabled
  // multipage.
  if (gifRadio_->isChecked() || tiffRadio_->isChecked()) multipageCheckBox_->setEnabled(!checked);
}

void ImagesDialog::OnSizeDpiChanged(QObject* choice) {
  auto* radio = qobject_cast<QRadioButton*>(choice);
  if (!radio || !radio->isChecked()) return;
  const bool size = radio == sizeRadio_;
  widthRadio_->setEnabled(size);
  heightRadio_->setEnabled(size);
  // The field of the chosen side is the only one enabled. With size and width chosen, the width
  // field is on and the height field off; with DPI chosen, both are off.
  width_->setEnabled(size && widthRadio_->isChecked());
  height_->setEnabled(size && !widthRadio_->isChecked());
  // This reaches only the radio buttons. The custom field depends on the custom button as well, so
  // the next call settles it separately.
  SetPercentagesEnabled(!size);
  UpdateCustomPercentageField();
}

void ImagesDialog::OnSizeChanged(QObject* choice) {
  auto* radio = qobject_cast<QRadioButton*>(choice);
  if (!radio || !radio->isChecked()) return;
  // While the resolution is chosen both fields stay disabled, also when a saved width or
  // height choice is put back.
  const bool size = sizeRadio_->isChecked();
  width_->setEnabled(size && radio == widthRadio_);
  height_->setEnabled(size && radio == heightRadio_);
}

// Runs both when the custom choice goes on and when it goes off. The argument is not needed,
// because the state is read from the buttons.
void ImagesDialog::OnPercentageRadioButtonToggled(bool) { UpdateCustomPercentageField(); }

void ImagesDialog::SetGifSpeedControlsEnabled(bool enabled) {
  gifSpeedTitle_->setEnabled(enabled);
  gifSpeed_->setEnabled(enabled);
  gifSpeedUnit_->setEnabled(enabled);
}

// Goes through the group, so a percentage added to it in the constructor is covered without a
// change here.
void ImagesDialog::SetPercentagesEnabled(bool enabled) {
  for (QAbstractButton* percentage : percentageChoices_->buttons()) percentage->setEnabled(enabled);
}

void ImagesDialog::UpdateCustomPercentageField() {
  // Both conditions are needed: with DPI and 150% chosen the field stays disabled, and so it does
  // when custom is still checked but size mode is on.
  const bool enabled = dpiRadio_->isChecked() && customPercentRadio_->isChecked();
  customPercent_->setEnabled(enabled);
  percentSign_->setEnabled(enabled);
}

void ImagesDialog::paintEvent(QPaintEvent*) {
  const int f = footerPixmap_.height();
  // The points are worked out from the current size at each paint: a dialog 700 wide and 600 high
  // gives (0, 545) and (700, 55).
  PaintFlatConversionDialog(this, f, QPointF(0, height() - 55), QPointF(width(), 55));
}

}  // namespace Velmora::Kax
