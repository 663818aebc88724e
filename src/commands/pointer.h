#pragma once

namespace cellgrain {

// What a window's pointer shows: the arrow, the busy pointer while a command works on workbooks,
// and the hand over a control that reacts to a click.
enum class Pointer { Arrow, Busy, Hand };

// The classic code of each pointer, 0, 11 and 99, for what keeps pointer states as numbers; the
// windows themselves hold and pass the enumeration.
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
