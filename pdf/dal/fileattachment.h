#pragma once
// The handle of a file attachment annotation: an icon on the page that carries a file
// embedded in the document through the annotation's own Filespec dictionary (FS), not the
// document's list of attachments.
//
// Kept as the design has it: GetFileStreamContent reads EF's F stream, then DOS, never UF,
// Mac or Unix. Nothing here opens or runs the file: the caller decides what to do with the
// bytes.
#include "pdf/dal/markupannotation.h"
#include "pdf/typed/streamfile.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::DAL {

class FileAttachment : public MarkupAnnotation {
 public:
  FileAttachment(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
      : MarkupAnnotation(std::move(annotation), std::move(page), std::move(core)) {}
  ~FileAttachment() override = default;

  // Name, without the space, tab, LF, VT, FF and CR at its ends; ERR_NOT_INITIALIZED
  // without Name.
  Mosk::String GetIcon();
  // Stores `name` as Name; an empty name or one with a NUL byte is ERR_WRONG_PARAM. Removes
  // AP and sets M.
  void SetIconName(const Mosk::String& name);
  // The decoded bytes of EF's F stream, else (absent or empty) of DOS; empty when neither
  // has any. ERR_NOT_INITIALIZED without FS or with an FS written as a plain string,
  // ERR_INCONSISTENCY for a Filespec dictionary without EF.
  Mosk::String GetFileStreamContent();
  // The attached file's name as UTF-8: FS's UF, else F, else DOS (the string itself for an FS
  // written as a string); empty without FS or without a name. The name is data from the file:
  // a caller that writes the file under it keeps only a sanitised base name.
  Mosk::String GetFileName();
  // FS's Desc, empty when absent.
  WString GetFileDescription();
  // The stream GetFileStreamContent reads, null when EF has none; errors as there.
  Sarn::SwapablePtr<Sarn::Stream_File> GetFileStream();
  // Writes the bytes of GetFileStreamContent to `path` (UTF-8) through a new file (0600)
  // renamed over it. ERR_FILE_OPEN, before anything is read or written, when an existing
  // target cannot be opened for writing; ERR_FILE_CREATE when the file cannot be created,
  // ERR_FILE_IO when writing fails. A failed export leaves an existing target's bytes and
  // mode and no temporary file.
  void Export(const Mosk::String& path);
};

}  // namespace Velmora::Mosk::DAL
