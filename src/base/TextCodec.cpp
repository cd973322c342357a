/*
 * Converts between text and GB18030 bytes through iconv, and chooses the encoding of a text file's
 * bytes. Both directions go through one helper that converts in 4096-byte chunks and replaces each
 * sequence it cannot convert instead of stopping. decodeText tries a byte-order mark first, then
 * strict UTF-8, and falls back to GB18030 last.
 */
#include "base/TextCodec.h"

#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <string_view>

namespace TextCodec {

namespace {

// Runs iconv over the whole input; an unconvertible sequence is replaced and
// skipped (inputStep bytes of input, replacement appended to the output).
QByteArray convert(const char *to, const char *from, const QByteArray &input, const QByteArray &replacement,
                   bool *ok)
{
    // ok starts true and is cleared when iconv cannot be opened or when any sequence is replaced,
    // so a caller can tell a lossy result from a complete one.
    if (ok)
        *ok = true;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (ok)
            *ok = false;
        return QByteArray();
    }
    QByteArray out;
    out.reserve(input.size() * 2);
    char buffer[4096];
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = size_t(input.size());
    while (inLeft > 0) {
        char *dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, qsizetype(dst - buffer));
        if (rc == size_t(-1)) {
            // E2BIG only means the chunk buffer is full; what was written is already appended, so
            // the loop runs again from the input position iconv left.
            if (errno == E2BIG)
                continue;
            if (ok)
                *ok = false;
            out.append(replacement);
            // Skip one character of the input: one byte, or a whole UTF-8 sequence.
            size_t step = 1;
            if (std::string_view(from) == "UTF-8") {
                const unsigned char lead = static_cast<unsigned char>(*in);
                // A lead byte of 0xE0 or above but below 0xF0, for instance, starts a three-byte
                // sequence, so three bytes are skipped; the step never exceeds the bytes that
                // remain.
                step = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
                step = std::min(step, inLeft);
            }
            in += step;
            inLeft -= step;
            // Resets the conversion state so the skipped bytes leave no partial state behind for
            // the next call.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

QString fromGb18030(const QByteArray &bytes)
{
    bool ok = true;
    const QByteArray utf8 = convert("UTF-8", "GB18030", bytes, QByteArray("\xEF\xBF\xBD"), &ok);
    // Every skipped sequence appends a replacement, so empty output from non-empty input with ok
    // false comes only from iconv_open failing; the bytes are then read as Latin-1 so no text is
    // lost.
    if (utf8.isEmpty() && !bytes.isEmpty() && !ok)
        return QString::fromLatin1(bytes);
    return QString::fromUtf8(utf8);
}

QString decodeText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringDecoder::Utf16LE);
        return dec.decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringDecoder::Utf16BE);
        return dec.decode(bytes.mid(2));
    }
    // A single invalid byte anywhere sends the whole file to GB18030, not just the part around it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromGb18030(bytes);
}

QByteArray toGb18030(const QString &text, bool *ok)
{
    // The text goes through UTF-8 first, so convert's skip by UTF-8 sequence length applies to it.
    return convert("GB18030", "UTF-8", text.toUtf8(), QByteArray("?"), ok);
}

} // namespace TextCodec
