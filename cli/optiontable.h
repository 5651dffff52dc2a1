#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QCommandLineParser;

// One option of corvane-convert, as --help lists it, as the command line
// is checked against it and as the shells complete it.
struct ConverterOption
{
    QString name;          // the long name, without its dashes
    QString shortName;     // one letter, or empty
    QString valueName;     // empty for a switch
    QString help;
    QStringList commands;  // the commands that take it (none: every command); given to another, it is wrong usage
    QString defaultValue;
    // An optional value, for a switch: "--fit", "--fit=V" or "--fit V" when
    // V matches valuePattern (when there is one). The parser knows no
    // optional values, so the value is read from the hidden option
    // valueOption ("fit-box").
    QString valueOption;
    QString valuePattern;
    // What its value may be, as a refusal of another says it: "a number
    // from 0 to 255"; for a list of words, the words (choices).
    QString takes;
    QStringList choices;   // --to's kinds, --cable's cables ...: what completion offers
    // What completes a value that is no choice.
    enum class Completes { Nothing, Files, Folders } completes = Completes::Nothing;
    bool program = false;   // the program's own (--help, --version), answered before any command
};

// Every option, in the order --help lists them.
const QList<ConverterOption> &ConverterOptions();
// The row of a long name; every name asked for is in the table.
const ConverterOption &ConverterOptionNamed(const QString &name);

// Why the value given is not one the option takes: "--fit takes a box
// from 1x1 to 255x255, cover, stretch or none, not \"contain\"".
QString RefusedValue(const QString &option, const QString &given);

// The table's options, and their hidden value options, on the parser.
void AddConverterOptions(QCommandLineParser &parser);

// The arguments with every optional value moved to its value option.
QStringList WithOptionalValues(QStringList arguments);

// Whether the command line gave the option, with or without a value.
bool IsGiven(const QCommandLineParser &parser, const ConverterOption &option);
