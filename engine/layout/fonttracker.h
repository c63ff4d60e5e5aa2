#pragma once
// The font data of one conversion document, shared by the layout analysers of its pages.
namespace Velmora::Tolk {

class FontTracker {
 public:
  FontTracker() = default;
  FontTracker(const FontTracker&) = delete;
  FontTracker& operator=(const FontTracker&) = delete;

  // Drops every cached font record.
  void Clear();
};

}  // namespace Velmora::Tolk
