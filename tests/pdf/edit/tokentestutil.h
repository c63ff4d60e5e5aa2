#pragma once
// Helpers of the content-token tests: a started library with a document core over a
// scratch copy of a fixture, the editable content of a page, operator positions by kind,
// the text a content prints, and pdftoppm renders read back as RGB pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string_view>
#include <string>
#include <vector>

#include "pdf/content/content.h"
#include "pdf/content/operators.h"
#include "pdf/core/core.h"
#include "pdf/core/pagetree.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/cos/operatorstestutil.h"

namespace Velmora::Mosk::DAL::Testing {

inline std::filesystem::path TokenFixture(const std::string& name) {
  return std::filesystem::path(QUARLIN_SOURCE_DIR) / "tests/data/contenttokens" / name;
}

// A typed operator list loaded from content text.
inline std::unique_ptr<Sarn::Content::Operators> LoadOps(std::string_view text) {
  auto list = std::make_unique<Sarn::Content::Operators>(COS::EncodingSettings{1, 100, 0, 0, 0}, 7);
  list->Load(COS::Testing::Stream(text));
  return list;
}

// The text a list prints.
inline std::string PrintedText(Sarn::Content::Operators& list) {
  Mosk::String saved;
  list.Save(std::make_shared<IO::StringBuffer>(&saved));
  return std::string(saved.data(), saved.size());
}

// The library started, a scratch copy of a fixture and a core open over it.
class TokenTest : public ::testing::Test {
 public:
  void SetUp() override {
    const Error e = Initialize({QUARLIN_DATA_DIR}, scratch_.Slash(), nullptr, 1, 3, 6, false);
    ASSERT_TRUE(e.IsEmpty()) << e.ToString();
  }
  // The core is saved before it goes, so that the contents it caches have nothing left to
  // write when they go with it.
  void TearDown() override {
    if (core_) {
      try {
        core_->Save();
      } catch (const Error& error) {
        ADD_FAILURE() << error.ToString();
      }
    }
    core_.reset();
    UnInitialize();
  }

  // Opens a scratch copy of `fixture`, named `name` in the scratch folder, in a new core.
  std::shared_ptr<Core> OpenCore(const std::string& fixture, const std::string& name) {
    const std::filesystem::path path = Path(name);
    std::filesystem::copy_file(TokenFixture(fixture), path, std::filesystem::copy_options::overwrite_existing);
    return std::make_shared<Core>(std::make_shared<IO::File>(path.string(), false, false), nullptr,
                                  DocumentOptions{});
  }
  // The first core of a test, kept in core_.
  void Open(const std::string& fixture) { core_ = OpenCore(fixture, "doc.pdf"); }

  std::filesystem::path Path(const std::string& name) const { return std::filesystem::path(scratch_.Slash()) / name; }

  static PagePtr PageOf(Core& core, std::uint32_t number) { return FindPage(core.GetCatalog()->Pages, number); }
  static std::shared_ptr<Content> ContentOf(Core& core, std::uint32_t number) {
    return core.GetContent(PageOf(core, number));
  }
  std::shared_ptr<Content> ContentOf(std::uint32_t number) { return ContentOf(*core_, number); }

  // The position of the `nth` (from 0) operator with `id`.
  static Content::Position Find(Content& content, std::int32_t id, int nth = 0) {
    auto& list = content.GetOperators().operators;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (*it && (*it)->GetId() == id && nth-- == 0) return it;
    }
    ADD_FAILURE() << "no operator " << id;
    return list.end();
  }

  // What the content's operator list prints.
  static std::string Text(Content& content) { return PrintedText(content.GetOperators()); }

  Velmora::Testing::ScratchFolder scratch_;
  std::shared_ptr<Core> core_;
};

// An RGB render of one page.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  bool Same(const Pixels& other, int x, int y) const {
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    return rgb[at] == other.rgb[at] && rgb[at + 1] == other.rgb[at + 1] && rgb[at + 2] == other.rgb[at + 2];
  }
};

// Reads a binary PPM (P6, maxval 255); an empty result when it is not one.
inline Pixels ReadPPM(const std::string& bytes) {
  Pixels pixels;
  std::size_t pos = 0;
  const auto field = [&]() -> long {
    while (pos < bytes.size()) {
      if (bytes[pos] == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
      } else if (std::isspace(static_cast<unsigned char>(bytes[pos]))) {
        ++pos;
      } else {
        break;
      }
    }
    const std::size_t start = pos;
    while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
    try {
      return std::stol(bytes.substr(start, pos - start));
    } catch (...) {
      return -1;
    }
  };
  if (bytes.compare(0, 2, "P6") != 0) return pixels;
  pos = 2;
  const long width = field();
  const long height = field();
  const long maxval = field();
  ++pos;  // the one whitespace before the samples
  if (width <= 0 || height <= 0 || maxval != 255 || bytes.size() - pos < static_cast<std::size_t>(width * height * 3)) {
    return pixels;
  }
  pixels.width = static_cast<int>(width);
  pixels.height = static_cast<int>(height);
  pixels.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                    bytes.begin() + static_cast<std::ptrdiff_t>(pos + width * height * 3));
  return pixels;
}

// Page `page` of `pdf` rendered by pdftoppm at 72 dpi.
inline Pixels Render(const std::filesystem::path& pdf, int page = 1) {
  const std::string number = std::to_string(page);
  return ReadPPM(Velmora::Testing::RunCommand("pdftoppm -r 72 -f " + number + " -l " + number + " " +
                                              Velmora::Testing::ShellQuote(pdf)));
}

// The box of the pixels that differ, in pixel coordinates (x1, y1 inclusive, x2, y2
// exclusive); empty (x1 >= x2) when none do.
struct PixelBox {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  bool Empty() const { return x1 >= x2 || y1 >= y2; }
};

inline PixelBox ChangedPixels(const Pixels& a, const Pixels& b) {
  PixelBox box{a.width, a.height, 0, 0};
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (a.Same(b, x, y)) continue;
      box.x1 = std::min(box.x1, x);
      box.y1 = std::min(box.y1, y);
      box.x2 = std::max(box.x2, x + 1);
      box.y2 = std::max(box.y2, y + 1);
    }
  }
  return box;
}

// Expects `r` to be the rectangle from (x1, y1) to (x2, y2).
inline void ExpectRect(const Rect& r, double x1, double y1, double x2, double y2) {
  EXPECT_NEAR(r.x1, x1, 1e-9);
  EXPECT_NEAR(r.y1, y1, 1e-9);
  EXPECT_NEAR(r.x2, x2, 1e-9);
  EXPECT_NEAR(r.y2, y2, 1e-9);
}

}  // namespace Velmora::Mosk::DAL::Testing
