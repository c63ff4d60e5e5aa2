#pragma once
// Puts the images of a print job on the printer, on the service thread, one page at a time,
// and asks the renderer for the next page when one is done. A job the printer refuses (it
// cannot start, take a page or end) ends as failed: `Failed` names the printer and the step,
// and `Finished` is not sent.
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QString>

class QPrinter;

namespace Velmora::Kax {

class PrintService : public QObject {
  Q_OBJECT

 public:
  PrintService(QPrinter* printer, quint32 first, quint32 last);

  // How a message names where the job goes: the printer, or the file a PDF job writes.
  static QString PrinterLabel(const QPrinter& printer);

 public slots:
  void Print(quint32 pageNumber, const QImage* image, bool more);
  void OnCancel();

 signals:
  void Printing(QString status);
  void Printing(int pagesSent);
  void Printed(bool more);
  void Finished();
  void Failed(QString message);
  void Cancel();

 private:
  void Fail(const QString& why);

  QPrinter* printer_;
  QPainter painter_;
  quint32 first_;
  quint32 last_;
  bool cancelled_ = false;
  bool firstPagePending_ = true;
};

}  // namespace Velmora::Kax
