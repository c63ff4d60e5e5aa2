/*
 * Reads, adds, exports and removes the files embedded in a PDF through the catalog's EmbeddedFiles
 * name tree. A handle holds a tree key, and its calls for name, description or data resolve that
 * key through LookUp, so they see the tree as it is at that moment. GetAttachments turns the
 * tree's keys into handles, AddAttachment builds a filespec dictionary with its stream and enters
 * it, and RemoveAttachment takes out the entry and then its objects. Export hands the chosen bytes
 * to ReplaceFileContents, which writes a temporary file and renames it into place.
 */
#include "pdf/dal/attachment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>

#include "pdf/dal/nametree.h"
#include "pdf/error.h"
#include "pdf/io/file.h"
#include "pdf/limits.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionaryembeddedfileparameter.h"
#include "pdf/typed/document.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/navigation/dictionaryembeddedfilestreams.h"
#include "pdf/typed/navigation/dictionaryfileref.h"
#include "pdf/typed/navigation/dictionaryname.h"
#include "pdf/typed/string.h"
#include "pdf/typed/textstring.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
using FileSpecPtr = Sarn::SwapablePtr<Sarn::Dictionary_Filespec>;
using FileStreamPtr = Sarn::SwapablePtr<Sarn::Stream_File>;

// Errors carry these names as their origin. LookUp takes one as a parameter, so a missing key is
// reported under the method the caller used.
constexpr const char* kAttachmentConstructor = "Velmora::Mosk::DAL::Attachment::Attachment";
constexpr const char* kAttachmentGetName = "Velmora::Mosk::DAL::Attachment::GetName";
constexpr const char* kGetDescription = "Velmora::Mosk::DAL::Attachment::GetDescription";
constexpr const char* kAttachmentGetStream = "Velmora::Mosk::DAL::Attachment::GetStream";
constexpr const char* kAttachmentExport = "Velmora::Mosk::DAL::Attachment::Export";
constexpr const char* kGetAttachments = "Velmora::Mosk::DAL::Document::GetAttachments";
constexpr const char* kAddAttachment = "Velmora::Mosk::DAL::Document::AddAttachment";
constexpr const char* kRemoveAttachment = "Velmora::Mosk::DAL::Document::RemoveAttachment";

// The filespec dictionary under `key`; ERR_INCONSISTENCY (naming `function`) when the tree
// has none.
FileSpecPtr LookUp(const CorePtr& core, const String& key, const char* function) {
  FileSpecPtr spec = TreeGetEmbeddedFile(core->GetDocument(), key);
  if (spec.IsNull()) throw Error(ERR_INCONSISTENCY, function, __LINE__);
  return spec;
}

// The key of a new attachment: the name as a PDF text string (its bytes when it is plain
// ASCII, else UTF-16BE after a byte-order mark), so that other readers list the full name.
String KeyOf(const WString& name) {
  bool ascii = true;
  // One unit of 0x80 or above switches the whole key to UTF-16BE; the two forms are not mixed
  // within a key.
  for (const char16_t unit : name) ascii = ascii && unit < 0x80;
  String key;
  if (ascii) {
    for (const char16_t unit : name) key.push_back(static_cast<char>(unit));
    return key;
  }
  key.append("\xFE\xFF");
  for (const char16_t unit : name) {
    // High byte first, as the byte-order mark FE FF announces. The name "é.txt" becomes FE FF 00
    // E9 00 2E and so on, 2 + 5 * 2 = 12 bytes; a surrogate pair goes out as two units, four
    // bytes.
    key.push_back(static_cast<char>(unit >> 8));
    key.push_back(static_cast<char>(unit & 0xFF));
  }
  return key;
}

}  // namespace

Attachment::Attachment(const String& name, CorePtr core) : core_(std::move(core)), name_(name) {
  // The member is tested, not the parameter, which has already been moved from.
  if (!core_) throw Error(ERR_WRONG_PARAM, kAttachmentConstructor, __LINE__);
}

