/*
 * Passes progress straight to the child widgets, which hold the only copy of the value and the
 * message; the cancel button just emits CancelRequested, and the panel stays up until accept is
 * called.
 */
#include "Kax/progressdialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace Velmora::Kax {

ProgressDialog::ProgressDialog(int kind, QWidget* parent)
    : QWidget(parent),
      kind_(kind),
      message_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      cancelButton_(new QPushButton(tr("Cancel"), this)) {
  setObjectName(QStringLiteral("ProgressDialog"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message_);
  layout->addWidget(bar_);
  layout->addWidget(cancelButton_, 0, Qt::AlignRight);
  connect(cancelButton_, &QPushButton::clicked, this, &ProgressDialog::CancelRequested);
}

int ProgressDialog::GetValue() const { return bar_->value(); }

QString ProgressDialog::GetMessage() const { return message_->text(); }

void ProgressDialog::Initialize(int start, int end, int value, QString message) {
  // The range goes first because a QProgressBar ignores a value outside it: 150 of 0 to 200 would
  // be lost against the default 0 to 100.
  bar_->setRange(start, end);
  bar_->setValue(value);
  message_->setText(message);
}

void ProgressDialog::SetProgress(int value) { bar_->setValue(value); }

void ProgressDialog::SetMessage(QString message) { message_->setText(message); }

void ProgressDialog::accept() {
  hide();
  // Deletion waits for the event loop, so a call still running on this panel can finish first.
  deleteLater();
}

}  // namespace Velmora::Kax
