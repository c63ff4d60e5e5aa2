/*
 * Shows the conversion options on two tabs and moves them between the controls, the engine's
 * Tolk::Options and the program's own settings. LoadKax and LoadTolk fill the controls, SaveKax
 * and SaveTolk take them back, and the slots grey out or force controls that depend on others. The
 * engine's lengths are in points while the boxes show a unit the user picks; lengths_ ties each
 * box to its limit in inches and to the points it was loaded with. Many setters run connected
 * slots, so the order of calls matters in the loading and preset code.
 */
#include "Kax/Dialogs/optionsdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QIntValidator>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalMapper>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Kax/Dialogs/advancedoptionsdialog.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/conversions.h"
#include "Kax/error.h"
#include "Kax/errorhandler.h"
#include "Kax/errortexts.h"
#include "Kax/filesystem.h"
#include "Kax/geometry.h"
#include "Kax/messageslogger.h"
#include "engine/base/error.h"

namespace Velmora::Kax {

namespace {

// The units of ConvertUnits and of the setting Conversion/OptionsCommonUnit.
constexpr int kOptInches = 0;
// The unit in which Tolk::Options gives and takes its lengths.
constexpr int kOptPoints = 3;
// The unit of each item of the unit box ("Inches", "Points", "CMs", "MMs").
constexpr int kOptUnitOfItem[] = {0, 3, 1, 2};

// An index outside the table, such as the -1 of a box with no selection, reads as inches.
int OptUnitOfItem(int index) { return index >= 0 && index < 4 ? kOptUnitOfItem[index] : kOptInches; }

// The inverse of OptUnitOfItem: unit 3 is found at item 1, so "Points" is selected. An unknown
// unit gives -1, and LoadKax then leaves the box alone.
int OptItemOfUnit(int unit) {
  for (int i = 0; i < 4; ++i)
    if (kOptUnitOfItem[i] == unit) return i;
  return -1;
}

// What a two-decimal spin box shows for `value`.
double OptShownValue(double value) { return std::round(value * 100.0) / 100.0; }

// Checks the `number`th of the buttons, counted from 1; another number checks none.
void OptCheckNumber(std::initializer_list<QRadioButton*> buttons, int number) {
  // A number out of range leaves the group as it stands instead of clearing it.
  if (number >= 1 && number <= static_cast<int>(buttons.size()))
    buttons.begin()[number - 1]->setChecked(true);
}

// The number, counted from 1, of the checked one of the buttons; 0 when none is.
int OptCheckedNumber(std::initializer_list<QRadioButton*> buttons) {
  // SaveTolkTo relies on the 0 to leave an option untouched when no button is checked.
  int number = 0;
  for (QRadioButton* button : buttons) {
    ++number;
    if (button->isChecked()) return number;
  }
  return 0;
}

// This and the two helpers below give each control an object name, by which findChild and style
// sheets can address it.
QCheckBox* OptCheckBox(const QString& text, const char* name, QWidget* parent) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QLatin1String(name));
  return box;
}

