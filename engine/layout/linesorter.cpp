/*
 * Keeps positions clustered in three structures that must agree: the linked list holds the lines
 * in ascending order, byPosition_ maps each position to its list node, and index_ with
 * markedIndex_ is a snapshot for lookups by number. AddLine folds or inserts, MergeCloseLines then
 * joins neighbours and removes the absorbed line through Delete. These changes update the map at
 * once but only raise indexStale_; the next GetClosestLineIndex rebuilds the snapshot. Sums and
 * distances are computed in 64 bits, so extreme coordinates cannot overflow.
 */
#include "engine/layout/linesorter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/error.h"

namespace Velmora::Tolk {

// The range tests come before the cast because converting an out-of-range double to an integer is
// undefined in C++. For example, -3.7 becomes -3.
std::int32_t LayoutCoordinate(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

namespace {

// The extent's width in 64 bits: start and end may lie anywhere in the 32-bit range.
double LineFill(std::int64_t covered, std::int64_t start, std::int64_t end) {
  return static_cast<double>(covered) / static_cast<double>(end - start);
}

// Holds the sum at the 32-bit limits instead of wrapping, so repeated merges cannot turn a large
// count or length negative.
std::int32_t SaturatedSum(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = std::int64_t{a} + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

std::int64_t Distance(std::int32_t a, std::int32_t b) { return std::llabs(std::int64_t{a} - b); }

}  // namespace

LineSorter::LineSorter(bool isSpreadsheetMode_) : isSpreadsheetMode(isSpreadsheetMode_) {}

// The caller picks `before` so that the order stays ascending, and makes sure no line has this
// position yet, since the map entry would be overwritten. List iterators survive other insertions
// and erasures, which is why the map can store them.
void LineSorter::Insert(LineList::iterator before, const Line& line) {
  const auto at = lines->insert(before, line);
  byPosition_[line.position] = at;
  ++lineCount;
  indexStale_ = true;
}

void LineSorter::AddLine(std::int32_t position, std::int32_t count, std::int32_t coveredLength,
                         std::int32_t start, std::int32_t end, bool isMarked, std::int32_t fontIndex,
                         double fontSize) {
  Line fresh;
  fresh.position = position;
  fresh.count = count;
  fresh.coveredLength = coveredLength;
  fresh.start = start;
  fresh.end = end;
  fresh.isMarked = isMarked;
  fresh.fontIndex = fontIndex;
  fresh.fontSize = fontSize;
  fresh.fill = LineFill(coveredLength, start, end);
  if (lines->empty()) {
    // The first item sets both bounds, so their initial zeros are never mistaken for real
    // positions.
    maxInserted = minInserted = position;
    Insert(lines->end(), fresh);
    return;
  }
  // The lines are strictly ascending, so the line of equal position or the first line after
  // the item is found by the position map instead of a walk.
  const auto found = byPosition_.lower_bound(position);
  if (found != byPosition_.end() && found->first == position) {
    Line& line = *found->second;
    line.count = SaturatedSum(line.count, count);
    line.coveredLength = SaturatedSum(line.coveredLength, coveredLength);
    line.start = std::min(line.start, start);
    line.end = std::max(line.end, end);
    line.isMarked = line.isMarked || isMarked;
    // A running mean, not weighted by count: sizes 10, 20 and 20 give 15 and then 17.5, so the
    // order of the items matters.
    line.fontSize = (line.fontSize + fontSize) * 0.5;
    // Zero is sticky: once the indices differ, any later item leaves the line at 0.
    if (line.fontIndex != fontIndex) line.fontIndex = 0;
    line.fill = LineFill(line.coveredLength, line.start, line.end);
    indexStale_ = true;
    return;
  }
  // The minimum is still needed here: after a merge moved the first line from 10 to 12, an item at
  // 11 goes in front, yet minInserted stays 10.
  if (found == byPosition_.begin()) {
    minInserted = std::min(minInserted, position);
  } else if (found == byPosition_.end()) {
    maxInserted = std::max(maxInserted, position);
  }
  Insert(found == byPosition_.end() ? lines->end() : found->second, fresh);
}

// After a merge r stays put and is compared with its new neighbour, so merges can chain. With
// tolerance 5 and single items at 10, 14 and 16, the first two become 12, and 12 with 16 becomes
// (16 + 2 * 12) / 3 = 13. A distance equal to the tolerance keeps lines apart.
void LineSorter::MergeCloseLines(std::int32_t tolerance) {
  if (lines->empty()) return;
  auto r = lines->begin();
  while (true) {
    auto n = std::next(r);
    if (n == lines->end()) break;
    std::int64_t t = tolerance;
    // Sizes of 0.5 or less leave the tolerance alone. At 2 only lines one unit apart merge; at 1
    // none do, because positions are distinct integers.
    if (isSpreadsheetMode && r->fontSize > 0.5 && n->fontSize > 0.5) {
      if (r->fontSize < 5 || n->fontSize < 5) t = 2;
      if (r->fontSize < 2 || n->fontSize < 2) t = 1;
    }
    if (Distance(r->position, n->position) >= t) {
      r = n;
      continue;
    }
    // The weighted mean in 64 bits: a row of many tokens far down a large page overflows 32.
    // With counts of one sign it lies between the two positions, so the order holds; counts of
    // mixed signs (never made from tokens) are kept within the two as well.
    const std::int32_t oldPosition = r->position;
    // Must run before the counts are added below, as both old counts are the weights. An absorbed
    // line with count 0 does not move r.
    if (n->count != 0) {
      const std::int64_t weight = std::int64_t{n->count} + r->count;
      if (weight != 0) {
        const std::int64_t mean =
            (std::int64_t{n->count} * n->position + std::int64_t{r->count} * r->position) / weight;
        r->position = static_cast<std::int32_t>(std::clamp<std::int64_t>(mean, r->position, n->position));
      }
    }
    r->count = SaturatedSum(r->count, n->count);
    r->start = std::min(r->start, n->start);
    r->end = std::max(r->end, n->end);
    r->isMarked = r->isMarked || n->isMarked;
    r->coveredLength = SaturatedSum(r->coveredLength, n->coveredLength);
    r->fontSize = (n->fontSize + r->fontSize) * 0.5;
    r->fill = LineFill(r->coveredLength, r->start, r->end);
    if (r->fontIndex != n->fontIndex) r->fontIndex = 0;
    Delete(LineIterator(lines, n));
    // The map key has to follow the moved line, or lookups would find it under its old position.
    // The new key is free: it lies between the two old positions, and Delete has already dropped
    // the absorbed line's entry.
    if (r->position != oldPosition) {
      byPosition_.erase(oldPosition);
      byPosition_[r->position] = r;
    }
    indexStale_ = true;
  }
}

// Searches the map rather than the snapshot, so it works while the index is stale. With lines at
// 10 and 20, the value 15 gives 10 and 16 gives 20.
LineIterator LineSorter::GetLineWithValue(std::int32_t value) const {
  if (lines->empty()) throw Error("Velmora::Tolk::LineSorter::GetLineWithValue", ERR_INCONSISTENCY, __LINE__);
  auto at = byPosition_.lower_bound(value);
  if (at == byPosition_.end()) return LineIterator(lines, std::prev(lines->end()));
  if (at->first == value || at == byPosition_.begin()) return LineIterator(lines, at->second);
  const auto before = std::prev(at);
  if (Distance(before->first, value) <= Distance(at->first, value))
    return LineIterator(lines, before->second);
  return LineIterator(lines, at->second);
}

void LineSorter::BuildIndex() {
  index_.clear();
  markedIndex_.clear();
  index_.reserve(lineCount);
  for (const Line& line : *lines) {
    // The size before the push is the index this line is about to get, so markedIndex_ ascends as
    // well.
    if (line.isMarked) markedIndex_.push_back(static_cast<std::int32_t>(index_.size()));
    index_.push_back({line.position, line.isMarked});
  }
  indexStale_ = false;
}

std::int32_t LineSorter::GetClosestLineIndex(std::int32_t value, std::int32_t mode) {
  if (indexStale_) BuildIndex();
  // Tested before the marked lines, so an empty sorter answers -1 in every mode instead of
  // throwing.
  if (index_.empty()) return -1;
  if (mode != 0 && markedIndex_.empty()) {
    throw Error("Velmora::Tolk::LineSorter::GetClosestLineIndex", ERR_UNKNOWN, __LINE__);
  }
  if (mode != 0 && mode != 1) return markedIndex_.front();
  // Positions ascend strictly, so the distances fall to the nearest entry and rise after it:
  // the nearest is one of the two around the first entry at or after the value, the lower one
  // on a tie.
  const auto positionOf = [this, mode](std::size_t i) {
    return index_[mode == 0 ? i : static_cast<std::size_t>(markedIndex_[i])].position;
  };
  const std::size_t size = mode == 0 ? index_.size() : markedIndex_.size();
  // The search ends with low at the first entry not below the value, or at size when all are
  // below. For 10, 20, 30 and the value 25, low is 2; the distances tie at 5, so entry 1 wins.
  std::size_t low = 0, high = size;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (positionOf(middle) < value) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  std::size_t best = low;
  if (low == size) {
    best = size - 1;
  } else if (low > 0 && Distance(positionOf(low), value) >= Distance(positionOf(low - 1), value)) {
    best = low - 1;
  }
  // In mode 1 best counts marked lines only and is translated back to an index among all lines.
  return mode == 0 ? static_cast<std::int32_t>(best) : markedIndex_[best];
}

// Being const, it cannot rebuild a stale snapshot and walks the list instead, counting index down
// to 0.
std::int32_t LineSorter::GetLinePosition(std::int32_t index) const {
  if (index < 0) return -1;
  if (!indexStale_) {
    return static_cast<std::size_t>(index) < index_.size() ? index_[static_cast<std::size_t>(index)].position
                                                           : -1;
  }
  for (const Line& line : *lines) {
    if (index-- == 0) return line.position;
  }
  return -1;
}

// Compares blockIndex alone, so a paragraph block and a table with the same number are both
// counted.
std::int32_t LineSorter::GetMaxCountInBlock(std::int32_t blockIndex) const {
  std::int32_t most = 0;
  for (const Line& line : *lines) {
    if (line.blockIndex == blockIndex) most = std::max(most, line.count);
  }
  return most;
}

void LineSorter::Merge(const LineSorter* source) {
  if (!source) throw Error("Velmora::Tolk::LineSorter::Merge", ERR_WRONG_PARAM, __LINE__);
  // A sorter merged into itself adds each of its lines once.
  const LineList copy = *source->lines;
  // Counts carry over, but the row classification and block fields are not passed on: a newly
  // inserted line starts with their defaults.
  for (const Line& line : copy) {
    AddLine(line.position, line.count, line.coveredLength, line.start, line.end, line.isMarked,
            line.fontIndex, line.fontSize);
  }
}

void LineSorter::Delete(LineIterator line) {
  if (line.IsEnd() || line.GetContainer() != lines) {
    throw Error("Velmora::Tolk::LineSorter::Delete", ERR_WRONG_PARAM, __LINE__);
  }
  const auto position = line.GetPosition();
  // The map entry is removed first, because its key is read from the node that erase destroys. The
  // iterator comparison leaves an entry that belongs to another line untouched.
  const auto mapped = byPosition_.find(position->position);
  if (mapped != byPosition_.end() && mapped->second == position) byPosition_.erase(mapped);
  lines->erase(position);
  --lineCount;
  indexStale_ = true;
}

}  // namespace Velmora::Tolk
