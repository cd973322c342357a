// slipdeck-address: parses address texts from scripts into waybill fields,
// one JSON object per record, without a window.

#include "cli/AddressCommand.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Standard input is read only when no file is named.
    bool fromStdin = true;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--run-path")) {
            ++i;
            continue;
        }
        if (!args.at(i).startsWith(QLatin1String("-")) || args.at(i) == QLatin1String("-"))
            fromStdin = args.at(i) == QLatin1String("-");
        if (args.at(i) == QLatin1String("-h") || args.at(i) == QLatin1String("--help"))
            fromStdin = false;
    }
    QByteArray input;
    if (fromStdin) {
        QFile in;
        if (in.open(stdin, QIODevice::ReadOnly))
            input = in.readAll();
    }
    QByteArray out;
    QString err;
    const int status = AddressCommand::run(args, input, out, err);
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    const QByteArray e = err.toLocal8Bit();
    std::fwrite(e.constData(), 1, size_t(e.size()), stderr);
    return status;
}