QRadioButton* OptRadio(const QString& text, const char* name, QWidget* parent) {
  auto* button = new QRadioButton(text, parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

QLabel* OptLabel(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

// Radio buttons with the same parent exclude one another by default. The standard-conversion box
// holds three independent sets under one parent, so without a group each, picking a line-break
// choice would uncheck the formatting mode.
QButtonGroup* OptGroup(QObject* parent, std::initializer_list<QRadioButton*> buttons) {
  auto* group = new QButtonGroup(parent);
  group->setExclusive(true);
  for (QRadioButton* button : buttons) group->addButton(button);
  return group;
}

// The maximum is left at Qt's default here. It depends on the unit, and SetLengthLimits sets it
// before a value is loaded.
QDoubleSpinBox* OptLengthBox(const char* name, QWidget* parent) {
  auto* box = new QDoubleSpinBox(parent);
  box->setObjectName(QLatin1String(name));
  box->setDecimals(2);
  box->setMinimum(0);
  box->setSingleStep(0.01);
  return box;
}

QHBoxLayout* OptIndentedRow(int indent) {
  auto* row = new QHBoxLayout;
  row->addSpacing(indent);
  return row;
}

}  // namespace

// Builds and connects the controls but loads no option values; that is the work of LoadKax and
// LoadTolk. Of the five push buttons only Cancel gets a slot here. The signals are connected last,
// when every control the slots touch exists.
OptionsDialog::OptionsDialog(Tolk::Options* options, QWidget* parent)
    : QDialog(parent), options_(options), errorHandler_(new ErrorHandler(this)) {
  setObjectName(QStringLiteral("OptionsDialog"));
  setWindowTitle(tr("Options..."));
  setWindowIcon(QIcon(GetResDirPath(false) + QStringLiteral("/Images/OptionsDialog/menuicon_word.png")));
  // Taking the controls can fail on a value the engine refuses; the user is told which.
  connect(errorHandler_, &ErrorHandler::ErrorThrown, this, &OptionsDialog::ShowError);

  tabWidget_ = new QTabWidget(this);
  tabWidget_->setObjectName(QStringLiteral("OptionsDialog_m_tabWidget"));
  tabWidget_->addTab(BuildGeneralTab(), tr("     General     "));
  tabWidget_->addTab(BuildWordTab(), tr("MS Word Conversion Parameters"));

  commonUnit_ = new QComboBox(this);
  commonUnit_->setObjectName(QStringLiteral("OptionsDialog_m_commonUnitComboBox"));
  commonUnit_->addItems({tr("Inches"), tr("Points"), tr("CMs"), tr("MMs")});
  commonUnit_->setMinimumWidth(80);
  commonUnit_->setMaximumWidth(100);
  commonUnit_->setMaximumHeight(22);
  const auto button = [this](const QString& text, const char* name, int width, int height) {
    auto* push = new QPushButton(text, this);
    push->setObjectName(QLatin1String(name));
    push->setFixedSize(width, height);
    // In a QDialog an auto-default button is pressed by Enter, so typing a value and confirming it
    // with Enter would otherwise trigger one of these.
    push->setAutoDefault(false);
    return push;
  };
  restoreButton_ = button(tr("Restore Standard"), "OptionsDialog_m_restoreButton", 120, 26);
  setButton_ = button(tr("Set as Default"), "OptionsDialog_m_setButton", 120, 26);
  saveButton_ = button(tr("Save To File..."), "OptionsDialog_m_saveButton", 120, 26);
  okButton_ = button(tr("OK"), "OptionsDialog_m_okButton", 122, 33);
  cancelButton_ = button(tr("Cancel"), "OptionsDialog_m_cancelButton", 122, 33);

  auto* unitRow = new QHBoxLayout;
  unitRow->addStretch();
  unitRow->addWidget(commonUnit_);
  unitRow->addWidget(restoreButton_);
  unitRow->addWidget(setButton_);
  unitRow->addWidget(saveButton_);
  auto* okRow = new QHBoxLayout;
  okRow->addStretch();
  okRow->addWidget(okButton_);
  okRow->addWidget(cancelButton_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(11, 11, 11, 11);
  layout->addWidget(tabWidget_);
  layout->addSpacing(8);
  layout->addLayout(unitRow);
  layout->addSpacing(20);
  layout->addLayout(okRow);
  // The dialog follows its layout's size and cannot be dragged larger.
  // OptionsDialogTabCurrentChanged changes that size with the page.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(autoSpacing_, &QCheckBox::stateChanged, this, &OptionsDialog::AutoSpacingCheckBoxStateChanged);
  connect(customMargins_, &QRadioButton::toggled, this, &OptionsDialog::UseCustomMarginsRadioButtonToggled);
  connect(placeAllImages_, &QCheckBox::stateChanged, this,
          &OptionsDialog::UsePlaceAllImagesCheckBoxStateChanged);
  // Turns the two clicks into one slot call with id 0 for automatic and 1 for manual. clicked is
  // not emitted by setChecked, so LoadTolk has to set the dependent boxes' enabling itself.
  graphicsMapper_ = new QSignalMapper(this);
  graphicsMapper_->setMapping(autoGraphics_, 0);
  graphicsMapper_->setMapping(manualGraphics_, 1);
  connect(autoGraphics_, &QRadioButton::clicked, graphicsMapper_, qOverload<>(&QSignalMapper::map));
  connect(manualGraphics_, &QRadioButton::clicked, graphicsMapper_, qOverload<>(&QSignalMapper::map));
  connect(graphicsMapper_, &QSignalMapper::mappedInt, this, &OptionsDialog::GraphicsAndImagesRadioButtons);
  connect(insertHeaders_, &QCheckBox::stateChanged, this, &OptionsDialog::InsertHeaderCheckBoxStateChanged);
  connect(autoHeaders_, &QCheckBox::stateChanged, this,
          &OptionsDialog::AutoCalculateHeadersCheckBoxStateChanged);
  connect(useTables_, &QCheckBox::stateChanged, this, &OptionsDialog::UseTablesCheckBoxStateChanged);
  connect(insertFooters_, &QCheckBox::stateChanged, this, &OptionsDialog::InsertFootersCheckBoxStateChanged);
  connect(autoFooters_, &QCheckBox::stateChanged, this,
          &OptionsDialog::AutoCalculateFootersCheckBoxStateChanged);
  // toggled is emitted by the button going off as well as by the one going on, so these three
  // slots act only on true.
  connect(keepLayout_, &QRadioButton::toggled, this, &OptionsDialog::KeepLayoutRadioButtonToggled);
  connect(moreEditable_, &QRadioButton::toggled, this, &OptionsDialog::MoreEditableRadioButtonToggled);
  connect(custom_, &QRadioButton::toggled, this, &OptionsDialog::CustomRadioButtonToggled);
  connect(tabWidget_, &QTabWidget::currentChanged, this, &OptionsDialog::OptionsDialogTabCurrentChanged);
  // Connected after addItems, which selects the first item of an empty box. With the slot already
  // attached, that would write inches over the user's stored unit.
  connect(commonUnit_, &QComboBox::currentIndexChanged, this, &OptionsDialog::OnCommonUnitChange);
  connect(cancelButton_, &QPushButton::clicked, this, &OptionsDialog::reject);

  // Opens the advanced table with Ctrl+A from anywhere in this window. A text field that has the
  // focus still claims the keys for select all.
  auto* advanced = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), this);
  advanced->setContext(Qt::WindowShortcut);
  connect(advanced, &QShortcut::activated, this, &OptionsDialog::OnAdvancedOptionsDialog);
}

OptionsDialog::~OptionsDialog() = default;

// The page is made without a parent; addTab in the constructor takes it over. The members set here
// are used by LoadTolk and SaveTolkTo without a null check, so both tabs must be built first.
QWidget* OptionsDialog::BuildGeneralTab() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("OptionsDialog_m_generalTab"));

  auto* spacingBox = new QGroupBox(tr("Auto-spacing"), page);
  spacingBox->setObjectName(QStringLiteral("OptionsDialog_m_autoSpacingGroupBox"));
  autoSpacing_ =
      OptCheckBox(tr("Auto-spacing between &words"), "OptionsDialog_m_autoSpacingCheckBox", spacingBox);
  autoSpacingNumbers_ = OptCheckBox(tr("Auto-spacing between close &numbers"),
                                    "OptionsDialog_m_autoSpacingNumbersCheckBox", spacingBox);
  standardGap_ = OptRadio(tr("Stan&dard"), "OptionsDialog_m_standardRadioButton", spacingBox);
  smallerGap_ = OptRadio(tr("S&maller"), "OptionsDialog_m_smallerRadioButton", spacingBox);
  OptGroup(this, {standardGap_, smallerGap_});
  auto* gapRow = new QHBoxLayout;
  gapRow->addWidget(
      OptLabel(tr("Gap (between letters) treated as space:"), "OptionsDialog_m_gapLabel", spacingBox));
  gapRow->addWidget(standardGap_);
  gapRow->addWidget(smallerGap_);
  gapRow->addStretch();
  auto* spacingLayout = new QVBoxLayout(spacingBox);
  spacingLayout->addWidget(autoSpacing_);
  spacingLayout->addWidget(autoSpacingNumbers_);
  spacingLayout->addLayout(gapRow);

  auto* unrecognizedBox = new QGroupBox(tr("Unrecognized symbols"), page);
  unrecognizedBox->setObjectName(QStringLiteral("OptionsDialog_m_showUnrecognizedGroupBox"));
  showUnrecognized_ = OptCheckBox(tr("&Replace by '%1' (U+00A4)").arg(QChar(0x00A4)),
                                  "OptionsDialog_m_showUnrecognizedCheckBox", unrecognizedBox);
  showUnrecognizedFromOCR_ =
      OptCheckBox(tr("Get &from OCR"), "OptionsDialog_m_showUnrecognizedFromOCRCheckBox", unrecognizedBox);
  auto* unrecognizedLayout = new QHBoxLayout(unrecognizedBox);
  unrecognizedLayout->addWidget(showUnrecognized_);
  unrecognizedLayout->addWidget(showUnrecognizedFromOCR_);
  unrecognizedLayout->addStretch();

  eliminateForAll_ = OptRadio(tr("for &all conversions"), "OptionsDialog_m_forAllRadioButton", page);
  keepAllCharacters_ =
      OptRadio(tr("keep all characters"), "OptionsDialog_m_keepAllCharactersRadioButton", page);
  // Neither button takes the keyboard focus, so Tab passes over them; a mouse click still checks
  // them.
  eliminateForAll_->setFocusPolicy(Qt::NoFocus);
  keepAllCharacters_->setFocusPolicy(Qt::NoFocus);
  OptGroup(this, {eliminateForAll_, keepAllCharacters_});
  auto* eliminateRow = new QHBoxLayout;
  eliminateRow->addWidget(OptLabel(tr("Eliminate Repeated Characters (if more than 5):"),
                                   "OptionsDialog_m_eliminateLabel", page));
  eliminateRow->addWidget(eliminateForAll_);
  eliminateRow->addWidget(keepAllCharacters_);
  eliminateRow->addStretch();

  retainFontNames_ =
      OptCheckBox(tr("&Retain Problematic Font Names from the PDF"), "OptionsDialog_m_retainCheckBox", page);

  resolution_ = new QComboBox(page);
  resolution_->setObjectName(QStringLiteral("OptionsDialog_m_backImageResComboBox"));
  resolution_->setEditable(true);
  // A typed number stays in the edit field and does not join the list. SaveTolkTo therefore reads
  // the text and not the data of the current item.
  resolution_->setInsertPolicy(QComboBox::NoInsert);
  // The engine's range: a smaller number would be refused when the controls are taken.
  resolution_->setValidator(new QIntValidator(18, 1200, resolution_));
  auto* resolutionRow = new QHBoxLayout;
  resolutionRow->addWidget(
      OptLabel(tr("Background image resolution:"), "OptionsDialog_m_backImageResLabel", page));
  resolutionRow->addWidget(resolution_);
  resolutionRow->addWidget(OptLabel(tr("samples per inch"), "OptionsDialog_m_backImageResUnitLabel", page));
  resolutionRow->addStretch();

  openAfterConversion_ =
      OptCheckBox(tr("Open file after conversion"), "OptionsDialog_m_openAfterConversionCheckBox", page);

  auto* ocrBox = new QGroupBox(tr("OCR"), page);
  ocrBox->setObjectName(QStringLiteral("OptionsDialog_m_ocrGroupBox"));
  autoSpacingOCR_ =
      OptCheckBox(tr("Auto-Spacing between words"), "OptionsDialog_m_autoSpacingOCRCheckBox", ocrBox);
  extractImages_ = OptCheckBox(tr("Extract &images"), "OptionsDialog_m_imagesExtractingCheckBox", ocrBox);
  ocrMode_ = new QComboBox(ocrBox);
  ocrMode_->setObjectName(QStringLiteral("OptionsDialog_m_ocrComboBox"));
  // The order is fixed by the engine's mode numbers: item index plus one is the mode, so the third
  // item is mode 3. LoadTolk and SaveTolkTo both count on it.
  ocrMode_->addItems(
      {tr("Default"), tr("Perform Image-Based Conversion (OCR)"), tr("No Image-Based Conversion (OCR)")});
  convertImagePages_ = OptCheckBox(tr("Do not use OCR for whole &page images"),
                                   "OptionsDialog_m_convertImageCheckBox", ocrBox);
  auto* ocrRow = new QHBoxLayout;
  ocrRow->addWidget(OptLabel(tr("OCR mode:"), "OptionsDialog_m_ocrLabel", ocrBox));
  ocrRow->addWidget(ocrMode_);
  ocrRow->addStretch();
  auto* ocrLayout = new QVBoxLayout(ocrBox);
  ocrLayout->addWidget(autoSpacingOCR_);
  ocrLayout->addWidget(extractImages_);
  ocrLayout->addLayout(ocrRow);
  ocrLayout->addWidget(convertImagePages_);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(spacingBox);
  layout->addWidget(unrecognizedBox);
  layout->addLayout(eliminateRow);
  layout->addWidget(retainFontNames_);
  layout->addLayout(resolutionRow);
  layout->addWidget(openAfterConversion_);
  layout->addWidget(ocrBox);
  layout->addStretch();
  return page;
}

