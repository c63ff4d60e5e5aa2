#include "Kax/Conversion/listeningprogressdialog.h"

#include "Kax/Conversion/progressbar.h"

namespace Velmora::Kax {

ListeningProgressDialog::ListeningProgressDialog(bool embedded, QWidget* parent)
    : ProgressDialog(0, parent, embedded ? Qt::Widget : Qt::Dialog) {
  setObjectName(QStringLiteral("ListeningProgressDialog"));
  // Until the opening reports its range, the bar shows that work goes on.
  GetProgressBar()->setRange(0, 0);
  SetMessage(tr("Opening..."));
}

void ListeningProgressDialog::OnMessageChanged(QString message) { SetMessage(message); }

void ListeningProgressDialog::OnProgress(int value) { SetProgress(value); }

void ListeningProgressDialog::OnStarted(int minimum, int maximum, int value, QString message) {
  Initialize(minimum, maximum, value, message);
}

}  // namespace Velmora::Kax
