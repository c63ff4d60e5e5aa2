// Object parser and serializer throughput: a large content stream read value by value, a
// file's worth of indirect objects read one after another (from memory and from a file on
// disk), and the same objects written back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdf/cos/object.h"
#include "pdf/cos/readerwriter.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/string.h"

using namespace Velmora::Mosk;
using namespace Velmora::Mosk::COS;

namespace {

// About 4 MiB of page content: text, paths, arrays, strings with escapes, inline names.
const String& ContentStream() {
  // Built once, on the first call, and kept until the program ends. The benchmarks hand its
  // address to a ConstStringBuffer, so the text has to outlive every stream made over it.
  static const String content = [] {
    String s;
    // The size is tested before each round, so the text ends on a whole round and passes 4,194,304
    // bytes by less than one round.
    for (int i = 0; s.size() < (4u << 20); ++i) {
      s += "q 1 0 0 1 72 ";
      // Runs from 720 down to 21 and starts again, so the offset stays positive however many
      // rounds are needed.
      s += std::to_string(720 - i % 700).c_str();
      s += " cm BT /F1 12 Tf 0 0 1 rg (Line \\(";
      s += std::to_string(i).c_str();
      s += "\\) of text) Tj [(Kern) -250 (ed) 120.5 (text)] TJ ET\n";
      s += "0.5 w 10 10 m 200.25 10 l 200.25 300.75 l h S <48656c6c6f> Tj /GS1 gs Q\n";
    }
    return s;
  }();
  return content;
}

// Indirect objects as a typical file holds them: pages, fonts, small content streams.
const String& FileObjects() {
  static const String objects = [] {
    String s = "%PDF-1.7\n";
    // Each round takes three numbers: page n, its font n + 1 and its content stream n + 2. The
    // first round writes 1, 2 and 3, the next 4, 5 and 6.
    for (int n = 1; s.size() < (4u << 20); n += 3) {
      const std::string a = std::to_string(n), b = std::to_string(n + 1), c = std::to_string(n + 2);
      s += (a + " 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
            b + " 0 R >> /ProcSet [/PDF /Text] >> /Contents " + c + " 0 R /Annots [] >>\nendobj\n")
               .c_str();
      s += (b +
            " 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica#20Bold /Encoding /WinAnsiEncoding " +
            "/Widths [278 278 355 556 556 889 667 191 333 333 389 584] /FirstChar 32 /LastChar 43 "
            ">>\nendobj\n")
               .c_str();
      // Length 45 counts the bytes from BT through ET, without the line feed before endstream.
      // Change it together with the text.
      s += (c +
            " 0 obj\n<< /Length 45 >>\nstream\nBT /F1 12 Tf 72 712 Td (A page of text) Tj "
            "ET\nendstream\nendobj\n")
               .c_str();
    }
    return s;
  }();
  return objects;
}

// Both texts end in one line feed after their last value.
void ReadAll(benchmark::State& state, const IO::InputStreamPtr& stream, bool allowReference) {
  // The index of the closing line feed. Stopping there avoids one more ReadObject call with no
  // value left to read.
  const std::int64_t last = stream->GetSize() - 1;
  std::int64_t values = 0;
  for (auto _ : state) {
    // The stream is shared by all iterations, so each pass relies on a new ReaderWriter beginning
    // at the start of the text again.
    ReaderWriter rw(stream, nullptr, 7, true);
    while (rw.GetReadPos() < last) {
      benchmark::DoNotOptimize(rw.ReadObject(false, allowReference));
      ++values;
    }
  }
  // Bytes count the whole text once per iteration, while the values add up over all iterations and
  // are divided by the elapsed time.
  state.SetBytesProcessed(state.iterations() * stream->GetSize());
  state.counters["values"] = benchmark::Counter(static_cast<double>(values), benchmark::Counter::kIsRate);
}

void BM_ReadContentStream(benchmark::State& state) {
  ReadAll(state, std::make_shared<IO::ConstStringBuffer>(&ContentStream()), false);
}
BENCHMARK(BM_ReadContentStream)->Unit(benchmark::kMillisecond);

void BM_ReadFileObjectsFromMemory(benchmark::State& state) {
  ReadAll(state, std::make_shared<IO::ConstStringBuffer>(&FileObjects()), true);
}
BENCHMARK(BM_ReadFileObjectsFromMemory)->Unit(benchmark::kMillisecond);

void BM_ReadFileObjectsFromDisk(benchmark::State& state) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("quarlin-rw-bench-" + std::to_string(::getpid()) + ".pdf");
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
      state.SkipWithError("cannot write the temporary file");
      return;
    }
    std::fwrite(FileObjects().data(), 1, FileObjects().size(), f);
    // Closing flushes the buffered bytes, so the file is complete before it is opened for reading.
    std::fclose(f);
  }
  ReadAll(state, std::make_shared<IO::File>(path.string(), false, true), true);
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadFileObjectsFromDisk)->Unit(benchmark::kMillisecond);

void BM_WriteFileObjects(benchmark::State& state) {
  std::vector<ObjectPtr> values;
  {
    ReaderWriter rw(std::make_shared<IO::ConstStringBuffer>(&FileObjects()), nullptr, 7, true);
    // Parsed once outside the timed loop, with the same stop before the last line feed as in
    // ReadAll.
    while (rw.GetReadPos() < static_cast<std::int64_t>(FileObjects().size()) - 1) {
      values.push_back(rw.ReadObject(false, true));
    }
  }
  std::int64_t bytes = 0;
  for (auto _ : state) {
    String out;
    // Room for a quarter more than the source, about 5 MiB for 4 MiB, so the string need not grow
    // unless the output is longer than that.
    out.reserve(FileObjects().size() + FileObjects().size() / 4);
    ReaderWriter rw(std::make_shared<IO::StringBuffer>(&out), nullptr, 7, true);
    for (const ObjectPtr& value : values) rw.WriteObject(*value);
    // Adds what was really written, since the serialized form need not be as long as the source
    // text.
    bytes += rw.GetWritePos();
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WriteFileObjects)->Unit(benchmark::kMillisecond);

}  // namespace