// Besides building the page, it fills lengths_ at its end. The length functions and several slots
// index that table, so they must not run before this has returned.
QWidget* OptionsDialog::BuildWordTab() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("OptionsDialog_m_wordTab"));

  auto* marginBox = new QGroupBox(tr("Page margins"), page);
  marginBox->setObjectName(QStringLiteral("OptionsDialog_m_pageMarginGroupBox"));
  marginBox->setMaximumWidth(300);
  calculateMargins_ =
      OptRadio(tr("&Calculate margins"), "OptionsDialog_m_calculateMarginRadioButton", marginBox);
  defaultMargins_ =
      OptRadio(tr("&Use Default Margins"), "OptionsDialog_m_useDefaultMarginRadioButton", marginBox);
  customMargins_ = OptRadio(tr("Use c&ustom:"), "OptionsDialog_m_useCustomMarginRadioButton", marginBox);
  // LoadTolk counts these from 1 in this order, and SaveTolkTo writes the same numbers: 1
  // calculate, 2 default, 3 custom.
  OptGroup(this, {calculateMargins_, defaultMargins_, customMargins_});
  auto* marginSpin = OptLengthBox("OptionsDialog_m_customMarginSpinBox", marginBox);
  marginSpin->setFixedWidth(80);
  marginSpin->setMinimumHeight(25);
  auto* customRow = new QHBoxLayout;
  customRow->addWidget(customMargins_);
  customRow->addWidget(marginSpin);
  customRow->addStretch();
  auto* marginLayout = new QVBoxLayout(marginBox);
  marginLayout->addWidget(calculateMargins_);
  marginLayout->addWidget(defaultMargins_);
  marginLayout->addLayout(customRow);

  auto* graphicsBox = new QGroupBox(tr("Graphics and Image Management"), page);
  graphicsBox->setObjectName(QStringLiteral("OptionsDialog_m_graphicsManagementGroupBox"));
  graphicsBox->setMinimumWidth(255);
  autoGraphics_ = OptRadio(tr("&Auto detect"), "OptionsDialog_m_autoGraphicsRadioButton", graphicsBox);
  manualGraphics_ = OptRadio(tr("&Manual Settings"), "OptionsDialog_m_manualRadioButton", graphicsBox);
  OptGroup(this, {autoGraphics_, manualGraphics_});
  placeAllImages_ = OptCheckBox(tr("&Place all Images in Background"),
                                "OptionsDialog_m_placeAllImagesCheckBox", graphicsBox);
  vectorGraphics_ = OptCheckBox(tr("&Vector Graphics as Background Image"),
                                "OptionsDialog_m_vectorGraphicsCheckBox", graphicsBox);
  auto* graphicsLayout = new QVBoxLayout(graphicsBox);
  graphicsLayout->addWidget(autoGraphics_);
  graphicsLayout->addWidget(manualGraphics_);
  for (QCheckBox* box : {placeAllImages_, vectorGraphics_}) {
    QHBoxLayout* row = OptIndentedRow(25);
    row->addWidget(box);
    graphicsLayout->addLayout(row);
  }

  auto* topRow = new QHBoxLayout;
  topRow->addWidget(marginBox);
  topRow->addWidget(graphicsBox);

  formatDefault_ = OptRadio(tr("Default"), "OptionsDialog_m_formatDefaultRadioButton", page);
  formatRTF_ = OptRadio(tr("R&TF"), "OptionsDialog_m_formatRTFRadioButton", page);
  formatWord2007_ = OptRadio(tr("Word 2007"), "OptionsDialog_m_formatWord2007RadioButton", page);
  OptGroup(this, {formatDefault_, formatRTF_, formatWord2007_});
  auto* formatRow = new QHBoxLayout;
  formatRow->addWidget(OptLabel(tr("Format:"), "OptionsDialog_m_formatLabel", page));
  formatRow->addWidget(formatDefault_);
  formatRow->addWidget(formatRTF_);
  formatRow->addWidget(formatWord2007_);
  formatRow->addStretch();

  auto* standardBox = new QGroupBox(tr("For Standard Conversion only"), page);
  standardBox->setObjectName(QStringLiteral("OptionsDialog_m_forStandardConversionGroupBox"));
  keepHyphens_ = OptCheckBox(tr("&Keep Hyphens from Source Document"), "OptionsDialog_m_keepHyphensCheckBox",
                             standardBox);
  useTables_ = OptCheckBox(tr("&Use tables"), "OptionsDialog_m_useTablesCheckBox", standardBox);
  auto* hyphensRow = new QHBoxLayout;
  hyphensRow->addWidget(keepHyphens_);
  hyphensRow->addSpacing(140);
  hyphensRow->addWidget(useTables_);
  hyphensRow->addStretch();

  auto* columnSpin = OptLengthBox("OptionsDialog_m_columnSpinBox", standardBox);
  columnSpin->setMaximumWidth(50);
  columnSpin->setMinimumHeight(24);
  exactRowHeight_ =
      OptCheckBox(tr("Exact row height"), "OptionsDialog_m_extractRowHeightCheckBox", standardBox);
  auto* columnRow = new QHBoxLayout;
  columnRow->addWidget(OptLabel(tr("Column (Newspaper) Paragraph Minimum Width:"),
                                "OptionsDialog_m_columnLabel", standardBox));
  columnRow->addWidget(columnSpin);
  columnRow->addSpacing(80);
  columnRow->addWidget(exactRowHeight_);
  columnRow->addStretch();

  keepLayout_ = OptRadio(tr("Keep layout"), "OptionsDialog_m_keepLayoutRadioButton", standardBox);
  moreEditable_ = OptRadio(tr("More editable"), "OptionsDialog_m_moreEditableRadioButton", standardBox);
  custom_ = OptRadio(tr("Custom"), "OptionsDialog_m_customRadioButton", standardBox);
  OptGroup(this, {keepLayout_, moreEditable_, custom_});

  lineBreaksLabel_ =
      OptLabel(tr("Amount of line breaks:"), "OptionsDialog_m_lessLineBreaksLabel", standardBox);
  lineBreaksBest_ =
      OptRadio(tr("For best layout"), "OptionsDialog_m_lessLineBreaksDefaultRadioButton", standardBox);
  lineBreaksFewer_ = OptRadio(tr("Fewer"), "OptionsDialog_m_lessLineBreaksFewerRadioButton", standardBox);
  lineBreaksMinimum_ =
      OptRadio(tr("Minimum"), "OptionsDialog_m_lessLineBreaksMinimumRadioButton", standardBox);
  OptGroup(this, {lineBreaksBest_, lineBreaksFewer_, lineBreaksMinimum_});
  QHBoxLayout* lineBreaksRow = OptIndentedRow(30);
  // The element type is spelled out because a list mixing labels and radio buttons has no common
  // type to deduce.
  for (QWidget* widget : std::initializer_list<QWidget*>{lineBreaksLabel_, lineBreaksBest_, lineBreaksFewer_,
                                                         lineBreaksMinimum_})
    lineBreaksRow->addWidget(widget);
  lineBreaksRow->addStretch();

  insertHeaders_ = OptCheckBox(tr("Insert &Headers"), "OptionsDialog_m_insertHeadersCheckBox", standardBox);
  insertFooters_ = OptCheckBox(tr("Insert &Footers"), "OptionsDialog_m_insertFootersCheckBox", standardBox);
  QHBoxLayout* insertRow = OptIndentedRow(30);
  insertRow->addWidget(insertHeaders_);
  insertRow->addSpacing(10);
  insertRow->addWidget(insertFooters_);
  insertRow->addStretch();

  autoHeaders_ =
      OptCheckBox(tr("Auto-calculate"), "OptionsDialog_m_autoCalculateHeadersCheckBox", standardBox);
  autoFooters_ =
      OptCheckBox(tr("Auto-calculate"), "OptionsDialog_m_autoCalculateFootersCheckBox", standardBox);
  QHBoxLayout* autoRow = OptIndentedRow(49);
  autoRow->addWidget(autoHeaders_);
  autoRow->addSpacing(29);
  autoRow->addWidget(autoFooters_);
  autoRow->addStretch();

  headerValueLabel_ = OptLabel(tr("Header value:"), "OptionsDialog_m_headerValueLabel", standardBox);
  footerValueLabel_ = OptLabel(tr("Footer value:"), "OptionsDialog_m_footerValueLabel", standardBox);
  auto* headerSpin = OptLengthBox("OptionsDialog_m_headerSpinBox", standardBox);
  auto* footerSpin = OptLengthBox("OptionsDialog_m_footerSpinBox", standardBox);
  for (QDoubleSpinBox* spin : {headerSpin, footerSpin}) {
    spin->setFixedWidth(50);
    spin->setMinimumHeight(24);
  }
  QHBoxLayout* valueRow = OptIndentedRow(51);
  valueRow->addWidget(headerValueLabel_);
  valueRow->addWidget(headerSpin);
  valueRow->addSpacing(92);
  valueRow->addWidget(footerValueLabel_);
  valueRow->addWidget(footerSpin);
  valueRow->addStretch();

  maxFontSizeLabel_ =
      OptLabel(tr("Max font size for Header/Footer:"), "OptionsDialog_m_maxFontSizeLabel", standardBox);
  maxFontSize_ = new QSpinBox(standardBox);
  maxFontSize_->setObjectName(QStringLiteral("OptionsDialog_m_maxFontSizeSpinBox"));
  // The box clips what setValue gives it, so a loaded size of 3 would show as 5.
  maxFontSize_->setRange(5, 40);
  maxFontSize_->setFixedWidth(50);
  maxFontSize_->setMinimumHeight(24);
  pointsLabel_ = OptLabel(tr("points"), "OptionsDialog_m_pointsLabel", standardBox);
  QHBoxLayout* fontRow = OptIndentedRow(30);
  fontRow->addWidget(maxFontSizeLabel_);
  fontRow->addWidget(maxFontSize_);
  fontRow->addWidget(pointsLabel_);
  fontRow->addStretch();

  anchorLabel_ = OptLabel(tr("Anchor graphics:"), "OptionsDialog_m_anchorLabel", standardBox);
  toPage_ = OptRadio(tr("to pa&ge"), "OptionsDialog_m_toPageRadioButton", standardBox);
  toParagraph_ = OptRadio(tr("to pa&ragraph"), "OptionsDialog_m_toParagraphRadioButton", standardBox);
  OptGroup(this, {toPage_, toParagraph_});
  QHBoxLayout* anchorRow = OptIndentedRow(30);
  anchorRow->addWidget(anchorLabel_);
  anchorRow->addWidget(toPage_);
  anchorRow->addWidget(toParagraph_);
  anchorRow->addStretch();

  auto* standardLayout = new QVBoxLayout(standardBox);
  standardLayout->addLayout(hyphensRow);
  standardLayout->addLayout(columnRow);
  standardLayout->addWidget(OptLabel(tr("Formatting:"), "OptionsDialog_m_formattingLabel", standardBox));
  standardLayout->addWidget(keepLayout_);
  standardLayout->addWidget(moreEditable_);
  standardLayout->addWidget(custom_);
  for (QHBoxLayout* row : {lineBreaksRow, insertRow, autoRow, valueRow, fontRow, anchorRow})
    standardLayout->addLayout(row);

  auto* layout = new QVBoxLayout(page);
  layout->addLayout(topRow);
  layout->addLayout(formatRow);
  layout->addWidget(standardBox);
  layout->addStretch();

  // Each entry holds the box, its upper limit in inches and the loaded value in points, which
  // LoadLength fills in. The column limit of 10 inches, for example, becomes 720 when the box
  // shows points and 254 in millimetres. A new length needs an entry here as well as load and save
  // lines.
  lengths_[MarginLength] = {marginSpin, 1.0, 0};
  lengths_[ColumnLength] = {columnSpin, 10.0, 0};
  lengths_[HeaderLength] = {headerSpin, 1.5, 0};
  lengths_[FooterLength] = {footerSpin, 1.5, 0};
  return page;
}

