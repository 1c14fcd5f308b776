#pragma once

#include "jet/Recordset.h"

#include <QString>
#include <QVariant>

// A value read from a number column as the signed 16-bit integer the library
// keeps, converted the way the legacy runtime assigns a value to an Integer:
// fractions (Single, Double, Currency, Decimal) are rounded half to even, then
// the range -32768..32767 is checked; a Boolean is 0 for False and -1 for True.
namespace lexivox::library {

struct WholeNumber
{
    enum class Outcome
    {
        Ok,
        NotANumber, // a text, date, binary value or GUID
        OutOfRange, // beyond -32768..32767 after rounding
    };
    Outcome outcome = Outcome::NotANumber;
    qint16 value = 0;
    QString shown; // the value as read, for a message (may be empty when Ok)
};

// `kind` is the column's declared type; for ColumnKind::Other the value's own
// type decides.
WholeNumber toWholeNumber(const QVariant &value, jet::ColumnKind kind);

} // namespace lexivox::library
