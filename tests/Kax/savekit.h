#pragma once
// What the tests of saving share: an edit that turns one page through the document's undo
// stack, and the oracles that read a saved file (pdfinfo's page rotation, qpdf's check).
#include <QtGlobal>
#include <filesystem>
#include <string>

#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/error.h"
#include "Kax/lockableguard.h"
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

}  // namespace Velmora::Kax::Testing
