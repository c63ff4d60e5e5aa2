// The swap store: round trips, replacement, first-fit reuse of freed space against a small
// reference model, file caps, transfers, moves, private files and errors.
#include "pdf/cos/tempstore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "pdf/cos/startup.h"
#include "pdf/error.h"
#include "tests/pdf/cos/readerwriter_testutil.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/io/scratchfolder.h"

namespace Velmora::Mosk::COS {
namespace {

using Testing::Describe;
using Testing::Reader;
using namespace std::string_literals;

// A store removes its files when it ends, so two copies would both own the same files. Ownership
// can only be moved.
static_assert(!std::is_copy_constructible_v<TempStore> && !std::is_copy_assignable_v<TempStore>);
static_assert(std::is_nothrow_move_constructible_v<TempStore>);

// The Reader is a temporary that ends with the return statement; the parsed object lives on
// through its pointer.
ObjectPtr Parse(std::string_view text) { return Reader(text, 7, false).rw.ReadObject(false, true); }

// What the store writes for `object`: the serializer's text.
std::string Serialized(const ObjectPtr& object) {
  // Writing starts at position 0, so the bytes returned are the object's text from its first byte.
  // Their count serves below as the expected record length and as a measure for file caps.
  Reader writer("");
  writer.rw.SetWritePos(0);
  writer.rw.WriteObject(*object);
  return writer.Bytes();
}

using QuarlinTest::ErrorOf;

std::string PathOf(const TempStore& store, std::size_t index) {
  return ToStdString(store.GetFilePath(index));
}

// Starts the library on a fresh scratch folder for each test. TearDown runs after the test body,
// when the stores declared there are gone, and before scratch_ is destroyed, so the folder
// outlasts both the stores and the library's use of it.
class TempStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(COS::Initialize(scratch_.Slash(), 4096).IsEmpty()); }
  void TearDown() override { EXPECT_TRUE(COS::UnInitialize().IsEmpty()); }

  QuarlinTest::ScratchFolder scratch_;
};

TEST_F(TempStoreTest, ValuesComeBackAsWritten) {
  // The last text contains a zero byte, hence its s suffix: built from a plain literal, the string
  // would end at that byte.
  const std::vector<std::string> values = {
      "<< /Type /Page /Kids [ 1 0 R 2 0 R ] /Nested << /A [ true false null ] >> >>",
      "[ 1 2.5 -3 (a \\( b) <00ff> /N#20ame ]",
      "(plain string)",
      "42",
      "7 0 R",
      "null",
      "/Name",
      // Stream data stays as given: still "encoded" by its /Filter, and holding bytes
      // that look like the end of a stream.
      "<< /Filter /FlateDecode /Length 21 >>\nstream\nendstream\x01\x02 binary\x00\xff!\nendstream"s,
  };
  TempStore store;
  // Objects are numbered in list order from 1, which makes the stream number 8.
  std::uint64_t number = 1;
  for (const std::string& text : values) {
    const ObjectPtr value = Parse(text);
    store.WriteIndirectObject(number, 0, value);
    // Reading twice without forgetting shows that the first read leaves the record in place and
    // intact.
    const ObjectPtr first = store.ReadIndirectObject(number, 0, false);
    const ObjectPtr second = store.ReadIndirectObject(number, 0, false);
    EXPECT_EQ(Describe(*first, true), Describe(*value, true)) << text;
    EXPECT_EQ(Describe(*second, true), Describe(*value, true)) << text;
    ++number;
  }
  EXPECT_EQ(store.GetRecordCount(), std::size(values));

  const ObjectPtr last = store.ReadIndirectObject(8, 0, true);
  // The data is 9 bytes of "endstream", 2 control bytes, 7 of " binary" and 3 more: 21, as /Length
  // says. A reader that stopped at the first "endstream" would return fewer.
  EXPECT_EQ(last->GetStreamData().size(), 21u);
  EXPECT_TRUE(last->GetDictionary().Get("Filter"));
  EXPECT_FALSE(store.HasIndirectObject(8, 0));
  // The read before this one was told to forget the record, so a second one finds nothing and
  // reports that as an error, not as an empty pointer.
  EXPECT_EQ(ErrorOf([&] { store.ReadIndirectObject(8, 0, true); }).GetCode(), ERR_OBJECT_NOT_FOUND);
}

