#pragma once
// Puts the images of a print job on the printer, on the service thread, one page at a time,
// and asks the renderer for the next page when one is done.
#include <QImage>
#include <QObject>
#include <QPainter>

class QPrinter;

namespace Velmora::Kax {

class PrintService : public QObject {
  Q_OBJECT

 public:
  PrintService(QPrinter* printer, quint32 first, quint32 last);

 public slots:
  void Print(quint32 pageNumber, const QImage* image, bool more);
  void OnCancel();

 signals:
  void Printing(QString status);
  void Printing(int pagesSent);
  void Printed(bool more);
  void Finished();
  void Cancel();

 private:
  QPrinter* printer_;
  QPainter painter_;
  quint32 first_;
  quint32 last_;
  bool cancelled_ = false;
  bool firstPagePending_ = true;
};

}  // namespace Velmora::Kax
