// The line sorter: folding, ordering, merging of close lines and the nearest-line lookups.
#include "engine/layout/linesorter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/error.h"

namespace Velmora::Tolk::Testing {
namespace {

struct SorterItem {
  std::int32_t position;
  std::int32_t count = 1;
  double fontSize = 10;
  bool marked = false;
};

// Each line covers 10 units from 0 to 10, so the tests vary just position, count, font size and
// mark. Items may come unsorted, as the sorter orders them.
LineSorter SorterOf(const std::vector<SorterItem>& items, bool spreadsheet = false) {
  LineSorter sorter(spreadsheet);
  for (const SorterItem& item : items) {
    sorter.AddLine(item.position, item.count, 10, 0, 10, item.marked, 5, item.fontSize);
  }
  return sorter;
}

std::vector<std::int32_t> SorterPositions(const LineSorter& sorter) {
  std::vector<std::int32_t> out;
  for (const Line& line : *sorter.lines) out.push_back(line.position);
  return out;
}

// Checks the function name stored in the error as well as its code, so renaming or moving a
// throwing method breaks these tests. Exceptions of other types are not caught here.
template <class F>
void ExpectSorterError(F&& call, std::int32_t code, const std::string& function) {
  try {
    call();
    ADD_FAILURE() << "no error from " << function;
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), code);
    EXPECT_EQ(std::string(e.GetFunction()), function);
  }
}

TEST(LineSorterTest, AddFoldsEqualPositionsAndKeepsOrder) {
  LineSorter sorter(false);
  sorter.AddLine(100, 1, 10, 20, 30, false, 5, 10);
  // Folding takes the smallest start (5) and largest end (30), adds the covered lengths (10 + 20)
  // and averages the font sizes (10 and 12). Font indices 5 and 6 disagree, so the line's index
  // becomes 0, and one marked part marks the whole.
  sorter.AddLine(100, 1, 20, 5, 25, true, 6, 12);
  ASSERT_EQ(sorter.lineCount, 1u);
  const Line& line = sorter.lines->front();
  EXPECT_EQ(line.count, 2);
  EXPECT_EQ(line.start, 5);
  EXPECT_EQ(line.end, 30);
  EXPECT_EQ(line.coveredLength, 30);
  EXPECT_DOUBLE_EQ(line.fill, 30.0 / 25.0);
  EXPECT_DOUBLE_EQ(line.fontSize, 11);
  EXPECT_EQ(line.fontIndex, 0);
  EXPECT_TRUE(line.isMarked);

  LineSorter ordered = SorterOf({{10}, {30}, {20}});
  EXPECT_EQ(SorterPositions(ordered), (std::vector<std::int32_t>{10, 20, 30}));
  EXPECT_EQ(ordered.maxInserted, 30);
  EXPECT_EQ(ordered.minInserted, 10);
  ordered.Delete(ordered.GetLineWithValue(30));
  EXPECT_EQ(SorterPositions(ordered), (std::vector<std::int32_t>{10, 20}));
  EXPECT_EQ(ordered.lineCount, 2u);
  // These two record what was inserted, not what is left, so deleting the line at 30 does not
  // lower the maximum.
  EXPECT_EQ(ordered.maxInserted, 30);
  EXPECT_EQ(ordered.minInserted, 10);

  // A fold over an extent of no width: an infinite fill, or not-a-number when nothing is covered.
  LineSorter flat(false);
  flat.AddLine(5, 1, 3, 7, 7, false, 0, 0);
  flat.AddLine(6, 1, 0, 7, 7, false, 0, 0);
  EXPECT_TRUE(flat.lines->front().fill > 0.97);
  // Every ordered comparison with not-a-number is false, so this must stay a negated "greater
  // than"; expecting "at most 0.97" would fail.
  EXPECT_FALSE(flat.lines->back().fill > 0.97);
}

