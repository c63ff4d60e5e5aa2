#pragma once
// The lock of a document handed around as a plain QObject (the wrappers of actions and media
// keep their document that way): null when the object is no document, and then the wrapper
// reads without a lock.
#include <QObject>

#include "Kax/Wrappers/ireadonlydoc.h"

namespace Velmora::Kax {

inline Lockable* GetDocumentLock(QObject* document) { return dynamic_cast<Lockable*>(document); }

}  // namespace Velmora::Kax
