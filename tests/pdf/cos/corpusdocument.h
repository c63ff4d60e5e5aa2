#pragma once
// One corpus file opened once by the file layer for every check that reads it the same way:
// from the file itself, in lenient mode, with the standard security handler and an empty
// password.
#include <memory>
#include <optional>

#include "pdf/cos/document.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/cos/startup.h"
#include "pdf/error.h"
#include "pdf/io/file.h"
#include "tests/pdf/corpus/corpuscheck.h"

namespace Velmora::Mosk::COS::Testing {

struct CorpusDocument {
  // Holds a start-up of the file layer of its own, so that the checks' fixtures, which start
  // and stop it around each check, never stop it under an open document.
  CorpusDocument() : started(Initialize()) {}
  ~CorpusDocument() {
    document.reset();
    if (started.IsEmpty()) UnInitialize();
  }
  CorpusDocument(const CorpusDocument&) = delete;
  CorpusDocument& operator=(const CorpusDocument&) = delete;

  Error started;
  std::unique_ptr<Document> document;
  std::optional<Error> error;  // why the file did not open
};

// The file opened on first use; `error` is set instead of `document` when it does not open.
inline CorpusDocument& OpenCorpusDocument(const Velmora::Testing::CorpusFile& file) {
  return file.Shared<CorpusDocument>("cos-document-lenient", [&file] {
    auto opened = std::make_unique<CorpusDocument>();
    try {
      auto stream = std::make_shared<IO::File>(file.Path().string(), false, true);
      auto handler = std::make_shared<StandardSecurityHandler>(String());
      opened->document = std::make_unique<Document>(DocumentOptions{}, stream, false, handler, 0);
    } catch (...) {
      opened->error = CurrentExceptionAsError("OpenCorpusDocument", __LINE__);
    }
    return opened;
  });
}

}  // namespace Velmora::Mosk::COS::Testing
