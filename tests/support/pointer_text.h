#pragma once

#include <QtTest>

#include "commands/pointer.h"

namespace cellgrain {

// How a failing comparison of pointer states prints them.
inline char* toString(Pointer pointer) {
    switch (pointer) {
        case Pointer::Busy:
            return QTest::toString("Busy");
        case Pointer::Hand:
            return QTest::toString("Hand");
        case Pointer::Arrow:
            break;
    }
    return QTest::toString("Arrow");
}

}  // namespace cellgrain
