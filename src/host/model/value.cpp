/*
 * Builds Value objects of each kind and turns them into text: each factory sets the type and the
 * one payload field it uses, and the two toText forms hand numbers and dates to numfmt, the second
 * writing into a caller's string.
 */
#include "host/model/value.h"

#include <utility>

#include "host/numfmt/date_text.h"
#include "host/numfmt/number_text.h"

namespace cellgrain::host {

Value Value::text(QString s) {
    Value v;
    v.type_ = Type::Text;
    v.text_ = std::move(s);
    return v;
}

Value Value::number(double n) {
    Value v;
    v.type_ = Type::Number;
    v.number_ = n;
    return v;
}

Value Value::date(double serial, bool date1904) {
    Value v;
    v.type_ = Type::Date;
    v.number_ = serial;
    v.date1904_ = date1904;
    return v;
}

Value Value::boolean(bool b) {
    Value v;
    v.type_ = Type::Boolean;
    // A boolean shares number_ with numbers, stored as 1 or 0, which booleanValue reads back as
    // number_ != 0.
    v.number_ = b ? 1 : 0;
    return v;
}

Value Value::error(ErrorCode code) {
    Value v;
    v.type_ = Type::Error;
    v.error_ = code;
    return v;
}

QString Value::toText() const {
    switch (type_) {
        case Type::Empty:
            return {};
        case Type::Text:
            return text_;
        case Type::Number:
            return numfmt::numberToText(number_);
        case Type::Date:
            return numfmt::dateToText(number_, date1904_);
        case Type::Boolean:
            return number_ != 0 ? QStringLiteral("True") : QStringLiteral("False");
        case Type::Error:
            return QString::fromLatin1(errorText(error_));
    }
    // Reached only if type_ holds none of the listed enumerators.
    return {};
}

void Value::toText(QString& into) const {
    // Only numbers and dates have writers that fill `into` in place; every other type builds its
    // text and assigns it.
    if (type_ == Type::Number) {
        numfmt::numberToText(number_, into);
    } else if (type_ == Type::Date) {
        numfmt::dateToText(number_, date1904_, into);
    } else {
        into = toText();
    }
}

}  // namespace cellgrain::host
