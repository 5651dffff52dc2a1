// corvane-completion SHELL FILE: the completion of corvane-convert for
// bash, zsh or fish, made from the converter's command and option tables
// when the program is built, so that a command, an option or a value is
// written in one place and every shell offers it to the commands that
// take it. The viewer's few words (--help, --version, its files) come
// along, as each shell looks for both programs in one file.

#include "canvas/qtbridge.h"
#include "cli/commands.h"
#include "cli/convert.h"
#include "cli/optiontable.h"
#include "codec/tifamily.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdio>
#include <functional>

namespace {

// The tables are UTF-8 std::string; the scripts are made as QString.
QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

QStringList q(const std::vector<std::string> &texts)
{
    QStringList list;
    for (const std::string &text : texts)
        list << q(text);
    return list;
}

// The kinds of TI file, from the family's table, as file names end.
QStringList tiSuffixes()
{
    QStringList suffixes;
    for (const TiKind &kind : TiKinds)
        suffixes << QtText(std::string(kind.id));
    return suffixes;
}

// Every file a picture can come from: the TI kinds, the image files the
// converter writes and those people's images are most often named as.
QStringList pictureSuffixes()
{
    QStringList suffixes = tiSuffixes();
    for (const OutputKind &kind : OutputKinds()) {
        if (kind.format())
            suffixes << q(SuffixOf(kind));
    }
    for (const char *suffix : {"gif", "jpg", "jpeg", "pgm", "ppm", "webp", "tif", "tiff"}) {
        if (!suffixes.contains(QLatin1String(suffix)))
            suffixes << QLatin1String(suffix);
    }
    return suffixes;
}

QString dashed(const ConverterOption &option)
{
    return QStringLiteral("--") + q(option.name);
}

// The option as the command line may spell it: "-o" and "--output".
QStringList spellings(const ConverterOption &option)
{
    QStringList names;
    if (!option.shortName.empty())
        names << u'-' + q(option.shortName);
    return names << dashed(option);
}

bool takesValue(const ConverterOption &option)
{
    return !option.valueName.empty();
}

bool optionalValue(const ConverterOption &option)
{
    return !option.valueOption.empty();
}

// The options a command is offered: its own and those of every command;
// before any command, the program's own and those of every command.
QList<ConverterOption> optionsOf(const QString &command)
{
    QList<ConverterOption> options;
    for (const ConverterOption &option : ConverterOptions()) {
        const bool everyCommand = option.commands.empty() && !option.program;
        if (command.isEmpty() ? option.program || everyCommand
                              : everyCommand || q(option.commands).contains(command))
            options << option;
    }
    return options;
}

QStringList longNames(const QList<ConverterOption> &options)
{
    QStringList names;
    for (const ConverterOption &option : options)
        names << dashed(option);
    return names;
}

QStringList commandNames()
{
    QStringList names;
    for (const ConverterCommand &command : ConverterCommands())
        names << q(command.name);
    return names;
}

// What a short help line says first: up to its first stop.
QString firstWords(const QString &help)
{
    qsizetype end = help.size();
    for (const QString &stop : {QStringLiteral(". "), QStringLiteral("; "), QStringLiteral(": "), QStringLiteral(" ("),
                                QStringLiteral(", ")}) {
        const qsizetype at = help.indexOf(stop);
        if (at > 0 && at < end)
            end = at;
    }
    QString words = help.left(end);
    if (words.endsWith(u'.'))
        words.chop(1);
    return words.replace(u'\'', QLatin1String("\\'"));
}

// A shell's case of the commands by the files they take, each group of
// commands with its action (in the order of ConverterCommand::Operands:
// none, TI files, pictures, any file).
QString operandCases(const QString &indent, const QString &separator, const std::array<QString, 4> &actions)
{
    QList<std::pair<ConverterCommand::Operands, QStringList>> groups;
    for (const ConverterCommand &command : ConverterCommands()) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == command.operands; });
        if (group == groups.end())
            group = groups.insert(groups.end(), {command.operands, {}});
        group->second << q(command.name);
    }
    QString cases;
    for (const auto &[operands, names] : groups)
        cases += QStringLiteral("%1%2) %3 ;;\n").arg(indent, names.join(separator), actions.at(std::size_t(operands)));
    return cases;
}

// What a shell does for the value after an option: offers its words
// (choices, "%1" their list), a file or a folder, or nothing; then returns.
QString valueAction(const ConverterOption &option, const QString &choices, const std::array<QString, 2> &filesAndFolders)
{
    if (!option.choices.empty())
        return choices.arg(q(option.choices).join(u' ')) + QStringLiteral("; return");
    if (option.completes == ConverterOption::Completes::Files)
        return filesAndFolders[0] + QStringLiteral("; return");
    if (option.completes == ConverterOption::Completes::Folders)
        return filesAndFolders[1] + QStringLiteral("; return");
    return QStringLiteral("return");
}

