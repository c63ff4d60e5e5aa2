// The package archive of the DOCX, PPTX and ODT outputs: at most one open for a conversion,
// every part written whole, one at a time.
#include <algorithm>
#include <utility>

#include "engine/base/archive.h"
#include "engine/base/error.h"
#include "engine/base/filesystem.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

void PDF2Document::OpenArchive(const std::u16string& path) {
  constexpr const char* kFunction = "Velmora::Tolk::PDF2Document::OpenArchive";
  if (path.empty()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  if (archive) throw Error(kFunction, ERR_ALREADY_INITIALIZED, __LINE__);
  archive = ArchiveOpen(path);
  // Until the close succeeds the package is incomplete; the guard removes it then.
  outputGuard.Attach(path);
}

void PDF2Document::CloseArchive() {
  if (!archive) return;
  ArchiveClose(std::exchange(archive, nullptr));
}

void PDF2Document::WritePackagePart(const std::u16string& name, std::string_view bytes) {
  ArchiveCurrentFileOpen(archive, name);
  if (!bytes.empty()) ArchiveWriteN(bytes.data(), archive, bytes.size());
  ArchiveCurrentFileClose(archive);
}

void PDF2Document::WriteBodyPart(const std::u16string& name, WriterBody& body) {
  ArchiveCurrentFileOpen(archive, name);
  body.CopyTo([this](std::string_view block) { ArchiveWriteN(block.data(), archive, block.size()); });
  ArchiveCurrentFileClose(archive);
}

void PDF2Document::CopyFileToPackage(const std::u16string& name, const std::u16string& path) {
  ArchiveCurrentFileOpen(archive, name);
  ArchiveWriteContentsOfFile(path, archive);
  ArchiveCurrentFileClose(archive);
}

void PDF2Document::CopyTemplatePart(const std::u16string& folder, const std::u16string& name) {
  std::u16string resource = folder + u"/" + name;
  std::replace(resource.begin(), resource.end(), u'\\', u'/');
  CopyFileToPackage(name, GetResourceFullPath(resource));
}

}  // namespace Velmora::Tolk
