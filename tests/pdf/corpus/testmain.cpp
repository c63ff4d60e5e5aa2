// The PDF library's test program: its ordinary tests, or with --corpus=FOLDER[:I/N] the checks
// over one slice of a folder of real files, or with --corpus-totals=DIR the sums over every
// slice (tests/pdf/corpus/corpuscheck.h).
#include <gtest/gtest.h>

#include "tests/pdf/corpus/corpuscheck.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int corpus = Velmora::Testing::RunCorpusMode(argc, argv);
  if (corpus >= 0) return corpus;
  return RUN_ALL_TESTS();
}