// This name need not equal the tree key that GetKey returns. RemoveAttachment matches on this
// name, not on the key.
String Attachment::GetName() const { return FileSpecName(*LookUp(core_, name_, kAttachmentGetName)); }

WString Attachment::GetDescription() const {
  const FileSpecPtr spec = LookUp(core_, name_, kGetDescription);
  if (spec->Desc.IsNull()) return {};
  return spec->Desc->Value;
}

FileStreamPtr Attachment::GetStream() const {
  const FileSpecPtr spec = LookUp(core_, name_, kAttachmentGetStream);
  const auto ef = spec->EF;
  if (ef.IsNull()) throw Error(ERR_INCONSISTENCY, kAttachmentGetStream, __LINE__);
  // Presence decides here, not content. With an empty F and a UF of 10 bytes this returns F, while
  // Export goes on to UF and writes the 10 bytes.
  if (ef->F.IsNotNull()) return ef->F;
  if (ef->UF.IsNotNull()) return ef->UF;
  if (ef->DOS.IsNotNull()) return ef->DOS;
  throw Error(ERR_OBJECT_NOT_FOUND, kAttachmentGetStream, __LINE__);
}

void Attachment::Export(const String& path) const {
  try {
    const FileSpecPtr spec = LookUp(core_, name_, kAttachmentExport);
    const auto ef = spec->EF;
    if (ef.IsNull()) throw Error(ERR_INCONSISTENCY, kAttachmentExport, __LINE__);
    String data;
    if (ef->F.IsNotNull()) data = ef->F->Data;
    // An empty result moves on to the next stream. An embedded file of zero bytes passes through
    // these tests and is still written, as an empty file.
    if (data.empty() && ef->UF.IsNotNull()) data = ef->UF->Data;
    if (data.empty() && ef->DOS.IsNotNull()) data = ef->DOS->Data;
    ReplaceFileContents(path, std::string_view(data.data(), data.size()), kAttachmentExport);
  } catch (...) {
    RethrowAsError(kAttachmentExport, __LINE__);
  }
}

String FileSpecName(const Sarn::Dictionary_Filespec& spec) {
  // A UF that is present but empty gives an empty name; F is then not tried.
  if (spec.UF.IsNotNull()) return Util::U16ToU8(std::u16string_view(spec.UF->Value.data(), spec.UF->Value.size()));
  if (spec.F.IsNotNull()) return Util::StrToU8(std::string_view(spec.F->Value.data(), spec.F->Value.size()));
  if (spec.DOS.IsNotNull()) return Util::StrToU8(std::string_view(spec.DOS->Value.data(), spec.DOS->Value.size()));
  return {};
}

void GetAttachments(const CorePtr& core, AttachmentList& list) {
  try {
    if (!core) throw Error(ERR_WRONG_PARAM, kGetAttachments, __LINE__);
    const auto catalog = core->GetCatalog();
    if (catalog.IsNull()) throw Error(ERR_INCONSISTENCY, kGetAttachments, __LINE__);
    const auto names = catalog->Names;
    // Returning before list.clear() is what keeps the caller's list as it was. A tree that exists
    // but has no entries does empty the list.
    if (names.IsNull() || names->EmbeddedFiles.IsNull()) return;
    NameTreeKeys keys;
    NameTreeValues values;
    TreeGatherEmbeddedFiles(core->GetDocument(), keys, values);
    list.clear();
    list.reserve(keys.size());
    for (const String& key : keys) list.push_back(AttachmentPtr(new Attachment(key, core)));
  } catch (...) {
    RethrowAsError(kGetAttachments, __LINE__);
  }
}

