#include "tests/pdf/corpus/corpuscheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string_view>

#include "pdf/cos/filters/filter.h"
#include "pdf/cos/security/md5context.h"
#include "pdf/cos/startup.h"
#include "pdf/fonts/fontcollector.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Testing {

namespace fs = std::filesystem;

namespace {

std::vector<Detail::CheckEntry>& Checks() {
  static std::vector<Detail::CheckEntry> checks;
  return checks;
}

std::vector<Detail::TotalsEntry>& TotalsTests() {
  static std::vector<Detail::TotalsEntry> totals;
  return totals;
}

// The counters of this process: check, counter, value.
std::map<std::string, std::map<std::string, std::int64_t>>& Tallies() {
  static std::map<std::string, std::map<std::string, std::int64_t>> tallies;
  return tallies;
}

std::string& RunningCheck() {
  static std::string check;
  return check;
}

CorpusTotals& Totals() {
  static CorpusTotals totals;
  return totals;
}

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// The folder of files a folder name stands for.
fs::path FolderPath(const std::string& folder) {
  static constexpr std::string_view kData = "data:";
  if (folder.compare(0, kData.size(), kData) == 0) return fs::path(Paths::TestData()) / folder.substr(kData.size());
  return fs::path(Paths::Corpus()) / folder;
}

bool IsCorpusFolder(const std::string& folder) { return folder.compare(0, 5, "data:") != 0; }

// The PDF files of a folder, in name order.
std::vector<fs::path> PdfFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".pdf") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The value of `--name=` among the arguments, or "".
std::string Option(int argc, char** argv, const std::string& name) {
  const std::string prefix = "--" + name + "=";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.compare(0, prefix.size(), prefix) == 0) return arg.substr(prefix.size());
  }
  return "";
}

// "samples", "samples:2/4" → folder, slice index and count.
bool ParseSlice(const std::string& text, std::string& folder, int& index, int& count) {
  index = 0;
  count = 1;
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || (text.compare(0, 5, "data:") == 0 && text.find(':', 5) == std::string::npos)) {
    folder = text;
    return !folder.empty();
  }
  folder = text.substr(0, colon);
  const std::string slice = text.substr(colon + 1);
  if (std::sscanf(slice.c_str(), "%d/%d", &index, &count) != 2) return false;
  return !folder.empty() && count > 0 && index >= 0 && index < count;
}

// The name the slice's tally file has: "samples.2of4.tally", "data-typed.1of1.tally".
std::string TallyName(const std::string& folder, int index, int count) {
  std::string name = folder;
  std::replace(name.begin(), name.end(), ':', '-');
  return name + "." + std::to_string(index + 1) + "of" + std::to_string(count) + ".tally";
}

// The file of each test suite of a slice.
std::map<std::string, const CorpusFile*>& FilesBySuite() {
  static std::map<std::string, const CorpusFile*> files;
  return files;
}

class ReleaseFiles : public ::testing::EmptyTestEventListener {
  void OnTestSuiteEnd(const ::testing::TestSuite& suite) override {
    const auto found = FilesBySuite().find(suite.name());
    if (found != FilesBySuite().end()) found->second->Release();
  }
};

// Keeps the file layer started, with its default temporary folder and decode buffer, from the
// first check to the last. The checks' fixtures start and stop the layers around each file as
// the tests did around a folder; the starts are counted, so with this one held they cost
// nothing, where each would otherwise allocate and free the 50 MiB decode buffer again. It is
// held after the program's environments are set up and let go before they are torn down, so
// that their checks of the library's counted memory see it as before.
bool& FileLayerHeld() {
  static bool held = false;
  return held;
}

void HoldTheFileLayer() {
  const Mosk::Error started = Mosk::COS::Initialize({}, 0);
  FileLayerHeld() = started.IsEmpty();
  if (!FileLayerHeld()) std::cerr << "corpus: the file layer does not start: " << started.ToString() << "\n";
}

void LetTheFileLayerGo() {
  if (FileLayerHeld()) Mosk::COS::UnInitialize();
  FileLayerHeld() = false;
}

// The collection of installed fonts, which the document fixtures drop after each test so
// that a test run alone ends with the counted memory it began with, is kept over the slice
// the same way: building it reads the data folder's font files, on every file of the slice
// otherwise. It goes before the environments are torn down.
class HoldFileLayer : public ::testing::EmptyTestEventListener {
  void OnEnvironmentsSetUpEnd(const ::testing::UnitTest&) override {
    HoldTheFileLayer();
    CorpusKeepsProcessState() = true;
  }
  void OnEnvironmentsTearDownStart(const ::testing::UnitTest&) override {
    CorpusKeepsProcessState() = false;
    Mosk::DAL::Helpers::Fonts::FontCollector::SetSystemFontsForTesting(nullptr);
    LetTheFileLayerGo();
  }
};