TEST_F(TempStoreTest, OneRecordPerObjectNumber) {
  TempStore store;
  store.WriteIndirectObject(5, 0, Parse("(the first text, rather long)"));
  // Records are keyed by object number alone, so writing generation 1 replaces generation 0
  // instead of standing beside it.
  store.WriteIndirectObject(5, 1, Parse("(second)"));
  EXPECT_EQ(store.GetRecordCount(), 1u);
  EXPECT_FALSE(store.HasIndirectObject(5, 0));
  EXPECT_TRUE(store.HasIndirectObject(5, 1));
  // The old text's space was free again: the new one starts at 0.
  EXPECT_EQ(store.GetRecords().front().position, 0);
  EXPECT_EQ(Describe(*store.ReadIndirectObject(5, 1, false)), Describe(*Parse("(second)")));
  EXPECT_EQ(ErrorOf([&] { store.ReadIndirectObject(5, 0, false); }).GetCode(), ERR_OBJECT_NOT_FOUND);
  // Reading and deleting need the exact generation; a stale one is refused and leaves the record
  // of generation 1 alone.
  EXPECT_EQ(ErrorOf([&] { store.DeleteIndirectObject(5, 0); }).GetCode(), ERR_OBJECT_NOT_FOUND);
  store.DeleteIndirectObject(5, 1);
  EXPECT_EQ(store.GetRecordCount(), 0u);
}

// The simple model: each record is an interval of its file; a new record goes into the
// first gap, file by file, that holds it, or at position 0 of a new file.
struct ModelRecord {
  std::uint16_t generation;
  std::size_t file;
  std::int64_t position;
  std::string text;
};

// Predicts where the store must put each record. It keeps no list of free space: the gaps are
// worked out anew from the records on each call, which is slow but easy to check by eye.
class Model {
 public:
  explicit Model(std::int64_t cap) : cap_(cap) {}

  // First fit, with files tried in index order. Example with cap 300 and records at 0-40 and
  // 100-150: a text of 50 bytes goes to 40, since the gap of 60 holds it; one of 70 goes to 150,
  // since 150 + 70 = 220 is within the cap.
  void Place(std::uint64_t number, std::uint16_t generation, const std::string& text) {
    // The old record goes first, so its own space counts as free for the new text. For this reason
    // `text` must not refer to the string of the record being replaced, which is destroyed here.
    records_.erase(number);
    const auto length = static_cast<std::int64_t>(text.size());
    for (std::size_t f = 0; f < files_; ++f) {
      std::vector<std::pair<std::int64_t, std::int64_t>> used;
      for (const auto& [n, r] : records_)
        if (r.file == f) used.emplace_back(r.position, r.position + static_cast<std::int64_t>(r.text.size()));
      // The map is ordered by object number, while the gap search needs the intervals in order of
      // position.
      std::sort(used.begin(), used.end());
      // `end` is where the space after the last interval passed begins. For an empty file it stays
      // 0, so an emptied file is filled from its start again.
      std::int64_t end = 0;
      bool inGap = false;
      for (const auto& [from, to] : used) {
        if (from - end >= length) {
          inGap = true;
          break;
        }
        end = to;
      }
      // A gap needs no check against the cap, as it lies before a record that already fits. After
      // the last record, a text may end exactly at the cap.
      if (inGap || end + length <= cap_) {
        records_[number] = {generation, f, end, text};
        return;
      }
    }
    // The new file's index is the count before the increment. No cap check is made here, so
    // callers must pass texts no longer than the cap.
    records_[number] = {generation, files_++, 0, text};
  }

  std::map<std::uint64_t, ModelRecord> records_;
  // Only grows: files emptied by deletions still count and are searched again.
  std::size_t files_ = 0;

 private:
  std::int64_t cap_;
};

