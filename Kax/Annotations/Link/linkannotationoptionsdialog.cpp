/*
 * Shows a link's border, highlight, colour and action in a dialog with two tabs and gives back the
 * edited values. Each setter stores the preset and displays it as closely as the widgets allow.
 * The getters return the stored preset until a touched flag says that the user changed that
 * property, so values the widgets cannot show survive an unchanged OK. Border changes made by the
 * program are hidden from the slots by presetting_, while the highlight and action widgets are
 * watched through signals that only user input sends. CreateAction turns the action tab into a new
 * action object once OkButtonPressed has accepted the page number.
 */
#include "Kax/Annotations/Link/linkannotationoptionsdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Kax/Annotations/fixedformbuilder.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Wrappers/Actions/pdfgotoaction.h"
#include "Kax/Wrappers/Actions/pdflaunchaction.h"
#include "Kax/Wrappers/Actions/pdfremotegotoaction.h"
#include "Kax/Wrappers/Actions/pdfuriaction.h"
#include "Kax/error.h"

namespace Velmora::Kax {

namespace {

constexpr FixedFormBuilder kLinkForm("LinkOptionsDialog");

// The label and the line edit on the first row of an action page: the label at (x, 20) of its
// width, the field at (90, 20) of its width, both 21 high.
struct LinkFormRowLabel {
  const char* name;
  int x;
  int width;
  const char* text;
};
struct LinkFormRowField {
  const char* name;
  int width;
};

// Appends a page named `pageName` to `stack` with its first row; the row's line edit.
QLineEdit* LinkFormActionPage(QStackedWidget* stack, const char* pageName, const LinkFormRowLabel& label,
                              const LinkFormRowField& field) {
  auto* page = new QWidget;
  page->setObjectName(QString::fromLatin1(pageName));
  kLinkForm.Label(page, label.name, QRect(label.x, 20, label.width, 21), label.text);
  auto* edit = FixedFormBuilder::Place<QLineEdit>(page, field.name, QRect(90, 20, field.width, 21));
  // The stack becomes the page's parent here, and the page's index is the order of these calls.
  // Calls must therefore follow the order of LinkActionPage.
  stack->addWidget(page);
  return edit;
}

// The action tab's pages, in the order of the action type box.
enum LinkActionPage : int { LinkPageGoTo = 0, LinkPageRemoteGoTo = 1, LinkPageUri = 2, LinkPageLaunch = 3 };

}  // namespace

LinkAnnotationOptionsDialog::LinkAnnotationOptionsDialog(int pageCount, QWidget* parent)
    : QDialog(parent), pageCount_(pageCount) {
  static const bool registered = [] {
    qRegisterMetaType<InDialogLinkAnnotationProperties>("InDialogLinkAnnotationProperties");
    return true;
  }();
  (void)registered;
  // Creates the widgets that the rest of the constructor and the setters use without a null check,
  // so it has to run first.
  BuildForm();
  borderStyleComboBox_->setCurrentIndex(0);
  // The style box has three entries but there are two patterns: Solid and Underline share the
  // gapless first one, and Dash uses the second, three on and three off.
  dashPatterns_ = {DashPattern{{1.0, 0.0}, 0}, DashPattern{{3.0, 3.0}, 0}};
  // Refuses signs, letters and a leading zero while typing. It still lets the field be empty and
  // knows no upper limit, so OkButtonPressed checks the number again. Text set by the program is
  // not filtered.
  goToPageLineEdit_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[1-9][0-9]*")), goToPageLineEdit_));

  // currentIndexChanged and toggled also fire when a setter changes the box, which is why the
  // slots behind them test presetting_.
  connect(borderStyleComboBox_, &QComboBox::currentIndexChanged, this,
          &LinkAnnotationOptionsDialog::EmitBorderDashPatternChanged);
  connect(borderVisibleCheckBox_, &QCheckBox::toggled, this,
          &LinkAnnotationOptionsDialog::BorderVisibilityChanged);
  connect(borderWidthComboBox_, &QComboBox::currentIndexChanged, this,
          &LinkAnnotationOptionsDialog::EmitBorderWidthChanged);
  connect(colorButton_, &QPushButton::clicked, this, &LinkAnnotationOptionsDialog::ShowColorPickDialog);
  // OK goes to a slot of its own rather than straight to accept, so that a bad page number can
  // keep the dialog open.
  connect(buttonBox_->button(QDialogButtonBox::Ok), &QPushButton::clicked, this,
          &LinkAnnotationOptionsDialog::OkButtonPressed);
  connect(buttonBox_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // What the user changes stops reporting the preset.
  connect(highlightTypeComboBox_, &QComboBox::activated, this, [this] { modeTouched_ = true; });
  // activated and textEdited fire for user input but not for setCurrentIndex or setText, so
  // SetAction can fill these widgets without raising presetting_.
  connect(actionTypeComboBox_, &QComboBox::activated, this, [this] { actionTouched_ = true; });
  for (QLineEdit* edit : {goToPageLineEdit_, fileLineEdit_, webURLLineEdit_, appLocationLineEdit_})
    connect(edit, &QLineEdit::textEdited, this, [this] { actionTouched_ = true; });
}

void LinkAnnotationOptionsDialog::BuildForm() {
  setObjectName(QStringLiteral("LinkOptionsDialog"));
  setWindowTitle(kLinkForm.Text("Dialog"));
  setFixedSize(458, 264);
  auto* layout = new QVBoxLayout(this);
  tabWidget_ = new QTabWidget(this);
  tabWidget_->setObjectName(QStringLiteral("m_tabWidget"));
  tabWidget_->setMinimumSize(440, 210);
  layout->addWidget(tabWidget_);

  auto* appearance = new QWidget;
  appearance->setObjectName(QStringLiteral("m_appearanceTab"));
  borderVisibleCheckBox_ =
      FixedFormBuilder::Place<QCheckBox>(appearance, "m_borderVisibleCheckBox", QRect(20, 20, 91, 21));
  borderVisibleCheckBox_->setText(kLinkForm.Text("Border Visible:"));
  kLinkForm.Label(appearance, "m_borderStyleLabel", QRect(20, 60, 71, 21), "Border Style:");
  // The entry order is fixed by SetBorderStyle, GetBorderStyle and EmitBorderDashPatternChanged.
  // It differs from the enum: Underline is entry 2 here but has the value 4.
  borderStyleComboBox_ = kLinkForm.Combo(appearance, "m_borderStyleComboBox", QRect(100, 60, 111, 22),
                                         {"Solid", "Dash", "Underline"});
  kLinkForm.Label(appearance, "m_highlightTypeLabel", QRect(240, 60, 71, 21), "Highlight Type:");
  // These entries stand in the order of LINK_HIGHLIGHT_MODE, so the index is used directly as the
  // mode: Outline is 2 in both.
  highlightTypeComboBox_ = kLinkForm.Combo(appearance, "m_highlightTypeComboBox", QRect(320, 60, 91, 22),
                                           {"None", "Invert", "Outline", "Push"});
  kLinkForm.Label(appearance, "m_borderWidthLabel", QRect(20, 110, 71, 21), "Border Width:");
  borderWidthComboBox_ =
      kLinkForm.Combo(appearance, "m_borderWidthComboBox", QRect(100, 110, 41, 22), {"1", "2", "3"});
  kLinkForm.Label(appearance, "m_colorLabel", QRect(280, 100, 31, 21), "Color:");
  colorButton_ = FixedFormBuilder::Place<QPushButton>(appearance, "m_colorButton", QRect(320, 100, 31, 23));
  tabWidget_->addTab(appearance, kLinkForm.Text("Appearance"));

  auto* action = new QWidget;
  action->setObjectName(QStringLiteral("tab"));
  kLinkForm.Label(action, "m_actionTypeLabel", QRect(25, 20, 61, 21), "ActionType:");
  // The order must match LinkActionPage, because the index selects the stack page and CreateAction
  // switches on it. It is not the action type code: a web address is entry 2 but type 6.
  actionTypeComboBox_ =
      kLinkForm.Combo(action, "m_actionTypeComboBox", QRect(100, 20, 131, 22),
                      {"Go To", "Remote Go To", "Go To Web Location", "Launch an Application"});
  actionStackWidget_ =
      FixedFormBuilder::Place<QStackedWidget>(action, "m_actionStackWidget", QRect(10, 60, 411, 111));

  goToPageLineEdit_ =
      LinkFormActionPage(actionStackWidget_, "m_goToActionPage", {"m_goToPageLabel", 5, 71, "Page Number:"},
                         {"m_goToPageLineEdit", 131});
  fileLineEdit_ = LinkFormActionPage(actionStackWidget_, "m_remoteGoToActionPage",
                                     {"m_fileLabel", 10, 61, "File:"}, {"m_fileLineEdit", 251});
  // The page can be fetched by index only because the call above has already added it.
  auto* chooseFile = FixedFormBuilder::Place<QPushButton>(actionStackWidget_->widget(LinkPageRemoteGoTo),
                                                          "m_chooseFileButton", QRect(350, 20, 31, 21));
  chooseFile->setText(kLinkForm.Text("..."));
  webURLLineEdit_ = LinkFormActionPage(actionStackWidget_, "m_openURLActionPage",
                                       {"m_webURLLabel", 15, 61, "Web URL:"}, {"m_webURLLineEdit", 211});
  appLocationLineEdit_ =
      LinkFormActionPage(actionStackWidget_, "m_launchActionPage", {"m_appLocationLabel", 15, 61, "Program:"},
                         {"m_appLocationLineEdit", 251});
  QWidget* launch = actionStackWidget_->widget(LinkPageLaunch);
  auto* chooseApp = FixedFormBuilder::Place<QPushButton>(launch, "m_chooseAppButton", QRect(350, 20, 31, 23));
  chooseApp->setText(kLinkForm.Text("..."));
  kLinkForm.Label(launch, "m_appParametersLabel", QRect(5, 60, 71, 21), "Parameters:");
  // Nothing reads the parameters: the launch action never runs a program.
  FixedFormBuilder::Place<QLineEdit>(launch, "m_appParametersLineEdit", QRect(90, 60, 251, 21))
      ->setEnabled(false);
  tabWidget_->addTab(action, kLinkForm.Text("Action"));
  tabWidget_->setCurrentIndex(0);
  actionStackWidget_->setCurrentIndex(LinkPageGoTo);
  // From here on the type box drives the stack, so choosing an entry brings up the page with the
  // same index.
  connect(actionTypeComboBox_, &QComboBox::currentIndexChanged, actionStackWidget_,
          &QStackedWidget::setCurrentIndex);
  connect(chooseFile, &QPushButton::clicked, this, &LinkAnnotationOptionsDialog::ShowFilePickDialog);
  connect(chooseApp, &QPushButton::clicked, this, &LinkAnnotationOptionsDialog::ShowProgramPickDialog);

  auto* row = new QHBoxLayout;
  // Nothing reads these two boxes.
  auto* locked = new QCheckBox(kLinkForm.Text("Locked"), this);
  locked->setObjectName(QStringLiteral("m_lockedCheckBox"));
  locked->setEnabled(false);
  auto* makeDefault = new QCheckBox(kLinkForm.Text("Make Properties Default"), this);
  makeDefault->setObjectName(QStringLiteral("m_makePropsDefCheckBox"));
  makeDefault->setEnabled(false);
  row->addWidget(locked);
  row->addWidget(makeDefault);
  row->addItem(new QSpacerItem(28, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  buttonBox_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
  buttonBox_->setObjectName(QStringLiteral("m_buttonBox"));
  row->addWidget(buttonBox_);
  layout->addLayout(row);
}

// Emits nothing. color_ is also the colour that ShowColorPickDialog starts from.
void LinkAnnotationOptionsDialog::SetColor(const QColor& color) {
  color_ = color;
  ShowColorSwatch(colorButton_, color);
}

void LinkAnnotationOptionsDialog::SetBorderStyle(int style) {
  presetStyle_ = style;
  styleTouched_ = false;
  const int index = style == BorderStyleSolid       ? 0
                    : style == BorderStyleDashed    ? 1
                    : style == BorderStyleUnderline ? 2
                                                    : -1;
  // Beveled and Inset have no entry, so the box keeps its current one. GetBorderStyle still
  // returns the stored style until the user picks an entry: a preset of 2 reads back as 2.
  if (index < 0) return;
  presetting_ = true;
  borderStyleComboBox_->setCurrentIndex(index);
  presetting_ = false;
}

void LinkAnnotationOptionsDialog::SetDashPattern(const DashPattern& pattern) {
  // Keeps the dash lengths and sets the second member to 0, as in the entries of dashPatterns_.
  // styleTouched_ is left alone, since SetBorderStyle clears it for both properties.
  presetDash_ = DashPattern{pattern.dashes, 0};
}

void LinkAnnotationOptionsDialog::SetBorderWidth(qreal width) {
  presetWidth_ = width;
  widthTouched_ = false;
  // The call below is given both the width box and the visibility box, and a change to either
  // would otherwise mark the width as touched and emit it.
  presetting_ = true;
  ShowBorderWidthEntry(width, borderWidthComboBox_, borderVisibleCheckBox_);
  presetting_ = false;
}

void LinkAnnotationOptionsDialog::SetHighlightMode(int mode) {
  presetMode_ = mode;
  modeTouched_ = false;
  // The mode serves as the index. No guard is needed, because modeTouched_ is set through
  // activated, which this call does not fire.
  highlightTypeComboBox_->setCurrentIndex(mode);
}

void LinkAnnotationOptionsDialog::SetAction(PDFAction* action) {
  // Keeps the library action and the document but not the wrapper, so the caller may delete the
  // wrapper afterwards. CreateAction makes a new one from these two.
  presetAction_ = action ? action->GetLibraryAction() : nullptr;
  presetDocument_ = action ? action->GetDocument() : nullptr;
  presetHasAction_ = action != nullptr;
  actionTouched_ = false;
  int page = LinkPageGoTo;
  // The go-to page is also shown for a link without an action. With an empty field OkButtonPressed
  // would then refuse an untouched dialog, so the field starts at a usable number.
  goToPageLineEdit_->setText(QStringLiteral("1"));
  const LinkActionTarget target = LinkActionTarget::Of(action);
  switch (target.type) {
    case 1:
      goToPageLineEdit_->setText(QString::number(target.pageNo));
      break;
    case 2:
      page = LinkPageRemoteGoTo;
      fileLineEdit_->setText(target.target);
      break;
    case 4:
      page = LinkPageLaunch;
      appLocationLineEdit_->setText(target.target);
      break;
    case 6:
      page = LinkPageUri;
      webURLLineEdit_->setText(target.target);
      break;
    // A missing or unwrapped action stays on the go-to page, but that is display only: while
    // nothing is touched, CreateAction ignores the page and works from the preset.
    default:
      break;
  }
  actionTypeComboBox_->setCurrentIndex(page);
  actionStackWidget_->setCurrentIndex(page);
}

int LinkAnnotationOptionsDialog::GetHighlightMode() const {
  return modeTouched_ ? highlightTypeComboBox_->currentIndex() : presetMode_;
}

qreal LinkAnnotationOptionsDialog::GetBorderWidth() const {
  // The box offers just 1, 2 and 3, so an untouched width of 1.5 has to come from the stored
  // preset.
  if (!widthTouched_) return presetWidth_;
  return BorderWidthOfEntry(borderVisibleCheckBox_->isChecked(), borderWidthComboBox_->currentIndex());
}

int LinkAnnotationOptionsDialog::GetBorderStyle() const {
  if (!styleTouched_) return presetStyle_;
  switch (borderStyleComboBox_->currentIndex()) {
    case 1:
      return BorderStyleDashed;
    case 2:
      return BorderStyleUnderline;
    default:
      return BorderStyleSolid;
  }
}

DashPattern LinkAnnotationOptionsDialog::GetDashPattern() const {
  // One box chooses both style and dashes, so one flag covers both: picking any entry replaces the
  // preset pattern together with the preset style.
  if (!styleTouched_) return presetDash_;
  return BorderStyleEntryPattern(dashPatterns_, borderStyleComboBox_->currentIndex());
}

// Untouched, it wraps the preset again, which gives null when there was no action. Once touched,
// it builds a new action from the visible page's field alone. The caller owns the result.
PDFAction* LinkAnnotationOptionsDialog::CreateAction() const {
  if (!actionTouched_) {
    // The preset action again, as a new object of the caller's.
    if (!presetHasAction_) return nullptr;
    PDFAction* again = PDFAction::Create(presetAction_, presetDocument_);
    // Create was given the document, and clearing the parent keeps the document from deleting an
    // object that the caller owns.
    if (again) again->setParent(nullptr);
    return again;
  }
  switch (actionTypeComboBox_->currentIndex()) {
    case LinkPageGoTo:
      // Text that is no number would give page 0 here, so this relies on the check in
      // OkButtonPressed having passed.
      return new PDFGoToAction(goToPageLineEdit_->text().trimmed().toInt(), nullptr);
    case LinkPageRemoteGoTo:
      return new PDFRemoteGoToAction(fileLineEdit_->text(), 1, true, nullptr);
    case LinkPageUri:
      return new PDFURIAction(webURLLineEdit_->text(), false, nullptr);
    case LinkPageLaunch:
      return new PDFLaunchAction(appLocationLineEdit_->text(), WindowsLaunchParameters{}, true, nullptr);
    default:
      return nullptr;
  }
}

// Sends the style first and then the pattern that goes with it. Underline sends the gapless
// pattern, so that a receiver drops the dashes of an earlier Dash choice.
void LinkAnnotationOptionsDialog::EmitBorderDashPatternChanged(int index) {
  if (presetting_) return;
  styleTouched_ = true;
  switch (index) {
    case 0:
      emit BorderStyleChanged(BorderStyleSolid);
      emit BorderDashPatternChanged(dashPatterns_[0]);
      break;
    case 1:
      emit BorderStyleChanged(BorderStyleDashed);
      emit BorderDashPatternChanged(dashPatterns_[1]);
      break;
    case 2:
      emit BorderStyleChanged(BorderStyleUnderline);
      emit BorderDashPatternChanged(dashPatterns_[0]);
      break;
    default:
      break;
  }
}

void LinkAnnotationOptionsDialog::EmitBorderWidthChanged(int index) {
  if (presetting_) return;
  // Set before the signal, so a receiver that calls GetBorderWidth already gets the new value
  // instead of the preset.
  widthTouched_ = true;
  emit BorderWidthChanged(BorderWidthOfEntry(borderVisibleCheckBox_->isChecked(), index));
}

void LinkAnnotationOptionsDialog::EmitHighlightModeChanged(int index) {
  emit HighlightModeChanged(LINK_HIGHLIGHT_MODE(index));
}

// Visibility is reported as a width, not as a property of its own. Toggling the box therefore
// marks the width as touched and sends the value for the new state and the current entry.
void LinkAnnotationOptionsDialog::BorderVisibilityChanged(bool visible) {
  if (presetting_) return;
  widthTouched_ = true;
  emit BorderWidthChanged(BorderWidthOfEntry(visible, borderWidthComboBox_->currentIndex()));
}

void LinkAnnotationOptionsDialog::ShowColorPickDialog() {
  QColor chosen = color_;
  // A cancelled choice leaves both the colour and the button as they were and sends no signal.
  if (!PickBasicColor(this, &chosen)) return;
  SetColor(chosen);
  emit BorderColorChanged(color_);
}

// Returns an empty string when the user cancels or the chosen path does not exist. In both cases
// the remembered folder and the action stay as they were, and the callers leave their field alone.
QString LinkAnnotationOptionsDialog::PickExistingFile(const QString& caption) {
  OptionsFrontend& options = OptionsFrontend::Instance();
  const QString chosen =
      QFileDialog::getOpenFileName(this, caption, options.GetLastFileOpenedDir(), QString());
  const QFileInfo info(chosen);
  if (chosen.isEmpty() || !info.exists()) return QString();
  options.SetLastFileOpenedDir(info.absolutePath());
  // The callers fill the field with setText, which does not fire textEdited, so the change has to
  // be recorded here.
  actionTouched_ = true;
  return chosen;
}

void LinkAnnotationOptionsDialog::ShowFilePickDialog() {
  const QString chosen = PickExistingFile(tr("Select a file"));
  if (!chosen.isEmpty()) fileLineEdit_->setText(chosen);
}

void LinkAnnotationOptionsDialog::ShowProgramPickDialog() {
  // Linux programs carry no extension, so the dialog shows every file.
  const QString chosen = PickExistingFile(tr("Select an Application"));
  if (!chosen.isEmpty()) appLocationLineEdit_->setText(chosen);
}

// Checks the page number whenever the go-to entry is current, touched or not; the other kinds are
// accepted as they stand.
void LinkAnnotationOptionsDialog::OkButtonPressed() {
  if (actionTypeComboBox_->currentIndex() == LinkPageGoTo) {
    bool ok = false;
    const int page = goToPageLineEdit_->text().trimmed().toInt(&ok);
    // ok is false for empty text and for numbers too large for an int. With ten pages, 10 passes,
    // while 0 and 11 bring up the warning and the dialog stays open.
    if (!ok || page <= 0 || page > pageCount_) {
      QMessageBox::warning(this, tr("Error"), tr("Invalid page number!"), QMessageBox::Ok);
      return;
    }
  }
  accept();
}

}  // namespace Velmora::Kax
