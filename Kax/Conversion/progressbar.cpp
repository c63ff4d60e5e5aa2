/*
 * Switches off text drawing at construction and puts a stored prefix before the standard text.
 */
#include "Kax/Conversion/progressbar.h"

namespace Velmora::Kax {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) { setTextVisible(false); }

QString ProgressBar::text() const { return prefix_ + QProgressBar::text(); }

}  // namespace Velmora::Kax
