#pragma once
// An open PDF document: the library's public face. The application makes one per open file
// over the input stream and a security handler, asks it for pages, saves it, and steps it
// back and forth through whole-document snapshots. Everything of substance lives in the
// shared core.
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/core/core.h"
#include "pdf/dal/page.h"
#include "pdf/memory.h"

namespace Velmora::Mosk::DAL {

class Attachment;
class Outline;

class Document : public Memory::MemCountable {
 public:
  // Errors of opening (damaged file, wrong password) pass through. The core gets the form
  // fields' value writer, so that pending field values reach the saved file.
  Document(IO::InputStreamPtr stream, std::shared_ptr<COS::SecurityHandler> securityHandler,
           const DocumentOptions& options);
  virtual ~Document();

  const CorePtr& GetCore() const { return core_; }
  bool Save();
  void SaveTo(IO::InputStreamPtr target);
  // New handles, one per page in document order.
  std::vector<PageHandle> GetPages() const;
  // 0 SinglePage (also absent or unknown), 1 OneColumn, 2 TwoColumnLeft, 3 TwoColumnRight,
  // 4 TwoPageLeft, 5 TwoPageRight.
  std::int32_t GetPageLayout() const;

  // Attachments (the name dictionary's EmbeddedFiles tree). GetAttachments empties `list`
  // and fills it in tree order, leaving it untouched when there is no tree.
  void GetAttachments(std::vector<std::shared_ptr<Attachment>>& list) const;
  // Embeds the file at `path` (UTF-8) under its file name.
  void AddAttachment(const String& path);
  // Removes the first attachment whose name (Attachment::GetName) equals `name` (UTF-8).
  bool RemoveAttachment(const String& name);
  // The outline root, empty when the document has none; CreateOutline makes one first.
  std::shared_ptr<Outline> GetOutline() const;
  std::shared_ptr<Outline> CreateOutline();
  std::int32_t TakeSnapshot();
  std::int32_t Undo(bool keepForRedo);
  std::int32_t Redo();

  // Letter (612 x 792) where the user's monetary locale is in US or Canadian dollars, A4
  // otherwise. Nothing in the library reads it.
  double GetDefaultPageWidth() const { return defaultPageWidth_; }
  double GetDefaultPageHeight() const { return defaultPageHeight_; }

 private:
  CorePtr core_;
  double defaultPageWidth_ = 595;
  double defaultPageHeight_ = 842;
};

}  // namespace Velmora::Mosk::DAL
