#pragma once
// A document's attachments: the entries of the name dictionary's EmbeddedFiles tree, each
// a filespec dictionary whose EF dictionary holds the embedded file. The handle keeps only
// the tree key and the core, and looks its filespec dictionary up again on every call; after
// its entry is removed its calls fail with ERR_INCONSISTENCY.
//
// File names come from the filespec dictionary: UF, else F, else DOS. They are data from
// the file: a caller that suggests one as the name of a file to write uses only a
// sanitised base name (no directory part, no ".."), and opens an exported file only after
// the user has confirmed it, never through a shell.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "pdf/core/core.h"
#include "pdf/memory.h"
#include "pdf/string.h"
#include "pdf/typed/streamfile.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {
class Dictionary_Filespec;
}

namespace Velmora::Mosk::DAL {

class Attachment : public Memory::MemCountable {
 public:
  // `name` is the key in the EmbeddedFiles tree. ERR_WRONG_PARAM for an empty core.
  Attachment(const String& name, CorePtr core);
  virtual ~Attachment() = default;

  // The file's name as UTF-8 (UF, else F or DOS as 8-bit text), empty when it has none.
  // ERR_INCONSISTENCY when the key is no longer in the tree.
  String GetName() const;
  // Desc, empty when absent.
  WString GetDescription() const;
  // The embedded file stream: EF's F, else UF, else DOS (ERR_OBJECT_NOT_FOUND without
  // any). ERR_INCONSISTENCY without the entry or without EF.
  Sarn::SwapablePtr<Sarn::Stream_File> GetStream() const;
  // Writes the embedded file's bytes (EF's F, or UF or DOS when that holds none) to
  // `path` (UTF-8). The data is fetched first and written to a new file beside `path`,
  // which then replaces it: a failure leaves an existing file at `path` as it was.
  void Export(const String& path) const;

  const String& GetKey() const { return name_; }

 private:
  CorePtr core_;
  String name_;
};

using AttachmentPtr = std::shared_ptr<Attachment>;
using AttachmentList = std::vector<AttachmentPtr>;

// The document operations on attachments (members of the document for the application;
// here over the core).
// Empties `list` and fills it with a handle per tree entry, in tree order; leaves it
// untouched when the document has no EmbeddedFiles tree. ERR_INCONSISTENCY without catalog.
void GetAttachments(const CorePtr& core, AttachmentList& list);
// Embeds the file at `path` (UTF-8) under its file name (the path's last component), with
// F (8-bit text) and UF (the full name) set, creating the name dictionary and the tree when
// needed. The file is opened read-only; one larger than Limits::kMaxDecodedStreamSize is
// refused before it is read. ERR_OBJECT_ALREADY_EXISTS when an attachment has that key.
void AddAttachment(const CorePtr& core, const String& path);
// Removes the first attachment whose GetName equals `name` (UTF-8), with its embedded file
// streams and (when indirect) its filespec dictionary, so that a full save no longer
// carries the file. False when none matches. ERR_WRONG_PARAM without a tree.
bool RemoveAttachment(const CorePtr& core, const String& name);

// The name of the file `spec` refers to, as UTF-8: UF, else F or DOS as 8-bit text; empty
// when it has none.
String FileSpecName(const Sarn::Dictionary_Filespec& spec);

// Writes `bytes` to a new file (mode 0600) in the folder of `path` and renames it over
// `path`. ERR_FILE_CREATE or ERR_FILE_IO (naming `function`) when that fails; an existing
// file at `path` is then left as it was.
void ReplaceFileContents(const String& path, std::string_view bytes, const char* function);

}  // namespace Velmora::Mosk::DAL
