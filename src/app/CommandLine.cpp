/*
 * Turns the arguments into an address to play, an exit code, or neither, which opens the window
 * without playing. Whatever ends the program is printed here, and the caller only has to return
 * the code.
 */
#include "app/CommandLine.h"

#include "core/Version.h"
#include "ui/QtText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

constexpr int WrongUsage = 2;

void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

CommandLine ReadCommandLine(const std::vector<const char*>& arguments)
{
    QCoreApplication::setApplicationName("clipscope");
    QCoreApplication::setApplicationVersion(ProgramVersion);
    QCommandLineParser parser;
    parser.setApplicationDescription("Looks up a video: details, cover, comments and playback.");
    const QCommandLineOption help({"h", "help"}, "Displays this help.");
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument("address", "The address of a video page, played at once.", "[address]");

    QStringList words;
    for (const char* argument : arguments)
        words << QString::fromLocal8Bit(argument);
    // Unlike process, parse returns on a wrong option instead of ending the program, so the
    // message and exit code stay in this function's hands.
    if (!parser.parse(words)) {
        Print(stderr, "clipscope: " + parser.errorText() + "\nTry 'clipscope --help'.\n");
        return {std::nullopt, WrongUsage};
    }
    // Help is tested before the version and the number of addresses, so "-h a b" prints help and
    // gives 0, not an error.
    if (parser.isSet(help)) {
        // The usage line names the program as it is installed, however it was started.
        QString text = parser.helpText();
        // Everything before " [options]" is replaced: "Usage: /opt/bin/clipscope [options]"
        // becomes "Usage: clipscope [options]". The options added above make the parser write that
        // marker.
        text.replace(0, text.indexOf(" [options]"), "Usage: clipscope");
        Print(stdout, text);
        return {std::nullopt, 0};
    }
    if (parser.isSet(version)) {
        Print(stdout, QStringLiteral("clipscope %1\n").arg(ProgramVersion));
        return {std::nullopt, 0};
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        Print(stderr, "clipscope: one address at most\nTry 'clipscope --help'.\n");
        return {std::nullopt, WrongUsage};
    }
    if (positional.isEmpty())
        return {};
    return {FromQString(positional.constFirst()), std::nullopt};
}
