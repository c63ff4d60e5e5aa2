#pragma once
// The settings a custom spreadsheet conversion keeps per page range besides its sections:
// header and footer bands, the first header and last footer, the even-page shift and how
// text crossing a column line is split.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/xml.h"

namespace Velmora::Tolk {

class PageRangeProps {
 public:
  // The four flags set to `flags`, both band edges at 12, no shift, never split.
  explicit PageRangeProps(bool flags);

  bool operator==(const PageRangeProps&) const = default;

  // The public split mode: 0 never, 1 always, 2 between words, 3 at two spaces, 4 at three.
  int GetSplitMode() const;
  void SetSplitMode(int mode);

  // Appends a "PageRangeProps" element to `parent`; without `all` only the settings that
  // differ from what Load assumes for a missing var are written.
  bool Save(XML::Node parent, bool all) const;
  // Reads the "PageRangeProps" child of `parent`; false when there is none. With
  // `checkBandOrder` (page range records: FooterPos counted from the page top) a header
  // edge below the footer edge is malformed and equal edges switch both bands off. The
  // option defaults keep FooterPos as a distance from the page bottom and read without it.
  bool Load(XML::Node parent, bool checkBandOrder = true);
  // Readers of the two template formats of version 7.0, given their parameters element.
  bool Load_7_0_CL(XML::Node params);
  bool Load_7_0_Server(XML::Node params);

  // Appends the nine settings as name and text; enabled gets true, isDefault false each.
  void SaveToList(std::vector<std::u16string>& names, std::vector<std::u16string>& values,
                  std::vector<bool>& enabled, std::vector<bool>& isDefault) const;
  // Sets one setting from its name and text; an unknown name changes nothing.
  void Load(const std::u16string& name, const std::u16string& value);

  bool UseHeader;
  bool UseFooter;
  bool ShowFirstHeader;
  bool ShowLastFooter;
  std::int32_t HeaderPos;
  // In the options a distance from the page bottom; in a page range record a y from the top.
  std::int32_t FooterPos;
  std::int32_t ShiftEvenPages;
  // The stored split kind: 0 never, 1 at runs of spaces, 2 always.
  std::int32_t SplitMode;
  // With split kind 1: 0 between any words, 1 at two spaces, 2 at three.
  std::int32_t NumOfSpacesToCutTokens;

 private:
  bool Load_7_0(XML::Node params, bool client, const char* function);
};

}  // namespace Velmora::Tolk