// Compares the whole layout, not just the contents. An ASSERT here leaves only this function, so
// the caller has to look for failures itself.
void ExpectAgrees(const TempStore& store, const Model& model, const std::string& step) {
  SCOPED_TRACE(step);
  // With equal counts, looking up the store's records in the model is enough: a missing record
  // would have to be made up for by a duplicate, which fails the overlap check below.
  ASSERT_EQ(store.GetRecordCount(), model.records_.size());
  EXPECT_EQ(store.GetFileCount(), model.files_);
  const std::vector<TempStore::Record> records = store.GetRecords();
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TempStore::Record& r = records[i];
    const auto found = model.records_.find(r.objectNumber);
    ASSERT_NE(found, model.records_.end()) << r.objectNumber;
    EXPECT_EQ(r.generation, found->second.generation);
    EXPECT_EQ(r.fileIndex, found->second.file) << r.objectNumber;
    EXPECT_EQ(r.position, found->second.position) << r.objectNumber;
    EXPECT_EQ(r.length, static_cast<std::int64_t>(found->second.text.size()));
    if (i > 0) {  // the list is in file order, then position order, without overlaps
      const TempStore::Record& p = records[i - 1];
      EXPECT_TRUE(p.fileIndex < r.fileIndex || p.position + p.length <= r.position) << r.objectNumber;
    }
  }
}

TEST_F(TempStoreTest, AgreesWithFirstFitModel) {
  constexpr std::int64_t kCap = 300;
  TempStore store(kCap);
  // Filled by transfers alone; direct writes, deletions and reads in the loop go to `store`.
  TempStore other(kCap);
  Model model(kCap);
  Model otherModel(kCap);
  std::mt19937 random(20240611);  // fixed: the same sequence on every run
  // Makes a string of 5 to 74 equal letters. Numbers 1 to 24 give the letters b to y, one for each
  // object, so text read from another object's record would show up as a difference.
  auto text = [&](std::uint64_t number) {
    return Parse("(" + std::string(5 + random() % 70, static_cast<char>('a' + number % 26)) + ")");
  };

  for (int step = 0; step < 600; ++step) {
    // Few numbers and two generations make replacements, stale generations and reused gaps
    // frequent. The order of the random draws is part of the fixed sequence: an added draw changes
    // all steps after it.
    const std::uint64_t number = 1 + random() % 24;
    const auto generation = static_cast<std::uint16_t>(random() % 2);
    const std::string where = "step " + std::to_string(step) + " object " + std::to_string(number);
    switch (random() % 5) {
      case 0:
      case 1: {  // place or replace
        const ObjectPtr value = text(number);
        store.WriteIndirectObject(number, generation, value);
        model.Place(number, generation, Serialized(value));
        break;
      }
      case 2: {  // delete
        const auto found = model.records_.find(number);
        // A record of the same number but the other generation counts as absent, and the store
        // must report it so.
        const bool present = found != model.records_.end() && found->second.generation == generation;
        const Error e = ErrorOf([&] { store.DeleteIndirectObject(number, generation); });
        EXPECT_EQ(e.GetCode(), present ? ERR_SUCCESS : ERR_OBJECT_NOT_FOUND) << where;
        if (present) model.records_.erase(found);
        break;
      }
      case 3: {  // read and forget
        const auto found = model.records_.find(number);
        if (found == model.records_.end()) break;
        // Uses the generation known to the model, not the one drawn, so this read has to succeed.
        const ObjectPtr value = store.ReadIndirectObject(number, found->second.generation, true);
        EXPECT_EQ(Serialized(value), found->second.text) << where;
        model.records_.erase(found);
        break;
      }
      case 4: {  // transfer one way or the other
        const bool out = random() % 2 == 0;
        TempStore& to = out ? other : store;
        TempStore& from = out ? store : other;
        Model& toModel = out ? otherModel : model;
        Model& fromModel = out ? model : otherModel;
        const auto found = fromModel.records_.find(number);
        // Nothing to transfer: the call must fail and leave the target as it was, even if the
        // target holds a record of that number.
        if (found == fromModel.records_.end() || found->second.generation != generation) {
          const std::size_t before = to.GetRecordCount();
          EXPECT_EQ(ErrorOf([&] { to.TransferObject(from, number, generation); }).GetCode(),
                    ERR_OBJECT_NOT_FOUND);
          EXPECT_EQ(to.GetRecordCount(), before);
          break;
        }
        to.TransferObject(from, number, generation);
        // The text belongs to the source model, a different map from the one changed here, so the
        // erase inside Place cannot destroy it.
        toModel.Place(number, generation, found->second.text);
        break;
      }
    }
    // Both stores are compared after every step, which also shows that an operation on one does
    // not disturb the other.
    ExpectAgrees(store, model, where);
    ExpectAgrees(other, otherModel, where + " (other)");
    // Stops at the first step that differs; later steps would only repeat its consequences.
    if (::testing::Test::HasFailure()) return;
  }
  // Every record still reads back as its text.
  for (const auto& [number, r] : model.records_)
    EXPECT_EQ(Serialized(store.ReadIndirectObject(number, r.generation, false)), r.text) << number;
  // With at most 24 records of under 80 bytes, reuse keeps the files few.
  EXPECT_LE(store.GetFileCount(), 8u);
}

