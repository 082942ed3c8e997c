#pragma once

namespace tarnwick::gtk {

// Makes the embedded chip-and-arrow SVG the icon of every window of the
// program. Without an SVG loader the windows keep the theme's icon.
void UseWindowIcon();

}  // namespace tarnwick::gtk
