// The typed-object store: opening, the object table, lazy loading, adding and deleting
// objects, and swapping objects out under memory pressure, on small hand-made files and on
// real ones.
#include "pdf/typed/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdf/cos/document.h"
#include "pdf/cos/readerwriter.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/memory.h"
#include "pdf/snapshotsynchronizer.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionarygeneric.h"
#include "pdf/typed/startup.h"
#include "pdf/typed/stub.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/cos/documenttestutil.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/io/scratchfolder.h"

namespace Velmora::Mosk::Sarn {
namespace {

namespace fs = std::filesystem;
using COS::Testing::PdfBuilder;
using Memory::ObjRepPtr;

constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// Stands in for the document model's core, which owns the store.
class FakeSynchronizer : public SnapshotSynchronizer {
 public:
  void ClearSnapshots() override { ++clears; }
  int clears = 0;
};

// A changed object whose state cannot be written out: swapping it fails.
class Unsavable : public CommonProperties {
 public:
  Unsavable() : CommonProperties(kSwapNormal) {}
  COS::ObjectPtr SaveSerialize() const override {
    throw Error(ERR_FILE_IO, "Unsavable::SaveSerialize", __LINE__);
  }
};

using QuarlinTest::ErrorOf;

std::string Text(const COS::ObjectPtr& value) {
  Mosk::String bytes;
  COS::ReaderWriter writer(std::make_shared<IO::StringBuffer>(&bytes), nullptr, 7, false);
  writer.SetWritePos(0);
  writer.WriteObject(*value);
  return ToStdString(bytes);
}

// Catalog 1, pages 2, info 3, then objects 4 .. `last`: arrays for numbers divisible by 3
// (swap-early kinds when loaded as Stub), dictionaries otherwise.
std::string ManyObjects(std::uint64_t last) {
  PdfBuilder b = PdfBuilder::Minimal();
  b.trailerExtra = "/Info 3 0 R";
  for (std::uint64_t n = 4; n <= last; ++n)
    b.Add(n, n % 3 == 0 ? "[ " + std::to_string(n) + " ]" : "<< /N " + std::to_string(n) + " >>");
  return b.Build();
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  if (fs::exists(folder))
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
  return names;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Initialize(scratch_.Slash()).IsEmpty()); }
  void TearDown() override { EXPECT_TRUE(UnInitialize().IsEmpty()); }

  std::unique_ptr<Document> Open(std::string_view bytes) {
    return std::make_unique<Document>(COS::Testing::Bytes(bytes), nullptr, &sync_, 10);
  }
  static std::unique_ptr<Document> OpenFile(const fs::path& path, SnapshotSynchronizer* sync) {
    return std::make_unique<Document>(std::make_shared<IO::File>(path.string(), false, true), nullptr, sync,
                                      10);
  }

  template <class T>
  static SwapablePtr<T> Handle(Document& doc, std::int64_t objNum) {
    return SwapablePtr<T>(doc.GetObjectPtr(objNum, 0));
  }
  // A handle whose object was just accessed (loaded, and stamped as the newest).
  template <class T = Stub>
  static SwapablePtr<T> Loaded(Document& doc, std::int64_t objNum) {
    SwapablePtr<T> handle = Handle<T>(doc, objNum);
    handle.operator->();
    return handle;
  }
  static std::size_t LoadedCount(const Document& doc) {
    std::size_t loaded = 0;
    for (std::size_t i = 0; i < doc.GetObjectCount(); ++i)
      loaded += doc.GetTableEntry(i).GetRep()->object != nullptr;
    return loaded;
  }

  // Reads a real file with and without swapping and compares (defined below).
  bool ReadsTheSameWithAndWithoutSwapping(const fs::path& path);

  QuarlinTest::ScratchFolder scratch_;
  FakeSynchronizer sync_;
};

