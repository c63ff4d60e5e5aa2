#pragma once
// What the CMap tests share: the library started over a scratch data folder (for hand-made
// predefined CMaps) and the data folder of the build tree, and CMap streams made in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "pdf/fonts/cmaps.h"
#include "pdf/library/startup.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace QuarlinTest {

namespace Helpers = Velmora::Mosk::DAL::Helpers;

class CMapLibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new Velmora::Testing::ScratchFolder;
    std::filesystem::create_directories(scratch_->Path() / "CMaps");
    const Velmora::Mosk::Error e =
        Velmora::Mosk::DAL::Initialize({scratch_->Slash(), QUARLIN_DATA_DIR}, "", nullptr, 1, 3, 6, true);
    ASSERT_TRUE(e.IsEmpty()) << e.ToString();
  }
  static void TearDownTestSuite() {
    Velmora::Mosk::DAL::UnInitialize();
    delete scratch_;
    scratch_ = nullptr;
  }
  // Puts a predefined CMap `name` with `text` into the scratch data folder.
  static void PutCMap(const std::string& name, const std::string& text) {
    Velmora::Testing::WriteFile(scratch_->Path() / "CMaps" / name, text);
  }
  static bool HaveDataFolder() {
    return std::filesystem::exists(std::filesystem::path(QUARLIN_DATA_DIR) / "CMaps" / "90ms-RKSJ-H");
  }

  static inline Velmora::Testing::ScratchFolder* scratch_ = nullptr;
};

// A CMap stream in memory whose UseCMap is a name or another such stream.
class MemoryCMapStream final : public Helpers::CMapStreamSource {
 public:
  explicit MemoryCMapStream(const std::string& text) : data_(text.data(), text.size()) {}
  const void* GetIdentity() const override { return this; }
  const Velmora::Mosk::String& GetData() override { return data_; }
  Velmora::Mosk::String GetUseCMapName() override { return useName; }
  Helpers::CMapStreamPtr GetUseCMapStream() override { return useStream.lock(); }

  Velmora::Mosk::String useName;
  // Held weakly, so that a test may build a cycle without leaking it.
  std::weak_ptr<MemoryCMapStream> useStream;

 private:
  Velmora::Mosk::String data_;
};

// CMap text with the given body between the usual prologue and "endcmap".
inline std::string CMapText(const std::string& body) {
  return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
         "/CMapName /Test def /CMapType 2 def\n" +
         body + "\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
}

inline Velmora::Mosk::String Bytes(std::initializer_list<int> bytes) {
  Velmora::Mosk::String s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

inline std::string_view View(const Velmora::Mosk::String& s) { return std::string_view(s.data(), s.size()); }

// A new CMap of kind C loaded from `text`.
template <class C>
std::shared_ptr<C> LoadedCMap(const std::string& text) {
  auto cmap = Helpers::NewCMap<C>();
  cmap->Load(Velmora::Mosk::String(text.data(), text.size()));
  return cmap;
}

}  // namespace QuarlinTest
