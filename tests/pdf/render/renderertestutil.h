#pragma once
// Helpers of the renderer tests: a started library with an open core for the colour,
// function and font services, operator lists parsed from text, pixel arrays over owned
// memory and a recording monitor.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/content/operator.h"
#include "pdf/content/operators.h"
#include "pdf/core/core.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/library/startup.h"
#include "pdf/render/monitor.h"
#include "pdf/render/pixarray.h"
#include "pdf/render/renderer.h"
#include "tests/common/scratchfolder.h"

namespace Velmora::Mosk::DAL::Rendering::Testing {

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Error e = DAL::Initialize({QUARLIN_DATA_DIR}, scratch_.Slash(), nullptr, 1, 3, 6, false);
    ASSERT_TRUE(e.IsEmpty()) << e.ToString();
    started_ = true;
    auto stream = std::make_shared<IO::File>(std::string(QUARLIN_SOURCE_DIR) + "/tests/fixtures/typed/xobjects.qdf",
                                             false, true);
    core = std::make_shared<DAL::Core>(stream, nullptr, DocumentOptions{});
  }
  void TearDown() override {
    core.reset();
    if (started_) DAL::UnInitialize();
  }

  std::shared_ptr<DAL::Core> core;

 private:
  ::Velmora::Testing::ScratchFolder scratch_;
  bool started_ = false;
};

inline std::unique_ptr<Sarn::Content::Operators> Parse(const std::string& text) {
  auto operators = std::make_unique<Sarn::Content::Operators>(COS::EncodingSettings{1, 100, 0, 0, 0}, 7);
  const String data(text.data(), text.size());
  operators->Load(std::make_shared<IO::ConstStringBuffer>(&data));
  return operators;
}

// A pixel array over its own memory, tightly packed, top row first.
struct Canvas {
  Canvas(std::int32_t width, std::int32_t height, std::int32_t format, std::vector<double> background = {})
      : bytes(std::size_t(width) * std::size_t(height) * std::size_t(BytesPerPixel(format)) + 1, 0x55),
        pix(bytes.data(), width, height, format, format == 20 ? 1 : format == 30 ? 3 : 6, background, nullptr,
            nullptr, 0) {}
  // The channels of device pixel (x, y), y counted from the bottom.
  std::vector<std::uint8_t> At(int x, int y) const {
    const int bpp = BytesPerPixel(pix.Format);
    const std::size_t offset = std::size_t(pix.Height - 1 - y) * std::size_t(pix.Width * bpp) + std::size_t(x * bpp);
    return std::vector<std::uint8_t>(bytes.begin() + std::ptrdiff_t(offset), bytes.begin() + std::ptrdiff_t(offset + bpp));
  }
  std::vector<std::uint8_t> bytes;
  PixArray pix;
};

// Records the operators it is asked about; may veto, abort or throw.
class RecordingMonitor final : public Monitor {
 public:
  bool ProcessOperator(const Sarn::Content::Operator& op) override {
    ids.push_back(op.GetId());
    if (onOperator) onOperator(op);
    return !veto || !veto(op);
  }
  void EnteringXObjectForm(const std::string& name) override { events.push_back("ENTER_FORM " + name); }
  void ExitingXObjectForm(const std::string& name) override { events.push_back("EXIT_FORM " + name); }
  void EnteringType3Glyph() override { events.push_back("ENTER_T3"); }
  void ExitingType3Glyph() override { events.push_back("EXIT_T3"); }
  bool IsAborted() override {
    ++abortQuestions;
    return aborted;
  }

  std::vector<std::int32_t> ids;
  std::vector<std::string> events;
  std::function<bool(const Sarn::Content::Operator&)> veto;
  std::function<void(const Sarn::Content::Operator&)> onOperator;
  bool aborted = false;
  int abortQuestions = 0;
};

}  // namespace Velmora::Mosk::DAL::Rendering::Testing
