#pragma once
// A content header that reaches up into the renderer: scripts/check_layers.sh must refuse it.
#include "pdf/content/operators.h"
#include "pdf/render/renderer.h"