void AddAttachment(const CorePtr& core, const String& path) {
  try {
    if (!core) throw Error(ERR_WRONG_PARAM, kAddAttachment, __LINE__);
    auto catalog = core->GetCatalog();
    if (catalog.IsNull()) throw Error(ERR_INCONSISTENCY, kAddAttachment, __LINE__);
    Sarn::Document& document = core->GetDocument();

    // Everything that can fail on the file's side comes before the document changes.
    const std::string_view pathText(path.data(), path.size());
    const std::string fileName = fs::path(std::string(pathText)).filename().string();
    // "/tmp/report.pdf" gives "report.pdf", while "/tmp/" gives an empty name and "/tmp/.." gives
    // "..", neither of which names a file.
    if (fileName.empty() || fileName == "." || fileName == "..")
      throw Error(ERR_WRONG_PARAM, kAddAttachment, __LINE__, 0, "the path names no file");
    IO::File file(pathText, false, true);
    const std::int64_t size = file.GetSize();
    // Testing for a negative size first keeps the cast to unsigned meaningful. Past this point the
    // size is within the limit, so the resize below is bounded too.
    if (size < 0 || static_cast<std::uint64_t>(size) > Limits::kMaxDecodedStreamSize)
      throw Error(ERR_OUT_OF_RANGE, kAddAttachment, __LINE__, size,
                  "file larger than Limits::kMaxDecodedStreamSize");
    const WString wideName = Util::U8ToU16(fileName);
    const String key = KeyOf(wideName);
    // The tree is searched only when it exists, so a first attachment skips this. The folder is
    // not part of the key: "/a/x.txt" and "/b/x.txt" collide.
    if (catalog->Names.IsNotNull() && catalog->Names->EmbeddedFiles.IsNotNull() &&
        TreeGetEmbeddedFile(document, key).IsNotNull())
      throw Error(ERR_OBJECT_ALREADY_EXISTS, kAddAttachment, __LINE__);
    String data;
    data.resize(static_cast<std::size_t>(size));
    if (size > 0) file.GetChars(0, static_cast<std::uint64_t>(size), data.data());

    if (catalog->Names.IsNull()) {
      catalog.MakeWritable();
      catalog->Names = Sarn::SwapablePtr<Sarn::Dictionary_Name>(new Sarn::Dictionary_Name());
    }
    auto names = catalog->Names;
    if (names->EmbeddedFiles.IsNull()) {
      // A name dictionary held directly is saved inside the catalog, so the catalog is the object
      // to make writable; an indirect one is an object of its own.
      if (names.IsIndirect()) {
        names.MakeWritable();
      } else {
        catalog.MakeWritable();
      }
      names->EmbeddedFiles = NameTreeNodePtr(new NameTreeNode());
    }

    FileSpecPtr spec(new Sarn::Dictionary_Filespec());
    const String narrow = Util::U8ToStr(fileName);
    spec->F = Sarn::SwapablePtr<Sarn::String>(new Sarn::String(std::string_view(narrow.data(), narrow.size())));
    spec->UF = Sarn::SwapablePtr<Sarn::TextString>(
        new Sarn::TextString(std::u16string_view(wideName.data(), wideName.size())));
    FileStreamPtr stream(new Sarn::Stream_File());
    stream->Data = std::move(data);
    Sarn::SwapablePtr<Sarn::Dictionary_EmbeddedFileParameter> params(new Sarn::Dictionary_EmbeddedFileParameter());
    // The size measured earlier is used because `data` has been moved into the stream by now.
    params->Size = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(size));
    stream->Params = params;
    Sarn::SwapablePtr<Sarn::Dictionary_EmbeddedFileStreams> ef(new Sarn::Dictionary_EmbeddedFileStreams());
    ef->F = stream;
    spec->EF = ef;
    // A PDF stream has to be an indirect object, so it is registered before the tree entry that
    // leads to it is made.
    document.AddNewObject(stream);
    TreeAddEmbeddedFile(key, document, spec);
  } catch (...) {
    RethrowAsError(kAddAttachment, __LINE__);
  }
}

