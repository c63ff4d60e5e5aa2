#include "Kax/Wrappers/pdfdocument.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "Kax/Conversion/progressmonitor.h"
#include "Kax/Options/tolkoptions.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/conversions.h"
#include "Kax/error.h"
#include "Kax/errortexts.h"
#include "Kax/messageslogger.h"
#include "Kax/renderer.h"
#include "Kax/undostack.h"
#include "engine/document/page.h"
#include "engine/document/pdfdocument.h"
#include "pdf/core/core.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/dal/document.h"
#include "pdf/error.h"
#include "pdf/io/file.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/document.h"
#include "platform/random.h"

namespace Velmora::Kax {

namespace {

// Catalog page layout (0 SinglePage ... 5 TwoPageRight) to the view mode a view starts in.
int PdfViewModeOfLayout(std::int32_t layout) {
  switch (layout) {
    case 1:
      return 2;
    case 2:
    case 3:
      return 3;
    case 4:
    case 5:
      return 4;
    default:
      return 1;
  }
}

std::string PdfDocumentUtf8(const QString& path) {
  const QByteArray utf8 = path.toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

// Moves the file at `path` to a new hidden name in its folder and returns that name; the
// name is never one that exists already.
std::string PdfDocumentSetAside(const std::string& path, const char* function) {
  const std::string::size_type slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  int failure = EEXIST;
  for (int attempt = 0; attempt < 16 && failure == EEXIST; ++attempt) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Platform::RandomU64()));
    const std::string aside = folder + "." + name + "." + hex + ".old";
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    failure = errno;
  }
  throw Mosk::Error(Mosk::ERR_FILE_SAVE, function, __LINE__, failure, path);
}

// The file the library document reads and saves into; null for any other stream.
Mosk::IO::File* PdfDocumentFileOf(const std::shared_ptr<Mosk::DAL::Document>& document) {
  return dynamic_cast<Mosk::IO::File*>(document->GetCore()->GetDocument().GetStream().get());
}

// How many of the first and of the last bytes of the file the document keeps, to tell an
// update appended to it from a file written over.
constexpr std::int64_t kPdfDocumentSampleBytes = 1024;

constexpr const char* kPdfDocumentChangedText =
    "the file was changed, replaced or removed by another program since it was opened or last saved here";
constexpr const char* kPdfDocumentBytesGoneText =
    "the file the document reads was changed by another program since it was opened or last saved here";

}  // namespace

std::string PdfPasswordBytes(const QString& password) {
  // Through UTF-8 back to code points, so that characters outside the BMP count as one "?".
  const std::u32string points = QString::fromUtf8(password.toUtf8()).toStdU32String();
  std::string bytes;
  for (char32_t c : points) {
    if (bytes.size() == 32) break;
    bytes.push_back(c > 255 ? '?' : static_cast<char>(c));
  }
  return bytes;
}

PdfDocument::PdfDocument(const QString& path, const QString& password, ProgressMonitor* monitor)
    : BasicConversionDocument(nullptr), path_(path) {
  const std::string utf8Path = PdfDocumentUtf8(path);
  // Read-only when this user may not write the file: it still opens, and Save As works.
  const bool readOnly = ::access(utf8Path.c_str(), W_OK) != 0;
  auto file = std::make_shared<Mosk::IO::File>(utf8Path, false, readOnly);
  const std::string bytes = PdfPasswordBytes(password);
  securityHandler_ =
      std::make_shared<Mosk::COS::StandardSecurityHandler>(Mosk::String(bytes.data(), bytes.size()));
  Mosk::DAL::DocumentOptions options;
  options.UndoDepth = 10;
  options.WriteFieldValues = false;
  libraryDocument_ = std::make_shared<Mosk::DAL::Document>(file, securityHandler_, options);

  // Analysis kind 1: the content analyser looks at the first pages to tell a scan.
  SetConversionDocument(new Tolk::PDF::Document(TolkOptions::GetCopy(), libraryDocument_, 1,
                                                monitor ? monitor->GetTolkProgressMonitor() : nullptr));
  std::vector<Mosk::DAL::PageHandle> handles;
  {
    LockableGuard guard(this);
    handles = libraryDocument_->GetPages();
  }
  pageCount_ = static_cast<int>(handles.size());
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::PdfDocument::PdfDocument"))
      << "Start creating all PdfPages objects!";
  for (quint32 n = 1; n <= handles.size(); ++n) {
    auto* page = new PdfPage(this, handles[n - 1], n);
    {
      LockableGuard guard(this);
      page->SetTolkPage(m_conversionDocument->GetPage(n));
    }
    // The page passes its content and conversion selection changes on to this document itself.
    pages_.append(page);
  }
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::PdfDocument::PdfDocument"))
      << "All PdfPages object created!";
  // As deep as the library's journal.
  undoStack_ = new UndoStack(10, this);
  renderer_ = new Renderer(this);
  LockableGuard guard(this);
  defaultViewMode_ = PdfViewModeOfLayout(libraryDocument_->GetPageLayout());
  RecordOwnFile();
}

