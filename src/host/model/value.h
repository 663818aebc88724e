#pragma once

#include <QString>

#include "host/core/cell.h"

namespace cellgrain::host {

// A cell's value as the classic host hands it to a program: empty, text, number, date, boolean
// or error. A date is a number whose number format shows a date or a time.
class Value {
public:
    enum class Type { Empty, Text, Number, Date, Boolean, Error };

    Value() = default;
    static Value text(QString s);
    static Value number(double n);
    static Value date(double serial, bool date1904);
    static Value boolean(bool b);
    static Value error(ErrorCode code);

    Type type() const { return type_; }
    // Whether the value equals the empty text: an empty cell or an empty string.
    bool isEmptyText() const {
        return type_ == Type::Empty || (type_ == Type::Text && text_.isEmpty());
    }
    const QString& textValue() const { return text_; }
    double numberValue() const { return number_; }
    bool booleanValue() const { return number_ != 0; }
    ErrorCode errorValue() const { return error_; }
    bool date1904() const { return date1904_; }

    // The value turned into text by the general conversion: numbers with up to 15 significant
    // digits and no grouping, dates in the user's short date form with a four-digit year (and the
    // time when there is one), "True"/"False", error values as their text. Numbers and dates go
    // through numfmt::numberToText and numfmt::dateToText.
    QString toText() const;
    // The same into `into`, reusing its room when it holds its text alone (a loop over many
    // values allocates nothing for numbers and dates).
    void toText(QString& into) const;

private:
    Type type_ = Type::Empty;
    QString text_;
    double number_ = 0;
    ErrorCode error_ = ErrorCode::NA;
    bool date1904_ = false;
};

}  // namespace cellgrain::host
