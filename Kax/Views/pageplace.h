#pragma once
// A place on a page that a destination (of a bookmark or a link) names, as the document view
// goes to it.
#include <QMetaType>
#include <QtGlobal>
#include <limits>

namespace Velmora::Kax {

// The page (from 1); the left and top edges to show, in the page's PDF units (y upwards), NaN
// where the destination gives none; the zoom factor it asks for, 0 for none.
struct PagePlace {
  quint32 page = 0;
  double left = std::numeric_limits<double>::quiet_NaN();
  double top = std::numeric_limits<double>::quiet_NaN();
  double zoom = 0;
};

}  // namespace Velmora::Kax

// For queued connections.
Q_DECLARE_METATYPE(Velmora::Kax::PagePlace)
