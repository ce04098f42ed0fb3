#include "cli/command_line.h"

#include "core/cp1254.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace qvt::cli {

namespace {

constexpr qsizetype kWidth = 79; // help lines are wrapped to this
constexpr qsizetype kWidestOptionColumn = 28;

// Arguments are decoded with QFile::decodeName; file names go on, and texts
// out, encoded back with QFile::encodeName, the way the file layer takes them.
std::string bytesOf(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

void print(FILE* out, const QString& text)
{
    const std::string bytes = bytesOf(text);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
}

// The words in lines that end by column kWidth, for text that starts at
// column `indent`; every line after the first starts with as many blanks. A
// word longer than a line stays whole.
QString wrapWords(const QStringList& words, qsizetype indent)
{
    QString text;
    qsizetype column = indent;
    bool lineStarted = false;
    for (const QString& word : words) {
        if (lineStarted && column + 1 + word.size() > kWidth) {
            text += '\n' + QString(indent, ' ');
            column = indent;
            lineStarted = false;
        }
        if (lineStarted) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
        lineStarted = true;
    }
    return text;
}

// Text wrapped to kWidth; a line that starts with a blank (an example) is
// kept as it is.
QString wrapText(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split('\n')) {
        if (line.startsWith(' ') || line.isEmpty())
            lines << line;
        else
            lines << wrapWords(line.split(' ', Qt::SkipEmptyParts), 0);
    }
    return lines.join('\n');
}

QString dashed(const QString& name)
{
    return (name.size() == 1 ? "-" : "--") + name;
}

// "-o IMAGE", "--port PORT", "--fast": how the usage line shows an option.
QString optionInUsage(const Option& option)
{
    QString text = dashed(option.names.first());
    if (!option.valueName.isEmpty())
        text += ' ' + option.valueName;
    return option.required ? text : '[' + text + ']';
}

QString usageLine(const Command& command)
{
    const QString start = "usage: qvt " + command.name;
    QStringList words;
    for (const Argument& argument : command.arguments)
        words << argument.name;
    for (const Option& option : command.options)
        words << optionInUsage(option);
    return start + (words.isEmpty() ? QString() : ' ' + wrapWords(words, start.size() + 1));
}

// Two columns: the names at the left, each description wrapped beside them.
QString table(const QList<std::pair<QString, QString>>& rows)
{
    qsizetype column = 0;
    for (const auto& [left, right] : rows)
        if (left.size() <= kWidestOptionColumn)
            column = std::max(column, left.size());
    column += 2;
    QString text;
    for (const auto& [left, right] : rows) {
        text += left;
        if (left.size() + 2 > column)
            text += '\n' + QString(column, ' ');
        else
            text += QString(column - left.size(), ' ');
        text += wrapWords(right.split(' ', Qt::SkipEmptyParts), column) + '\n';
    }
    return text;
}

const Option kHelpOption{{"h", "help"}, {}, "show this help", {}, false};

QString helpText(const Command& command)
{
    QList<std::pair<QString, QString>> arguments;
    for (const Argument& argument : command.arguments)
        arguments.append({"  " + argument.name, argument.description});
    QList<std::pair<QString, QString>> options;
    std::vector<Option> all = command.options;
    all.push_back(kHelpOption);
    for (const Option& option : all) {
        QStringList names;
        for (const QString& name : option.names)
            names << dashed(name);
        // Long names line up under those of options with a short one (-h has).
        QString left = (option.names.first().size() > 1 ? "      " : "  ") + names.join(", ");
        if (!option.valueName.isEmpty())
            left += ' ' + option.valueName;
        QString description = option.description;
        if (!option.defaultValue.isEmpty())
            description += " (default " + option.defaultValue + ")";
        options.append({left, description});
    }

    QString text = usageLine(command) + "\n\n";
    if (!command.description.isEmpty())
        text += wrapText(command.description) + "\n\n";
    if (!arguments.isEmpty())
        text += "arguments:\n" + table(arguments) + '\n';
    text += "options:\n" + table(options) + '\n';
    text += wrapText("Exit status: " + command.exitStatus) + '\n';
    return text;
}

void printToolUsage(FILE* out, std::span<const Command* const> commands)
{
    QString text = "usage: qvt COMMAND [ARGS]\n\ncommands:\n";
    for (const Command* command : commands)
        text += QString("  %1 %2\n").arg(command->name, -9).arg(command->summary);
    text += "\n'qvt COMMAND --help' describes a command.\n";
    print(out, text);
}

// Text for troff: backslashes and dashes escaped, and a line that would start
// with a control character made plain.
QString troff(const QString& text)
{
    QString out = text;
    out.replace('\\', "\\e").replace('-', "\\-");
    QStringList lines = out.split('\n');
    for (QString& line : lines)
        if (line.startsWith('.') || line.startsWith('\''))
            line.prepend("\\&");
    return lines.join('\n');
}

// A command's description as paragraphs; lines that start with a blank (the
// examples) are set as they stand.
QString manDescription(const QString& description)
{
    QString out;
    bool example = false;
    for (const QString& line : description.split('\n')) {
        const bool exampleLine = line.startsWith(' ');
        if (exampleLine && !example)
            out += ".PP\n.RS\n.nf\n";
        else if (!exampleLine && example)
            out += line.isEmpty() ? ".fi\n.RE\n" : ".fi\n.RE\n.PP\n";
        if (line.isEmpty() && !example)
            out += ".PP\n";
        else if (!line.isEmpty())
            out += troff(exampleLine ? line.trimmed() : line) + '\n';
        example = exampleLine;
    }
    if (example)
        out += ".fi\n.RE\n";
    return out;
}

QString manOption(const Option& option)
{
    QStringList names;
    for (const QString& name : option.names)
        names << "\\fB" + troff(dashed(name)) + "\\fR";
    QString item = names.join(", ");
    if (!option.valueName.isEmpty())
        item += " \\fI" + troff(option.valueName) + "\\fR";
    QString description = option.description;
    if (!option.defaultValue.isEmpty())
        description += " (default " + option.defaultValue + ")";
    if (option.required)
        description += " (required)";
    return ".TP\n" + item + '\n' + troff(description) + '\n';
}

const Option* findOption(const Command& command, const QString& name)
{
    for (const Option& option : command.options)
        if (option.names.contains(name))
            return &option;
    return nullptr;
}

// Why QCommandLineParser refused `args`, said in this tool's words. Options
// it does not know come first; then an option without its value, or a switch
// given one.
QString parseFailure(const Command& command, const QCommandLineParser& parser, const QStringList& args)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return "unknown option " + dashed(unknown.first());
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == "--")
            break;
        if (arg.startsWith("--")) {
            const qsizetype equals = arg.indexOf('=');
            const Option* option = findOption(command, arg.mid(2, equals < 0 ? -1 : equals - 2));
            if (!option)
                continue;
            if (option->valueName.isEmpty() && equals >= 0)
                return arg.left(equals) + " takes no value";
            if (!option->valueName.isEmpty() && equals < 0 && ++i >= args.size())
                return arg + " needs a value";
        } else if (arg.startsWith('-') && arg.size() > 1) {
            // Short options may be run together ("-qo IMAGE"); one that takes a
            // value takes the rest of the word, or else the next argument.
            for (qsizetype k = 1; k < arg.size(); ++k) {
                const Option* option = findOption(command, arg.mid(k, 1));
                if (!option || option->valueName.isEmpty())
                    continue;
                if (k + 1 == arg.size() && ++i >= args.size())
                    return dashed(arg.mid(k, 1)) + " needs a value";
                break;
            }
        }
    }
    QString reason = parser.errorText();
    if (reason.endsWith('.'))
        reason.chop(1);
    return reason.isEmpty() ? QString("bad arguments") : reason;
}

