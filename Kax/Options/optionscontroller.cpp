#include "Kax/Options/optionscontroller.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Kax/Options/optionsfrontend.h"
#include "Kax/Options/tolkoptions.h"

namespace Velmora::Kax {

namespace {

QButtonGroup* OptionsChoice(QDialog* dialog, QVBoxLayout* layout, const QString& title,
                            const QStringList& texts, int first, int checked) {
  auto* box = new QGroupBox(title, dialog);
  auto* boxLayout = new QVBoxLayout(box);
  auto* group = new QButtonGroup(dialog);
  for (int i = 0; i < texts.size(); ++i) {
    auto* button = new QRadioButton(texts.at(i), box);
    group->addButton(button, first + i);
    boxLayout->addWidget(button);
    button->setChecked(first + i == checked);
  }
  layout->addWidget(box);
  return group;
}

}  // namespace

OptionsController::OptionsController(QObject* parent) : QObject(parent) {}

void OptionsController::ShowOptionsDialog() {
  OptionsFrontend& options = OptionsFrontend::Instance();
  QDialog dialog(QApplication::activeWindow());
  dialog.setObjectName(QStringLiteral("OptionsDialog"));
  dialog.setWindowTitle(tr("Options"));
  auto* layout = new QVBoxLayout(&dialog);
  QButtonGroup* word =
      OptionsChoice(&dialog, layout, tr("Word format"), {tr("Default"), tr("R&TF"), tr("Word 2007")}, 0,
                    options.GetConversionMSWordFormat());
  QButtonGroup* ocr = OptionsChoice(&dialog, layout, tr("Image-based conversion (OCR)"),
                                    {tr("Default"), tr("Perform OCR"), tr("No OCR")}, 1,
                                    static_cast<int>(TolkOptions::Instance().GetOCRMode()));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return;
  options.SetConversionMSWordFormat(word->checkedId());
  if (ocr->checkedId() >= 1) {
    Tolk::Options tolkOptions = TolkOptions::GetCopy();
    tolkOptions.SetOCRMode(ocr->checkedId());
    TolkOptions::Set(tolkOptions);
  }
  emit OptionsChanged();
}

}  // namespace Velmora::Kax