PdfDocument::~PdfDocument() {
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::PdfDocument::~PdfDocument"));
  StopBackgroundWork();
  if (renderer_) {
    renderer_->Stop();
    renderer_->wait();
  }
  // A copy the user removed already is no failure.
  for (const QString& exported : exportedFiles_) QFile::remove(exported);
  exportedFiles_.clear();
}

QString PdfDocument::GetFileName() const { return QFileInfo(path_).fileName(); }

std::string PdfDocument::SampleOwnFile(std::int64_t size) {
  Mosk::IO::File* file = PdfDocumentFileOf(libraryDocument_);
  if (!file || size <= 0 || size > file->GetSize()) return {};
  const std::int64_t count = std::min(size, kPdfDocumentSampleBytes);
  std::string sample(static_cast<std::size_t>(2 * count), '\0');
  file->GetChars(0, static_cast<std::uint64_t>(count), sample.data());
  file->GetChars(size - count, static_cast<std::uint64_t>(count), sample.data() + count);
  return sample;
}

void PdfDocument::RecordOwnFile() {
  ownFileKnown_ = false;
  Mosk::IO::File* file = PdfDocumentFileOf(libraryDocument_);
  if (!file) return;
  try {
    const Mosk::IO::File::State state = file->GetState();
    ownDevice_ = state.device;
    ownInode_ = state.inode;
    ownSize_ = state.size;
    ownModified_ = state.modified;
    ownSample_ = SampleOwnFile(state.size);
    ownFileKnown_ = true;
  } catch (const Mosk::Error& error) {
    // Without the state the file cannot be checked before a save; it is saved as before.
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::PdfDocument::RecordOwnFile")) << error;
  }
}

PdfDocument::FileChange PdfDocument::CheckOwnFile() {
  LockableGuard guard(this);
  Mosk::IO::File* file = PdfDocumentFileOf(libraryDocument_);
  if (!file || !ownFileKnown_) return FileChange::None;
  Mosk::IO::File::State now;
  try {
    now = file->GetState();
  } catch (const Mosk::Error&) {
    return FileChange::Changed;
  }
  Mosk::IO::File::State named;
  if (!Mosk::IO::File::GetPathState(PdfDocumentUtf8(path_), &named)) {
    // A folder on the way that may no longer be read says nothing of the file: the save
    // itself reports what stands in its way.
    return errno == ENOENT || errno == ENOTDIR ? FileChange::Removed : FileChange::None;
  }
  if (!named.IsSameFile(now)) return FileChange::Replaced;
  if (now.device != ownDevice_ || now.inode != ownInode_ || now.size != ownSize_ ||
      now.modified != ownModified_)
    return FileChange::Changed;
  return FileChange::None;
}

bool PdfDocument::IsOwnFile(const QString& path) {
  LockableGuard guard(this);
  Mosk::IO::File* file = PdfDocumentFileOf(libraryDocument_);
  Mosk::IO::File::State named;
  if (!file || !Mosk::IO::File::GetPathState(PdfDocumentUtf8(path), &named)) return false;
  try {
    return named.IsSameFile(file->GetState());
  } catch (const Mosk::Error&) {
    return false;
  }
}

bool PdfDocument::HoldsOwnBytes() {
  LockableGuard guard(this);
  Mosk::IO::File* file = PdfDocumentFileOf(libraryDocument_);
  if (!file || !ownFileKnown_) return true;
  try {
    const Mosk::IO::File::State now = file->GetState();
    if (now.size == ownSize_ && now.modified == ownModified_) return true;
    if (now.size < ownSize_) return false;
    return SampleOwnFile(ownSize_) == ownSample_;
  } catch (const Mosk::Error&) {
    return false;
  }
}

