#pragma once
// Checks over folders of real PDF files, run one file at a time.
//
// A check is the body of what would otherwise be a test looping over a folder: it takes one
// file. The test program registers checks at start-up and runs them only when asked for a
// folder (`--corpus=FOLDER[:I/N]`): then, for each file of slice I of N of that folder in name
// order, every check that reads the folder runs on it, one gtest test each, named
// "FOLDER/FILE.Fixture.Check", so that a file's checks run together and share what they read
// of it (its bytes, its digest, objects they open once). Without the option no check is
// registered and the program runs its ordinary tests.
//
// Sums over a whole folder or over several folders ("more than 400 fonts in all") are kept as
// tallies: a check adds to a named counter, each slice writes its counters to a file, and the
// totals (`--corpus-totals=DIR`) are tests over the summed counters, run once every slice is
// done.
//
// Folders are those of the shared corpus ("samples", "qpdf", …) or, written "data:NAME", the
// folder tests/data/NAME of committed fixtures.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::Testing {

// One file a check runs on.
class CorpusFile {
 public:
  CorpusFile(std::filesystem::path path, std::string folder);
  CorpusFile(const CorpusFile&) = delete;
  CorpusFile& operator=(const CorpusFile&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // "samples", "qpdf", "data:typed", …
  const std::string& Folder() const { return folder_; }
  // The file's name, "issue-100.pdf".
  std::string Name() const { return path_.filename().string(); }
  // The whole file, read on first use and kept while the file's checks run.
  const std::string& Bytes() const;
  // The MD5 digest of the bytes in hexadecimal, for cache keys.
  const std::string& Digest() const;

  // An object the file's checks share, made by `make` on first use under `key` and dropped
  // when the next file starts: for example a document opened once for several checks.
  // Drops the bytes and the shared objects; the runner calls it when the next file starts.
  void Release() const;

  template <class T>
  T& Shared(const std::string& key, const std::function<std::unique_ptr<T>()>& make) const {
    auto found = shared_.find(key);
    if (found == shared_.end()) {
      std::shared_ptr<T> made = make();
      found = shared_.emplace(key, std::shared_ptr<void>(made, made.get())).first;
    }
    return *static_cast<T*>(found->second.get());
  }

 private:
  std::filesystem::path path_;
  std::string folder_;
  mutable bool read_ = false;
  mutable std::string bytes_;
  mutable std::string digest_;
  mutable std::map<std::string, std::shared_ptr<void>> shared_;
};

// Whether a content round trip over the pages of a file takes page `n` (from 1) of `count`:
// every page of a file of up to 32 pages; of a longer one the first eight, the last four and
// every eighth between. The pages of a long document repeat its few page layouts, so the ones
// left out would add minutes under the sanitizers and no new case.
bool CorpusPageWalked(std::uint32_t n, std::uint32_t count);

// The output limit of one filter run while the corpus checks run: a quarter of the library's
// own. No real file of the corpus decodes a stream past a few dozen megabytes, while its
// decompression bombs reach the limit, each check once per file: at this limit they end as
// they do at the library's, with the same error, in a quarter of the time.
inline constexpr std::uint64_t kCorpusFilterOutputLimit = std::uint64_t{256} << 20;

// Adds `amount` to the counter `counter` of the check now running.
void CorpusTally(const std::string& counter, std::int64_t amount = 1);

// The counters of every check, summed over the slices, for the totals.
class CorpusTotals {
 public:
  // The sum of `counter` of `check` ("Fixture.Check"); 0 when never counted.
  std::int64_t Get(const std::string& check, const std::string& counter) const;
  // Files a check ran on.
  std::int64_t Files(const std::string& check) const { return Get(check, "files"); }
  std::map<std::string, std::map<std::string, std::int64_t>> counters;
};
// The totals read by the running `--corpus-totals` program.
const CorpusTotals& CurrentCorpusTotals();

// True when the shared corpus is beside the source tree.
bool HaveCorpus();

// True while a slice's checks run. What the process builds once and keeps (the collection of
// installed fonts) is then kept from file to file even by fixtures that drop it after each
// test, and the runner drops it when the checks end. Defined here, in the header, so that a
// fixture shared with test programs that have no corpus mode can ask it.
inline bool& CorpusKeepsProcessState() {
  static bool keeps = false;
  return keeps;
}

// The runner keeps the file layer started from a slice's first check to its last, so that the
// checks' fixtures do not start it afresh for every file (the fixtures' own starts are counted
// and cost nothing then). A check that needs the layer started by its fixture alone, on the
// fixture's temporary folder, lets the runner's start go while one of these lives (and drops
// what the file's checks share first: file.Release()).
class ReleasedFileLayer {
 public:
  ReleasedFileLayer();
  ~ReleasedFileLayer();
  ReleasedFileLayer(const ReleasedFileLayer&) = delete;
  ReleasedFileLayer& operator=(const ReleasedFileLayer&) = delete;

