/*
 * Reads the file embedded in an annotation and writes it to disk. Each getter calls Validate, then
 * follows the annotation's FS entry to the file specification, whose EF holds the streams.
 * GetFileStreamContent, GetFileStream and Export share one lookup, so they pick the same stream
 * and fail alike when FS or EF is missing. The name and description getters instead answer empty
 * without FS.
 */
#include "pdf/dal/fileattachment.h"

#include <string_view>

#include "pdf/dal/attachment.h"
#include "pdf/dal/mediaexport.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/navigation/dictionaryembeddedfilestreams.h"
#include "pdf/typed/navigation/dictionaryfileref.h"
#include "pdf/typed/streamfile.h"

namespace Velmora::Mosk::DAL {

namespace {

using FileStreamPtr = Sarn::SwapablePtr<Sarn::Stream_File>;

constexpr const char* kGetFileStreamContent = "Velmora::Mosk::DAL::FileAttachment::GetFileStreamContent";
constexpr const char* kFileattachmentExport = "Velmora::Mosk::DAL::FileAttachment::Export";

// The stream whose data is the attachment: F when it holds bytes, else DOS, else F (empty
// or absent, then null).
FileStreamPtr AttachmentStream(const AnnotationDictPtr& annotation, const char* function) {
  const Sarn::Memory::AutoLockPtr pin(annotation);
  const auto spec = annotation->FileAttachmentPart().FS;
  // A short-form specification is refused like a missing one, because the streams are reached
  // through EF.
  if (spec.IsNull() || spec->ShortForm)
    throw Error(ERR_NOT_INITIALIZED, function, __LINE__, 0, "no Filespec dictionary (FS)");
  const auto ef = spec->EF;
  if (ef.IsNull()) throw Error(ERR_INCONSISTENCY, function, __LINE__, 0, "no EF in the Filespec dictionary");
  FileStreamPtr stream = ef->F;
  // With F of 0 bytes and DOS of 40, DOS is taken; it is also taken when both are empty. Without
  // DOS an empty F is returned as it is, so null means neither entry exists.
  if ((stream.IsNull() || stream->Data.empty()) && ef->DOS.IsNotNull()) stream = ef->DOS;
  return stream;
}

}  // namespace

Mosk::String FileAttachment::GetIcon() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FileAttachment::GetIcon";
  Validate(kFunction);
  const auto& name = annotation_->FileAttachmentPart().Name;
  if (name.IsNull()) throw Error(ERR_NOT_INITIALIZED, kFunction, __LINE__, 0, "no Name");
  return TrimClassicSpace(name->Value);
}

Mosk::String FileAttachment::GetFileStreamContent() {
  Validate(kGetFileStreamContent);
  const FileStreamPtr stream = AttachmentStream(annotation_, kGetFileStreamContent);
  // A missing stream reads the same as an empty file here; GetFileStream returns the null itself.
  if (stream.IsNull()) return {};
  return stream->Data;
}

Mosk::String FileAttachment::GetFileName() {
  Validate("Velmora::Mosk::DAL::FileAttachment::GetFileName");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const auto spec = annotation_->FileAttachmentPart().FS;
  if (spec.IsNull()) return {};
  return FileSpecName(*spec);
}

WString FileAttachment::GetFileDescription() {
  Validate("Velmora::Mosk::DAL::FileAttachment::GetFileDescription");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const auto spec = annotation_->FileAttachmentPart().FS;
  if (spec.IsNull() || spec->Desc.IsNull()) return {};
  return spec->Desc->Value;
}

Sarn::SwapablePtr<Sarn::Stream_File> FileAttachment::GetFileStream() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FileAttachment::GetFileStream";
  Validate(kFunction);
  return AttachmentStream(annotation_, kFunction);
}

void FileAttachment::Export(const Mosk::String& path) {
  try {
    // The target is checked first, so a bad path is reported before any fault in the annotation.
    CheckExportTarget(path, kFileattachmentExport);
    Validate(kFileattachmentExport);
    const FileStreamPtr stream = AttachmentStream(annotation_, kFileattachmentExport);
    if (stream.IsNull()) {
      // No stream still counts as success: the target is replaced with empty contents.
      ReplaceFileContents(path, {}, kFileattachmentExport);
      return;
    }
    const Sarn::Memory::AutoLockPtr pin(stream);
    const Mosk::String& data = stream->Data;
    // The view borrows the stream's buffer, so the pin stays held until the write returns.
    ReplaceFileContents(path, std::string_view(data.data(), data.size()), kFileattachmentExport);
  } catch (...) {
    RethrowAsError(kFileattachmentExport, __LINE__);
  }
}

void FileAttachment::SetIconName(const Mosk::String& name) {
  StoreIconName(name, "Velmora::Mosk::DAL::FileAttachment::SetIconName");
}

}  // namespace Velmora::Mosk::DAL
