#pragma once

// The generator draws around the same coordinates and colours that the editor uses.
#include "editor/PanelLayout.h"
#include "editor/PanelPalette.h"

namespace resgen
{
namespace layout = quorvelin::layout;
namespace palette = quorvelin::palette;
} // namespace resgen
