/*
 * Builds the small dialogs and leaves acting on their results to the caller, who sets values
 * before showing one and reads them back after it is accepted. The entry dialogs return what was
 * typed, and the page dialog alone checks it before accepting. Helpers at the top supply the
 * pictures, the icon and the equally sized OK and Cancel buttons. Apart from the about box, which
 * draws a picture of its own, the dialogs hand their painting to PaintSmallDialogBackground.
 */
#include "Kax/Dialogs/smalldialogs.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "Kax/Dialogs/smalldialogbackground.h"
#include "Kax/Widgets/footertoolbar.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/filesystem.h"
#include "Kax/version.h"

namespace Velmora::Kax {

namespace {

// The path is appended directly to the resource directory, so it has to begin with a slash. A file
// that cannot be loaded gives a null pixmap, which draws nothing.
QPixmap ResourcePixmap(const char* relativePath) {
  return QPixmap(GetResDirPath(false) + QLatin1String(relativePath));
}

void SetSmallDialogIcon(QDialog* dialog) {
  dialog->setWindowIcon(QIcon(ResourcePixmap("/Images/OptionsDialog/menuicon_word.png")));
}

// An OK or Cancel button of the small dialogs' fixed size.
QPushButton* SmallDialogButton(const QString& text, const QString& objectName, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  // The page range dialog passes no name, and its buttons then stay unnamed.
  if (!objectName.isEmpty()) button->setObjectName(objectName);
  button->setFixedSize(92, 33);
  return button;
}

struct SmallDialogOkCancel {
  QPushButton* ok;
  QPushButton* cancel;
};

// OK and Cancel named after the dialog ("<prefix>_m_okButton"); Cancel rejects the dialog.
SmallDialogOkCancel SmallDialogOkCancelButtons(QDialog* dialog, const QString& prefix) {
  // The texts are translated in QDialog's context, so the dialogs share one translation of them.
  SmallDialogOkCancel buttons{
      SmallDialogButton(QDialog::tr("&OK"), prefix + QStringLiteral("_m_okButton"), dialog),
      SmallDialogButton(QDialog::tr("&Cancel"), prefix + QStringLiteral("_m_cancelButton"), dialog)};
  // OK is left unconnected for the caller to wire up: the page dialog checks its number first, the
  // zoom dialog accepts straight away.
  QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return buttons;
}

// The about box's background picture is a dark grey (45, 45, 50); its cross and text are light.
const QColor kAboutCrossColor(220, 220, 225);
const QColor kAboutTextColor(235, 235, 238);

}  // namespace

QString GoToPageDialog::PageCountText() {
  // Looked up once, at the first use.
  static const QString text = tr("of %1");
  // Being kept in a static, the text does not follow a translator installed after the first call.
  return text;
}

QString GoToPageDialog::InvalidPageText() {
  return tr("Invalid Page Number!\n\nPlease enter a page number in valid page range");
}

GoToPageDialog::GoToPageDialog(QWidget* parent)
    : QDialog(parent), pageField_(new QLineEdit(this)), countLabel_(new QLabel(this)) {
  setObjectName(QStringLiteral("GoToPageDialog"));
  setWindowTitle(tr("Go To Page"));
  SetSmallDialogIcon(this);
  auto* pageLabel = new QLabel(tr("Page:"), this);
  pageLabel->setObjectName(QStringLiteral("GoToPageDialog_m_pageLabel"));
  countLabel_->setObjectName(QStringLiteral("GoToPageDialog_m_pageCountLabel"));
  pageField_->setObjectName(QStringLiteral("GoToPageDialog_m_pageNoLineEdit"));
  pageField_->setFixedSize(85, 26);
  // Lets through digits and the empty text but knows nothing of the range. A number such as
  // 99999999999 can be typed, and is refused in OnAccepted because it does not fit 32 bits.
  pageField_->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]*")), this));
  const auto [ok, cancel] = SmallDialogOkCancelButtons(this, QStringLiteral("GoToPageDialog"));
  // OK leads to the check and not directly to accept(), so the dialog is accepted only with a page
  // inside the document.
  connect(ok, &QPushButton::clicked, this, &GoToPageDialog::OnAccepted);

