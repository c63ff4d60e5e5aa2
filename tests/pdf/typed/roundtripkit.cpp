/*
 * Drives the round-trip checks of typed objects: a source object is built and written, the result
 * is built and written again, and the two writes are compared. Both corpus runners hand an opened
 * file to the same object loop, which asks the classifier for each object and the builder for the
 * writes, then compares with DeepEqual and looks for lost keys. An opened file carries its own
 * start of the typed layer, its store and its objects; the layer must start before the store opens
 * and stop only after objects and store are gone. Mismatches become test failures at once, while
 * the returned report only counts files and objects.
 */
#include "tests/pdf/typed/roundtripkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/io/file.h"
#include "pdf/typed/document.h"
#include "pdf/typed/startup.h"
#include "pdf/typed/unmodelledkeys.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/typed/storefiles.h"

namespace Velmora::Mosk::Sarn::Testing {

namespace fs = std::filesystem;

bool DeepEqual(const COS::ObjectPtr& a, const COS::ObjectPtr& b) {
  if (!a || !b || a->GetKind() != b->GetKind() || a->GetObjectNumber() != b->GetObjectNumber() ||
      a->GetGeneration() != b->GetGeneration()) {
    return false;
  }
  // Streams are compared by their data and scalars by their text. Arrays and dictionaries are
  // compared by their contents alone, so their own text is not asked for.
  if (a->IsStream()) {
    if (a->GetStreamData() != b->GetStreamData()) return false;
  } else if (!a->IsArray() && !a->IsDictionary() && a->GetText() != b->GetText()) {
    return false;
  }
  if (a->IsArray()) {
    if (a->GetArray().GetCount() != b->GetArray().GetCount()) return false;
    for (std::uint32_t i = 0; i < a->GetArray().GetCount(); ++i) {
      if (!DeepEqual(a->GetArray().Get(i), b->GetArray().Get(i))) return false;
    }
  }
  if (a->IsDictionary() || a->IsStream()) {
    const COS::Dictionary& da = a->GetDictionary();
    const COS::Dictionary& db = b->GetDictionary();
    if (da.GetCount() != db.GetCount()) return false;
    // Entries are matched by position, so the same keys in another order count as a difference.
    // For a stream this covers its dictionary as well as the data compared above.
    for (std::uint32_t i = 0; i < da.GetCount(); ++i) {
      if (da[i].GetKey() != db[i].GetKey() || !DeepEqual(da[i].GetValue(), db[i].GetValue())) return false;
    }
  }
  return true;
}

std::string DescribeError(const Error& e) {
  return "error " + std::to_string(e.GetCode()) + " " + std::string(e.GetFunction());
}

void ExpectCases(std::span<const TableCase> cases, const std::function<std::string(const char*)>& run) {
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch.
  for (const TableCase& c : cases) EXPECT_EQ(run(c.input), c.expected) << "input: " << c.input;
}

// Folders come in the order given, with the typed fixtures last even when `folders` is empty. A
// folder that does not exist adds nothing, so a run without the corpus still covers the fixtures.
std::vector<std::pair<fs::path, std::string>> CorpusFiles(const std::vector<std::string>& folders) {
  std::vector<std::pair<fs::path, std::string>> files;
  auto add = [&](const fs::path& dir) {
    if (!fs::is_directory(dir)) return;
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file() && entry.path().extension() == ".pdf") found.push_back(entry.path());
    }
    // A directory iterator promises no order; sorting gives the same sequence of files on each
    // run.
    std::sort(found.begin(), found.end());
    for (const fs::path& path : found) {
      const std::string stem = path.stem().string();
      const bool aes = stem.size() > 4 && stem.compare(stem.size() - 4, 4, "-aes") == 0;
      files.emplace_back(path, aes ? "u" : "");
    }
  };
  for (const std::string& folder : folders) add(fs::path(QUARLIN_CORPUS_DIR) / folder);
  add(fs::path(QUARLIN_TEST_DATA_DIR) / "typed");
  return files;
}

namespace {

// Keys of `source` that `written` lacks, apart from `allowed` and a stream's encoding keys.
std::string MissingKeys(const COS::ObjectPtr& source, const COS::ObjectPtr& written,
                        const std::vector<std::string>& allowed) {
  std::string missing;
  // A source that is no dictionary or stream has no keys to lose and passes with an empty result.
  if (!(source->IsDictionary() || source->IsStream())) return missing;
  if (!(written->IsDictionary() || written->IsStream())) return "(not a dictionary)";
  for (const COS::Dictionary::Entry& entry : source->GetDictionary()) {
    // Only the presence of a key is checked, not its value. With /Type, /Rotate and /Tabs in the
    // source, only /Type written and "Rotate" allowed, the result is " /Tabs".
    const std::string key = ToStdString(entry.GetKey());
    if (written->GetDictionary().Contains(key)) continue;
    if (source->IsStream() && UnmodelledKeys::IsStreamEncodingKey(key)) continue;
    if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
    missing += " /" + key;
  }
  return missing;
}

}  // namespace