void OptionsDialog::accept() { QDialog::accept(); }

void OptionsDialog::reject() { QDialog::reject(); }

// Bypasses QDialog's handler, which would call reject(). The event stays accepted, so the window
// hides without passing through reject().
void OptionsDialog::closeEvent(QCloseEvent*) {}

void OptionsDialog::paintEvent(QPaintEvent*) {
  constexpr int kFooterBand = 58;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // A dialog 500 high gets its dark band from 442 down. One lower than the band would give a
  // negative top, so it is cut to 0 and the band covers everything.
  const int bandTop = std::max(0, height() - kFooterBand);
  painter.fillRect(QRect(0, 0, width(), bandTop), QColor(223, 223, 223));
  QLinearGradient gradient(0, bandTop, 0, height());
  gradient.setColorAt(0, QColor(10, 10, 10));
  gradient.setColorAt(1, QColor(63, 63, 63));
  painter.fillRect(QRect(0, bandTop, width(), height() - bandTop), gradient);
}

void OptionsDialog::ShowError(const Kax::Error& error) { KaxErrorMessageDialog::ShowError(error, this); }

// Must run before values are loaded in that unit: a spin box clips to its range, so a margin of 50
// points set against a maximum of 1 inch would come out as 1.
void OptionsDialog::SetLengthLimits(int unit) {
  for (LengthBox& length : lengths_) {
    length.box->setMinimum(0);
    length.box->setMaximum(ConvertUnits(kOptInches, length.inchLimit, unit));
    length.box->setSingleStep(0.01);
  }
}