int RunSlice(const std::string& spec, const std::string& tallyFolder) {
  std::string folder;
  int index = 0, count = 1;
  if (!ParseSlice(spec, folder, index, count)) {
    std::cerr << "corpus: cannot read the slice \"" << spec << "\" (FOLDER or FOLDER:I/N, 0 <= I < N)\n";
    return 2;
  }
  if (IsCorpusFolder(folder) && !HaveCorpus()) {
    std::cout << "corpus: no corpus at " << Paths::Corpus() << ", nothing checked\n";
    return 77;
  }
  const fs::path path = FolderPath(folder);
  if (!fs::is_directory(path)) {
    std::cerr << "corpus: no folder " << path << "\n";
    return 2;
  }
  std::vector<const Detail::CheckEntry*> checks;
  for (const Detail::CheckEntry& check : Checks()) {
    if (std::find(check.folders.begin(), check.folders.end(), folder) != check.folders.end()) checks.push_back(&check);
  }
  std::sort(checks.begin(), checks.end(), [](auto* a, auto* b) { return a->name < b->name; });
  if (checks.empty()) {
    std::cerr << "corpus: no check reads the folder \"" << folder << "\"\n";
    return 2;
  }

  fs::path tallyFile;
  if (!tallyFolder.empty()) {
    fs::create_directories(tallyFolder);
    tallyFile = fs::path(tallyFolder) / TallyName(folder, index, count);
    fs::remove(tallyFile);
  }

  // Every Nth file from the Ith: neighbours in name order (bad1…bad40) are often alike in
  // cost, so interleaving spreads them over the slices.
  std::vector<std::unique_ptr<CorpusFile>> files;
  const std::vector<fs::path> all = PdfFiles(path);
  for (std::size_t i = static_cast<std::size_t>(index); i < all.size(); i += static_cast<std::size_t>(count)) {
    files.push_back(std::make_unique<CorpusFile>(all[i], folder));
  }
  // The folder as the tests' names show it: "data:typed" → "data_typed", since colons and
  // dashes mean something in a gtest filter.
  std::string label = folder;
  std::replace(label.begin(), label.end(), ':', '_');
  for (const auto& file : files) {
    const CorpusFile* f = file.get();
    const std::string suite = label + "/" + f->Name();
    for (const Detail::CheckEntry* check : checks) {
      ::testing::RegisterTest(suite.c_str(), check->name.c_str(), nullptr, nullptr, check->file, check->line,
                              [f, check]() -> ::testing::Test* { return check->make(*f); });
    }
    FilesBySuite()[suite] = f;
  }
  // A file's suite ends with its last check: what its checks shared goes then, while the
  // library is still started and before the program's final leak checks.
  ::testing::UnitTest::GetInstance()->listeners().Append(new ReleaseFiles);
  ::testing::UnitTest::GetInstance()->listeners().Append(new HoldFileLayer);
  if (::testing::GTEST_FLAG(filter) == "*") ::testing::GTEST_FLAG(filter) = label + "/*";
  std::cout << "corpus: " << folder << " slice " << index + 1 << " of " << count << ": " << files.size()
            << " files, " << checks.size() << " checks\n";

  Mosk::COS::Filter::SetMaxOutputSizeForTesting(kCorpusFilterOutputLimit);
  const int result = RUN_ALL_TESTS();
  Mosk::COS::Filter::SetMaxOutputSizeForTesting(0);
  FilesBySuite().clear();
  files.clear();

  std::ostringstream lines;
  for (const auto& [check, counters] : Tallies()) {
    for (const auto& [counter, value] : counters) lines << "TALLY " << check << " " << counter << " " << value << "\n";
  }
  std::cout << lines.str();
  if (!tallyFile.empty()) {
    const fs::path temporary = tallyFile.string() + ".part";
    std::ofstream(temporary) << lines.str();
    fs::rename(temporary, tallyFile);
  }
  return result;
}

