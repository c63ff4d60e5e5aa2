// The bookmarks (the catalog's outline) and attachments (the EmbeddedFiles name tree and the
// files of file attachment annotations) of a PDF document, for the preview panel.
#include "Kax/Wrappers/pdfdocument.h"

#include <QDir>
#include <QSet>
#include <memory>

#include "Kax/PreviewPanel/bookmarkitemmodel.h"
#include "Kax/Wrappers/attachmentrecord.h"
#include "Kax/Wrappers/enginecall.h"
#include "Kax/Wrappers/lockableguard.h"
#include "pdf/dal/attachment.h"
#include "pdf/dal/document.h"
#include "pdf/dal/fileattachment.h"
#include "pdf/dal/outline.h"
#include "pdf/error.h"

namespace Velmora::Kax {

namespace {

// A macro and not a function, so that __FILE__ and __LINE__ name the catch block that reports.
// `name` must be a string literal, since it is joined to the literal before it.
#define KAX_BOOKMARKS_SITE(name) \
  EngineCallSite { __FILE__, __LINE__, "Velmora::Kax::PdfDocument::" name }

Mosk::String PdfBookmarksUtf8(const QString& text) {
  // Held in a local so that constData() stays valid while the string is built from it.
  const QByteArray utf8 = text.toUtf8();
  return Mosk::String(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

// The modification date of an embedded file stream's parameters; invalid without one. The
// date's zone is not used.
QDateTime PdfFileStreamDate(const Mosk::Sarn::SwapablePtr<Mosk::Sarn::Stream_File>& stream) {
  // Tested from the outside in: a later test follows a pointer the earlier one has found set.
  if (stream.IsNull() || stream->Params.IsNull() || stream->Params->ModDate.IsNull()) return QDateTime();
  std::int32_t year, month, day, hour, minute, second, zoneHour, zoneMinute;
  if (!stream->Params->ModDate->Get(year, month, day, hour, minute, second, zoneHour, zoneMinute))
    return QDateTime();
  // Without a zone argument Qt takes the fields as local time: 14:30 stored with an offset of
  // +02:00 is shown as 14:30 on a machine in any zone.
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// The records of the page's file attachment annotations that carry an embedded file, but for
// the files whose stream is one of `listed` (object numbers of the document's attachments: the
// same file, listed once); one that cannot be read is logged and left out.
void AppendAnnotationAttachments(Mosk::DAL::Page& page, int pageNo, const QSet<qint64>& listed,
                                 QVector<AttachmentRecord*>& result) {
  for (const auto& handle : page.FindFileAttachments()) {
    auto* annotation = dynamic_cast<Mosk::DAL::FileAttachment*>(handle.get());
    // An annotation written directly in the page's array has no object number, and
    // ExportAnnotationAttachment could not find its record's file again.
    if (!annotation || !annotation->GetDictionary().IsIndirect()) continue;
    // One try per annotation, so that a failure costs one record and the loop goes on; the null
    // error argument keeps it from the caller.
    try {
      const auto stream = annotation->GetFileStream();
      // Only an indirect stream has a number to compare, so a direct one is taken without the
      // test. `listed` is not added to here: two annotations over one further file give two
      // records.
      if (stream.IsNull() || (stream.IsIndirect() && listed.contains(stream.GetObjNum()))) continue;
      // Owned here until it is complete, so that a throw from a getter below frees the half-filled
      // record.
      auto record = std::make_unique<AttachmentRecord>();
      const Mosk::String name = annotation->GetFileName();
      record->name = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
      Mosk::WString description = annotation->GetFileDescription();
      // The annotation's own text stands in when the file has no description.
      if (description.empty()) description = annotation->GetContents();
      record->description = QString::fromUtf16(description.data(), static_cast<qsizetype>(description.size()));
      record->modified = PdfFileStreamDate(stream);
      record->size = static_cast<qint64>(stream->Data.size());
      // Page number (from 1) and object number together are what ExportAnnotationAttachment needs
      // to find this annotation again.
      record->annotationPage = pageNo;
      record->annotationNumber = annotation->GetDictionary().GetObjNum();
      result.append(record.release());
    } catch (...) {
      ReportEngineFailure(KAX_BOOKMARKS_SITE("GetAttachments"), nullptr, EngineCallForm::Query);
    }
  }
}

}  // namespace

// Gives the top level of the outline only. An exception while the models are made ends the loop,
// and those already in the list are still returned.
QVector<BookmarkItemModel*> PdfDocument::GetBookmarks(Error* err) {
  QVector<BookmarkItemModel*> result;
  try {
    Mosk::DAL::OutlineList kids;
    {
      LockableGuard guard(this);
      // A document without an outline gives a null root, which leaves `kids` empty and the result
      // an empty list, not an error.
      if (const Mosk::DAL::OutlinePtr root = libraryDocument_->GetOutline()) root->GetKids(kids);
    }
    for (const Mosk::DAL::OutlinePtr& kid : kids) result.append(new BookmarkItemModel(kid, this, this));
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARKS_SITE("GetBookmarks"), err, EngineCallForm::Query);
  }
  return result;
}

// Null has two meanings: the document has no outline, or reading it failed. Only the second is
// reported, which is why AddBookmark can go on to create a root after a null.
std::shared_ptr<Mosk::DAL::Outline> PdfDocument::GetBookmarkRoot(Error* err) {
  try {
    LockableGuard guard(this);
    return libraryDocument_->GetOutline();
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARKS_SITE("GetBookmarkRoot"), err, EngineCallForm::Query);
  }
  return nullptr;
}

std::shared_ptr<Mosk::DAL::Outline> PdfDocument::AddBookmarkRoot(Error* err) {
  try {
    LockableGuard guard(this);
    return libraryDocument_->CreateOutline();
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARKS_SITE("AddBookmarkRoot"), err, EngineCallForm::Query);
  }
  return nullptr;
}

// Makes the outline root on demand, so the first bookmark of a document needs no preparation.
// GetBookmarkRoot and AddBookmarkRoot lock for themselves, so the lock is taken here only around
// AddKid.
BookmarkItemModel* PdfDocument::AddBookmark(const QString& title, int pageNo, Error* err) {
  Mosk::DAL::OutlinePtr root = GetBookmarkRoot(err);
  if (!root) root = AddBookmarkRoot(nullptr);
  if (!root) return nullptr;
  try {
    // QString holds UTF-16 and size() counts its code units, not characters: a title of one emoji
    // outside the basic plane has size 2, and both units are passed on.
    const Mosk::WString text(reinterpret_cast<const char16_t*>(title.utf16()),
                             static_cast<std::size_t>(title.size()));
    Mosk::DAL::OutlinePtr item;
    {
      LockableGuard guard(this);
      item = root->AddKid(text, pageNo);
    }
    return new BookmarkItemModel(item, this, this);
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARKS_SITE("AddBookmark"), err, EngineCallForm::Query);
  }
  return nullptr;
}