// Expects the box's limits to be in the same unit already. The remembered points are clamped to
// the same limit the box clips to, so a value beyond it does not look like an edit later. A margin
// of 144 points is remembered as 72 and shown as 1.00 inch.
void OptionsDialog::LoadLength(int which, double points, int unit) {
  LengthBox& length = lengths_[which];
  length.loadedPoints = std::clamp(points, 0.0, ConvertUnits(kOptInches, length.inchLimit, kOptPoints));
  length.box->setValue(ConvertUnits(kOptPoints, points, unit));
}

// Tells a user's edit from mere rounding. A margin of 50 points is 0.6944 inches and shows as
// 0.69. Comparing against the rounded 0.69 finds no change, so the option keeps its 50 instead of
// becoming 0.69 * 72 = 49.68. Typing 0.70 differs by 0.01 and counts as an edit. The unit passed
// must be the one the box currently shows.
bool OptionsDialog::IsLengthChanged(int which, int unit) const {
  const LengthBox& length = lengths_[which];
  const double loaded =
      OptShownValue(std::min(ConvertUnits(kOptPoints, length.loadedPoints, unit), length.box->maximum()));
  // The box moves in steps of 0.01: anything less apart is the same shown value.
  return std::abs(length.box->value() - loaded) > 0.004;
}

// Loads what OptionsFrontend keeps and the engine does not: the display unit, the open-after
// switch and the Word format.
void OptionsDialog::LoadKax() {
  OptionsFrontend& settings = OptionsFrontend::Instance();
  const int unit = settings.GetConversionOptionsCommonUnit();
  // The stored unit equals the selected one by then, so the change slot converts nothing.
  if (const int item = OptItemOfUnit(unit); item >= 0) commonUnit_->setCurrentIndex(item);
  openAfterConversion_->setChecked(settings.GetConversionOpenFileAfterConversion());
  // Any stored number besides 0 and 1 shows as Word 2007, which SaveKax writes back as 2.
  switch (settings.GetConversionMSWordFormat()) {
    case 0:
      formatDefault_->setChecked(true);
      break;
    case 1:
      formatRTF_->setChecked(true);
      break;
    default:
      formatWord2007_->setChecked(true);
      break;
  }
  SetLengthLimits(unit);
}

