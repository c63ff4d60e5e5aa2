#pragma once
// Draws the pages of a print job one at a time, on the renderer thread, into an image of the
// printable size fitted to the page's shape and turned upright; a PDF page carries its
// printable form fields and annotations, turned with it. The next page is drawn only
// when the print service asks for it, so the image handed over is never replaced while it is
// being printed.
#include <QImage>
#include <QObject>
#include <memory>

namespace Velmora::Kax {

class BasicDocView;

class PrintRenderer : public QObject {
  Q_OBJECT

 public:
  PrintRenderer(BasicDocView* view, quint32 first, quint32 last, double pageWidth, double pageHeight);

 public slots:
  // False stops the job (the service was cancelled); true draws the next page.
  void Render(bool more);
  void Render();

 signals:
  void Rendered(quint32 pageNumber, const QImage* image, bool more);
  void Cancelled();
  void Finished();

 private:
  BasicDocView* view_;
  quint32 next_;
  quint32 last_;
  double pageWidth_;
  double pageHeight_;
  std::unique_ptr<QImage> image_;
};

}  // namespace Velmora::Kax
