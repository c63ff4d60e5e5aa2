/*
 * Wraps library clips as Qt objects, turning library strings into Qt strings and a Qt path into
 * library text. The derived classes keep the clip twice, as the base pointer and as their own
 * typed pointer, and both share ownership. In each library call the guard lives inside the try
 * block, so unwinding releases the lock before the handler reports the failure.
 */
#include "Kax/Wrappers/mediaclipdata.h"

#include "Kax/Wrappers/documentlock.h"
#include "Kax/Wrappers/enginecall.h"
#include "Kax/Wrappers/lockableguard.h"
#include "pdf/dal/mediaclip.h"

namespace Velmora::Kax {

MediaClip::MediaClip(std::shared_ptr<Mosk::DAL::MediaClip> clip, QObject* document, QObject* parent)
    : QObject(parent), document_(document), clip_(std::move(clip)) {}

// The base is built first and takes a copy of the pointer; only then is `clip` moved into `data_`.
MediaClipData::MediaClipData(std::shared_ptr<Mosk::DAL::MediaClipData> clip, QObject* document,
                             QObject* parent)
    : MediaClip(clip, document, parent), data_(std::move(clip)) {}

QString MediaClipData::GetFileName() const {
  try {
    LockableGuard guard(GetDocumentLock(document_));
    const Mosk::WString name = data_->GetFileName();
    return QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
  } catch (...) {
    ReportEngineFailure({__FILE__, __LINE__, "Velmora::Kax::MediaClipData::GetFileName"}, nullptr,
                        EngineCallForm::Wrapper);
  }
  return QString();
}

QString MediaClipData::GetMimeData() const {
  try {
    LockableGuard guard(GetDocumentLock(document_));
    // This is a reference, not a copy, so the QString is built from it before the guard unlocks.
    const Mosk::String& type = data_->GetContentType();
    return QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()));
  } catch (...) {
    ReportEngineFailure({__FILE__, __LINE__, "Velmora::Kax::MediaClipData::GetMimeData"}, nullptr,
                        EngineCallForm::Wrapper);
  }
  return QString();
}

void MediaClipData::ExportEmbedFile(const QString& path) const {
  try {
    // Kept in a named local because `constData()` points into it. The size passed on counts bytes,
    // not characters: "é" gives 2.
    const QByteArray utf8 = path.toUtf8();
    LockableGuard guard(GetDocumentLock(document_));
    data_->ExportEmbededFileStream(Mosk::String(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  } catch (...) {
    ReportEngineFailure({__FILE__, __LINE__, "Velmora::Kax::MediaClipData::ExportEmbedFile"}, nullptr,
                        EngineCallForm::Wrapper);
  }
}

MediaClipSection::MediaClipSection(std::shared_ptr<Mosk::DAL::MediaClipSection> clip, QObject* document,
                                   QObject* parent)
    : MediaClip(clip, document, parent), section_(std::move(clip)) {}

}  // namespace Velmora::Kax
