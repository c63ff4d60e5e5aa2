/*
 * Stacks a message, a bar and a Cancel button, and turns the opening's callbacks into text and bar
 * positions. Cancel is only signalled outwards; nothing here stops the opening or closes the
 * widget.
 */
#include "Kax/listeningprogressdialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace Velmora::Kax {

ListeningProgressDialog::ListeningProgressDialog(bool embedded, QWidget* parent)
    : QWidget(parent, embedded ? Qt::Widget : Qt::Dialog),
      message_(new QLabel(tr("Opening..."), this)),
      bar_(new QProgressBar(this)),
      cancelButton_(new QPushButton(tr("Cancel"), this)) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message_);
  layout->addWidget(bar_);
  layout->addWidget(cancelButton_, 0, Qt::AlignHCenter);
  // Equal limits of 0 make Qt show a busy indicator until OnStarted brings real ones.
  bar_->setRange(0, 0);
  bar_->setMinimumWidth(300);
  connect(cancelButton_, &QPushButton::clicked, this, &ListeningProgressDialog::CancelClicked);
  setObjectName(QStringLiteral("ListeningProgressDialog"));
}

void ListeningProgressDialog::OnMessageChanged(QString message) { message_->setText(message); }

void ListeningProgressDialog::OnProgress(int value) { bar_->setValue(value); }

void ListeningProgressDialog::OnStarted(int minimum, int maximum, int value, QString message) {
  // The range goes first, since the bar ignores a value outside its current limits.
  bar_->setRange(minimum, maximum);
  bar_->setValue(value);
  message_->setText(message);
}

}  // namespace Velmora::Kax
