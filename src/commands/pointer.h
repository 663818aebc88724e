#pragma once

namespace cellgrain {

// What a window's pointer shows: the arrow, the busy pointer while a command works on workbooks,
// and the hand over a control that reacts to a click.
enum class Pointer { Arrow, Busy, Hand };

// The code each pointer is known by where a window's pointer state is kept and compared: the
// classic values 0, 11 and 99.
constexpr int pointerCode(Pointer pointer) {
    switch (pointer) {
        case Pointer::Busy:
            return 11;
        case Pointer::Hand:
            return 99;
        case Pointer::Arrow:
            break;
    }
    return 0;
}

}  // namespace cellgrain
