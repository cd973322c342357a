#pragma once

// The Chinese code page GB18030 (a superset of GBK and GB2312), which Chinese
// spreadsheet users' CSV files, older INI files and older password digests
// use. Converted through the C library's iconv.

#include <QByteArray>
#include <QString>

namespace TextCodec {

// Bytes in GB18030 as text; a byte sequence that cannot be read becomes
// U+FFFD, so one bad byte does not lose the rest.
QString fromGb18030(const QByteArray &bytes);
// Text as GB18030 bytes. GB18030 covers all of Unicode; should the
// conversion still fail, ok (when given) is false and the character is
// written as "?".
QByteArray toGb18030(const QString &text, bool *ok = nullptr);

// The bytes of a text file as text: by its byte-order mark (UTF-8, UTF-16),
// else UTF-8 when the bytes are valid UTF-8, else GB18030.
QString decodeText(const QByteArray &bytes);

} // namespace TextCodec
