#pragma once
// Where the characters of a line are drawn when the line went to the layout analysis in
// another order. A plain-text line holding right-to-left text is analysed as it was typed,
// each character at its typed place from the line's left edge, so that the writers and the
// search read it as typed; the page draws it in reading order. The boxes the user meets (the
// tokens shown and selected on the page, the search's hits) are put back over the drawn
// glyphs through this record, while the analysis keeps the typed places.
#include <cstddef>
#include <vector>

namespace Velmora::Tolk {

class ShownPlaces {
 public:
  // Records one character (UTF-16 unit) of the line whose glyphs were fed at `baseline`: fed
  // at x `fed`, drawn from x `shown`, both `width` wide (page units). A line's characters come
  // in the order they were fed, x growing.
  void Add(float baseline, float fed, float shown, float width);
  // Puts the stretch between `left` and `right` (either order) of the line at `baseline`, as
  // it was fed, where its characters are drawn: the union of the drawn boxes of the
  // characters it covers (more than a fifth of one, or the one holding the stretch when it is
  // empty), left and right in order. False,
  // with both left as they are, when no line recorded here lies at that baseline (within a
  // point) or the stretch covers none of its characters: those are drawn where they were fed.
  bool Map(double baseline, double& left, double& right) const;

  bool Empty() const { return lines_.empty(); }
  void Clear() { lines_.clear(); }

 private:
  struct Unit {
    float fed;
    float shown;
    float width;
  };
  struct Line {
    float baseline;
    std::vector<Unit> units;
  };
  // By baseline, top to bottom.
  std::vector<Line> lines_;
};

}  // namespace Velmora::Tolk