TEST(LineSorterTest, MergeCloseLines) {
  struct Case {
    const char* what;
    std::vector<SorterItem> items;
    bool spreadsheet;
    std::int32_t tolerance;
    std::vector<std::int32_t> positions;
  } const cases[] = {
      {"100 (count 3) and 102 merge to 100 by truncation", {{100, 3}, {102, 1}}, false, 3, {100}},
      {"3 apart stay: the test is strict", {{100}, {103}}, false, 3, {100, 103}},
      {"a chain collapses although its ends are 3 apart", {{100}, {102}, {103}}, false, 3, {101}},
      {"sizes 4 and 12 two apart: the ladder lowers the tolerance to 2",
       {{100, 1, 4}, {102, 1, 12}},
       true,
       3,
       {100, 102}},
      {"sizes 0.4 and 4: the ladder needs both above 0.5", {{100, 1, 0.4}, {102, 1, 4}}, true, 3, {101}},
      {"a size below 2 lowers it to 1", {{100, 1, 1.5}, {101, 1, 12}}, true, 3, {100, 101}},
      {"outside spreadsheet mode no ladder", {{100, 1, 4}, {102, 1, 12}}, false, 3, {101}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineSorter sorter = SorterOf(c.items, c.spreadsheet);
    // A merged line takes the mean weighted by counts, cut to a whole number: (3 * 100 + 102) / 4
    // = 100.5 gives 100. In the chain, 100 and 102 become 101 with count 2, which is 2 away from
    // 103, and (2 * 101 + 103) / 3 gives 101.
    sorter.MergeCloseLines(c.tolerance);
    EXPECT_EQ(SorterPositions(sorter), c.positions);
    EXPECT_EQ(sorter.lineCount, c.positions.size());
  }
  LineSorter merged = SorterOf({{100, 3}, {102, 1}});
  merged.MergeCloseLines(3);
  EXPECT_EQ(merged.lines->front().count, 4);

  // Counts times positions beyond 32 bits: the mean is still the true one.
  LineSorter far = SorterOf({{2000000, 3000}, {2000002, 1000}});
  far.MergeCloseLines(3);
  // The weighted sum is 8,000,002,000 and the count 4000, so the mean 2000000.5 is cut to 2000000.
  EXPECT_EQ(SorterPositions(far), (std::vector<std::int32_t>{2000000}));
  EXPECT_EQ(far.lines->front().count, 4000);
  // After a merge moved a line, lookups and insertions find it at its new place.
  far.AddLine(2000000, 1, 0, 0, 0, false, 0, 0);
  // The new line folded into the merged one instead of standing beside it, raising its count from
  // 4000 to 4001.
  EXPECT_EQ(far.lineCount, 1u);
  EXPECT_EQ(far.GetLineWithValue(1999990)->count, 4001);
}

TEST(LineSorterTest, Lookups) {
  LineSorter two = SorterOf({{10}, {20}});
  const struct {
    // A tie goes to the lower line, so 15 yields 10. At the two extreme values a difference taken
    // in 32 bits would overflow.
    std::int32_t value, line;
  } nearest[] = {{15, 10}, {16, 20}, {20, 20}, {5, 10}, {25, 20}, {-2147483647 - 1, 10}, {2147483647, 20}};
  for (const auto& [value, line] : nearest) EXPECT_EQ(two.GetLineWithValue(value)->position, line) << value;
  LineSorter one = SorterOf({{50}});
  EXPECT_EQ(one.GetLineWithValue(-100)->position, 50);
  EXPECT_EQ(one.GetLineWithValue(1000)->position, 50);

  LineSorter empty(false);
  // On an empty sorter the index and position lookups answer -1, whereas GetLineWithValue has no
  // line to return and throws.
  EXPECT_EQ(empty.GetClosestLineIndex(5, 0), -1);
  EXPECT_EQ(empty.GetClosestLineIndex(5, 1), -1);
  EXPECT_EQ(empty.GetLinePosition(0), -1);
  ExpectSorterError([&] { empty.GetLineWithValue(5); }, ERR_INCONSISTENCY,
                    "Velmora::Tolk::LineSorter::GetLineWithValue");
  ExpectSorterError([&] { empty.Merge(nullptr); }, ERR_WRONG_PARAM, "Velmora::Tolk::LineSorter::Merge");
  ExpectSorterError([&] { empty.Delete(empty.Begin()); }, ERR_WRONG_PARAM,
                    "Velmora::Tolk::LineSorter::Delete");

  LineSorter marked = SorterOf({{10, 1, 0, true}, {20}, {30, 1, 0, true}, {40}});
  const struct {
    std::int32_t value, mode, index;
  } closest[] = {{24, 0, 1}, {25, 0, 1}, {26, 0, 2}, {100, 0, 3}, {-100, 0, 0},
                 {21, 1, 2}, {20, 1, 0}, {19, 1, 0}, {39, 1, 2},  {39, 2, 0}};
  for (const auto& [value, mode, index] : closest) {
    EXPECT_EQ(marked.GetClosestLineIndex(value, mode), index) << value << " mode " << mode;
  }
  EXPECT_EQ(marked.GetLinePosition(2), 30);
  EXPECT_EQ(marked.GetLinePosition(4), -1);
  // A line added after a lookup is seen by the next one.
  marked.AddLine(36, 1, 0, 0, 0, true, 0, 0);
  // The line at 36 sorts in before 40 and takes index 3, so indices obtained before an insertion
  // may no longer fit.
  EXPECT_EQ(marked.GetClosestLineIndex(37, 1), 3);
  EXPECT_EQ(marked.GetLinePosition(3), 36);
  LineSorter unmarked = SorterOf({{10}, {20}});
  // Mode 1 without a marked line is an error, not -1 as for an empty sorter; mode 0 still works on
  // the same lines.
  ExpectSorterError([&] { unmarked.GetClosestLineIndex(12, 1); }, ERR_UNKNOWN,
                    "Velmora::Tolk::LineSorter::GetClosestLineIndex");
  EXPECT_EQ(unmarked.GetClosestLineIndex(12, 0), 0);
}

TEST(LineSorterTest, MergeAndBlockCounts) {
  LineSorter target = SorterOf({{10}, {30}});
  const LineSorter source = SorterOf({{10, 2}, {20, 4, 12, true}});
  // Counts at equal positions add up, 1 + 2 at 10, while the line at 20 is new and brings its mark
  // along.
  target.Merge(&source);
  EXPECT_EQ(SorterPositions(target), (std::vector<std::int32_t>{10, 20, 30}));
  EXPECT_EQ(target.GetLineWithValue(10)->count, 3);
  EXPECT_TRUE(target.GetLineWithValue(20)->isMarked);
  // Merging a sorter into itself doubles each count, giving 6, 8 and 2, and must not disturb the
  // walk over its own list.
  target.Merge(&target);
  EXPECT_EQ(target.GetLineWithValue(20)->count, 8);

  auto it = target.lines->begin();
  it->blockIndex = 0;
  (++it)->blockIndex = 1;
  (++it)->blockIndex = 0;
  // The lines at 10 and 30 share block 0, whose largest count is 6. A block without lines gives 0.
  EXPECT_EQ(target.GetMaxCountInBlock(0), 6);
  EXPECT_EQ(target.GetMaxCountInBlock(1), 8);
  EXPECT_EQ(target.GetMaxCountInBlock(2), 0);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