// Fills the controls from the working options. Setting a check box runs its slot, but only when
// the state really changes, so the enabling that depends on it is set explicitly here too. The
// formatting mode is worked out last, from values already shown.
void OptionsDialog::LoadTolk() {
  const Tolk::Options& o = *options_;
  const int unit = OptionsFrontend::Instance().GetConversionOptionsCommonUnit();
  SetLengthLimits(unit);

  autoSpacing_->setChecked(o.GetForceSpaces());
  autoSpacingNumbers_->setEnabled(o.GetForceSpaces());
  autoSpacingNumbers_->setChecked(o.GetForceSpacesForNumbers());
  // The checked button of an exclusive group cannot be unchecked directly, so it is the call with
  // true that moves the choice.
  standardGap_->setChecked(!o.GetSmallerSpaceGap());
  smallerGap_->setChecked(o.GetSmallerSpaceGap());
  showUnrecognized_->setChecked(o.GetShowInvalidUnicodeChars());
  showUnrecognizedFromOCR_->setChecked(o.GetInvalidUnicodeCharsFromOCR());
  // Both switches on matches neither button: the group keeps what it had.
  if (o.GetEliminateRepeatedChars() && !o.GetEliminateRepeatedForExcelOnly())
    eliminateForAll_->setChecked(true);
  if (!o.GetEliminateRepeatedChars()) keepAllCharacters_->setChecked(true);
  retainFontNames_->setChecked(o.GetKeepOrigFontNames());

  // The list is rebuilt on every load, so an odd value from an earlier load does not stay in it.
  // With 200 samples per inch, findData fails, a fourth item is appended and index 3 is selected.
  resolution_->clear();
  for (int value : {72, 150, 300}) resolution_->addItem(QString::number(value), value);
  const auto spi = static_cast<int>(o.GetBackgroundImageSPI());
  int item = resolution_->findData(spi);
  if (item < 0) {
    resolution_->addItem(QString::number(spi), spi);
    item = resolution_->count() - 1;
  }
  resolution_->setCurrentIndex(item);

  autoSpacingOCR_->setChecked(o.GetForceSpacesForOCR());
  extractImages_->setChecked(o.GetOCRZoning());
  // Modes 1 to 3 become items 0 to 2. Another mode leaves the selection as it was.
  if (o.GetOCRMode() >= 1 && o.GetOCRMode() <= 3) ocrMode_->setCurrentIndex(o.GetOCRMode() - 1);
  convertImagePages_->setChecked(o.GetConvertImagePages());

  OptCheckNumber({calculateMargins_, defaultMargins_, customMargins_}, o.GetPageMargins());
  // Set directly because the toggled slot stays silent when the custom button already had this
  // state.
  lengths_[MarginLength].box->setEnabled(o.GetPageMargins() == 3);
  // One box stands for four margins. With 40 on the left and 60 on the right it loads 144, which
  // LoadLength remembers as 72 and the box shows as 1.00 inch. As long as nobody edits it,
  // IsLengthChanged reports no change and SaveTolkTo keeps all four different margins.
  const bool equalMargins = o.GetLeftMargin() == o.GetRightMargin() &&
                            o.GetLeftMargin() == o.GetTopMargin() && o.GetLeftMargin() == o.GetBottomMargin();
  // Margins that differ show as the most the box holds (1 inch).
  LoadLength(MarginLength, equalMargins ? o.GetLeftMargin() : 144.0, unit);

  autoGraphics_->setChecked(o.GetSmartVectGr());
  manualGraphics_->setChecked(!o.GetSmartVectGr());
  // The place-all box first: its slot sets the vector box, which is set right after.
  placeAllImages_->setChecked(o.GetImagesToBkgrnd());
  placeAllImages_->setEnabled(!o.GetSmartVectGr());
  vectorGraphics_->setChecked(o.GetImagesToBkgrnd() || !o.GetLinesToRTF());
  vectorGraphics_->setEnabled(!o.GetSmartVectGr());

  keepHyphens_->setChecked(o.GetKeepHyphens());
  useTables_->setChecked(o.GetMSWordTables());
  exactRowHeight_->setEnabled(o.GetMSWordTables());
  exactRowHeight_->setChecked(o.GetMSWordTablesExact());
  LoadLength(ColumnLength, o.GetColParMinWidth(), unit);

  OptCheckNumber({lineBreaksBest_, lineBreaksFewer_, lineBreaksMinimum_}, o.GetLineFeeds());
  // The auto-calculate boxes have to be set before SetFootersState and SetHeadersState below,
  // which read them to decide whether the value boxes are open.
  autoHeaders_->setChecked(o.GetAutoHeader());
  autoHeaders_->setEnabled(true);
  SetBandValueEnabled(autoHeaders_, headerValueLabel_, HeaderLength);
  autoFooters_->setChecked(o.GetAutoFooter());
  autoFooters_->setEnabled(true);
  SetBandValueEnabled(autoFooters_, footerValueLabel_, FooterLength);
  // The box holds whole points, so a size of 10.5 shows as 11.
  maxFontSize_->setValue(static_cast<int>(std::lround(o.GetMaxHeadFootFontSize())));
  LoadLength(HeaderLength, o.GetHeaderSize(), unit);
  LoadLength(FooterLength, o.GetFooterSize(), unit);

  SetFootersState(o.GetAddFooter(), true);
  SetHeadersState(o.GetAddHeader(), true);
  SetAnchorGraphicsState(o.GetAnchorGraphicsToPar() ? 1 : 0, true);

  // A preset is recognised only when every option it fixes matches. One line-feed level of 1 with
  // headers switched on, for example, is Custom. This comes last because the presets overwrite the
  // controls, and Custom reads the header, footer and anchor states set just above.
  if (o.GetLineFeeds() == 1 && !o.GetAddHeader() && !o.GetAddFooter() && !o.GetAnchorGraphicsToPar())
    SetFormattingMode(KeepLayout);
  else if (o.GetLineFeeds() == 2 && o.GetAddHeader() && o.GetAutoHeader() && o.GetAddFooter() &&
           o.GetAutoFooter() && o.GetAnchorGraphicsToPar())
    SetFormattingMode(MoreEditable);
  else
    SetFormattingMode(Custom);
}

// Writes the settings LoadKax reads, apart from the unit, which OnCommonUnitChange stores at once.
// Exceptions are logged, reported and turned into false, so none escapes to the caller.
bool OptionsDialog::SaveKax() {
  static constexpr const char* kFunction = "Velmora::Kax::OptionsDialog::SaveKax";
  errorHandler_->ClearError();
  try {
    OptionsFrontend& settings = OptionsFrontend::Instance();
    settings.SetConversionOpenFileAfterConversion(openAfterConversion_->isChecked());
    settings.SetConversionMSWordFormat(formatDefault_->isChecked() ? 0 : formatRTF_->isChecked() ? 1 : 2);
    return true;
  } catch (const Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << ErrorToText(error, true);
    errorHandler_->ReportError(error);
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << "Unknown exception raised";
    errorHandler_->ReportError(Error(ERR_UNKNOWN, kFunction, __LINE__));
  }
  return false;
}