const QString Header = QStringLiteral(
    "%1 completion for corvane-convert and corvane, made from the converter's command and\n"
    "%2 option tables when it was built (cli/completiongenerator.cpp): edit the tables, not this.\n");

QString bash()
{
    const QString ti = tiSuffixes().join(u'|');
    QString script = Header.arg(QStringLiteral("# bash"), QStringLiteral("#"));
    script += QStringLiteral("\n# The kinds the programs read (_filedir takes them in upper case too).\n"
                             "_corvane_ti='%1'\n_corvane_pictures='%2'\n\n")
                  .arg(ti, pictureSuffixes().join(u'|'));
    QStringList valued;
    QString skipOptional;
    QString values;
    for (const ConverterOption &option : ConverterOptions()) {
        const QString names = spellings(option).join(QStringLiteral(" | "));
        if (takesValue(option)) {
            valued << spellings(option);
            const QString action = valueAction(option, QStringLiteral("COMPREPLY=($(compgen -W '%1' -- \"$cur\"))"),
                                               {QStringLiteral("_filedir"), QStringLiteral("_filedir -d")});
            values += QStringLiteral("        %1) %2 ;;\n").arg(names, action);
        } else if (optionalValue(option) && !option.choices.empty()) {
            const QString words = q(option.choices).join(u' ');
            // "--fit=": its words alone; "--fit ": its words or the files.
            values += QStringLiteral("        %1)\n"
                                     "            $split && { COMPREPLY=($(compgen -W '%2' -- \"$cur\")); return; }\n"
                                     "            values='%2'\n"
                                     "            ;;\n").arg(names, words);
            skipOptional += QStringLiteral("            %1) [[ \" %2 \" == *\" ${words[i + 1]} \"* ]] && ((i++)) ;;\n")
                                .arg(names, words);
        }
    }
    script += QStringLiteral("_corvane_convert()\n{\n"
                             "    local cur prev words cword split\n"
                             "    _init_completion -s || return\n\n"
                             "    # The command: the first word that is neither an option nor its value.\n"
                             "    local i command=\n"
                             "    for ((i = 1; i < cword; i++)); do\n"
                             "        case ${words[i]} in\n"
                             "            %1) ((i++)) ;;\n"
                             "%2"
                             "            -*) ;;\n"
                             "            *)\n"
                             "                command=${words[i]}\n"
                             "                break\n"
                             "                ;;\n"
                             "        esac\n"
                             "    done\n\n"
                             "    # A value after its option: one of its words, a file, a folder, or nothing to offer.\n"
                             "    local values=\n"
                             "    case $prev in\n"
                             "%3"
                             "    esac\n"
                             "    $split && return\n\n")
                  .arg(valued.join(QStringLiteral(" | ")), skipOptional, values);
    script += QStringLiteral("    if [[ $cur == -* ]]; then\n        local options\n        case $command in\n");
    for (const ConverterCommand &command : ConverterCommands())
        script += QStringLiteral("            %1) options='%2' ;;\n").arg(q(command.name), longNames(optionsOf(q(command.name))).join(u' '));
    script += QStringLiteral("            *) options='%1' ;;\n"
                             "        esac\n"
                             "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
                             "        return\n"
                             "    fi\n"
                             "    if [[ -z $command ]]; then\n"
                             "        COMPREPLY=($(compgen -W '%2' -- \"$cur\"))\n"
                             "        return\n"
                             "    fi\n"
                             "    case $command in\n")
                  .arg(longNames(optionsOf({})).join(u' '), commandNames().join(u' '));
    script += operandCases(QStringLiteral("        "), QStringLiteral(" | "),
                           {QStringLiteral(":"), QStringLiteral("_filedir \"$_corvane_ti\""),
                            QStringLiteral("_filedir \"$_corvane_pictures\""), QStringLiteral("_filedir")});
    script += QStringLiteral("    esac\n"
                             "    [[ -n $values ]] && COMPREPLY+=($(compgen -W \"$values\" -- \"$cur\"))\n"
                             "} && complete -F _corvane_convert corvane-convert\n\n"
                             "_corvane()\n{\n"
                             "    local cur prev words cword\n"
                             "    _init_completion || return\n"
                             "    if [[ $cur == -* ]]; then\n"
                             "        COMPREPLY=($(compgen -W '--help --version' -- \"$cur\"))\n"
                             "        return\n"
                             "    fi\n"
                             "    _filedir \"$_corvane_pictures\"\n"
                             "} && complete -F _corvane corvane\n");
    return script;
}