QVector<AttachmentRecord*> PdfDocument::GetAttachments(Error* err) {
  QVector<AttachmentRecord*> result;
  try {
    // Only the listing is done under this guard; it ends before the loop because each getter
    // called there takes the lock itself.
    Mosk::DAL::AttachmentList list;
    {
      LockableGuard guard(this);
      libraryDocument_->GetAttachments(list);
    }
    for (const Mosk::DAL::AttachmentPtr& attachment : list) {
      auto* record = new AttachmentRecord;
      // The getters catch their own failures, so an unreadable entry leaves 0, an invalid date or
      // an empty text in its field and the record is still listed.
      record->size = GetAttachmentSize(attachment);
      record->modified = GetAttachmentModifyDate(attachment);
      record->description = GetAttachmentDescription(attachment);
      record->name = GetAttachmentName(attachment);
      result.append(record);
    }
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARKS_SITE("GetAttachments"), err, EngineCallForm::Query);
  }
  return result;
}

QVector<AttachmentRecord*> PdfDocument::GetAnnotationAttachments(Error* err) {
  QVector<AttachmentRecord*> result;
  try {
    // Held to the end, because AppendAnnotationAttachments reads the pages and their annotations
    // without locking.
    LockableGuard guard(this);
    // The streams of the document's attachments: a file both hold is listed with those.
    QSet<qint64> listed;
    Mosk::DAL::AttachmentList list;
    libraryDocument_->GetAttachments(list);
    for (const Mosk::DAL::AttachmentPtr& attachment : list) {
      try {
        // Only library errors are passed over here; any other exception reaches the outer catch
        // and ends the listing.
        if (const auto stream = attachment->GetStream(); stream.IsIndirect()) listed.insert(stream.GetObjNum());
      } catch (const Mosk::Error&) {
        // An attachment without a stream holds no file an annotation could share.
      }
    }
    const std::vector<Mosk::DAL::PageHandle> pages = libraryDocument_->GetPages();
    // Index 0 is page 1. A null page is skipped but keeps its number: with the second of three
    // pages null, the records carry pages 1 and 3.
    for (std::size_t i = 0; i < pages.size(); ++i)
      if (pages[i]) AppendAnnotationAttachments(*pages[i], static_cast<int>(i + 1), listed, result);
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARKS_SITE("GetAnnotationAttachments"), err, EngineCallForm::Query);
  }
  return result;
}

QString PdfDocument::GetAttachmentName(const std::shared_ptr<Mosk::DAL::Attachment>& attachment, Error* err) {
  try {
    LockableGuard guard(this);
    const Mosk::String name = attachment->GetName();
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARKS_SITE("GetAttachmentName"), err, EngineCallForm::Query);
  }
  return QString();
}

QString PdfDocument::GetAttachmentDescription(const std::shared_ptr<Mosk::DAL::Attachment>& attachment,
                                              Error* err) {
  try {
    LockableGuard guard(this);
    const Mosk::WString text = attachment->GetDescription();
    // Length and pointer are passed together, so the conversion does not look for a terminating
    // null.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARKS_SITE("GetAttachmentDescription"), err, EngineCallForm::Query);
  }
  return QString();
}

