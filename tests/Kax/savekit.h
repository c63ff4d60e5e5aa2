#pragma once
// What the tests of saving share: an edit that turns one page through the document's undo
// stack, the oracles that read a saved file (pdfinfo's page rotation, qpdf's check), and a file
// or folder made unwritable, or mounted read-only, for a while.
#include <unistd.h>

#include <QtGlobal>
#include <filesystem>
#include <string>

#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/error.h"
#include "Kax/undocommand.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {

// Turns one page by a step; the change goes through the document's undo stack.
class KaxSaveTurnCommand : public UndoCommand {
 public:
  KaxSaveTurnCommand(PdfDocument* document, quint32 page, int degrees)
      : UndoCommand(document), page_(page), degrees_(degrees) {}

 protected:
  void OnFirstRedo() override {
    LockableGuard guard(document_);
    Error err;
    static_cast<PdfPage*>(document_->GetPage(page_))->RotateBy(degrees_, &err);
    if (!err.IsEmpty()) throw err;
  }

 private:
  quint32 page_;
  int degrees_;
};

// The rotation pdfinfo reports for one page of a file.
inline int KaxSaveRotation(const std::filesystem::path& file, int page) {
  const std::string n = std::to_string(page);
  const std::string out =
      Velmora::Testing::RunCommand("pdfinfo -f " + n + " -l " + n + " " + Velmora::Testing::ShellQuote(file));
  const std::string key = "rot:";
  const std::size_t at = out.find(key);
  return at == std::string::npos ? -1 : std::stoi(out.substr(at + key.size()));
}

inline bool KaxSaveChecks(const std::filesystem::path& file) {
  return Velmora::Testing::ExitsWith("qpdf --check " + Velmora::Testing::ShellQuote(file) + " >/dev/null");
}

// Makes a file or a folder unwritable for this user while it lives: the immutable flag for
// root, whom no mode bits stop, the mode bits for anyone else.
class KaxUnwritable {
 public:
  explicit KaxUnwritable(std::filesystem::path path) : path_(std::move(path)) {
    if (::geteuid() == 0) {
      asRoot_ = true;
      ok_ = Velmora::Testing::ExitsWith("chattr +i " + Velmora::Testing::ShellQuote(path_) + " 2>/dev/null");
    } else {
      std::filesystem::permissions(path_,
                                   std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                       std::filesystem::perms::others_write,
                                   std::filesystem::perm_options::remove);
      ok_ = true;
    }
  }
  ~KaxUnwritable() {
    if (!ok_) return;
    if (asRoot_)
      Velmora::Testing::RunCommand("chattr -i " + Velmora::Testing::ShellQuote(path_));
    else
      std::filesystem::permissions(path_, std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add);
  }
  KaxUnwritable(const KaxUnwritable&) = delete;
  KaxUnwritable& operator=(const KaxUnwritable&) = delete;

  bool Ok() const { return ok_; }

 private:
  std::filesystem::path path_;
  bool asRoot_ = false;
  bool ok_ = false;
};

// Mounts a folder read-only over itself (a read-only bind mount) while it lives, so that writing
// there fails as on a read-only drive, for root too. Ok() is false where mounting is not
// allowed (not root, no mount privilege in a container): nothing was changed then.
class KaxReadOnlyMount {
 public:
  explicit KaxReadOnlyMount(const std::filesystem::path& folder)
      : quoted_(Velmora::Testing::ShellQuote(folder)) {
    if (::geteuid() != 0 || !Velmora::Testing::HaveTool("mount")) return;
    if (!Velmora::Testing::ExitsWith("mount --bind " + quoted_ + " " + quoted_)) return;
    bound_ = true;
    ok_ = Velmora::Testing::ExitsWith("mount -o remount,bind,ro " + quoted_);
  }
  ~KaxReadOnlyMount() {
    // Lazy, so that a file still held open there cannot keep the mount.
    if (bound_) Velmora::Testing::RunCommand("umount -l " + quoted_);
  }
  KaxReadOnlyMount(const KaxReadOnlyMount&) = delete;
  KaxReadOnlyMount& operator=(const KaxReadOnlyMount&) = delete;

  bool Ok() const { return ok_; }

 private:
  std::string quoted_;
  bool bound_ = false;
  bool ok_ = false;
};

}  // namespace Velmora::Kax::Testing
