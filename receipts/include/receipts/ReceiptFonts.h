// The five fonts of the printed receipt.
#pragma once

#include <QFont>

namespace receipts {

struct ReceiptFonts
{
    QFont title; // the opening blank line, "Квитанция №" and the number
    QFont date; // " от ", the intake date and "г."
    QFont header; // the three header lines
    QFont caption; // field captions, the signature line and the blank line after it
    QFont value; // field values, kit words, the dashed line
};

// Times New Roman in points, so that a receipt has the same size on every printer.
ReceiptFonts standardReceiptFonts();

} // namespace receipts
