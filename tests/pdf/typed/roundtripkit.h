#pragma once
// The round-trip test kit for typed classes. Three tools:
//
// (a) The table runner: the PDF text of an object in, the written text or the error out.
//
//     const Testing::TableCase cases[] = {
//         {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
//          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
//         {"<< /Type /Font /Subtype 5 >>", "error 20 Velmora::Mosk::Sarn::GetName"},
//     };
//     Testing::RunTable<Dictionary_Font>(cases);
//     Testing::RunTable<Dictionary_Font>(cases, {{4, "<< /Type /FontDescriptor >>"}});
//
//   Each input is built with T's constructor (from Parse, testsupport.h) in a store holding
//   the given indirect objects (numbered, generation 0) and written back with Show; an
//   error compares as "error <code> <function>", the function text exactly as thrown.
//
// (b) The corpus runner: every object that a classifier picks in the shared corpus and in
//   the fixtures of tests/data/typed (plain, object-stream and AES variants; see (c)) is
//   built as T, written, rebuilt from that and written again. The two writes must be
//   equal, and every key of the source must be written except the defaults the class
//   leaves out (and a stream's encoding keys).
//
//     Testing::CorpusOptions options;
//     options.defaults = {"Rotate"};                  // keys T may leave out
//     options.classify = [](ObjectStore* d, const COS::ObjectPtr& v) { ... };  // default: T::Accepts
//     const Testing::CorpusReport report = Testing::RunCorpus<Dictionary_Page>(options);
//     EXPECT_GT(report.objects, 0);
//
//   Failures are reported with the file and object number. A file the store cannot open is
//   skipped; tests that need the corpus skip when report.files is 0.
//
// (c) The fixture script tests/fixtures/make_typed_variants.sh: hand-written PDFs in
//   tests/fixtures/typed/*.qdf made valid with fix-qdf, each written to tests/data/typed as
//   NAME.pdf, NAME-objstm.pdf (object streams) and NAME-aes.pdf (AES-128, user password
//   "u", owner "o"). Add a fixture by writing NAME.qdf and running the script.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "pdf/cos/object.h"
#include "pdf/error.h"
#include "pdf/typed/swapableptr.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Testing {
class CorpusFile;
}

namespace Velmora::Mosk::Sarn::Testing {

struct TableCase {
  const char* input;
  const char* expected;  // the written text, or "error <code> <function>"
};

// Kind, text and numbers, elements and entries in order (a stream's data included).
bool DeepEqual(const COS::ObjectPtr& a, const COS::ObjectPtr& b);

// "error <code> <function>" of `e`.
std::string DescribeError(const Error& e);

template <class T>
std::string BuildAndWrite(const char* input, const std::map<std::int64_t, const char*>& objects = {}) {
  FakeStore store;
  for (const auto& [number, text] : objects) store.Put(number, Parse(text));
  try {
    T object(&store, Parse(input));
    return Show(object.SaveSerialize());
  } catch (const Error& e) {
    return DescribeError(e);
  }
}

// One EXPECT per case, naming the input.
void ExpectCases(std::span<const TableCase> cases, const std::function<std::string(const char*)>& run);

template <class T>
void RunTable(std::span<const TableCase> cases, const std::map<std::int64_t, const char*>& objects = {}) {
  ExpectCases(cases, [&](const char* input) { return BuildAndWrite<T>(input, objects); });
}

using Classifier = std::function<bool(ObjectStore* document, const COS::ObjectPtr& value)>;
using Builder = std::function<COS::ObjectPtr(ObjectStore* document, const COS::ObjectPtr& value)>;

struct CorpusOptions {
  Classifier classify;                // default: T::Accepts
  std::vector<std::string> defaults;  // source keys the class may leave out
  // Folders of the shared corpus to read; the fixtures of tests/data/typed are always read.
  std::vector<std::string> folders = {"samples", "pdfium"};
  // Also require the first write to equal the source (pass-through classes).
  bool equalToSource = false;
};

struct CorpusReport {
  int files = 0;    // files opened
  int objects = 0;  // objects the classifier picked
};

// The files the corpus runner reads, with the password each needs ("" for none).
std::vector<std::pair<std::filesystem::path, std::string>> CorpusFiles(const std::vector<std::string>& folders);

CorpusReport RunCorpusWith(const CorpusOptions& options, const Classifier& classify, const Builder& build);

template <class T>
Builder BuilderOf() {
  return [](ObjectStore* document, const COS::ObjectPtr& value) {
    T object(document, value);
    return object.SaveSerialize();
  };
}

template <class T>
CorpusReport RunCorpus(const CorpusOptions& options = {}) {
  const Classifier classify = options.classify ? options.classify : Classifier(&T::Accepts);
  return RunCorpusWith(options, classify, BuilderOf<T>());
}

// The corpus runner on one file of a corpus check (tests/pdf/corpus/corpuscheck.h), ignoring
// options.folders: the file is opened once for all the round-trip checks that run on it and
// its objects are read once. A check reading the kit's folders names "data:typed" beside
// those of the shared corpus. Adds the objects picked to the check's tally "objects".
CorpusReport RunCorpusFileWith(const Velmora::Testing::CorpusFile& file, const CorpusOptions& options,
                               const Classifier& classify, const Builder& build);

template <class T>
CorpusReport RunCorpusFile(const Velmora::Testing::CorpusFile& file, const CorpusOptions& options = {}) {
  const Classifier classify = options.classify ? options.classify : Classifier(&T::Accepts);
  return RunCorpusFileWith(file, options, classify, BuilderOf<T>());
}

}  // namespace Velmora::Mosk::Sarn::Testing