TEST_F(StoreTest, OpensWithTheTableInFileOrderAndNothingLoaded) {
  const std::size_t registered = GetRegisteredDocumentCount();
  {
    std::unique_ptr<Document> doc = Open(ManyObjects(6));
    EXPECT_EQ(GetRegisteredDocumentCount(), registered + 1);
    ASSERT_EQ(doc->GetObjectCount(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
      const Memory::ObjRep* rep = doc->GetTableEntry(i).GetRep();
      EXPECT_EQ(rep->objNum, static_cast<std::int64_t>(i + 1));
      EXPECT_EQ(rep->object, nullptr);
      EXPECT_FALSE(rep->modified);
    }
    EXPECT_EQ(doc->GetUseCounter(), 6u);  // binding Root and Info found them: no new stamps
    EXPECT_EQ(doc->GetCatalogPtr().GetObjNum(), 1);
    EXPECT_EQ(doc->GetInfoPtr().GetObjNum(), 3);
    EXPECT_EQ(doc->GetFormat().version, 4);
    EXPECT_EQ(doc->GetSynchronizer(), &sync_);
    EXPECT_EQ(doc->GetUndoDepth(), 10u);
    // Nothing swapped yet, so no swap file either.
    EXPECT_EQ(doc->GetSwapStore().GetRecordCount(), 0u);
    EXPECT_EQ(doc->GetSwapStore().GetFileCount(), 0u);
    EXPECT_TRUE(FilesIn(scratch_.Path()).empty());
  }
  EXPECT_EQ(GetRegisteredDocumentCount(), registered);
  EXPECT_TRUE(FilesIn(scratch_.Path()).empty());
}

TEST_F(StoreTest, OpeningFailuresLeaveNothingBehind) {
  EXPECT_EQ(ErrorOf([&] { Open("not a PDF at all"); }).GetCode() != ERR_SUCCESS, true);
  EXPECT_TRUE(FilesIn(scratch_.Path()).empty());
}

TEST_F(StoreTest, LoadsLazilyAndDecodesStreams) {
  PdfBuilder b = PdfBuilder::Minimal();
  b.Add(4, "<< /Length 11 /Filter /ASCIIHexDecode >>\nstream\n48656C6C6F>\nendstream");
  std::unique_ptr<Document> doc = Open(b.Build());

  SwapablePtr<Stub> stream = Handle<Stub>(*doc, 4);
  EXPECT_FALSE(stream.IsLoaded());
  const std::uint64_t before = doc->GetUseCounter();
  EXPECT_EQ(ToStdString(stream->Value->GetStreamData()), "Hello");
  EXPECT_FALSE(stream->Value->GetDictionary().Get("Filter"));
  EXPECT_EQ(stream.GetRep()->useStamp, before + 2);  // each access takes the next count
  // Reading swaps nothing out: the swap folder stays empty.
  EXPECT_TRUE(FilesIn(scratch_.Path()).empty());

  // Reads and look-ups that must fail.
  const struct {
    std::int64_t number;
    std::uint16_t generation;
    std::int32_t code;
  } bad[] = {{0, 0, ERR_WRONG_PARAM},
             {1, 65535, ERR_WRONG_PARAM},
             {99, 0, ERR_PDF_STRUCTURE},
             {4, 1, ERR_PDF_STRUCTURE}};
  for (const auto& c : bad) {
    const Error e = ErrorOf([&] { doc->LoadCOSObject(c.number, c.generation, false); });
    EXPECT_EQ(e.GetCode(), c.code) << c.number;
    EXPECT_STREQ(e.GetFunction(), "Velmora::Mosk::Sarn::Document::LoadCOSObject");
  }
  EXPECT_EQ(ErrorOf([&] { doc->GetObjectPtr(99, 0); }).GetCode(), ERR_MM_INCONSISTENCY);
}

TEST_F(StoreTest, ReferencesRegisterOnce) {
  std::unique_ptr<Document> doc = Open(ManyObjects(4));
  EXPECT_TRUE(doc->GetObjectPtr(COS::Object::NewInteger(5)).GetRep() == nullptr);
  EXPECT_TRUE(doc->GetObjectPtr(COS::ObjectPtr()).GetRep() == nullptr);

  // Known: the table's own representation.
  EXPECT_EQ(doc->GetObjectPtr(COS::Object::NewReference(2, 0)).GetRep(), doc->GetTableEntry(1).GetRep());
  EXPECT_EQ(doc->GetObjectCount(), 4u);

  // Unknown: registered at the end, once; loading it fails and leaves it unloaded.
  SwapablePtr<Stub> missing(doc->GetObjectPtr(COS::Object::NewReference(77, 0)));
  EXPECT_EQ(doc->GetObjectCount(), 5u);
  EXPECT_EQ(doc->GetObjectPtr(COS::Object::NewReference(77, 0)).GetRep(), missing.GetRep());
  EXPECT_EQ(doc->GetObjectCount(), 5u);
  EXPECT_EQ(doc->GetTableEntry(4).GetRep(), missing.GetRep());
  EXPECT_EQ(ErrorOf([&] { missing->Value; }).GetCode(), ERR_PDF_STRUCTURE);
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_EQ(ErrorOf([&] { doc->GetObjectPtr(COS::Object::NewReference(0, 0)); }).GetCode(), ERR_WRONG_PARAM);
}

TEST_F(StoreTest, CurrentValuesWhateverTheState) {
  std::unique_ptr<Document> doc = Open(ManyObjects(40));
  COS::ObjectPtr value;
  EXPECT_EQ(doc->GetCOSObject(COS::Object::NewInteger(4), value).GetCode(), ERR_WRONG_PARAM);

  // Unchanged, not even registered: the file's value.
  EXPECT_TRUE(doc->GetCOSObject(COS::Object::NewReference(5, 0), value).IsEmpty());
  EXPECT_EQ(Text(value), "<< /N 5 >> ");
  // Missing from the file: the read's error comes back as the status, nothing thrown.
  EXPECT_NE(doc->GetCOSObject(COS::Object::NewReference(500, 0), value).GetCode(), ERR_SUCCESS);
  EXPECT_FALSE(value);

  // Changed and loaded: its current state.
  SwapablePtr<Stub> changed = Handle<Stub>(*doc, 5);
  changed.MakeWritable();
  changed->Value->GetDictionary().Set("N", COS::Object::NewInteger(-5));
  EXPECT_TRUE(doc->GetCOSObject(COS::Object::NewReference(5, 0), value).IsEmpty());
  EXPECT_EQ(Text(value), "<< /N -5 >> ");

  // Changed and swapped out: the swapped state, and the record stays.
  std::vector<SwapablePtr<Stub>> others;
  for (std::int64_t n = 6; n <= 40; ++n) others.push_back(Loaded(*doc, n));
  doc->SwapOptimal();
  ASSERT_FALSE(changed.IsLoaded());
  ASSERT_TRUE(doc->GetSwapStore().HasIndirectObject(5, 0));
  EXPECT_TRUE(doc->GetCOSObject(COS::Object::NewReference(5, 0), value).IsEmpty());
  EXPECT_EQ(Text(value), "<< /N -5 >> ");
  EXPECT_TRUE(doc->GetSwapStore().HasIndirectObject(5, 0));

  // And loading it takes the record.
  EXPECT_EQ(changed->Value->GetDictionary().Get("N")->ToInt(), -5);
  EXPECT_FALSE(doc->GetSwapStore().HasIndirectObject(5, 0));
}

TEST_F(StoreTest, AddingAndDeleting) {
  std::unique_ptr<Document> doc = Open(ManyObjects(6));
  COS::Document& file = *doc->GetFileStructure();

  auto* added = new Stub;
  added->Value = COS::Object::NewName("Fresh");
  SwapablePtr<Stub> direct(added);
  SwapablePtr<Stub> copy = direct;
  doc->AddNewObject(direct);
  ASSERT_TRUE(copy.IsIndirect());
  EXPECT_EQ(copy.GetObjNum(), 7);
  EXPECT_TRUE(copy.GetRep()->modified);
  EXPECT_TRUE(copy.IsLoaded());
  EXPECT_EQ(doc->GetObjectCount(), 7u);
  EXPECT_TRUE(file.HasIndirectObject(7, 0));
  EXPECT_TRUE(file.IsModified());
  EXPECT_EQ(doc->GetObjectPtr(7, 0).GetRep(), copy.GetRep());

  EXPECT_EQ(ErrorOf([&] { doc->AddNewObject(copy); }).GetCode(), ERR_WRONG_PARAM);
  EXPECT_EQ(ErrorOf([&] { doc->AddNewObject(SwapablePtr<Stub>()); }).GetCode(), ERR_WRONG_PARAM);
  EXPECT_EQ(doc->GetObjectCount(), 7u);

  // Deleting an object the table does not know changes nothing, not even the file's table.
  std::uint64_t number = 0;
  std::uint16_t generation = 0;
  file.CRTGetFreeEntry(number, generation, true, false);
  SwapablePtr<Stub> stranger(doc.get(), static_cast<std::int64_t>(number), generation);
  const Error unknown = ErrorOf([&] { doc->DeleteObject(stranger); });
  EXPECT_EQ(unknown.GetCode(), ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(unknown.GetSecondaryCode(), static_cast<std::int64_t>(number));
  EXPECT_TRUE(file.HasIndirectObject(number, generation));
  EXPECT_EQ(ErrorOf([&] { doc->DeleteObject(SwapablePtr<Stub>(new Stub)); }).GetCode(), ERR_WRONG_PARAM);

  // Deleting a loaded, changed object.
  SwapablePtr<Stub> victim = Handle<Stub>(*doc, 5);
  victim.MakeWritable();
  doc->DeleteObject(victim);
  EXPECT_FALSE(victim.IsLoaded());
  EXPECT_FALSE(victim.GetRep()->modified);
  EXPECT_FALSE(file.HasIndirectObject(5, 0));
  EXPECT_EQ(doc->GetObjectCount(), 7u);  // the entry stays
  EXPECT_EQ(ErrorOf([&] { victim->Value; }).GetCode(), ERR_PDF_STRUCTURE);

  // The catalog cannot go.
  EXPECT_NE(ErrorOf([&] { doc->DeleteObject(doc->GetCatalogPtr()); }).GetCode(), ERR_SUCCESS);
  EXPECT_TRUE(file.HasIndirectObject(1, 0));
}

TEST_F(StoreTest, DeletingASwappedOutObjectDropsItsRecord) {
  std::unique_ptr<Document> doc = Open(ManyObjects(40));
  SwapablePtr<Stub> changed = Handle<Stub>(*doc, 4);
  changed.MakeWritable();
  std::vector<SwapablePtr<Stub>> others;
  for (std::int64_t n = 5; n <= 40; ++n) others.push_back(Loaded(*doc, n));
  doc->SwapOptimal();
  ASSERT_TRUE(doc->GetSwapStore().HasIndirectObject(4, 0));
  doc->DeleteObject(changed);
  EXPECT_FALSE(doc->GetSwapStore().HasIndirectObject(4, 0));
  EXPECT_FALSE(changed.GetRep()->modified);
}

TEST_F(StoreTest, SwapOptimalUnloadsHalfTheExcessLeastRecentlyUsedFirst) {
  struct Case {
    int loaded;
    int locked;  // the oldest objects are pinned
    int unloaded;
  };
  const Case cases[] = {{20, 0, 0},  {21, 0, 0},   {22, 0, 1},   {30, 0, 5},
                        {50, 40, 5}, {100, 5, 40}, {100, 60, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE("loaded " + std::to_string(c.loaded) + " locked " + std::to_string(c.locked));
    std::unique_ptr<Document> doc = Open(ManyObjects(3 + c.loaded));
    std::vector<SwapablePtr<Stub>> handles;
    std::vector<std::unique_ptr<Memory::AutoLockPtr>> pins;
    for (int i = 0; i < c.loaded; ++i) {
      handles.push_back(Loaded(*doc, 4 + i));
      if (i < c.locked) pins.push_back(std::make_unique<Memory::AutoLockPtr>(handles.back()));
    }
    doc->SwapOptimal();
    EXPECT_EQ(LoadedCount(*doc), static_cast<std::size_t>(c.loaded - c.unloaded));
    // Exactly the least recently used unpinned ones went.
    for (int i = 0; i < c.loaded; ++i) {
      const bool expectGone = i >= c.locked && i < c.locked + c.unloaded;
      EXPECT_EQ(handles[i].IsLoaded(), !expectGone) << i;
    }
    // Unchanged objects leave nothing in the swap store.
    EXPECT_EQ(doc->GetSwapStore().GetRecordCount(), 0u);
  }
}

TEST_F(StoreTest, ChangedObjectsGoToTheSwapStoreAndComeBack) {
  std::unique_ptr<Document> doc = Open(ManyObjects(33));
  std::vector<SwapablePtr<Stub>> handles;
  for (std::int64_t n = 4; n <= 33; ++n) {
    handles.push_back(Handle<Stub>(*doc, n));
    handles.back().MakeWritable();
    handles.back()->Value = COS::Object::NewString("changed " + std::to_string(n));
  }
  doc->SwapOptimal();  // 30 loaded: the 5 oldest go, each leaving one record
  EXPECT_EQ(doc->GetSwapStore().GetRecordCount(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_FALSE(handles[i].IsLoaded());
    EXPECT_TRUE(handles[i].GetRep()->modified);
  }
  EXPECT_EQ(ToStdString(handles[0]->Value->GetString()), "changed 4");
  EXPECT_EQ(doc->GetSwapStore().GetRecordCount(), 4u);
}

TEST_F(StoreTest, PassesTakeSwapEarlyThenUnchangedThenTheRest) {
  std::unique_ptr<Document> doc = Open(ManyObjects(40));
  // The oldest object is changed and cannot be written out; the next four are two arrays
  // (swap early) and two unchanged dictionaries; then 25 more.
  SwapablePtr<Unsavable> stuck(new Unsavable);
  doc->AddNewObject(stuck);
  std::vector<SwapablePtr<Stub>> arrays;
  std::vector<SwapablePtr<Dictionary_Generic>> dicts;
  arrays.push_back(Loaded(*doc, 6));
  dicts.push_back(Loaded<Dictionary_Generic>(*doc, 4));
  dicts.push_back(Loaded<Dictionary_Generic>(*doc, 5));
  arrays.push_back(Loaded(*doc, 9));
  std::vector<SwapablePtr<Stub>> rest;
  for (std::int64_t n :
       {7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32})
    rest.push_back(Loaded(*doc, n));
  ASSERT_EQ(LoadedCount(*doc), 30u);

  const Error e = ErrorOf([&] { doc->SwapOptimal(); });
  EXPECT_EQ(e.GetCode(), ERR_FILE_IO);
  // The first two passes ran; the third stopped at the changed dictionary, which stays.
  EXPECT_FALSE(arrays[0].IsLoaded());
  EXPECT_FALSE(arrays[1].IsLoaded());
  EXPECT_FALSE(dicts[0].IsLoaded());
  EXPECT_FALSE(dicts[1].IsLoaded());
  EXPECT_TRUE(stuck.IsLoaded());
  EXPECT_EQ(LoadedCount(*doc), 26u);
}

TEST_F(StoreTest, LoadsSwapAboveTheThreshold) {
  std::unique_ptr<Document> doc = Open(ManyObjects(63));
  std::vector<SwapablePtr<Stub>> handles;
  doc->SetSwapThreshold(kNever);
  for (std::int64_t n = 4; n <= 33; ++n) handles.push_back(Loaded(*doc, n));
  EXPECT_EQ(LoadedCount(*doc), 30u);

  doc->SetSwapThreshold(0);
  for (std::int64_t n = 34; n <= 63; ++n) handles.push_back(Loaded(*doc, n));
  // Swapping runs before the new object is stored: each load unloads half the excess
  // over the kept 20 and adds one, which settles at 23 loaded.
  EXPECT_EQ(LoadedCount(*doc), 23u);
  EXPECT_TRUE(handles.back().IsLoaded());
}

TEST_F(StoreTest, AFailedSwapKeepsTheStateItWasLoadingFrom) {
  std::unique_ptr<Document> doc = Open(ManyObjects(40));
  SwapablePtr<Stub> changed = Handle<Stub>(*doc, 4);
  changed.MakeWritable();
  changed->Value = COS::Object::NewString("only here");
  std::vector<SwapablePtr<Stub>> others;
  for (std::int64_t n = 5; n <= 33; ++n) others.push_back(Loaded(*doc, n));
  doc->SwapOptimal();
  ASSERT_FALSE(changed.IsLoaded());

  // Now the oldest loaded object cannot be swapped, and every load tries.
  SwapablePtr<Unsavable> stuck(new Unsavable);
  doc->AddNewObject(stuck);
  stuck.GetRep()->useStamp = 0;
  doc->SetSwapThreshold(0);
  EXPECT_EQ(ErrorOf([&] { changed->Value; }).GetCode(), ERR_FILE_IO);
  EXPECT_FALSE(changed.IsLoaded());
  EXPECT_TRUE(doc->GetSwapStore().HasIndirectObject(4, 0));

  doc->DeleteObject(stuck);
  EXPECT_EQ(ToStdString(changed->Value->GetString()), "only here");
}

TEST_F(StoreTest, PinnedObjectsStayAndBadCastsEmptyTheHandle) {
  std::unique_ptr<Document> doc = Open(ManyObjects(40));
  SwapablePtr<Stub> oldest = Loaded(*doc, 4);
  Memory::AutoLockPtr pin(oldest);
  std::vector<SwapablePtr<Stub>> others;
  doc->SetSwapThreshold(0);
  for (std::int64_t n = 5; n <= 40; ++n) others.push_back(Loaded(*doc, n));
  EXPECT_TRUE(oldest.IsLoaded());
  EXPECT_LT(LoadedCount(*doc), 30u);

  SwapablePtr<Dictionary_Generic> wrong = oldest.Cast<Dictionary_Generic>();
  EXPECT_THROW(wrong.operator->(), std::bad_cast);
  EXPECT_TRUE(wrong.IsNull());
  EXPECT_TRUE(oldest.IsLoaded());
}

TEST_F(StoreTest, HandlesOutlivingTheStoreFailCleanly) {
  SwapablePtr<Stub> kept;
  SwapablePtr<Stub> loaded;
  {
    std::unique_ptr<Document> doc = Open(ManyObjects(6));
    kept = Handle<Stub>(*doc, 4);
    loaded = Loaded(*doc, 5);
  }
  EXPECT_FALSE(loaded.IsLoaded());
  EXPECT_EQ(ErrorOf([&] { kept->Value; }).GetCode(), ERR_MM_INCONSISTENCY);
  EXPECT_EQ(ErrorOf([&] { loaded->Value; }).GetCode(), ERR_MM_INCONSISTENCY);
}

// Loads every object of a file through handles and changes every third one, then reads
// every object's current state back; the texts, or the error codes.
std::map<std::int64_t, std::string> Walk(Document& doc, bool swap, std::size_t* swappedRecords) {
  doc.SetSwapThreshold(swap ? 0 : kNever);
  std::vector<SwapablePtr<Stub>> handles;
  for (std::size_t i = 0; i < doc.GetObjectCount(); ++i) handles.emplace_back(doc.GetTableEntry(i));
  std::int64_t counter = 0;
  for (SwapablePtr<Stub>& handle : handles) {
    try {
      handle->Value;
      if (++counter % 3 == 0) {
        handle.MakeWritable();
        COS::ObjectPtr& value = handle->Value;
        if (value->IsDictionary() || value->IsStream()) {
          value->GetDictionary().Set("QuarlinMark", COS::Object::NewInteger(counter));
        } else {
          COS::ObjectPtr wrapped = COS::Object::NewArray();
          wrapped->GetArray().PushBack(value);
          value = wrapped;
        }
      }
    } catch (const Error&) {
    }
  }
  *swappedRecords = doc.GetSwapStore().GetRecordCount();
  std::map<std::int64_t, std::string> states;
  for (SwapablePtr<Stub>& handle : handles) {
    try {
      states[handle.GetObjNum()] = Text(handle->SaveSerialize());
    } catch (const Error& e) {
      states[handle.GetObjNum()] = "error " + std::to_string(e.GetCode());
    }
  }
  return states;
}

// Reads a file once without swapping and once swapping after every load, and compares what
// every object holds; true when the file has enough objects that it really swapped (and
// then the swap store was used). Encrypted files, which this store opens without a
// password, are passed over (false).
bool StoreTest::ReadsTheSameWithAndWithoutSwapping(const fs::path& path) {
  std::unique_ptr<Document> plain;
  if (ErrorOf([&] { plain = OpenFile(path, nullptr); }).GetCode() != ERR_SUCCESS) return false;  // encrypted
  std::size_t records = 0;
  const auto expected = Walk(*plain, false, &records);
  EXPECT_EQ(records, 0u);
  plain.reset();

  std::unique_ptr<Document> swapping = OpenFile(path, nullptr);
  const auto actual = Walk(*swapping, true, &records);
  EXPECT_EQ(actual, expected);
  bool swapped = false;
  if (swapping->GetObjectCount() > 60) {
    EXPECT_GT(records, 0u);  // changed objects really went through the swap store
    EXPECT_LT(LoadedCount(*swapping), swapping->GetObjectCount());
    swapped = true;
  }
  swapping.reset();
  EXPECT_TRUE(FilesIn(scratch_.Path()).empty());
  return swapped;
}

TEST_F(StoreTest, RealFilesReadTheSameWithAndWithoutSwapping) {
  // The committed real files are small: a generated file of many objects makes sure that
  // swapping is checked also where the corpus is absent (whose files are corpus checks).
  QuarlinTest::ScratchFolder generated;
  const fs::path many = generated.Path() / "many.pdf";
  {
    std::ofstream out(many, std::ios::binary);
    out << ManyObjects(150);
  }
  std::vector<fs::path> files;
  for (const char* folder : {"parser", "filters"})
    for (const auto& entry : fs::directory_iterator(fs::path(QUARLIN_TEST_DATA_DIR) / folder))
      if (entry.path().extension() == ".pdf") files.push_back(entry.path());
  files.push_back(many);
  std::size_t swappedFiles = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    swappedFiles += ReadsTheSameWithAndWithoutSwapping(path);
  }
  EXPECT_GT(swappedFiles, 0u);
}

// A corpus file read by StoreTest's fixture, with the typed layer started afresh on the
// fixture's scratch folder, whose emptiness afterwards shows the swap files removed.
class SwappedCorpusFile : public StoreTest {
 public:
  void Run(const fs::path& path) {
    SetUp();
    if (!HasFatalFailure() && ReadsTheSameWithAndWithoutSwapping(path)) Velmora::Testing::CorpusTally("swapped");
    TearDown();
  }

 private:
  void TestBody() override {}
};

// The first twelve files of the pdfminer folder in name order that are not encrypted and
// are under 200 kB.
QUARLIN_CORPUS_CHECK(StoreTest, RealFilesReadTheSameWithAndWithoutSwapping, "pdfminer") {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(file.Path().parent_path()))
    if (entry.path().filename().string().rfind("encryption", 0) != 0 && entry.file_size() < 200'000)
      found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  if (found.size() > 12) found.resize(12);
  if (std::find(found.begin(), found.end(), file.Path()) == found.end()) return;
  Velmora::Testing::CorpusTally("chosen");
  SCOPED_TRACE(file.Path().string());
  // What the file's other checks share, and the corpus runner, hold the layers started on
  // their own folders: both let go, so that the fixture starts the layer on its scratch folder.
  file.Release();
  const Velmora::Testing::ReleasedFileLayer released;
  SwappedCorpusFile().Run(file.Path());
}

TEST_F(StoreTest, OpeningAndClosingReturnsTheCountedBytes) {
  const fs::path file = fs::path(QUARLIN_TEST_DATA_DIR) / "parser" / "objectstreams.pdf";
  const std::string many = ManyObjects(60);
  // Each round changes every object of a file with object streams or, swapping after every
  // load, of a file with 60 objects.
  const auto round = [&](int i) {
    std::unique_ptr<Document> doc = i % 2 == 0 ? OpenFile(file, &sync_) : Open(many);
    doc->SetSwapThreshold(i % 2 == 0 ? kNever : 0);
    std::vector<SwapablePtr<Stub>> handles;
    for (std::size_t n = 0; n < doc->GetObjectCount(); ++n) {
      handles.emplace_back(doc->GetTableEntry(n));
      try {
        handles.back().MakeWritable();
      } catch (const Error&) {
      }
    }
    if (i % 2 != 0) {
      EXPECT_GT(doc->GetSwapStore().GetRecordCount(), 0u);
    }
  };
  round(0);
  round(1);  // once before measuring: first uses may set up lasting state
  const std::uint64_t baseline = Mosk::Memory::GetAllocatedSize();
  for (int i = 0; i < 100; ++i) round(i);
  EXPECT_EQ(Mosk::Memory::GetAllocatedSize(), baseline);
  EXPECT_TRUE(FilesIn(scratch_.Path()).empty());
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
