// The three header lines printed on every receipt, stored in every record of the register.
#pragma once

#include <QString>

namespace tickets {

struct ReceiptLines
{
    QString firm;
    QString master;
    QString contacts;

    friend bool operator==(const ReceiptLines &, const ReceiptLines &) = default;
};

} // namespace tickets