int runCommand(const Command& command, const QStringList& args)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    std::vector<Option> all = command.options;
    all.push_back(kHelpOption);
    for (const Option& option : all) {
        QCommandLineOption o(option.names, option.description, option.valueName, option.defaultValue);
        parser.addOption(o);
    }
    const bool parsed = parser.parse(QStringList{"qvt"} + args);
    const Invocation invocation(command, parser);

    if (parser.isSet("help")) {
        print(stdout, helpText(command));
        return 0;
    }
    if (!parsed)
        return invocation.badArgument(parseFailure(command, parser, args));
    for (const Option& option : command.options)
        if (option.required && !parser.isSet(option.names.first()))
            return invocation.badArgument(dashed(option.names.last()) + " is required");
    const QStringList positional = parser.positionalArguments();
    if (positional.size() < qsizetype(command.arguments.size()))
        return invocation.badArgument("missing " + command.arguments[std::size_t(positional.size())].name);
    if (positional.size() > qsizetype(command.arguments.size()))
        return invocation.badArgument("unexpected argument " + positional[qsizetype(command.arguments.size())]);
    return command.run(invocation);
}

} // namespace

QString manPage(std::span<const Command* const> commands)
{
    QString page = ".TH QVT 1 \"\" \"qvt " QVT_VERSION "\" \"User Commands\"\n"
                   ".SH NAME\n"
                   "qvt \\- compile, check, upload and try out programs of the QVT handheld data terminal\n"
                   ".SH SYNOPSIS\n"
                   ".B qvt\n"
                   ".I COMMAND\n"
                   "[\\fIARGS\\fR]\n"
                   ".br\n"
                   ".B qvt help\n"
                   "[\\fICOMMAND\\fR]\n"
                   ".br\n"
                   ".B qvt \\-\\-version\n"
                   ".SH DESCRIPTION\n"
                   "The command\\-line tool of the QVT designer works on the project files (.zmk) that\n"
                   ".BR qvt\\-designer (1)\n"
                   "writes, without its windows.\n"
                   "Each command below is also described by\n"
                   ".BI \"qvt \" COMMAND \" \\-\\-help\" .\n"
                   "A bad argument is reported on standard error as\n"
                   ".RI \"qvt \" COMMAND \": \" REASON\n";
    page += "followed by the command's usage line, with exit status " + QString::number(kBadArguments) + ".\n";
    page += ".SH COMMANDS\n";
    for (const Command* command : commands) {
        page += ".SS " + troff(usageLine(*command).mid(QStringLiteral("usage: ").size()).simplified()) + '\n';
        page += troff(command->summary.left(1).toUpper() + command->summary.mid(1)) + ".\n";
        if (!command->description.isEmpty())
            page += ".PP\n" + manDescription(command->description);
        for (const Argument& argument : command->arguments)
            page += ".TP\n\\fI" + troff(argument.name) + "\\fR\n" + troff(argument.description) + '\n';
        for (const Option& option : command->options)
            page += manOption(option);
        page += ".PP\nExit status: " + troff(command->exitStatus) + '\n';
    }
    page += ".SH SEE ALSO\n"
            ".BR qvt\\-designer (1)\n";
    return page;
}