QString zsh()
{
    const QString glob = QStringLiteral("'(#i)*.(%1)'");
    QString script = QStringLiteral("#compdef corvane-convert corvane\n") + Header.arg(QStringLiteral("# zsh"), QStringLiteral("#"));
    script += QStringLiteral("\nlocal ti=%1\nlocal pictures=%2\n\n"
                             "if [[ $service == corvane ]]; then\n"
                             "    _arguments '--help[show how the viewer takes its command line]' '--version[show the version]' \\\n"
                             "        \"*:picture file:_files -g '$pictures'\"\n"
                             "    return\n"
                             "fi\n\n")
                  .arg(glob.arg(tiSuffixes().join(u'|')), glob.arg(pictureSuffixes().join(u'|')));
    QStringList valued;
    QString skipOptional;
    QString values;
    QString joined;
    for (const ConverterOption &option : ConverterOptions()) {
        const QString names = spellings(option).join(u'|');
        if (takesValue(option)) {
            valued << spellings(option);
            const QString action = valueAction(option, QStringLiteral("compadd -- %1"),
                                               {QStringLiteral("_files"), QStringLiteral("_files -/")});
            values += QStringLiteral("    %1) %2 ;;\n").arg(names, action);
        } else if (optionalValue(option) && !option.choices.empty()) {
            const QString words = q(option.choices).join(u' ');
            values += QStringLiteral("    %1) values=(%2) ;;\n").arg(names, words);
            joined += QStringLiteral("    %1=*) compset -P '*='; compadd -- %2; return ;;\n").arg(dashed(option), words);
            skipOptional += QStringLiteral("        %1) [[ \" %2 \" == *\" $words[i+1] \"* ]] && ((i++)) ;;\n")
                                .arg(names, words);
        }
    }
    script += QStringLiteral("# The command: the first word that is neither an option nor its value.\n"
                             "local i command\n"
                             "for ((i = 2; i < CURRENT; i++)); do\n"
                             "    case $words[i] in\n"
                             "        %1) ((i++)) ;;\n"
                             "%2"
                             "        -*) ;;\n"
                             "        *) command=$words[i]; break ;;\n"
                             "    esac\n"
                             "done\n\n"
                             "# A value after its option: one of its words, a file, a folder, or nothing to offer.\n"
                             "local -a values\n"
                             "case $words[CURRENT-1] in\n"
                             "%3"
                             "esac\n"
                             "case $PREFIX in\n"
                             "%4"
                             "esac\n"
                             "if [[ $PREFIX == -* ]]; then\n"
                             "    case $command in\n")
                  .arg(valued.join(u'|'), skipOptional, values, joined);
    for (const ConverterCommand &command : ConverterCommands())
        script += QStringLiteral("        %1) compadd -- %2 ;;\n").arg(q(command.name), longNames(optionsOf(q(command.name))).join(u' '));
    script += QStringLiteral("        *) compadd -- %1 ;;\n"
                             "    esac\n"
                             "    return\n"
                             "fi\n"
                             "if [[ -z $command ]]; then\n"
                             "    compadd -- %2\n"
                             "    return\n"
                             "fi\n"
                             "(( $#values )) && compadd -- $values\n"
                             "case $command in\n")
                  .arg(longNames(optionsOf({})).join(u' '), commandNames().join(u' '));
    script += operandCases(QStringLiteral("    "), QStringLiteral("|"),
                           {QStringLiteral(":"), QStringLiteral("_files -g \"$ti\""), QStringLiteral("_files -g \"$pictures\""),
                            QStringLiteral("_files")});
    return script + QStringLiteral("esac\n");
}