QDateTime PdfDocument::GetAttachmentModifyDate(const std::shared_ptr<Mosk::DAL::Attachment>& attachment,
                                               Error* err) {
  try {
    LockableGuard guard(this);
    // A null stream gives an invalid date through PdfFileStreamDate, a throwing GetStream through
    // the catch below.
    return PdfFileStreamDate(attachment->GetStream());
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARKS_SITE("GetAttachmentModifyDate"), err, EngineCallForm::Query);
  }
  return QDateTime();
}

// A result of 0 stands for an empty file as well as for a failure; only the reported error tells
// them apart.
qint64 PdfDocument::GetAttachmentSize(const std::shared_ptr<Mosk::DAL::Attachment>& attachment, Error* err) {
  try {
    LockableGuard guard(this);
    return static_cast<qint64>(attachment->GetStream()->Data.size());
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARKS_SITE("GetAttachmentSize"), err, EngineCallForm::Query);
  }
  return 0;
}

void PdfDocument::AddAttachment(const QString& path, bool* changed, Error* err) {
  // Set before the attempt, so it is true after a failed call too; success has to be read from
  // `err`.
  if (changed) *changed = true;
  try {
    LockableGuard guard(this);
    // On Windows "C:/docs/a.txt" becomes "C:\docs\a.txt"; where the separator is a slash the path
    // stays as it is.
    libraryDocument_->AddAttachment(PdfBookmarksUtf8(QDir::toNativeSeparators(path)));
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARKS_SITE("AddAttachment"), err, EngineCallForm::Query);
  }
}

void PdfDocument::DeleteAttachment(const QString& name, bool* changed, Error* err) {
  if (changed) *changed = true;
  try {
    LockableGuard guard(this);
    // The name goes back in UTF-8, the encoding GetAttachmentName decodes it from.
    libraryDocument_->RemoveAttachment(PdfBookmarksUtf8(name));
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARKS_SITE("DeleteAttachment"), err, EngineCallForm::Query);
  }
}

// Looks the attachment up by the name GetAttachmentName shows. When none matches, nothing is
// written and no error is reported.
void PdfDocument::ExportAttachment(const QString& name, const QString& path, bool deleteWithDocument,
                                   Error* err) {
  try {
    Mosk::DAL::AttachmentList list;
    {
      LockableGuard guard(this);
      libraryDocument_->GetAttachments(list);
    }
    for (const Mosk::DAL::AttachmentPtr& attachment : list) {
      // An attachment whose name cannot be read compares as an empty name.
      if (GetAttachmentName(attachment) != name) continue;
      {
        LockableGuard guard(this);
        attachment->Export(PdfBookmarksUtf8(path));
      }
      // Entered only once written: a failed export leaves a file already at the path as it
      // was, and that file is not the document's to delete.
      if (deleteWithDocument) AddExportedFile(path);
      // The first match ends the search, so of several attachments with one name only the first is
      // exported.
      return;
    }
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARKS_SITE("ExportAttachment"), err, EngineCallForm::Query);
  }
}

void PdfDocument::ExportAnnotationAttachment(int pageNo, qint64 number, const QString& path, Error* err) {
  try {
    LockableGuard guard(this);
    const std::vector<Mosk::DAL::PageHandle> pages = libraryDocument_->GetPages();
    // With 5 pages, 1 to 5 pass. The test against 1 is needed for 0, which the size comparison
    // would let through to pages[-1]. The throw lands in the catch below, which reports it like a
    // library error.
    if (pageNo < 1 || static_cast<std::size_t>(pageNo) > pages.size() || !pages[pageNo - 1])
      throw Mosk::Error(Mosk::ERR_OUT_OF_RANGE, "Velmora::Kax::PdfDocument::ExportAnnotationAttachment", __LINE__,
                        pageNo);
    Mosk::DAL::FileAttachment* annotation = nullptr;
    // Kept in a local because `annotation` is a plain pointer taken from these handles and is used
    // after the loop.
    const auto found = pages[pageNo - 1]->FindFileAttachments();
    for (const auto& handle : found)
      if (handle->GetDictionary().IsIndirect() && handle->GetDictionary().GetObjNum() == number)
        annotation = dynamic_cast<Mosk::DAL::FileAttachment*>(handle.get());
    // Also reached when the number belongs to an annotation of another kind, for which the cast
    // gives null.
    if (!annotation)
      throw Mosk::Error(Mosk::ERR_OBJECT_NOT_FOUND, "Velmora::Kax::PdfDocument::ExportAnnotationAttachment",
                        __LINE__, number);
    annotation->Export(PdfBookmarksUtf8(path));
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARKS_SITE("ExportAnnotationAttachment"), err, EngineCallForm::Query);
  }
}

#undef KAX_BOOKMARKS_SITE

}  // namespace Velmora::Kax