  auto* input = new QHBoxLayout;
  input->setContentsMargins(20, 5, 20, 20);
  input->addWidget(pageLabel);
  input->addWidget(pageField_);
  input->addWidget(countLabel_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addSpacing(40);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(11, 11, 11, 11);
  layout->addLayout(input);
  layout->addLayout(buttons);
}

// The number is not compared with the page count here. Selected, it is replaced by the first digit
// typed.
void GoToPageDialog::SetCurrentPageNo(quint32 pageNumber) {
  pageField_->setText(QString::number(pageNumber));
  pageField_->selectAll();
}

void GoToPageDialog::SetPageCount(quint32 count) {
  // Until this is called the count is 0, and OnAccepted refuses every number.
  pageCount_ = count;
  countLabel_->setText(PageCountText().arg(count));
}

quint32 GoToPageDialog::GetPageNo() const {
  bool ok = false;
  // Base 10 is given explicitly, so leading zeros do no harm: "010" is 10. An empty field or a
  // value above 4294967295 fails to convert and gives 0, which is no valid page since pages count
  // from 1.
  const quint32 number = pageField_->text().toUInt(&ok, 10);
  return ok ? number : 0;
}

void GoToPageDialog::OnAccepted() {
  bool ok = false;
  const quint32 number = pageField_->text().toUInt(&ok, 10);
  // With 12 pages, "1" and "12" pass, while "0", "13" and an empty field lead to the message.
  if (ok && number >= 1 && number <= pageCount_) {
    accept();
    return;
  }
  KaxInfoMessageDialog::ShowInfo(InvalidPageText(), this);
  // Puts the user back in the field with the refused text selected, ready to be typed over.
  pageField_->setFocus();
  pageField_->selectAll();
}

// This look fixes the dialog at the size it has when first painted, which is the size its layout
// gave it.
void GoToPageDialog::paintEvent(QPaintEvent*) { PaintSmallDialogBackground(this, SmallDialogLook::GoToPage); }

ZoomToDialog::ZoomToDialog(QWidget* parent) : QDialog(parent), zoomBox_(new ZoomComboBox(this)) {
  setObjectName(QStringLiteral("ZoomToDialog"));
  setWindowTitle(tr("Zoom To"));
  SetSmallDialogIcon(this);
  // Return in the box applies nothing by itself: the caller applies the text after OK.
  zoomBox_->SetReturnPressedEnabled(false);
  zoomBox_->setMaximumHeight(22);
  auto* label = new QLabel(tr("Magnification:"), this);
  label->setObjectName(QStringLiteral("ZoomToDialog_m_magnificationLabel"));
  const auto [ok, cancel] = SmallDialogOkCancelButtons(this, QStringLiteral("ZoomToDialog"));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // The editable box keeps Return from reaching the dialog's default button: Return in its
  // text accepts the dialog as OK does.
  ok->setDefault(true);
  QPushButton* accepting = ok;
  // Clicking the button instead of calling accept() keeps one route for both ways: whatever is
  // connected to OK also happens on Return.
  connect(zoomBox_->lineEdit(), &QLineEdit::returnPressed, accepting, &QPushButton::click);

  auto* input = new QHBoxLayout;
  input->setContentsMargins(20, 5, 20, 20);
  input->addWidget(label);
  input->addWidget(zoomBox_);
  auto* buttons = new QHBoxLayout;
  buttons->addSpacing(40);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(input);
  layout->addLayout(buttons);
}

// The text goes into the box's edit field as given and need not be one of its list entries.
void ZoomToDialog::SetZoomText(const QString& text) { zoomBox_->setEditText(text); }

// For an editable box this is the text in the edit field, typed or chosen. It is not checked here,
// so the caller must be ready for text that is no zoom value.
QString ZoomToDialog::GetZoomText() const { return zoomBox_->currentText(); }

// The body is not filled for this look; above the band the dialog keeps its normal background.
void ZoomToDialog::paintEvent(QPaintEvent*) { PaintSmallDialogBackground(this, SmallDialogLook::ZoomTo); }

SelectPageRangeDialog::SelectPageRangeDialog(QWidget* parent)
    : QDialog(parent), rangeField_(new QLineEdit(this)) {
  setObjectName(QStringLiteral("SelectPageRangeDialog"));
  setWindowTitle(QDialog::tr("Select Page Range"));
  SetSmallDialogIcon(this);
  rangeField_->setObjectName(QStringLiteral("SelectPageRangeDialog_m_rangeLineEdit"));
  rangeField_->setFixedHeight(23);
  auto* box = new QDialogButtonBox(this);
  // The roles connect these buttons to the box's accepted and rejected signals and also let the
  // box order them as the platform does.
  box->addButton(SmallDialogButton(QDialog::tr("&OK"), QString(), box), QDialogButtonBox::AcceptRole);
  box->addButton(SmallDialogButton(QDialog::tr("&Cancel"), QString(), box), QDialogButtonBox::RejectRole);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QDialog::tr("Range:"), this));
  row->addSpacing(20);
  row->addWidget(rangeField_);
  auto* input = new QVBoxLayout;
  input->addLayout(row);
  input->addWidget(new QLabel(QDialog::tr("Example: 4-9, 11, 14-19"), this));
  input->addSpacing(15);
  auto* buttons = new QHBoxLayout;
  buttons->addSpacing(120);
  buttons->addWidget(box);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(input);
  layout->addLayout(buttons);
  // The layout holds the dialog at its size hint, so the painting does not need to fix the size
  // for this look.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString SelectPageRangeDialog::GetRange() const { return rangeField_->text(); }

