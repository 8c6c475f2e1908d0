/*
 * Decides whether a run opens the window or works headless, and runs the headless cases. A first
 * argument that does not start with '-' is looked up in the subcommand table and run with argv
 * moved on by one. Otherwise Qt's parser handles --help and --version. Exit codes: 0 for help or
 * version, kUsageError for an unknown subcommand or option, and 1 when a subcommand throws
 * std::bad_alloc.
 */
#include "app/shell/CommandLine.h"

#include "app/shell/AppIdentity.h"
#include "upload/protocol/ShownText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <new>

namespace pelmar41 {
namespace {

// Compares names exactly, in table order. Returns null when no entry matches, which RunHeadless
// reports as an unknown command.
const Subcommand* FindSubcommand(std::string_view name) {
    const auto table = Subcommands();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [name](const Subcommand& s) { return s.name == name; });
    return found == table.end() ? nullptr : &*found;
}

// One usage line per table entry, in the table's order, then the description and the options.
QString HelpText() {
    QString text = QStringLiteral("Usage: pelmar41                    open the window\n"
                                  "       pelmar41 --help | --version\n");
    for (const Subcommand& subcommand : Subcommands()) {
        text += QStringLiteral("       pelmar41 ") +
                QString::fromUtf8(subcommand.synopsis.data(),
                                  static_cast<qsizetype>(subcommand.synopsis.size())) +
                QLatin1Char('\n');
    }
    text +=
        QStringLiteral("\nPelmar41 uploads the event log of a breath-alcohol ignition interlock "
                       "and builds its reports.\nThe commands above run without a display.\n"
                       "\nOptions:\n"
                       "  -h, --help     Show this help.\n"
                       "  -v, --version  Show the version.\n");
    return text;
}

// Reached only when the first argument is empty or starts with '-'. The parser reads
// QCoreApplication::arguments(), so the application must exist first; SetApplicationIdentity
// supplies the version that --version prints.
int RunOptions(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    SetApplicationIdentity();
    QCommandLineParser parser;
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    QTextStream out(stdout);
    QTextStream err(stderr);
    // An option the parser does not know, such as "-x", fails here.
    if (!parser.parse(QCoreApplication::arguments())) {
        err << QString::fromStdString(
            MessageLines(parser.errorText().toStdString() + "\nTry 'pelmar41 --help'."));
        return kUsageError;
    }
    if (parser.isSet(help)) {
        out << HelpText();
        return 0;
    }
    if (parser.isSet(version)) {
        out << kProgramName << ' ' << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    // The arguments parsed but asked for neither help nor the version.
    err << "pelmar41: unexpected arguments\npelmar41: Try 'pelmar41 --help'.\n";
    return kUsageError;
}

// `pelmar41 upload --help` (or -h anywhere after the subcommand's name).
bool AsksForHelp(int argc, char* argv[]) {
    // Starts at 2 to skip the program's and the subcommand's names. Any later "-h" counts, even
    // one given as another option's value.
    for (int i = 2; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            return true;
        }
    }
    return false;
}

} // namespace

// argv is not looked at: any argument at all, even an unknown one, means a headless run.
bool WantsGui(int argc, char* /*argv*/[]) {
    return argc <= 1;
}

int RunHeadless(int argc, char* argv[]) {
    // With no arguments, first is empty and the call goes on to RunOptions.
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (!first.empty() && first.front() != '-') {
        if (const Subcommand* subcommand = FindSubcommand(first)) {
            if (AsksForHelp(argc, argv)) {
                std::printf("Usage: pelmar41 %.*s\n", static_cast<int>(subcommand->synopsis.size()),
                            subcommand->synopsis.data());
                return 0;
            }
            // Out of memory (a huge log): a message and exit 1, not an abort.
            try {
                // argv + 1 makes the subcommand's name its argv[0], and argc - 1 counts the same
                // arguments.
                return subcommand->run(argc - 1, argv + 1);
            } catch (const std::bad_alloc&) {
                std::fprintf(stderr, "pelmar41: not enough memory: the %.*s command was stopped\n",
                             static_cast<int>(first.size()), first.data());
                return 1;
            }
        }
        std::fprintf(stderr, "pelmar41: unknown command '%.*s'\npelmar41: Try 'pelmar41 --help'.\n",
                     static_cast<int>(first.size()), first.data());
        return kUsageError;
    }
    return RunOptions(argc, argv);
}

} // namespace pelmar41