// Writes the controls into the given set. An engine setter may throw on a refused value and leave
// the set partly written, which is why SaveTolk passes a copy.
void OptionsDialog::SaveTolkTo(Tolk::Options& o) const {
  const int unit = OptionsFrontend::Instance().GetConversionOptionsCommonUnit();
  // Converts from the stored unit, which must therefore be the one the boxes show;
  // OnCommonUnitChange keeps the two in step.
  const auto points = [&](int which) { return ConvertUnits(unit, lengths_[which].box->value(), kOptPoints); };

  o.SetForceSpaces(autoSpacing_->isChecked());
  o.SetForceSpacesForNumbers(autoSpacingNumbers_->isChecked());
  o.SetSmallerSpaceGap(smallerGap_->isChecked());
  o.SetShowInvalidUnicodeChars(showUnrecognized_->isChecked());
  o.SetInvalidUnicodeCharsFromOCR(showUnrecognizedFromOCR_->isChecked());
  // Whatever is not keep-all counts as for all. With the second switch off, the saved pair is
  // always one that LoadTolk can match to a button.
  o.SetEliminateRepeatedChars(!keepAllCharacters_->isChecked());
  o.SetEliminateRepeatedForExcelOnly(false);
  o.SetKeepOrigFontNames(retainFontNames_->isChecked());
  // Text that is no number reads as 0, which the engine refuses.
  o.SetBackgroundImageSPI(resolution_->currentText().toUInt(nullptr, 10));

  o.SetForceSpacesForOCR(autoSpacingOCR_->isChecked());
  o.SetOCRZoning(extractImages_->isChecked());
  // An empty selection has index -1 and leaves the mode as it is.
  if (ocrMode_->currentIndex() >= 0) o.SetOCRMode(ocrMode_->currentIndex() + 1);
  o.SetConvertImagePages(convertImagePages_->isChecked());

  o.SetPageMargins(calculateMargins_->isChecked() ? 1 : defaultMargins_->isChecked() ? 2 : 3);
  // Untouched lengths are skipped here and below, so opening and confirming the dialog does not
  // replace exact points by their rounded display.
  if (IsLengthChanged(MarginLength, unit)) {
    const double margin = points(MarginLength);
    o.SetLeftMargin(margin);
    o.SetRightMargin(margin);
    o.SetTopMargin(margin);
    o.SetBottomMargin(margin);
  }

  o.SetSmartVectGr(autoGraphics_->isChecked());
  o.SetImagesToBkgrnd(placeAllImages_->isChecked());
  // The option is the opposite of the box: vector graphics as a background image means that lines
  // are not written as such.
  o.SetLinesToRTF(!vectorGraphics_->isChecked());

  o.SetKeepHyphens(keepHyphens_->isChecked());
  o.SetMSWordTables(useTables_->isChecked());
  o.SetMSWordTablesExact(exactRowHeight_->isChecked());
  if (IsLengthChanged(ColumnLength, unit)) o.SetColParMinWidth(points(ColumnLength));

  // The number is 0 when no button is checked, and the option then keeps its value.
  if (const int lineFeeds = OptCheckedNumber({lineBreaksBest_, lineBreaksFewer_, lineBreaksMinimum_}))
    o.SetLineFeeds(lineFeeds);

  o.SetAddHeader(insertHeaders_->isChecked());
  o.SetAddFooter(insertFooters_->isChecked());
  o.SetAutoHeader(autoHeaders_->isChecked());
  o.SetAutoFooter(autoFooters_->isChecked());
  if (IsLengthChanged(HeaderLength, unit)) o.SetHeaderSize(points(HeaderLength));
  if (IsLengthChanged(FooterLength, unit)) o.SetFooterSize(points(FooterLength));
  o.SetMaxHeadFootFontSize(maxFontSize_->value());

  // One pair of buttons drives both anchor options, while LoadTolk reads the pair back from the
  // first of them.
  o.SetAnchorGraphicsToPar(!toPage_->isChecked());
  o.SetAnchorVGrToPar(!toPage_->isChecked());
}

// Returns true only after the working options have been replaced as a whole.
// OnAdvancedOptionsDialog depends on that to know whether its table would match the controls.
bool OptionsDialog::SaveTolk() {
  static constexpr const char* kFunction = "Velmora::Kax::OptionsDialog::SaveTolk";
  errorHandler_->ClearError();
  try {
    // Taken into a copy, so that a refused value leaves the working options whole.
    Tolk::Options taken = *options_;
    SaveTolkTo(taken);
    *options_ = taken;
    return true;
  } catch (const Tolk::Error& error) {
    // The engine has an error type of its own; it is logged as it came and converted before the
    // handler reports it.
    LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << TolkErrorToText(error, true);
    errorHandler_->ReportError(ErrorFromTolk(error));
  } catch (const Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << ErrorToText(error, true);
    errorHandler_->ReportError(error);
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << "Unknown exception raised";
    errorHandler_->ReportError(Error(ERR_UNKNOWN, kFunction, __LINE__));
  }
  return false;
}

// The font size limit serves headers and footers together, so it stays open while at least one of
// them is inserted.
void OptionsDialog::SetMaxFontSizeEnabled() {
  const bool enabled = insertHeaders_->isChecked() || insertFooters_->isChecked();
  maxFontSizeLabel_->setEnabled(enabled);
  maxFontSize_->setEnabled(enabled);
  pointsLabel_->setEnabled(enabled);
}

// Common part of the header and footer rows. The parameter enabled governs the insert box alone;
// the rest follows from checked. With checked true and auto-calculate on, the auto box is open and
// the value box grey. Turning auto-calculate off opens the value box.
void OptionsDialog::SetBandState(QCheckBox* insert, QCheckBox* autoCalculate, QLabel* valueLabel, int length,
                                 bool checked, bool enabled) {
  // Checked first: the box's own slot runs then and its enabling is overruled below.
  insert->setChecked(checked);
  // When setChecked changes the state, the slot calls back into this function with enabled true.
  // The inner setChecked finds nothing to change and emits nothing, so the nesting ends there, and
  // this line then applies the caller's own wish.
  insert->setEnabled(enabled);
  autoCalculate->setEnabled(checked);
  valueLabel->setEnabled(checked && !autoCalculate->isChecked());
  lengths_[length].box->setEnabled(checked && !autoCalculate->isChecked());
  SetMaxFontSizeEnabled();
}

void OptionsDialog::SetHeadersState(bool checked, bool enabled) {
  SetBandState(insertHeaders_, autoHeaders_, headerValueLabel_, HeaderLength, checked, enabled);
}

void OptionsDialog::SetFootersState(bool checked, bool enabled) {
  SetBandState(insertFooters_, autoFooters_, footerValueLabel_, FooterLength, checked, enabled);
}

// Looks at the auto-calculate box alone and not at the insert box. Where the row may be off
// altogether, SetBandState has to follow, as it does in LoadTolk.
void OptionsDialog::SetBandValueEnabled(QCheckBox* autoCalculate, QLabel* valueLabel, int length) {
  valueLabel->setEnabled(!autoCalculate->isChecked());
  lengths_[length].box->setEnabled(!autoCalculate->isChecked());
}

// A value of 0 picks the page and 1 the paragraph. Another value changes the enabling and leaves
// the choice alone.
void OptionsDialog::SetAnchorGraphicsState(int value, bool enabled) {
  anchorLabel_->setEnabled(enabled);
  toPage_->setEnabled(enabled);
  toParagraph_->setEnabled(enabled);
  if (value == 0) toPage_->setChecked(true);
  if (value == 1) toParagraph_->setChecked(true);
}

void OptionsDialog::SetLineBreaksEnabled(bool enabled) {
  for (QWidget* widget : std::initializer_list<QWidget*>{lineBreaksLabel_, lineBreaksBest_, lineBreaksFewer_,
                                                         lineBreaksMinimum_})
    widget->setEnabled(enabled);
}

