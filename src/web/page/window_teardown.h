#pragma once
// GTK 4.8 leaves a window's handler on its surface's "compute-size" connected when the window is
// unrealized. A surface can outlive its window (something still holds a reference to it), and its
// next layout then reaches the freed window. The guard drops that handler as each window unrealizes.

namespace vesk::web::window_teardown {

// Guards every window from then on; call once the toolkit is initialized. Calling it again does nothing.
void guard();

}  // namespace vesk::web::window_teardown