TEST_F(TempStoreTest, FileCapsAndEmptiedFiles) {
  const ObjectPtr hundred = Parse("(" + std::string(98, 'x') + ")");  // 100 bytes serialized + 1 space
  const auto length = static_cast<std::int64_t>(Serialized(hundred).size());
  // Room for exactly two records: with a length of 101 the cap is 202, the second record ends at
  // 202, and a third would end at 303.
  TempStore store(2 * length);
  store.WriteIndirectObject(1, 0, hundred);
  store.WriteIndirectObject(2, 0, hundred);
  store.WriteIndirectObject(3, 0, hundred);  // would end beyond the cap: a new file
  ASSERT_EQ(store.GetFileCount(), 2u);
  EXPECT_EQ(store.GetRecords().back().fileIndex, 1);
  EXPECT_EQ(store.GetRecords().back().position, 0);

  // Emptying file 0, which is followed by a record of file 1: it is filled from 0 again.
  store.DeleteIndirectObject(1, 0);
  store.DeleteIndirectObject(2, 0);
  store.WriteIndirectObject(4, 0, hundred);
  EXPECT_EQ(store.GetRecords().front().objectNumber, 4u);
  EXPECT_EQ(store.GetRecords().front().fileIndex, 0);
  EXPECT_EQ(store.GetRecords().front().position, 0);

  // A record bigger than a whole file cannot be placed, and nothing of it stays.
  const Error big =
      ErrorOf([&] { store.WriteIndirectObject(9, 0, Parse("(" + std::string(400, 'y') + ")")); });
  // 402 bytes exceed the cap of 202, so a new file would not help either.
  EXPECT_EQ(big.GetCode(), ERR_OUT_OF_RANGE);
  EXPECT_FALSE(store.HasIndirectObject(9, 0));
}

TEST_F(TempStoreTest, AtMost256Files) {
  const ObjectPtr value = Parse("(0123456789)");
  // The cap equals the length of one record, so every record fills a file of its own and the file
  // limit is reached with as many records.
  TempStore store(static_cast<std::int64_t>(Serialized(value).size()));
  for (std::uint64_t n = 1; n <= TempStore::kMaxFiles; ++n) store.WriteIndirectObject(n, 0, value);
  EXPECT_EQ(store.GetFileCount(), TempStore::kMaxFiles);
  const Error e = ErrorOf([&] { store.WriteIndirectObject(1000, 0, value); });
  EXPECT_EQ(e.GetCode(), ERR_NOT_ENOUGH_RESOURCES);
  EXPECT_STREQ(e.GetFunction(), "Velmora::Mosk::COS::TempStore::Place");
  EXPECT_EQ(store.GetRecordCount(), TempStore::kMaxFiles);
  // Freed space still serves.
  store.DeleteIndirectObject(77, 0);
  // Object 77 left a gap of exactly this length, so no further file is needed although the limit
  // is reached.
  store.WriteIndirectObject(1000, 0, value);
  EXPECT_EQ(store.GetRecordCount(), TempStore::kMaxFiles);
}

