// File names as the command line gives them: bytes that need not be UTF-8. They travel as
// text through the commands and come back out as the very same bytes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tools {

// Decodes UTF-8; each byte that is not part of a valid UTF-8 sequence becomes one of the
// unpaired surrogates U+DC80 to U+DCFF, which no valid text holds.
QString textOfFileName(QByteArrayView bytes);
// The bytes textOfFileName came from: those surrogates become their bytes again, the rest
// is UTF-8.
QByteArray fileNameBytes(const QString &text);

// Why a path is not written through: a link on the way belongs neither to the user running
// the command, nor to root, nor to the owner of what it points at.
QString linkRefusedReason();
// "what «path»: why", for the user, after writing to path failed with error, or because a
// link on the way was refused.
QString writeFailure(const QString &what, const QString &path, int error, bool linkRefused);

} // namespace tools