int RunTotals(const std::string& tallyFolder, const std::string& expected) {
  std::set<std::string> missing;
  std::istringstream names(expected);
  for (std::string name; std::getline(names, name, ',');) {
    if (!name.empty()) missing.insert(name);
  }
  if (fs::is_directory(tallyFolder)) {
    for (const auto& entry : fs::directory_iterator(tallyFolder)) {
      if (entry.path().extension() != ".tally") continue;
      missing.erase(entry.path().filename().string());
      std::ifstream in(entry.path());
      std::string word, check, counter;
      std::int64_t value = 0;
      while (in >> word >> check >> counter >> value) {
        if (word == "TALLY") Totals().counters[check][counter] += value;
      }
    }
  }
  // Without the corpus its folders' slices skip and leave nothing: only the fixtures' count.
  if (!HaveCorpus()) {
    for (auto it = missing.begin(); it != missing.end();) it = it->compare(0, 5, "data-") == 0 ? std::next(it) : missing.erase(it);
  }
  if (!missing.empty()) {
    std::cerr << "corpus: these slices left no tallies (run every corpus slice first):";
    for (const std::string& name : missing) std::cerr << " " << name;
    std::cerr << "\n";
    return 2;
  }
  for (const auto& [check, counters] : Totals().counters) {
    const auto files = counters.find("files");
    std::cout << "FILES " << check << " " << (files == counters.end() ? 0 : files->second) << "\n";
  }
  for (const Detail::TotalsEntry& entry : TotalsTests()) {
    ::testing::RegisterTest("CorpusTotals", entry.name.c_str(), nullptr, nullptr, entry.file, entry.line,
                            [&entry]() -> ::testing::Test* {
                              class Totals : public ::testing::Test {
                               public:
                                explicit Totals(const std::function<void()>& run) : run_(run) {}
                                void TestBody() override { run_(); }

                               private:
                                std::function<void()> run_;
                              };
                              return new Totals(entry.run);
                            });
  }
  if (::testing::GTEST_FLAG(filter) == "*") ::testing::GTEST_FLAG(filter) = "CorpusTotals.*";
  return RUN_ALL_TESTS();
}

}  // namespace

CorpusFile::CorpusFile(fs::path path, std::string folder) : path_(std::move(path)), folder_(std::move(folder)) {}

const std::string& CorpusFile::Bytes() const {
  if (!read_) {
    bytes_ = ReadFile(path_);
    read_ = true;
  }
  return bytes_;
}

void CorpusFile::Release() const {
  shared_.clear();
  bytes_.clear();
  bytes_.shrink_to_fit();
  read_ = false;
}

const std::string& CorpusFile::Digest() const {
  if (digest_.empty()) {
    Mosk::COS::Md5Context context;
    Mosk::COS::Md5Init(context);
    Mosk::COS::Md5Update(context, Bytes().data(), Bytes().size());
    std::uint8_t digest[16];
    Mosk::COS::Md5Final(context, digest);
    digest_ = Hex(digest, sizeof digest);
  }
  return digest_;
}

bool CorpusPageWalked(std::uint32_t n, std::uint32_t count) {
  if (count <= 32) return true;
  return n <= 8 || n + 4 > count || n % 8 == 0;
}

void CorpusTally(const std::string& counter, std::int64_t amount) {
  if (RunningCheck().empty()) {
    ADD_FAILURE() << "CorpusTally(\"" << counter << "\") outside a corpus check";
    return;
  }
  // Tally files are read back word by word: a name holding white space would end the reading.
  if (counter.empty() || counter.find_first_of(" \t\n\r") != std::string::npos) {
    ADD_FAILURE() << "CorpusTally(\"" << counter << "\"): a counter name is one word";
    return;
  }
  Tallies()[RunningCheck()][counter] += amount;
}

std::int64_t CorpusTotals::Get(const std::string& check, const std::string& counter) const {
  const auto found = counters.find(check);
  if (found == counters.end()) return 0;
  const auto value = found->second.find(counter);
  return value == found->second.end() ? 0 : value->second;
}

const CorpusTotals& CurrentCorpusTotals() { return Totals(); }

bool HaveCorpus() { return fs::is_directory(Paths::Corpus()); }

ReleasedFileLayer::ReleasedFileLayer() : released_(FileLayerHeld()) { LetTheFileLayerGo(); }

ReleasedFileLayer::~ReleasedFileLayer() {
  if (released_) HoldTheFileLayer();
}

namespace Detail {

bool RegisterCheck(CheckEntry entry) {
  Checks().push_back(std::move(entry));
  return true;
}

bool RegisterTotals(TotalsEntry entry) {
  TotalsTests().push_back(std::move(entry));
  return true;
}

CheckScope::CheckScope(const std::string& check) {
  RunningCheck() = check;
  Tallies()[check]["files"] += 1;
}

CheckScope::~CheckScope() { RunningCheck().clear(); }

}  // namespace Detail

int RunCorpusMode(int argc, char** argv) {
  const std::string slice = Option(argc, argv, "corpus");
  const std::string totals = Option(argc, argv, "corpus-totals");
  if (!slice.empty()) return RunSlice(slice, Option(argc, argv, "corpus-tallies"));
  if (!totals.empty()) return RunTotals(totals, Option(argc, argv, "corpus-expect"));
  return -1;
}

}  // namespace Velmora::Testing
