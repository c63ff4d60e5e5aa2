#pragma once
// The dash style box of the options dialogs: a combo box whose entries are dash patterns, each
// shown as a drawn sample without text, and the list of those patterns in the box's order.
#include <QList>

#include "Kax/Annotations/annotation.h"

class QComboBox;

namespace Velmora::Kax {

class DashPatternBox {
 public:
  explicit DashPatternBox(QComboBox* box) : box_(box) {}

  // Appends the pattern with its sample.
  void Add(const DashPattern& pattern);
  // Makes the first equal entry current, or appends the pattern as a new current entry.
  void Select(const DashPattern& pattern);
  // The pattern of entry `index`, false when there is none.
  bool At(int index, DashPattern* pattern) const;
  QList<DashPattern> GetPatterns() const { return patterns_; }

 private:
  QComboBox* box_;
  QList<DashPattern> patterns_;
};

}  // namespace Velmora::Kax