Invocation::Invocation(const Command& command, const QCommandLineParser& parser) : command_(command), parser_(parser) {}

bool Invocation::isSet(const QString& option) const
{
    return parser_.isSet(option);
}

QString Invocation::value(const QString& option) const
{
    return parser_.value(option);
}

std::string Invocation::path(const QString& option) const
{
    return bytesOf(parser_.value(option));
}

std::string Invocation::argument(qsizetype index) const
{
    return bytesOf(parser_.positionalArguments().value(index));
}

bool Invocation::number(const QString& option, int low, int high, int& value) const
{
    bool ok = false;
    const int v = parser_.value(option).toInt(&ok);
    if (!ok || v < low || v > high)
        return false;
    value = v;
    return true;
}

int Invocation::badArgument(const QString& reason) const
{
    print(stderr, "qvt " + command_.name + ": " + reason + '\n' + usageLine(command_) + '\n');
    return kBadArguments;
}

void Invocation::error(std::string_view text) const
{
    const std::string name = command_.name.toStdString();
    std::fprintf(stderr, "qvt %s: %.*s\n", name.c_str(), int(text.size()), text.data());
}

int runTool(int argc, char** argv, std::span<const Command* const> commands)
{
    // A command that paints has made its QGuiApplication already (main.cpp).
    std::optional<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app.emplace(argc, argv);
    QCoreApplication::setApplicationName("qvt");

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QFile::decodeName(argv[i]);
    if (args.isEmpty()) {
        printToolUsage(stderr, commands);
        return kBadArguments;
    }
    const QString first = args.takeFirst();
    // Not in the help: it writes the manual page, for the packagers.
    if (first == "--man-page") {
        print(stdout, manPage(commands));
        return 0;
    }
    if (first == "--version") {
        std::printf("qvt %s\n", QVT_VERSION);
        return 0;
    }
    const bool help = first == "--help" || first == "-h" || first == "help";
    // `qvt help COMMAND` is `qvt COMMAND --help`.
    const QString wanted = help && !args.isEmpty() ? args.first() : first;
    for (const Command* command : commands)
        if (command->name == wanted)
            return runCommand(*command, help ? QStringList{"--help"} : args);
    if (help && args.isEmpty()) {
        printToolUsage(stdout, commands);
        return 0;
    }
    print(stderr, "qvt: unknown command '" + wanted + "'\n");
    printToolUsage(stderr, commands);
    return kBadArguments;
}

void AppendJsonString(std::string& out, std::string_view bytes)
{
    out.push_back('"');
    for (char c : fromCp1254(bytes).toStdString()) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20 || u == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

} // namespace qvt::cli
