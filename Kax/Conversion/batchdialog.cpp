/*
 * Collects the input of a batch conversion and holds back the accept button until that input is
 * complete. The constructor draws a random code, shows it through the code widget and connects the
 * buttons. From then on each handler that changes the file list, the output folder or the typed
 * code ends in UpdateConvertButton, which judges all three together. The widgets themselves hold
 * the state: the getters read the list, the combo box and the folder field directly, so the caller
 * can query them after the dialog has been accepted.
 */
#include "Kax/Conversion/batchdialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

#include "Kax/Conversion/codewidget.h"
#include "Kax/Options/filechoosers.h"
#include "Kax/Options/optionsfrontend.h"

namespace Velmora::Kax {

namespace {

// Sets how many characters the constructor draws and also caps what codeEdit_ accepts, so a
// completed entry is as long as the code it is compared with.
constexpr int kBatchCodeLength = 6;
// Height in pixels of the dark strip that paintEvent draws behind the button box. The layout does
// not read it, so a change to the button height, the bottom margin or the spacing above the
// buttons has to be matched here.
constexpr int kBatchFooterHeight = 58;

// What identifies a file in the list: its canonical path, or the absolute one for a path that
// does not exist (yet).
QString BatchFileIdentity(const QString& path) {
  // canonicalFilePath() resolves links and ".." parts, so a link and its target count as one file.
  // It returns an empty string for a path that does not exist, which is why the absolute path
  // stands in then.
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// The button belongs to `parent` through Qt's object tree. The object name is what a style sheet
// selector or findChild() matches, so it has to stay in step with anything that refers to it.
QPushButton* BatchSizedButton(const QString& text, const char* name, int width, int height, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFixedSize(width, height);
  return button;
}

}  // namespace

BatchDialog::BatchDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint),
      fileList_(new QListWidget(this)),
      addButton_(BatchSizedButton(tr("&Add files..."), "BatchDialog_m_addButton", 120, 26, this)),
      removeButton_(BatchSizedButton(tr("&Remove selected"), "BatchDialog_m_removeButton", 120, 26, this)),
      browseButton_(BatchSizedButton(tr("&Browse..."), "BatchDialog_m_browseButton", 100, 26, this)),
      convertButton_(BatchSizedButton(tr("Con&vert"), "m_convertButton", 92, 33, this)),
      cancelButton_(BatchSizedButton(tr("&Cancel"), "m_cancelButton", 92, 33, this)),
      outputFolderLabel_(new QLabel(tr("Output folder:"), this)),
      convertToLabel_(new QLabel(tr("Convert to:"), this)),
      promptLabel_(new QLabel(
          tr("Enter characters seen below and click \"Convert\" to begin batch conversion (case insensitive):"),
          this)),
      formatCombo_(new QComboBox(this)),
      codeWidget_(new CodeWidget(this)),
      outputFolderEdit_(new QLineEdit(this)),
      codeEdit_(new QLineEdit(this)),
      buttonBox_(new QDialogButtonBox(this)) {
  setWindowTitle(tr("Batch Conversion"));

  // Seeded with the time: the code guards against a slip of the hand, not against an attacker.
  QRandomGenerator generator(static_cast<quint32>(QDateTime::currentSecsSinceEpoch()));
  // The 36 characters must agree with the modulus in the next line: a generated value of 46 gives
  // 46 % 36 = 10, which picks 'A'. A shorter alphabet with the same modulus would read past its
  // end.
  static const QString kAlphabet = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  for (int i = 0; i < kBatchCodeLength; ++i) code_ += kAlphabet.at(static_cast<int>(generator.generate() % 36));

  fileList_->setObjectName(QStringLiteral("BatchFileListWidget"));
  fileList_->setFixedSize(560, 215);
  fileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Keeps the list out of the tab order; rows can still be selected with the mouse for "Remove
  // selected".
  fileList_->setFocusPolicy(Qt::NoFocus);
  outputFolderLabel_->setObjectName(QStringLiteral("m_outputFolderLabel"));
  outputFolderEdit_->setObjectName(QStringLiteral("BatchOutputDirLineEdit"));
  outputFolderEdit_->setFixedHeight(22);
  // The folder cannot be typed, it comes from OnBrowseButtonClicked. That is why no textChanged
  // connection is needed for this field.
  outputFolderEdit_->setEnabled(false);
  convertToLabel_->setObjectName(QStringLiteral("BatchConvertToLabel"));
  formatCombo_->setObjectName(QStringLiteral("BatchConvertToCombo"));
  formatCombo_->setFixedWidth(350);
  formatCombo_->setMaximumHeight(22);
  formatCombo_->setMaxVisibleItems(15);
  // The second argument is the item data that GetConversionType returns, so entries can be
  // reordered or left out without changing what a choice means.
  formatCombo_->addItem(tr("Word - Standard"), 1);
  formatCombo_->addItem(tr("Word - Frames"), 2);
  // With the Word format setting at 2 (Word 2007) the text entry is left out, and the combo index
  // of the entry after it shifts from 3 to 2. Its data value stays 8.
  if (OptionsFrontend::Instance().GetConversionMSWordFormat() != 2) formatCombo_->addItem(tr("Word - Text"), 3);
  formatCombo_->addItem(tr("OpenOffice Writer"), 8);
  promptLabel_->setObjectName(QStringLiteral("BatchEnterCharactersLabel"));
  codeWidget_->setObjectName(QStringLiteral("CodeWidget"));
  codeWidget_->setFixedSize(130, 22);
  // Has to follow setFixedSize: SetCode computes the text position from the widget's size at that
  // moment, and would otherwise centre the code for the 80 x 30 set in the CodeWidget constructor.
  codeWidget_->SetCode(code_);
  codeEdit_->setObjectName(QStringLiteral("BatchCodeInputLineEdit"));
  codeEdit_->setFixedSize(130, 22);
  codeEdit_->setAlignment(Qt::AlignCenter);
  codeEdit_->setMaxLength(kBatchCodeLength);
  buttonBox_->setObjectName(QStringLiteral("m_buttonBox"));
  buttonBox_->addButton(convertButton_, QDialogButtonBox::AcceptRole);
  buttonBox_->addButton(cancelButton_, QDialogButtonBox::RejectRole);
  // The dialog starts with an empty list, folder and code field, so it cannot be accepted through
  // this button until UpdateConvertButton enables it.
  convertButton_->setEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(11, 11, 11, 11);
  // Ties the dialog to the size its layout asks for, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(fileList_);
  auto* listButtons = new QHBoxLayout;
  listButtons->addWidget(addButton_);
  listButtons->addWidget(removeButton_);
  listButtons->addStretch();
  layout->addLayout(listButtons);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(outputFolderLabel_);
  folderRow->addSpacing(5);
  folderRow->addWidget(outputFolderEdit_);
  folderRow->addWidget(browseButton_);
  layout->addLayout(folderRow);
  auto* formatRow = new QHBoxLayout;
  formatRow->addWidget(convertToLabel_);
  formatRow->addSpacing(20);
  formatRow->addWidget(formatCombo_);
  formatRow->addStretch();
  layout->addLayout(formatRow);
  layout->addWidget(promptLabel_);
  auto* codeRow = new QHBoxLayout;
  codeRow->addSpacing(92);
  codeRow->addWidget(codeWidget_);
  codeRow->addWidget(codeEdit_);
  codeRow->addStretch();
  layout->addLayout(codeRow);
  layout->addSpacing(15);
  layout->addWidget(buttonBox_);

  connect(addButton_, &QPushButton::clicked, this, &BatchDialog::OnAddButtonClicked);
  connect(removeButton_, &QPushButton::clicked, this, &BatchDialog::OnRemoveButtonClicked);
  connect(browseButton_, &QPushButton::clicked, this, &BatchDialog::OnBrowseButtonClicked);
  // Typing is checked at every keystroke; the other handlers call UpdateConvertButton themselves.
  connect(codeEdit_, &QLineEdit::textChanged, this, &BatchDialog::UpdateConvertButton);
  connect(buttonBox_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttonBox_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Returns the paths in list order and as they were added, not in the canonical form used for
// comparing them.
QStringList BatchDialog::GetFileList() const {
  QStringList paths;
  for (int i = 0; i < fileList_->count(); ++i) paths << fileList_->item(i)->text();
  return paths;
}

int BatchDialog::GetConversionType() const { return formatCombo_->currentData().toInt(); }

QString BatchDialog::GetOutputFolder() const { return outputFolderEdit_->text(); }

// Compares by identity but lists the path as given. With "/a/x.pdf" already listed, adding
// "/a/b/../x.pdf" and "/a/y.pdf" appends the second one alone, provided the files and folders
// exist and x.pdf is the same file.
void BatchDialog::AddFiles(const QStringList& paths) {
  QStringList known;
  for (const QString& path : GetFileList()) known << BatchFileIdentity(path);
  for (const QString& path : paths) {
    const QString identity = BatchFileIdentity(path);
    if (known.contains(identity, Qt::CaseSensitive)) continue;
    // Recorded inside the loop, so a file that occurs twice in `paths` is added once.
    known << identity;
    fileList_->addItem(path);
  }
  UpdateConvertButton();
}

void BatchDialog::OnAddButtonClicked() {
  AddFiles(GetOpenFileNames(this, QStringLiteral("Supported files (*.pdf *.txt);;Adobe PDF Files (*.pdf);;Text Files (*.txt)"),
                            nullptr, tr("Open"), OptionsFrontend::Instance().GetLastFileOpenedDir()));
}

void BatchDialog::OnRemoveButtonClicked() {
  // Deleting a QListWidgetItem also takes it out of its list. selectedItems() returns a separate
  // list of pointers, so the deletions do not disturb the iteration.
  qDeleteAll(fileList_->selectedItems());
  UpdateConvertButton();
}

void BatchDialog::OnBrowseButtonClicked() {
  const QString folder =
      ChooseFolder(this, tr("Choose Folder"), OptionsFrontend::Instance().GetLastFileOpenedDir());
  // An empty result means that no folder was chosen; the earlier choice then stays.
  if (!folder.isEmpty()) outputFolderEdit_->setText(folder);
  UpdateConvertButton();
}

// Ready means at least one file, a folder and a matching code, in any letter case. An empty code
// field can never match, because code_ has six characters. Removing the last file disables the
// button again even though the code still stands.
void BatchDialog::UpdateConvertButton() {
  const bool ready = fileList_->count() > 0 && !outputFolderEdit_->text().isEmpty() &&
                     codeEdit_->text().compare(code_, Qt::CaseInsensitive) == 0;
  convertButton_->setEnabled(ready);
  // Moves the focus to "Convert" as soon as the last condition is met, for example on the sixth
  // correct character, so that the keyboard can confirm at once.
  if (ready) convertButton_->setFocus(Qt::OtherFocusReason);
}

void BatchDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The light area ends where the footer begins, so the two fills cover the whole dialog without
  // overlapping.
  const int footerTop = height() - kBatchFooterHeight;
  painter.fillRect(QRect(0, 0, width(), footerTop), QColor(223, 223, 223));
  QLinearGradient gradient(QPointF(0, footerTop), QPointF(width(), kBatchFooterHeight));
  gradient.setColorAt(0, QColor(10, 10, 10));
  gradient.setColorAt(1, QColor(62, 63, 63));
  painter.fillRect(QRect(0, footerTop, width(), kBatchFooterHeight), gradient);
}

}  // namespace Velmora::Kax