namespace {

// The password the kit's files need: the AES variants of the fixtures take "u".
std::string PasswordOf(const fs::path& path) {
  // `KitFile` gets its password here and not from the pairs of `CorpusFiles`, so the two name
  // rules have to agree.
  const std::string stem = path.stem().string();
  return stem.size() > 4 && stem.compare(stem.size() - 4, 4, "-aes") == 0 ? "u" : "";
}

// A file opened for the kit with the objects of its table read: made once per file and
// shared by every round-trip check that runs on it. It holds its own start of the typed
// layer, so that the checks' fixtures may start and stop the layer around it.
struct KitFile {
  bool started = false;
  std::unique_ptr<Document> store;
  std::vector<std::pair<std::int64_t, COS::ObjectPtr>> objects;  // object number, value

  explicit KitFile(const fs::path& path) {
    const fs::path temp = fs::temp_directory_path() / "quarlin-roundtripkit";
    fs::create_directories(temp);
    started = Initialize(temp.string() + "/").IsEmpty();
    if (!started) return;
    try {
      // If this throws, `store` stays null, which the runners take as a file to skip. `started`
      // stays true, so the destructor still stops the layer.
      store = OpenStore(path, PasswordOf(path));
    } catch (const Error&) {
      return;  // damaged beyond repair, or encrypted with an unknown password
    }
    for (std::size_t i = 0; i < store->GetObjectCount(); ++i) {
      const Memory::ObjRep* rep = store->GetTableEntry(i).GetRep();
      COS::ObjectPtr source;
      const COS::ObjectPtr reference = COS::Object::NewReference(rep->objNum, rep->genNum);
      // Table entries that give an error or no value are left out instead of failing the file.
      if (!store->GetCOSObject(reference, source).IsEmpty() || !source) continue;
      objects.emplace_back(rep->objNum, source);
    }
  }
  // The order matters: members would otherwise be destroyed after this body, when the layer has
  // already stopped. A layer that did not start is not stopped.
  ~KitFile() {
    objects.clear();
    store.reset();
    if (started) UnInitialize();
  }
};

void RunObjects(const std::string& file, const KitFile& kit, const CorpusOptions& options,
                const Classifier& classify, const Builder& build, CorpusReport& report) {
  for (const auto& [number, source] : kit.objects) {
    if (!classify(kit.store.get(), source)) continue;
    ++report.objects;
    const std::string where = file + " object " + std::to_string(number);
    try {
      const COS::ObjectPtr first = build(kit.store.get(), source);
      // The second build starts from the first write, not from the source. A form that changes
      // once and then settles therefore passes; only `equalToSource` demands that nothing changes
      // at all.
      const COS::ObjectPtr second = build(kit.store.get(), first);
      EXPECT_TRUE(DeepEqual(first, second)) << where << ": " << Show(first) << " then " << Show(second);
      EXPECT_EQ(MissingKeys(source, first, options.defaults), "") << where << ": " << Show(source);
      if (options.equalToSource) {
        EXPECT_TRUE(DeepEqual(first, source)) << where << ": " << Show(source) << " written " << Show(first);
      }
    } catch (const Error& e) {
      // Catching inside the loop confines an error to its object, and the rest of the file is
      // still checked.
      ADD_FAILURE() << where << ": " << DescribeError(e) << " on " << Show(source);
    }
  }
}

}  // namespace

CorpusReport RunCorpusWith(const CorpusOptions& options, const Classifier& classify, const Builder& build) {
  CorpusReport report;
  for (const auto& [path, password] : CorpusFiles(options.folders)) {
    // The kit lives for one turn of the loop, so the layer is stopped again before the next file
    // starts it.
    const KitFile kit(path);
    if (!kit.started) {
      // A layer that does not start ends the whole run, whereas a file that does not open is
      // skipped and not counted.
      ADD_FAILURE() << "the typed layer does not start";
      return report;
    }
    if (!kit.store) continue;
    ++report.files;
    RunObjects(path.filename().string(), kit, options, classify, build, report);
  }
  return report;
}

CorpusReport RunCorpusFileWith(const Velmora::Testing::CorpusFile& file, const CorpusOptions& options,
                               const Classifier& classify, const Builder& build) {
  CorpusReport report;
  // The first check on a file makes the kit and later ones get the same one. The const reference
  // does not protect the document, which builders receive as a mutable pointer, so a change made
  // by one check is seen by the next.
  const KitFile& kit =
      file.Shared<KitFile>("roundtripkit", [&] { return std::make_unique<KitFile>(file.Path()); });
  if (!kit.started) {
    ADD_FAILURE() << "the typed layer does not start";
    return report;
  }
  if (!kit.store) return report;
  report.files = 1;
  RunObjects(file.Name(), kit, options, classify, build, report);
  Velmora::Testing::CorpusTally("objects", report.objects);
  return report;
}

}  // namespace Velmora::Mosk::Sarn::Testing