bool RemoveAttachment(const CorePtr& core, const String& name) {
  if (!core) throw Error(ERR_WRONG_PARAM, kRemoveAttachment, __LINE__);
  Sarn::Document& document = core->GetDocument();
  NameTreeKeys keys;
  NameTreeValues values;
  TreeGatherEmbeddedFiles(document, keys, values);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // `keys` and `values` run in parallel. This copy of the pointer keeps the filespec dictionary
    // reachable after its tree entry is gone, as its EF is read below.
    const FileSpecPtr spec = values[i];
    if (FileSpecName(*spec) != name) continue;
    // The entry goes first: when that fails, the streams and the filespec dictionary have not been
    // touched.
    if (!TreeRemoveEmbeddedFile(keys[i], document)) return false;
    // The file's bytes go with the entry: its indirect streams and filespec dictionary are
    // deleted, so a full save no longer writes them. Something else that shared them (a
    // file attachment annotation) then refers to a missing object, which reads as null.
    const auto ef = spec->EF;
    if (ef.IsNotNull()) {
      std::vector<FileStreamPtr> streams{ef->F, ef->UF, ef->DOS, ef->Mac, ef->Unix};
      std::vector<const void*> deleted;
      for (const FileStreamPtr& stream : streams) {
        if (stream.IsNull() || !stream.IsIndirect()) continue;
        bool seen = false;
        // Several EF keys often name the same stream. With F and UF on stream A and DOS on stream
        // B, A is deleted for F, skipped for UF, and then B is deleted.
        for (const void* rep : deleted) seen = seen || rep == stream.GetRep();
        if (seen) continue;
        deleted.push_back(stream.GetRep());
        document.DeleteObject(stream);
      }
    }
    // This comes after EF has been read. A direct filespec dictionary has no object of its own to
    // delete.
    if (spec.IsIndirect()) document.DeleteObject(spec);
    return true;
  }
  return false;
}

void ReplaceFileContents(const String& path, std::string_view bytes, const char* function) {
  const fs::path target(std::string(path.data(), path.size()));
  // A path that ends in a slash has no last component and is refused before a file is created.
  if (target.filename().empty()) throw Error(ERR_FILE_CREATE, function, __LINE__, 0, "the path names no file");
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // The temporary file sits in the target's folder because rename cannot cross file systems.
  // "/out/a.txt" gives "/out/.a.txt.XXXXXX"; mkstemp replaces the X's in place, so `pattern` then
  // holds the real name for unlink and rename.
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  // mkstemp makes the file exclusively, readable and writable by the user alone.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw Error(ERR_FILE_CREATE, function, __LINE__, errno, pattern);
  const auto fail = [&](int code, int line) {
    // errno is saved first, since close and unlink may overwrite it.
    const int error = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    throw Error(code, function, line, error, target.string());
  };
  std::size_t written = 0;
  while (written < bytes.size()) {
    // write may take fewer bytes than asked for. If 6 of 10 are taken, the next pass starts at
    // offset 6 with 4 left.
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      // An interrupted call wrote nothing, so the same range is tried again.
      if (errno == EINTR) continue;
      fail(ERR_FILE_IO, __LINE__);
    }
    written += static_cast<std::size_t>(n);
  }
  // The bytes must reach the disk before the rename; otherwise a crash could leave the target name
  // on an incomplete file.
  if (::fsync(fd) != 0) fail(ERR_FILE_IO, __LINE__);
  // close can report a late write error. `fail` is not used here because it would close the
  // descriptor a second time.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(pattern.c_str());
    throw Error(ERR_FILE_IO, function, __LINE__, error, target.string());
  }
  // rename swaps the file in one step, so a reader opening the path finds the old content or the
  // new. A symbolic link at the path is itself replaced, not the file it points to.
  if (::rename(pattern.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(pattern.c_str());
    throw Error(ERR_FILE_CREATE, function, __LINE__, error, target.string());
  }
}

}  // namespace Velmora::Mosk::DAL
