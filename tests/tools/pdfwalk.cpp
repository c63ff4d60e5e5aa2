// pdfwalk: opens PDF files with the file layer in lenient mode, reads every in-use object
// and decodes every stream through its filter chain; one summary line per file.
//
//   pdfwalk [--password P] [--list] FILE...
//
// With --list, one line per in-use object comes first: "<num> <gen> <kind>", for a stream
// followed by " decoded=<length> crc32=<hex>" or " decode_error"; an object that cannot be
// read is "<num> <gen> read_error". Damaged streams and unreadable objects count in
// stream_errors and do not fail the file. Exit status 0 when every file opened, 1 otherwise.
// The walk itself is in pdfwalkobjects.h, which the file layer's corpus check runs too.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pdf/cos/document.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/cos/startup.h"
#include "pdf/error.h"
#include "pdf/io/file.h"
#include "pdfwalkobjects.h"

using namespace Velmora::Mosk;

namespace {

namespace PdfWalk = Velmora::Testing::PdfWalk;

bool Walk(const char* path, const std::string& password, bool list) {
  std::string lines;
  std::uint64_t decodedBytes = 0;
  try {
    auto stream = std::make_shared<IO::File>(path, false, true);
    auto handler = std::make_shared<COS::StandardSecurityHandler>(String(password.data(), password.size()));
    COS::Document document(COS::DocumentOptions{}, stream, false, handler, 0);
    const PdfWalk::WalkCounts counts =
        PdfWalk::WalkObjects(document, [&](const PdfWalk::WalkedObject& walked) {
          std::string line = std::to_string(walked.number) + " " + std::to_string(walked.generation) + " ";
          if (!walked.object) {
            if (list) lines += line + "read_error\n";
            return;
          }
          line += COS::GetKindName(walked.object->GetKind());
          if (walked.object->IsStream()) {
            if (walked.decodeFailed) {
              line += " decode_error";
            } else {
              const String& data = walked.object->GetStreamData();
              uLong crc = crc32(0L, Z_NULL, 0);
              // zlib takes lengths as uInt: feed large data in pieces.
              for (std::size_t at = 0; at < data.size();) {
                const std::size_t piece = std::min<std::size_t>(data.size() - at, 1u << 30);
                crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + at), static_cast<uInt>(piece));
                at += piece;
              }
              char hex[16];
              std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(crc));
              line += " decoded=" + std::to_string(data.size()) + " crc32=" + hex;
              decodedBytes += data.size();
            }
          }
          if (list) lines += line + "\n";
        });
    std::fputs(lines.c_str(), stdout);
    std::printf(
        "OK %s version=%s objects=%llu streams=%llu stream_errors=%llu decoded_bytes=%llu encrypted=%s "
        "rebuilt=%s\n",
        path, std::string(document.GetFormat().GetVersionText()).c_str(),
        static_cast<unsigned long long>(counts.objects), static_cast<unsigned long long>(counts.streams),
        static_cast<unsigned long long>(counts.damaged), static_cast<unsigned long long>(decodedBytes),
        document.IsEncrypted() ? "yes" : "no", document.WasRebuilt() ? "yes" : "no");
    return true;
  } catch (...) {
    const Error error = CurrentExceptionAsError("pdfwalk", __LINE__);
    std::printf("ERROR %s error=\"%s\"\n", path, PdfWalk::ErrorLine(error).c_str());
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string password;
  bool list = false;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--password") == 0 && i + 1 < argc) {
      password = argv[++i];
    } else if (std::strcmp(argv[i], "--list") == 0) {
      list = true;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: pdfwalk [--password P] [--list] FILE...\n");
    return 2;
  }
  const Error started = COS::Initialize();
  if (started.GetCount() != 0) {
    std::fprintf(stderr, "pdfwalk: %s\n", started.ToString().c_str());
    return 1;
  }
  bool allOk = true;
  for (const char* file : files) {
    allOk = Walk(file, password, list) && allOk;
    std::fflush(stdout);
  }
  COS::UnInitialize();
  return allOk ? 0 : 1;
}
