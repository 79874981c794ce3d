// The pieces of a date text DD.MM.YYYY that the clock and the period report read: taken by
// position, so a shorter text gives a shorter or empty piece, never an error.
#pragma once

#include <QtGlobal>

#include <algorithm>

namespace tickets {

struct DatePiece
{
    qsizetype from = 0; // counted from 0
    qsizetype length = 0;
};

inline constexpr DatePiece kDayPiece {0, 2};
inline constexpr DatePiece kMonthPiece {3, 2};
inline constexpr DatePiece kYearPiece {6, 4};
inline constexpr DatePiece kMonthAndYearPiece {3, 7}; // "MM.YYYY"

// The piece of a text view (QStringView, QByteArrayView): the characters of the piece that
// the text has.
template<typename TextView> constexpr TextView datePiece(TextView date, DatePiece piece)
{
    const qsizetype from = std::min(piece.from, qsizetype(date.size()));
    const qsizetype length = std::min(piece.length, qsizetype(date.size()) - from);
    return date.sliced(from, length);
}

} // namespace tickets