// Applies a preset to the dependent controls, or frees them for Custom. Checking the mode's button
// runs its toggled slot, which enters here once more with the same mode; by then the button is
// checked, so it goes no deeper and both passes end in the same state. An unknown mode does
// nothing.
void OptionsDialog::SetFormattingMode(int mode) {
  switch (mode) {
    case KeepLayout:
      keepLayout_->setChecked(true);
      keepLayout_->setEnabled(true);
      // Cleared before the band calls: unchecking runs a slot that opens the value box, and
      // SetFootersState and SetHeadersState then grey it again.
      autoHeaders_->setChecked(false);
      autoFooters_->setChecked(false);
      SetFootersState(false, false);
      SetHeadersState(false, false);
      lineBreaksBest_->setChecked(true);
      SetLineBreaksEnabled(false);
      SetAnchorGraphicsState(0, false);
      break;
    case MoreEditable:
      moreEditable_->setChecked(true);
      moreEditable_->setEnabled(true);
      // These calls open the auto-calculate boxes because the rows are switched on. The boxes can
      // therefore be locked only afterwards, as the lines below do.
      SetFootersState(true, false);
      SetHeadersState(true, false);
      autoHeaders_->setChecked(true);
      autoFooters_->setChecked(true);
      autoHeaders_->setEnabled(false);
      autoFooters_->setEnabled(false);
      // Auto-calculate is on in this preset, so the value fields are shut as well, even when its
      // slot did not run because nothing changed.
      headerValueLabel_->setEnabled(false);
      footerValueLabel_->setEnabled(false);
      lengths_[HeaderLength].box->setEnabled(false);
      lengths_[FooterLength].box->setEnabled(false);
      lineBreaksFewer_->setChecked(true);
      SetLineBreaksEnabled(false);
      SetAnchorGraphicsState(1, false);
      break;
    case Custom: {
      // Custom starts from what the previous mode left: after Keep layout both rows are off, after
      // More editable both are on. The states are read first and passed back with enabled true, so
      // the calls only unlock the controls.
      const bool headers = insertHeaders_->isChecked();
      const bool footers = insertFooters_->isChecked();
      const bool toPage = toPage_->isChecked();
      custom_->setChecked(true);
      custom_->setEnabled(true);
      SetLineBreaksEnabled(true);
      SetFootersState(footers, true);
      SetHeadersState(headers, true);
      // With neither anchor button checked this falls to the paragraph, as it does in SaveTolkTo.
      SetAnchorGraphicsState(toPage ? 0 : 1, true);
      break;
    }
    default:
      break;
  }
}

// Only the enabling follows. The numbers box keeps its mark while grey, and SaveTolkTo still
// writes it.
void OptionsDialog::AutoSpacingCheckBoxStateChanged() {
  autoSpacingNumbers_->setEnabled(autoSpacing_->isChecked());
}

void OptionsDialog::UseCustomMarginsRadioButtonToggled(bool) {
  lengths_[MarginLength].box->setEnabled(customMargins_->isChecked());
}

void OptionsDialog::UseTablesCheckBoxStateChanged() { exactRowHeight_->setEnabled(useTables_->isChecked()); }

// The ids come from graphicsMapper_: 0 locks both boxes, and 1 opens them, except that the vector
// box stays shut while all images go to the background.
void OptionsDialog::GraphicsAndImagesRadioButtons(int id) {
  placeAllImages_->setEnabled(id == 1);
  vectorGraphics_->setEnabled(id == 1 && !placeAllImages_->isChecked());
}

// Placing all images in the background includes vector graphics, so the vector box is ticked and
// locked. Suppose the options hold images not in the background and lines written as lines:
// ticking this box ticks the vector box, and unticking it clears that box again, since both tests
// on the options are false.
void OptionsDialog::UsePlaceAllImagesCheckBoxStateChanged(int) {
  if (placeAllImages_->isChecked()) {
    vectorGraphics_->setChecked(true);
    vectorGraphics_->setEnabled(false);
    return;
  }
  // Back to what the options hold, not to what the box showed before.
  vectorGraphics_->setEnabled(true);
  vectorGraphics_->setChecked(options_->GetImagesToBkgrnd() || !options_->GetLinesToRTF());
}

// After a click by the user the box itself stays usable, hence true. When a preset changes the
// box, SetBandState overrules that value as soon as this slot returns.
void OptionsDialog::InsertHeaderCheckBoxStateChanged() { SetHeadersState(insertHeaders_->isChecked(), true); }

void OptionsDialog::InsertFootersCheckBoxStateChanged() {
  SetFootersState(insertFooters_->isChecked(), true);
}

void OptionsDialog::AutoCalculateHeadersCheckBoxStateChanged() {
  SetBandValueEnabled(autoHeaders_, headerValueLabel_, HeaderLength);
}

void OptionsDialog::AutoCalculateFootersCheckBoxStateChanged() {
  SetBandValueEnabled(autoFooters_, footerValueLabel_, FooterLength);
}

// Acting on false too would apply the mode being left on top of the one just chosen.
void OptionsDialog::KeepLayoutRadioButtonToggled(bool checked) {
  if (checked) SetFormattingMode(KeepLayout);
}

void OptionsDialog::MoreEditableRadioButtonToggled(bool checked) {
  if (checked) SetFormattingMode(MoreEditable);
}

void OptionsDialog::CustomRadioButtonToggled(bool checked) {
  if (checked) SetFormattingMode(Custom);
}

void OptionsDialog::OptionsDialogTabCurrentChanged(int index) {
  // Only the page shown asks for room, so the dialog takes that page's size.
  for (int i = 0; i < tabWidget_->count(); ++i) {
    const QSizePolicy::Policy policy = i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored;
    tabWidget_->widget(i)->setSizePolicy(policy, policy);
  }
  // The layout has to take in the new size policies before minimumSizeHint is asked, or the dialog
  // would keep the size of the page just left.
  layout()->activate();
  setFixedSize(minimumSizeHint());
  updateGeometry();
}

void OptionsDialog::OnCommonUnitChange(int index) {
  OptionsFrontend& settings = OptionsFrontend::Instance();
  const int oldUnit = settings.GetConversionOptionsCommonUnit();
  const int newUnit = OptUnitOfItem(index);
  if (newUnit == oldUnit) return;
  for (int which = 0; which < static_cast<int>(lengths_.size()); ++which) {
    LengthBox& length = lengths_[which];
    // Both readings must come before the new maximum is set. Going from points to inches, a box
    // showing 50 would be clipped to the limit of 1, and the value and the sign of an edit would
    // be lost.
    const double shown = length.box->value();
    const bool changed = IsLengthChanged(which, oldUnit);
    length.box->setMinimum(0);
    length.box->setMaximum(ConvertUnits(kOptInches, length.inchLimit, newUnit));
    length.box->setSingleStep(0.01);
    // An untouched box shows what it was loaded with in the new unit, free of the old unit's
    // rounding; a changed one converts what the user typed.
    length.box->setValue(changed ? ConvertUnits(oldUnit, shown, newUnit)
                                 : ConvertUnits(kOptPoints, length.loadedPoints, newUnit));
  }
  // Stored once all boxes are converted, since SaveTolkTo takes the boxes to be in the stored
  // unit. loadedPoints is not touched, so an edited box still counts as edited afterwards.
  settings.SetConversionOptionsCommonUnit(newUnit);
}

// SaveTolk has already put the controls into options_ when the table opens, so cancelling the
// table keeps those values and drops only the edits made in it. After OK the controls are loaded
// afresh, because the table writes to options_ behind their back.
void OptionsDialog::OnAdvancedOptionsDialog() {
  // The table shows what the controls show; controls the engine refuses were reported.
  if (!SaveTolk()) return;
  AdvancedOptionsDialog advanced(options_, this);
  if (advanced.exec() == QDialog::Accepted) LoadTolk();
}

}  // namespace Velmora::Kax