TEST_F(TempStoreTest, BadIdentitiesAndValues) {
  TempStore store;
  TempStore source;
  const ObjectPtr value = Parse("1");
  // One refused call with the error expected from it. `function` is the bare method name; the loop
  // puts the namespace and class before it. The calls capture the stores and `value` by reference,
  // so the table must not outlive them.
  struct Case {
    const char* name;
    std::function<void()> call;
    std::int32_t code;
    const char* function;
  };
  const std::vector<Case> cases = {
      {"write 0", [&] { store.WriteIndirectObject(0, 0, value); }, ERR_WRONG_PARAM, "WriteIndirectObject"},
      {"write 65535", [&] { store.WriteIndirectObject(1, 65535, value); }, ERR_WRONG_PARAM,
       "WriteIndirectObject"},
      {"write empty", [&] { store.WriteIndirectObject(1, 0, nullptr); }, ERR_WRONG_PARAM,
       "WriteIndirectObject"},
      {"write token", [&] { store.WriteIndirectObject(1, 0, Object::NewToken("obj")); }, ERR_WRONG_PARAM,
       "WriteIndirectObject"},
      {"read 0", [&] { store.ReadIndirectObject(0, 0, false); }, ERR_WRONG_PARAM, "ReadIndirectObject"},
      {"read 65535", [&] { store.ReadIndirectObject(1, 65535, false); }, ERR_WRONG_PARAM,
       "ReadIndirectObject"},
      {"read missing", [&] { store.ReadIndirectObject(2, 0, false); }, ERR_OBJECT_NOT_FOUND,
       "ReadIndirectObject"},
      {"delete 0", [&] { store.DeleteIndirectObject(0, 0); }, ERR_WRONG_PARAM, "DeleteIndirectObject"},
      {"delete missing", [&] { store.DeleteIndirectObject(3, 0); }, ERR_OBJECT_NOT_FOUND,
       "DeleteIndirectObject"},
      {"transfer 65535", [&] { store.TransferObject(source, 1, 65535); }, ERR_WRONG_PARAM, "TransferObject"},
      {"transfer missing", [&] { store.TransferObject(source, 1, 0); }, ERR_OBJECT_NOT_FOUND,
       "TransferObject"},
  };
  // Written before the loop so that the refused calls on object 1 have a record they could damage.
  // It also shows that "transfer missing" looks in the source, which is empty, and not in the
  // target.
  store.WriteIndirectObject(1, 0, Parse("(kept)"));
  for (const Case& c : cases) {
    const Error e = ErrorOf(c.call);
    EXPECT_EQ(e.GetCode(), c.code) << c.name;
    EXPECT_EQ(std::string(e.GetFunction()), std::string("Velmora::Mosk::COS::TempStore::") + c.function)
        << c.name;
    EXPECT_EQ(e.GetDescription(), "") << c.name;
  }
  // "write 0/65535/empty/token" of object 1 were refused before the old record went.
  EXPECT_TRUE(store.HasIndirectObject(1, 0));
  EXPECT_EQ(store.GetRecordCount(), 1u);
  // Number 0 is an error for reading, writing and deleting, but the mere question is answered with
  // false.
  EXPECT_FALSE(store.HasIndirectObject(0, 0));
}