void PdfDocument::Save() {
  if (CheckOwnFile() != FileChange::None)
    throw Error(ERR_FILE_SAVE, "Velmora::Kax::PdfDocument::Save", __LINE__, 0, kPdfDocumentChangedText);
  {
    LockableGuard guard(this);
    libraryDocument_->Save();
    NoteSaveOutcome();
    RecordOwnFile();
  }
  undoStack_->SetClean();
}

void PdfDocument::NoteSaveOutcome() {
  const Mosk::DAL::Core::FieldValueCounts& counts = libraryDocument_->GetCore()->GetLastFieldValueCounts();
  constexpr qsizetype kNamed = 5;
  // "the field a" or "the fields a, b and 3 more"; `none` when the list is empty.
  const auto fields = [this](const std::vector<std::string>& utf8, const QString& none) {
    QStringList names;
    for (const std::string& name : utf8)
      names.append(name.empty() ? tr("(a field without a name)") : QString::fromStdString(name));
    QString list = QStringList(names.mid(0, kNamed)).join(QStringLiteral(", "));
    if (names.size() > kNamed) list += tr(" and %n more", nullptr, int(names.size() - kNamed));
    return names.isEmpty()      ? none
           : names.size() == 1 ? tr("the field %1").arg(list)
                               : tr("the fields %1").arg(list);
  };
  QStringList notices;
  if (counts.XFARemoved)
    notices.append(tr("'%1' holds its form twice: as fields, and as XFA data that some readers fill the form "
                      "from. The XFA data had no place for %2, so it was left out of the saved file. Your values "
                      "are in the fields, and every reader now shows them.")
                       .arg(GetFileName(), fields(counts.UnboundFields, tr("a field you filled in"))));
  if (!counts.FieldsWithOldLooks.empty())
    notices.append(tr("'%1' is saved with every value, but the look of %2 could not be written (its box is too "
                      "small for text, or the field cannot be read), so readers may show what it held before.")
                       .arg(GetFileName(), fields(counts.FieldsWithOldLooks, QString())));
  saveNotice_ = notices.join(QStringLiteral("\n\n"));
}

QString PdfDocument::TakeSaveNotice() {
  QString notice;
  notice.swap(saveNotice_);
  return notice;
}

QStringList PdfDocument::GetSkippedFormFieldNames() {
  QStringList names;
  try {
    LockableGuard guard(this);
    for (const Mosk::WString& name : libraryDocument_->GetCore()->GetSkippedFormFieldNames())
      names.append(QStringFromWString(name));
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::PdfDocument::GetSkippedFormFieldNames")) << error;
  }
  return names;
}

bool PdfDocument::HasInteractiveForm() {
  try {
    LockableGuard guard(this);
    return !libraryDocument_->GetCore()->GetCatalog()->AcroForm.IsNull();
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::PdfDocument::HasInteractiveForm")) << error;
  }
  return true;
}

void PdfDocument::SaveToOtherFile(const std::string& path) {
  constexpr const char* kName = "Velmora::Kax::PdfDocument::SaveTo";
  struct stat existing {};
  std::string aside;
  if (::lstat(path.c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode)) aside = PdfDocumentSetAside(path, kName);
  bool created = false;
  try {
    // Fails with ERR_FILE_CREATE when anything is still there.
    auto file = std::make_shared<Mosk::IO::File>(path, true, false);
    created = true;
    LockableGuard guard(this);
    libraryDocument_->SaveTo(file);
    NoteSaveOutcome();
  } catch (...) {
    if (created) ::unlink(path.c_str());
    if (!aside.empty()) ::rename(aside.c_str(), path.c_str());
    Mosk::RethrowAsError(kName, __LINE__);
  }
  if (!aside.empty()) ::unlink(aside.c_str());
}