 private:
  bool released_ = false;
};

// A fixture set up and torn down around one file's work, for a check that needs its fixture
// for a few files of a folder only (where starting the fixture costs more than a file passed
// over): derive, give Check, and call Run(file) on the files that need it.
template <class Fixture>
class FixtureAround : public Fixture {
 public:
  void Run(const CorpusFile& file) {
    this->SetUp();
    if (!::testing::Test::HasFatalFailure()) Check(file);
    this->TearDown();
  }

 protected:
  virtual void Check(const CorpusFile& file) = 0;

 private:
  void TestBody() override {}
};

namespace Detail {

using CheckFactory = std::function<::testing::Test*(const CorpusFile&)>;

struct CheckEntry {
  std::string name;  // "Fixture.Check"
  std::vector<std::string> folders;
  CheckFactory make;
  const char* file;
  int line;
};
bool RegisterCheck(CheckEntry entry);

struct TotalsEntry {
  std::string name;
  std::function<void()> run;
  const char* file;
  int line;
};
bool RegisterTotals(TotalsEntry entry);

// Sets the check whose tallies count, for the time of one check's run.
class CheckScope {
 public:
  explicit CheckScope(const std::string& check);
  ~CheckScope();
};

}  // namespace Detail

// Runs the corpus mode when the command line asks for it; answers -1 when it does not, or
// the process's exit code. Call after InitGoogleTest.
int RunCorpusMode(int argc, char** argv);

}  // namespace Velmora::Testing

#define QUARLIN_CORPUS_CHECK_IMPL_(Fixture, Class, Title, ...)                                  \
  class Class : public Fixture {                                                                \
   public:                                                                                      \
    explicit Class(const ::Velmora::Testing::CorpusFile& file) : file_(file) {}                 \
                                                                                                \
   private:                                                                                     \
    /* A fixture's suite-wide set-up belongs to each file's run here. */                        \
    void SetUp() override {                                                                     \
      Fixture::SetUpTestSuite();                                                                \
      Fixture::SetUp();                                                                         \
    }                                                                                           \
    void TearDown() override {                                                                  \
      Fixture::TearDown();                                                                      \
      Fixture::TearDownTestSuite();                                                             \
    }                                                                                           \
    void TestBody() override {                                                                  \
      ::Velmora::Testing::Detail::CheckScope scope(Title);                                      \
      Check(file_);                                                                             \
    }                                                                                           \
    void Check(const ::Velmora::Testing::CorpusFile& file);                                     \
    const ::Velmora::Testing::CorpusFile& file_;                                                \
  };                                                                                            \
  [[maybe_unused]] static const bool Class##_registered = ::Velmora::Testing::Detail::RegisterCheck( \
      {Title,                                                                                   \
       {__VA_ARGS__},                                                                           \
       [](const ::Velmora::Testing::CorpusFile& f) -> ::testing::Test* { return new Class(f); }, \
       __FILE__, __LINE__});                                                                    \
  void Class::Check([[maybe_unused]] const ::Velmora::Testing::CorpusFile& file)

// QUARLIN_CORPUS_CHECK_F(Fixture, Name, "samples", "pdfium") { … file … } defines a check
// named "Fixture.Name", run on every file of those folders with `Fixture` set up and torn
// down around each file, as TEST_F would. Inside, `file` is the Velmora::Testing::CorpusFile.
#define QUARLIN_CORPUS_CHECK_F(Fixture, Name, ...) \
  QUARLIN_CORPUS_CHECK_IMPL_(Fixture, Fixture##_##Name##_CorpusCheck, #Fixture "." #Name, __VA_ARGS__)

// The same with no fixture of its own, named "Suite.Name".
#define QUARLIN_CORPUS_CHECK(Suite, Name, ...)                \
  class Suite##_##Name##_CorpusBase : public ::testing::Test {}; \
  QUARLIN_CORPUS_CHECK_IMPL_(Suite##_##Name##_CorpusBase, Suite##_##Name##_CorpusCheck, #Suite "." #Name, __VA_ARGS__)

// QUARLIN_CORPUS_TOTALS(Name) { … totals … } defines a test over the summed tallies, run by
// `--corpus-totals` once every slice is done; `totals` is the Velmora::Testing::CorpusTotals.
#define QUARLIN_CORPUS_TOTALS(Name)                                                                 \
  static void Name##_CorpusTotals(const ::Velmora::Testing::CorpusTotals& totals);                 \
  [[maybe_unused]] static const bool Name##_corpus_totals_registered =                              \
      ::Velmora::Testing::Detail::RegisterTotals(                                                   \
          {#Name, [] { Name##_CorpusTotals(::Velmora::Testing::CurrentCorpusTotals()); }, __FILE__, \
           __LINE__});                                                                              \
  static void Name##_CorpusTotals([[maybe_unused]] const ::Velmora::Testing::CorpusTotals& totals)