TEST_F(TempStoreTest, DamagedRecordIsAnError) {
  TempStore store;
  store.WriteIndirectObject(1, 0, Parse("<< /A [ 1 2 3 ] >>"));
  {
    // Opening for both input and output keeps the file's content, where output alone would
    // truncate it. The inner block closes the stream, so the four bytes are in the file before the
    // read.
    std::fstream file(PathOf(store, 0), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(0);
    file.write("[[[[", 4);
  }
  // The read asks to forget the record, which must happen only after the text has been parsed
  // successfully.
  const Error e = ErrorOf([&] { store.ReadIndirectObject(1, 0, true); });
  EXPECT_NE(e.GetCode(), ERR_SUCCESS);
  EXPECT_TRUE(store.HasIndirectObject(1, 0));  // a failed read forgets nothing
}

TEST_F(TempStoreTest, TransferCopiesAndBothKeep) {
  TempStore a;
  TempStore b;
  a.WriteIndirectObject(3, 2, Parse("<< /From /A >>"));
  b.WriteIndirectObject(3, 0, Parse("(older state in b)"));
  // Same number, different generations: generation 2 from `a` takes the place of generation 0 in
  // `b`.
  b.TransferObject(a, 3, 2);
  EXPECT_TRUE(a.HasIndirectObject(3, 2));
  EXPECT_TRUE(b.HasIndirectObject(3, 2));
  EXPECT_FALSE(b.HasIndirectObject(3, 0));
  EXPECT_EQ(b.GetRecordCount(), 1u);
  EXPECT_EQ(Describe(*b.ReadIndirectObject(3, 2, false)), Describe(*Parse("<< /From /A >>")));
  // From the store itself.
  b.TransferObject(b, 3, 2);
  // Here the record replaced is also the one being copied, so its text must survive the
  // replacement.
  EXPECT_EQ(Describe(*b.ReadIndirectObject(3, 2, false)), Describe(*Parse("<< /From /A >>")));
}

TEST_F(TempStoreTest, MovesTakeTheFilesAlong) {
  std::string path;
  {
    TempStore a;
    a.WriteIndirectObject(1, 0, Parse("(one)"));
    path = PathOf(a, 0);
    TempStore b(std::move(a));
    // Looking at `a` after the move is intended: a moved-from store is empty, with no files and no
    // records.
    EXPECT_EQ(a.GetFileCount(), 0u);
    EXPECT_EQ(a.GetRecordCount(), 0u);
    EXPECT_EQ(PathOf(b, 0), path);
    EXPECT_TRUE(b.HasIndirectObject(1, 0));

    // A moved-from store works, with a file of its own.
    a.WriteIndirectObject(2, 0, Parse("(two)"));
    EXPECT_EQ(a.GetFileCount(), 1u);
    EXPECT_NE(PathOf(a, 0), path);
    const std::string replaced = PathOf(a, 0);

    // Assignment has to remove the files the target owns before they are forgotten, and keep those
    // it takes over.
    a = std::move(b);  // a's own file goes
    EXPECT_FALSE(std::filesystem::exists(replaced));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(Describe(*a.ReadIndirectObject(1, 0, false)), Describe(*Parse("(one)")));
  }
  // Both stores have ended with the block above, and the file went with the one that owned it
  // last.
  EXPECT_FALSE(std::filesystem::exists(path));
}

// In the library's default folder: files 0600 in a 0700 folder of this user, gone when the
// store ends.
TEST(TempStoreFiles, PrivateAndRemoved) {
  // A plain TEST, because the fixture would start the library on a scratch folder instead of the
  // default one.
  ASSERT_TRUE(COS::Initialize().IsEmpty());
  std::vector<std::string> paths;
  {
    TempStore store(64);
    EXPECT_EQ(store.GetFileCount(), 0u);
    EXPECT_EQ(ErrorOf([&] { store.GetFilePath(0); }).GetCode(), ERR_OUT_OF_RANGE);
    // Six texts of at least 20 bytes make 120 or more, too much for one file of 64, so at least
    // two files are checked.
    for (std::uint64_t n = 1; n <= 6; ++n) store.WriteIndirectObject(n, 0, Parse("(twenty bytes of it)"));
    ASSERT_GE(store.GetFileCount(), 2u);
    for (std::size_t i = 0; i < store.GetFileCount(); ++i) {
      paths.push_back(PathOf(store, i));
      struct stat file {};
      struct stat folder {};
      // lstat does not follow links, so a link standing in for the file would fail the
      // regular-file check below.
      ASSERT_EQ(::lstat(paths.back().c_str(), &file), 0);
      ASSERT_EQ(::lstat(std::filesystem::path(paths.back()).parent_path().c_str(), &folder), 0);
      EXPECT_TRUE(S_ISREG(file.st_mode));
      EXPECT_EQ(file.st_mode & 0777, 0600u);
      EXPECT_EQ(folder.st_mode & 0777, 0700u);
      EXPECT_EQ(file.st_uid, ::geteuid());
      EXPECT_EQ(folder.st_uid, ::geteuid());
    }
  }
  // The paths were collected outside the block because the store can no longer be asked for them.
  for (const std::string& path : paths) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  EXPECT_TRUE(COS::UnInitialize().IsEmpty());
}

}  // namespace
}  // namespace Velmora::Mosk::COS