void PdfDocument::SaveTo(const QString& path, Error* err) {
  constexpr const char* kName = "Velmora::Kax::PdfDocument::SaveTo";
  if (err) err->Clear();
  try {
    const std::string target = PdfDocumentUtf8(path);
    if (IsOwnFile(path)) {
      // Emptying the open file would lose the bytes the document reads: saved in place, when
      // it is still as this document left it.
      if (CheckOwnFile() != FileChange::None)
        throw Error(ERR_FILE_SAVE, kName, __LINE__, 0, kPdfDocumentChangedText);
      LockableGuard guard(this);
      libraryDocument_->Save();
      NoteSaveOutcome();
      RecordOwnFile();
    } else {
      // The copy is made of the open file's bytes: written over by another program, they
      // would make a damaged copy.
      if (!HoldsOwnBytes()) throw Error(ERR_FILE_SAVE, kName, __LINE__, 0, kPdfDocumentBytesGoneText);
      SaveToOtherFile(target);
      LockableGuard guard(this);
      RecordOwnFile();
    }
  } catch (const Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << error;
    if (err) *err = error;
    return;
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << error;
    if (err) *err = Error(error);
    return;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << "Some unknown exception is caught";
    if (err) *err = Error(1, kName, __LINE__, 0, std::string());
    return;
  }
  undoStack_->SetClean();
  if (path != path_) {
    path_ = path;
    emit FilePathNameChanged(path_);
  }
}

bool PdfDocument::HasPermission(int bit) const {
  if (ownerAuthenticated_ || securityHandler_->IsOwnerAuthenticated()) return true;
  // A handler that never opened an encryption dictionary: the file is not encrypted.
  if (securityHandler_->GetVersion() == 0) return true;
  if (bit < 1 || bit > 32) return false;
  return (static_cast<std::uint32_t>(securityHandler_->GetPermissions()) >> (bit - 1)) & 1u;
}

bool PdfDocument::AuthenticateOwner(const QString& password) {
  constexpr const char* kName = "Velmora::Kax::PdfDocument::AuthenticateOwner";
  if (ownerAuthenticated_) return true;
  try {
    // A second library document over the file, apart from this one and its lock.
    auto file = std::make_shared<Mosk::IO::File>(PdfDocumentUtf8(path_), false, true);
    const std::string bytes = PdfPasswordBytes(password);
    auto handler = std::make_shared<Mosk::COS::StandardSecurityHandler>(Mosk::String(bytes.data(), bytes.size()));
    Mosk::DAL::DocumentOptions options;
    options.UndoDepth = 0;
    options.WriteFieldValues = false;
    const Mosk::DAL::Document probe(file, handler, options);
    ownerAuthenticated_ = handler->IsOwnerAuthenticated();
  } catch (const Mosk::Error& error) {
    // The record names codes and places only, never the password.
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << error;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << "Some unknown exception is caught";
  }
  return ownerAuthenticated_;
}

void PdfDocument::Lock() {
  emit AboutToGetLocked();
  mutex_.lock();
  emit Locked();
}

void PdfDocument::Unlock() {
  mutex_.unlock();
  emit Unlocked();
}

IPage* PdfDocument::GetPage(quint32 pageNumber) {
  return pageNumber >= 1 && pageNumber <= static_cast<quint32>(pages_.size()) ? pages_[pageNumber - 1] : nullptr;
}

bool PdfDocument::PushUndoCommand(UndoCommand* command) { return undoStack_->Push(command); }

void PdfDocument::CommitChanges() {
  LockableGuard guard(this);
  libraryDocument_->TakeSnapshot();
}

void PdfDocument::UndoChanges(bool keepRedo) {
  LockableGuard guard(this);
  try {
    libraryDocument_->Undo(keepRedo);
  } catch (...) {
    RefreshPageRotations();
    throw;
  }
  RefreshPageRotations();
}

void PdfDocument::RedoChanges() {
  LockableGuard guard(this);
  try {
    libraryDocument_->Redo();
  } catch (...) {
    RefreshPageRotations();
    throw;
  }
  RefreshPageRotations();
}

void PdfDocument::RefreshPageRotations() {
  // One signal per new angle, so that a view lays its pages out once per angle.
  QMap<int, QList<quint32>> turned;
  for (int i = 0; i < pages_.size(); ++i)
    if (pages_[i]->RefreshRotation()) turned[pages_[i]->GetRotation()].append(static_cast<quint32>(i) + 1);
  for (auto it = turned.cbegin(); it != turned.cend(); ++it) emit PagesRotated(it.value(), quint16(it.key()));
}

}  // namespace Velmora::Kax
