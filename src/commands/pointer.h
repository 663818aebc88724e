#pragma once

namespace cellgrain {

// What a window's pointer shows: the arrow, the busy pointer while a command works on workbooks,
// and the hand over a control that reacts to a click.
enum class Pointer { Arrow, Busy, Hand };

}  // namespace cellgrain
