#pragma once
// The relays and the worker of the custom spreadsheet editor: the document's relay, its worker
// thread, the relay of each page, and the table model of the spreadsheet preview. The editor
// fills them in; the document and its pages create them.
#include <QAbstractTableModel>
#include <QObject>
#include <QString>
#include <QThread>
#include <QVector>

namespace Velmora::Kax {

class BasicConversionPage;
class DocumentConverter;

class CECDocConverter : public QObject {
  Q_OBJECT

 public:
  explicit CECDocConverter(QObject* parent = nullptr);
};

class CustomExcelDocWorker : public QThread {
  Q_OBJECT

 public:
  CustomExcelDocWorker(CECDocConverter* relay, DocumentConverter* dispatcher);

  DocumentConverter* GetDispatcher() const { return dispatcher_; }

 private:
  DocumentConverter* dispatcher_;
};

class CECPageConverter : public QObject {
  Q_OBJECT

 public:
  CECPageConverter(BasicConversionPage* page, QObject* parent);

  BasicConversionPage* GetPage() const { return page_; }

 private:
  BasicConversionPage* page_;
};

// One page's table preview: rows of cell texts.
using TablePreview = QVector<QVector<QString>>;

class ExcelPreviewModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ExcelPreviewModel(QObject* parent = nullptr);

  // The tables of the pages one below the other.
  void LoadTablePreview(const QVector<TablePreview>& tables);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  TablePreview rows_;
  int columns_ = 0;
};

}  // namespace Velmora::Kax