QString fish()
{
    QString script = Header.arg(QStringLiteral("# fish"), QStringLiteral("#"));
    QStringList valued;
    QString skipOptional;
    for (const ConverterOption &option : ConverterOptions()) {
        if (takesValue(option))
            valued << spellings(option);
        else if (optionalValue(option) && !option.choices.empty())
            skipOptional += QStringLiteral("            case %1\n"
                                           "                contains -- \"$words[2]\" %2; and set -e words[1]\n")
                                .arg(spellings(option).join(u' '), q(option.choices).join(u' '));
    }
    script += QStringLiteral("\n# The command: the first word that is neither an option nor its value.\n"
                             "function __corvane_convert_command\n"
                             "    set -l words (commandline -opc)\n"
                             "    set -e words[1]\n"
                             "    while set -q words[1]\n"
                             "        switch $words[1]\n"
                             "            case %1\n"
                             "                set -e words[1]\n"
                             "%2"
                             "            case '-*'\n"
                             "            case '*'\n"
                             "                echo $words[1]\n"
                             "                return 0\n"
                             "        end\n"
                             "        set -e words[1]\n"
                             "    end\n"
                             "    return 1\n"
                             "end\n\n"
                             "function __corvane_convert_using\n"
                             "    contains -- (__corvane_convert_command) $argv\n"
                             "end\n\n"
                             "# Folders, and the files of the kinds named, in either case.\n"
                             "function __corvane_files\n"
                             "    set -l token (commandline -ct)\n"
                             "    __fish_complete_directories $token ''\n"
                             "    for file in $token*\n"
                             "        test -f $file; or continue\n"
                             "        contains -- (string lower (string match -r '[^.]*$' -- $file)) $argv; and echo $file\n"
                             "    end\n"
                             "end\n\n"
                             "set -l ti %3\n"
                             "set -l pictures %4\n\n"
                             "complete -c corvane-convert -f\n"
                             "complete -c corvane-convert -n 'not __corvane_convert_command' -a '%5'\n")
                  .arg(valued.join(u' '), skipOptional, tiSuffixes().join(u' '), pictureSuffixes().join(u' '),
                       commandNames().join(u' '));
    const auto complete = [](const QString &condition, const ConverterOption &option) {
        QString line = QStringLiteral("complete -c corvane-convert -n '%1'").arg(condition);
        if (!option.shortName.empty())
            line += QStringLiteral(" -s ") + q(option.shortName);
        line += QStringLiteral(" -l ") + q(option.name);
        if (takesValue(option)) {
            if (!option.choices.empty())
                line += QStringLiteral(" -x -a '%1'").arg(q(option.choices).join(u' '));
            else if (option.completes == ConverterOption::Completes::Files)
                line += QStringLiteral(" -r -F");
            else if (option.completes == ConverterOption::Completes::Folders)
                line += QStringLiteral(" -x -a '(__fish_complete_directories)'");
            else
                line += QStringLiteral(" -x");
        } else if (optionalValue(option) && !option.choices.empty()) {
            // "--fit=": its words; "--fit " below: its words or the files.
            line += QStringLiteral(" -a '%1'").arg(q(option.choices).join(u' '));
        }
        return line + QStringLiteral(" -d '%1'\n").arg(firstWords(q(option.help)));
    };
    for (const ConverterOption &option : optionsOf({}))
        script += complete(QStringLiteral("not __corvane_convert_command"), option);
    for (const ConverterCommand &command : ConverterCommands()) {
        const QString condition = QStringLiteral("__corvane_convert_using %1").arg(q(command.name));
        for (const ConverterOption &option : optionsOf(q(command.name))) {
            script += complete(condition, option);
            if (optionalValue(option) && !option.choices.empty()) {
                script += QStringLiteral("complete -c corvane-convert -n '%1; and string match -q -- %2 (commandline -opc)[-1]' "
                                         "-a '%3'\n")
                              .arg(condition, dashed(option), q(option.choices).join(u' '));
            }
        }
        switch (command.operands) {
        case ConverterCommand::Operands::TiFiles:
            script += QStringLiteral("complete -c corvane-convert -n '%1' -a \"(__corvane_files $ti)\"\n").arg(condition);
            break;
        case ConverterCommand::Operands::Pictures:
            script += QStringLiteral("complete -c corvane-convert -n '%1' -a \"(__corvane_files $pictures)\"\n").arg(condition);
            break;
        case ConverterCommand::Operands::AnyFile:
            script += QStringLiteral("complete -c corvane-convert -n '%1' -F\n").arg(condition);
            break;
        case ConverterCommand::Operands::None:
            break;
        }
    }
    script += QStringLiteral("\ncomplete -c corvane -l help -d 'how the viewer takes its command line'\n"
                             "complete -c corvane -l version -d 'the version'\n"
                             "complete -c corvane -f -a \"(__corvane_files $pictures)\"\n");
    return script;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::pair<const char *, std::function<QString()>> shells[] = {{"bash", bash}, {"zsh", zsh}, {"fish", fish}};
    if (argc == 3) {
        for (const auto &[name, make] : shells) {
            if (qstrcmp(argv[1], name) != 0)
                continue;
            QFile file(QString::fromLocal8Bit(argv[2]));
            const QByteArray script = make().toUtf8();
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(script) == script.size() && file.flush())
                return 0;
            std::fprintf(stderr, "corvane-completion: %s: %s\n", argv[2], qPrintable(file.errorString()));
            return 1;
        }
    }
    std::fprintf(stderr, "usage: corvane-completion bash|zsh|fish FILE\n");
    return 2;
}
