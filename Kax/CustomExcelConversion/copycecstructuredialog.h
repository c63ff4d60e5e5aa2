#pragma once
// The "Extend page range" dialog: the user widens a custom spreadsheet page range to a first
// page ("From :", from the lowest page up to the range's first page) and a last page ("To:",
// from the range's last page up to the page count), so the range can only grow. The caller
// then copies the structure of the source page to every page of that span.
#include <QDialog>

class QSpinBox;

namespace Velmora::Kax {

class CopyCECStructureDialog : public QDialog {
  Q_OBJECT

 public:
  CopyCECStructureDialog(quint32 rangeFirst, quint32 rangeLast, quint32 sourcePage, quint32 lowestPage,
                         quint32 pageCount, QWidget* parent = nullptr);

  // The chosen pages, read after exec().
  quint32 GetFromPage() const;
  quint32 GetToPage() const;
  quint32 GetSourcePage() const { return sourcePage_; }
  QSpinBox* GetFromBox() const { return fromBox_; }
  QSpinBox* GetToBox() const { return toBox_; }

 public slots:
  void OkButtonPressed();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  quint32 sourcePage_;
  QSpinBox* fromBox_;
  QSpinBox* toBox_;
};

}  // namespace Velmora::Kax
