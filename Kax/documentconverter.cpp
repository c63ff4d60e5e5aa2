/*
 * Parents the worker thread object to its dispatcher, which therefore deletes it.
 */
#include "Kax/documentconverter.h"

namespace Velmora::Kax {

DocumentConverter::DocumentConverter(QObject* parent) : QObject(parent) {}

AsyncDocumentConverter::AsyncDocumentConverter(DocumentConverter* dispatcher) : QThread(dispatcher) {}

}  // namespace Velmora::Kax