void SelectPageRangeDialog::paintEvent(QPaintEvent*) {
  PaintSmallDialogBackground(this, SmallDialogLook::SelectPageRange);
}

HelpAboutDialog::HelpAboutDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      background_(ResourcePixmap("/Images/About/about-background.png")) {
  if (objectName().isEmpty()) setObjectName(QStringLiteral("Velmora__Kax__HelpAboutDialog"));
  // The children are placed by fixed coordinates within this size and not by a layout. A change of
  // the size means moving them too: the close button, 32 wide at x 378, ends exactly at the right
  // edge of 410.
  resize(410, 294);
  setWindowTitle(tr("Dialog"));
  auto* boxLogo = new QLabel(this);
  boxLogo->setObjectName(QStringLiteral("m_boxLogo"));
  boxLogo->setGeometry(15, 2, 55, 55);
  boxLogo->setPixmap(ResourcePixmap("/Images/About/about-logo.png"));
  auto* captionLogo = new QLabel(this);
  captionLogo->setObjectName(QStringLiteral("m_captionLogo"));
  captionLogo->setGeometry(50, 7, 321, 41);
  captionLogo->setPixmap(ResourcePixmap("/Images/About/about-title.png"));
  auto* close = new QPushButton(this);
  close->setObjectName(QStringLiteral("m_closeButton"));
  close->setGeometry(378, 0, 32, 32);
  // Inside a dialog a push button is auto-default unless told otherwise, and Return would press
  // it.
  close->setAutoDefault(false);
  // A light cross on the box's dark background, white under the pointer or with the keyboard's
  // focus (Space then closes the box); Escape closes it wherever the focus is.
  close->setText(QString(QChar(0x00D7)));
  close->setToolTip(tr("Close"));
  close->setAccessibleName(tr("Close"));
  close->setFlat(true);
  close->setFocusPolicy(Qt::StrongFocus);
  QFont cross = close->font();
  cross.setPixelSize(22);
  close->setFont(cross);
  // The selectors use the object name set above, so the two must change together. %1 is the normal
  // colour, #dcdce1, and %2 is white.
  close->setStyleSheet(
      QStringLiteral("QPushButton#m_closeButton { color: %1; background: transparent; border: none; }"
                     "QPushButton#m_closeButton:hover, QPushButton#m_closeButton:focus { color: %2; }")
          .arg(kAboutCrossColor.name(), QColor(Qt::white).name()));
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // Kept for showEvent, which gives this button the focus.
  closeButton_ = close;
  auto* text = new QLabel(this);
  text->setObjectName(QStringLiteral("m_textLabel"));
  text->setGeometry(20, 45, 375, 201);
  text->setWordWrap(true);
  text->setStyleSheet(QStringLiteral("QLabel#m_textLabel { color: %1; }").arg(kAboutTextColor.name()));
  // "Copyright Velmora Inc." ends with the name's own stop; a name without one gets it here.
  const QString owner = QString::fromLatin1(kOrganizationName);
  const QString ownerSentence = owner.endsWith(QLatin1Char('.')) ? owner : owner + QLatin1Char('.');
  // Each single arg() replaces the lowest placeholder left, so the version parts fill %1 to %3 in
  // order. The last call fills %4 to %6 in one pass, so a percent sign inside a name is not taken
  // for a placeholder. A translation has to keep all six.
  text->setText(tr("v%1.%2.%3\n\n"
                   "%4 is made by %5 and is provided as is, without warranty of any kind. "
                   "Copyright %6 All rights reserved.")
                    .arg(kVersionMajor)
                    .arg(kVersionMinor)
                    .arg(kVersionBuild)
                    .arg(QString::fromLatin1(kApplicationName), owner, ownerSentence));
}

void HelpAboutDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Frameless, the box has no title bar to click: it takes the keyboard itself, so that Escape
  // reaches it at once.
  activateWindow();
  // The focus also turns the cross white through the :focus rule of its style sheet.
  if (closeButton_) closeButton_->setFocus(Qt::ActiveWindowFocusReason);
}

void HelpAboutDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Scales the picture to the whole box, whatever the picture's own size.
  painter.drawPixmap(rect(), background_);
}

QuickStartTipsDialog::QuickStartTipsDialog(QWidget* parent)
    : QDialog(parent),
      tabLabel_(new QLabel(this)),
      pictureLabel_(new QLabel(this)),
      nextButton_(new QPushButton(tr("Next"), this)),
      closeButton_(new QPushButton(tr("Close"), this)) {
  setObjectName(QStringLiteral("QuickStartTipsDialog"));
  setWindowTitle(tr("Conversion"));
  // The order is the order of the pages, and the words are parts of the file names: page 1 uses
  // quick-start-dialog-image-open.png and quick-start-dialog-tab-open.png.
  static const char* const kSteps[3] = {"open", "select", "convert"};
  // All six pictures are loaded here, so that turning a page reads no file.
  for (int i = 0; i < 3; ++i) {
    const QString folder = GetResDirPath(false) + QStringLiteral("/Images/QuickStartTips/");
    pictures_[i] = QPixmap(folder + QStringLiteral("quick-start-dialog-image-%1.png").arg(QLatin1String(kSteps[i])));
    tabs_[i] = QPixmap(folder + QStringLiteral("quick-start-dialog-tab-%1.png").arg(QLatin1String(kSteps[i])));
  }
  nextButton_->setObjectName(QStringLiteral("m_nextQuickButton"));
  closeButton_->setObjectName(QStringLiteral("m_closeQuickButton"));
  nextButton_->setFixedSize(80, 30);
  closeButton_->setFixedSize(80, 30);
  connect(nextButton_, &QPushButton::clicked, this, &QuickStartTipsDialog::OnNext);
  connect(closeButton_, &QPushButton::clicked, this, &QuickStartTipsDialog::OnClose);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(nextButton_);
  buttons->addWidget(closeButton_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(11, 11, 11, 11);
  layout->addWidget(tabLabel_);
  layout->addWidget(pictureLabel_);
  layout->addSpacing(30);
  layout->addLayout(buttons);
  // Fills the labels for page 1, the initial value of page_. Both picture arrays must be loaded by
  // now.
  ShowPage();
}

// page_ runs from 1 to 3 and the arrays from 0 to 2, hence the subtraction; any other value would
// read outside them.
void QuickStartTipsDialog::ShowPage() {
  tabLabel_->setPixmap(tabs_[page_ - 1]);
  pictureLabel_->setPixmap(pictures_[page_ - 1]);
  // Nothing shows the button again, which fits a page number that never goes down.
  if (page_ == 3) nextButton_->hide();
}

void QuickStartTipsDialog::OnNext() {
  // The limit holds even when the public slot is called with the button hidden: 1 goes to 2, 2 to
  // 3, and 3 stays 3.
  page_ = std::min(page_ + 1, 3);
  ShowPage();
}

void QuickStartTipsDialog::OnClose() { close(); }

void QuickStartTipsDialog::paintEvent(QPaintEvent*) {
  // This look also fixes the size at the first paint, so the dialog keeps it while the pages
  // change.
  PaintSmallDialogBackground(this, SmallDialogLook::QuickStartTips);
}

}  // namespace Velmora::Kax
