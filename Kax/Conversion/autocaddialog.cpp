/*
 * Lets the user set the options of a drawing conversion and hands them back through the value
 * fields. The constructor copies the stored settings into the fields and shows them in the
 * controls; from then on the controls hold the edits, and the fields are out of date until
 * accept() reads the controls back. accept() writes the fields before it checks them, so the
 * getters are meaningful only once the dialog has closed as accepted. The stored settings change
 * only when both checks pass and the keep box is ticked.
 */
#include "Kax/Conversion/autocaddialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <charconv>

#include "Kax/Conversion/basicconversiondialog.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Widgets/kaxmessagebox.h"
#include "Kax/filesystem.h"

namespace Velmora::Kax {

namespace {

// The button row reaches 44 pixels up from the bottom edge, 11 of margin and 33 of button, so a
// band of 58 shows 14 pixels above it. Change it together with those two sizes.
constexpr int kAutoCadFooterHeight = 58;
constexpr double kAutoCadMinScale = 0.00001;
constexpr double kAutoCadMaxScale = 1000000.0;
constexpr double kAutoCadMaxOffset = 100000000.0;

// Sets up a control and returns it with its own type, so that creation, naming and assignment fit
// in one expression. A null `objectName` leaves the control unnamed.
template <class Widget>
Widget* AutoCadControl(Widget* widget, const char* objectName) {
  if (objectName) widget->setObjectName(QLatin1String(objectName));
  // Layouts then place the control by its real rectangle, not by the one the platform style
  // reports for layout.
  widget->setAttribute(Qt::WA_LayoutUsesWidgetRect);
  return widget;
}

// Both limits count as inside. A NaN fails the comparison and so counts as outside.
bool AutoCadOffsetInRange(double value) { return value >= -kAutoCadMaxOffset && value <= kAutoCadMaxOffset; }

}  // namespace

QString AutoCadDialog::NumberText(double value) {
  char text[32];
  // to_chars() ignores the locale and writes no terminating null, hence the length taken from
  // result.ptr. With six digits the longest texts, such as -1.23457e-308, have 13 characters, so
  // 32 are enough.
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  return QString::fromLatin1(text, result.ptr - text);
}

AutoCadDialog::AutoCadDialog(QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint) {
  // The value fields have no initial values of their own, so they are filled before the controls
  // are made from them.
  const OptionsFrontend& settings = OptionsFrontend::Instance();
  format_ = settings.GetAutoCADFormat();
  colorPalette_ = settings.GetAutoCADColorPalette();
  units_ = settings.GetAutoCADUnits();
  polylineWidth_ = settings.GetAutoCADPolylineWidth();
  x_ = settings.GetAutoCADX();
  y_ = settings.GetAutoCADY();
  merge_ = settings.GetAutoCADMerge();
  scale_ = settings.GetAutoCADScale();

  setWindowTitle(tr("Convert to AutoCAD"));
  setWindowIcon(QIcon(GetResDirPath(false) + QStringLiteral("/Images/OptionsDialog/menuicon_word.png")));

  // Each pair of radio buttons shares its group box, which makes the pair exclusive.
  auto* formatGroup =
      AutoCadControl(new QGroupBox(tr("AutoCAD Format"), this), "AutoCadDialog_m_autoCadFormatGroupBox");
  auto* paletteGroup =
      AutoCadControl(new QGroupBox(tr("Color Palette"), this), "AutoCadDialog_m_colorPaletteGroupBox");
  auto* additionalGroup = AutoCadControl(new QGroupBox(tr("Additional Options"), this), nullptr);
  auto* unitsGroup =
      AutoCadControl(new QGroupBox(tr("Units"), additionalGroup), "AutoCadDialog_m_unitsGroupBox");
  auto* polylineGroup = AutoCadControl(new QGroupBox(tr("Polyline Width"), additionalGroup),
                                       "AutoCadDialog_m_polylineGroupBox");
  auto* insertionGroup = AutoCadControl(new QGroupBox(tr("Insertion Point"), additionalGroup),
                                        "AutoCadDialog_m_insertionPointGroupBox");

  dwgRadio_ = AutoCadControl(new QRadioButton(tr("D&WG (Drawing Format)"), formatGroup),
                             "AutoCadDialog_m_dwgRadioButton");
  dxfRadio_ = AutoCadControl(new QRadioButton(tr("&DXF (Drawing Exchange Format)"), formatGroup),
                             "AutoCadDialog_m_dxfRadioButton");
  standardRadio_ = AutoCadControl(new QRadioButton(tr("&Standard (AutoCAD 2000)"), paletteGroup),
                                  "AutoCadDialog_m_standardRadioButton");
  rgbRadio_ = AutoCadControl(new QRadioButton(tr("&RGB (AutoCAD 2004)"), paletteGroup),
                             "AutoCadDialog_m_rgbRadioButton");
  mmRadio_ =
      AutoCadControl(new QRadioButton(tr("&Millimeters"), unitsGroup), "AutoCadDialog_m_mmRadioButton");
  inchesRadio_ = AutoCadControl(new QRadioButton(tr("&Inches"), unitsGroup), nullptr);
  fromSourceRadio_ = AutoCadControl(new QRadioButton(tr("&From source document"), polylineGroup),
                                    "AutoCadDialog_m_fromPdfRadioButton");
  zeroRadio_ =
      AutoCadControl(new QRadioButton(tr("&Zero"), polylineGroup), "AutoCadDialog_m_zeroRadioButton");
  // A stored value other than 0 or 1 leaves both buttons of its pair off, and accept() then reads
  // the pair as 1, since it asks only about the first button.
  dwgRadio_->setChecked(format_ == 0);
  dxfRadio_->setChecked(format_ == 1);
  standardRadio_->setChecked(colorPalette_ == 0);
  rgbRadio_->setChecked(colorPalette_ == 1);
  mmRadio_->setChecked(units_ == 0);
  inchesRadio_->setChecked(units_ == 1);
  fromSourceRadio_->setChecked(polylineWidth_ == 0);
  zeroRadio_->setChecked(polylineWidth_ == 1);

  auto* xLabel = AutoCadControl(new QLabel(tr("  X: "), insertionGroup), "AutoCadDialog_m_XLabel");
  auto* yLabel = AutoCadControl(new QLabel(tr("  Y: "), insertionGroup), "AutoCadDialog_m_YLabel");
  auto* scaleLabel = AutoCadControl(new QLabel(tr("Scale:"), additionalGroup), "AutoCadDialog_m_ScaleLabel");
  keepCheckBox_ = AutoCadControl(new QCheckBox(tr("&Keep current settings as default"), this),
                                 "AutoCadDialog_m_keepCheckBox");
  mergeCheckBox_ =
      AutoCadControl(new QCheckBox(tr("Merge connected segments into &polyline"), additionalGroup),
                     "AutoCadDialog_m_mergeCheckBox");
  mergeCheckBox_->setChecked(merge_);
  // The texts go through NumberText() because accept() reads them in the same locale-free form: a
  // half is shown as 0.5 even where the system writes 0,5. An untouched exponent text such as
  // 1e-05 is read back too.
  xEdit_ = AutoCadControl(new QLineEdit(NumberText(x_), insertionGroup), "AutoCadDialog_m_XLineEdit");
  yEdit_ = AutoCadControl(new QLineEdit(NumberText(y_), insertionGroup), "AutoCadDialog_m_YLineEdit");
  scaleEdit_ =
      AutoCadControl(new QLineEdit(NumberText(scale_), additionalGroup), "AutoCadDialog_m_ScaleLineEdit");
  for (QLineEdit* edit : {xEdit_, yEdit_, scaleEdit_}) edit->setFixedSize(120, 23);
  convertButton_ = AutoCadControl(new QPushButton(tr("Con&vert"), this), "AutoCadDialog_m_convertButton");
  cancelButton_ = AutoCadControl(new QPushButton(tr("&Cancel"), this), "AutoCadDialog_m_cancelButton");

  auto* formatLayout = new QVBoxLayout(formatGroup);
  formatLayout->addWidget(dwgRadio_);
  formatLayout->addWidget(dxfRadio_);
  auto* paletteLayout = new QVBoxLayout(paletteGroup);
  paletteLayout->addWidget(standardRadio_);
  paletteLayout->addWidget(rgbRadio_);
  auto* topRow = new QHBoxLayout();
  topRow->addWidget(formatGroup);
  topRow->addWidget(paletteGroup);

  auto* unitsLayout = new QVBoxLayout(unitsGroup);
  auto* mmRow = new QHBoxLayout();
  mmRow->addWidget(mmRadio_);
  // The space behind the button widens its group box past what the text needs.
  mmRow->addSpacing(70);
  unitsLayout->addLayout(mmRow);
  unitsLayout->addWidget(inchesRadio_);
  auto* polylineLayout = new QVBoxLayout(polylineGroup);
  auto* fromSourceRow = new QHBoxLayout();
  fromSourceRow->addWidget(fromSourceRadio_);
  fromSourceRow->addSpacing(90);
  polylineLayout->addLayout(fromSourceRow);
  polylineLayout->addWidget(zeroRadio_);
  auto* insertionLayout = new QVBoxLayout(insertionGroup);
  auto* xRow = new QHBoxLayout();
  xRow->addWidget(xLabel);
  xRow->addWidget(xEdit_);
  auto* yRow = new QHBoxLayout();
  yRow->addWidget(yLabel);
  yRow->addWidget(yEdit_);
  insertionLayout->addLayout(xRow);
  insertionLayout->addLayout(yRow);

  auto* additionalLayout = new QVBoxLayout(additionalGroup);
  auto* groupsRow = new QHBoxLayout();
  groupsRow->addWidget(unitsGroup);
  groupsRow->addWidget(polylineGroup);
  groupsRow->addWidget(insertionGroup);
  auto* mergeRow = new QHBoxLayout();
  mergeRow->addWidget(mergeCheckBox_);
  mergeRow->addSpacing(95);
  mergeRow->addWidget(scaleLabel);
  mergeRow->addWidget(scaleEdit_);
  additionalLayout->addLayout(groupsRow);
  additionalLayout->addLayout(mergeRow);

  auto* bottomRow = new QHBoxLayout();
  bottomRow->addWidget(keepCheckBox_);
  bottomRow->addStretch();
  for (QPushButton* button : {convertButton_, cancelButton_}) {
    button->setFixedSize(92, 33);
    bottomRow->addWidget(button);
  }

  auto* mainLayout = new QVBoxLayout(this);
  mainLayout->setContentsMargins(11, 11, 11, 11);
  // Ties the window to the layout's size hint: the user cannot resize it, and longer translated
  // texts widen it.
  mainLayout->setSizeConstraint(QLayout::SetFixedSize);
  mainLayout->addLayout(topRow);
  mainLayout->addWidget(additionalGroup);
  mainLayout->addSpacing(20);
  mainLayout->addLayout(bottomRow);

  // Connected to this class's accept(), so the numbers are checked before QDialog closes the
  // window.
  connect(convertButton_, &QPushButton::clicked, this, &AutoCadDialog::accept);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
  // A focused push button in a dialog reacts to Enter, so the shown defaults can be accepted at
  // once.
  convertButton_->setFocus(Qt::OtherFocusReason);
}

void AutoCadDialog::accept() {
  format_ = dwgRadio_->isChecked() ? 0 : 1;
  colorPalette_ = standardRadio_->isChecked() ? 0 : 1;
  units_ = mmRadio_->isChecked() ? 0 : 1;
  polylineWidth_ = fromSourceRadio_->isChecked() ? 0 : 1;
  // QString::toDouble reads the C locale's form whatever the process locale is.
  bool xRead = false;
  bool yRead = false;
  bool scaleRead = false;
  // A text that is no number, an empty one included, clears the flag and gives 0; only the flag
  // tells it from a typed 0, which is a valid offset.
  x_ = xEdit_->text().toDouble(&xRead);
  y_ = yEdit_->text().toDouble(&yRead);
  scale_ = scaleEdit_->text().toDouble(&scaleRead);
  merge_ = mergeCheckBox_->isChecked();

  // Written so that a "nan" text, which converts, falls outside the range too.
  if (!scaleRead || !(scale_ >= kAutoCadMinScale && scale_ <= kAutoCadMaxScale)) {
    // The scale is checked before the offsets, so with several wrong numbers only this message
    // appears. A scale of 0 or -1 is refused, 1e-05 is just accepted.
    KaxMessageBox::Information(tr("The scale should not be less than 0.00001 and greater than 100,000"),
                               QMessageBox::Ok, QMessageBox::Ok);
    return;
  }
  // Offsets of 100000000 and -100000000 still pass, 100000001 does not.
  if (!xRead || !yRead || !AutoCadOffsetInRange(x_) || !AutoCadOffsetInRange(y_)) {
    KaxMessageBox::Information(tr("The transition values cannot be greater than 100,000,000"),
                               QMessageBox::Ok, QMessageBox::Ok);
    return;
  }
  // Only values that passed both checks reach the stored settings; without the tick only the
  // getters carry them.
  if (keepCheckBox_->isChecked()) {
    OptionsFrontend& settings = OptionsFrontend::Instance();
    settings.SetAutoCADFormat(format_);
    settings.SetAutoCADColorPalette(colorPalette_);
    settings.SetAutoCADUnits(units_);
    settings.SetAutoCADPolylineWidth(polylineWidth_);
    settings.SetAutoCADX(x_);
    settings.SetAutoCADY(y_);
    settings.SetAutoCADMerge(merge_);
    settings.SetAutoCADScale(scale_);
  }
  QDialog::accept();
}

void AutoCadDialog::paintEvent(QPaintEvent*) {
  // The band's place is worked out from the present size at each paint: at a height of 400 it
  // begins at 342.
  PaintFlatConversionDialog(this, kAutoCadFooterHeight, QPointF(0, height() - kAutoCadFooterHeight),
                            QPointF(width(), kAutoCadFooterHeight));
}

}  // namespace Velmora::Kax
