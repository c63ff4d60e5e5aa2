/*
 * Stores each error before the signal, so slots already find it stored.
 */
#include "Kax/errorhandler.h"

namespace Velmora::Kax {

ErrorHandler::ErrorHandler(QObject* parent) : QObject(parent) {}

void ErrorHandler::ReportError(const Kax::Error& error) {
  lastError_ = error;
  emit ErrorThrown(error);
}

}  // namespace Velmora::Kax
