#pragma once
// The per-document dispatcher of conversion requests and its worker thread. The conversion
// control fills them in; the document creates both at its construction.
#include <QObject>
#include <QThread>

namespace Velmora::Kax {

class DocumentConverter : public QObject {
  Q_OBJECT

 public:
  explicit DocumentConverter(QObject* parent = nullptr);
};

class AsyncDocumentConverter : public QThread {
  Q_OBJECT

 public:
  explicit AsyncDocumentConverter(DocumentConverter* dispatcher);
};

}  // namespace Velmora::Kax
