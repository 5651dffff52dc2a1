// How corvane-convert reads its command line: long and short options,
// values joined or apart, clustered switches, "--", and what it says of
// a command line it cannot read. Hostile arguments among them: a value
// missing at the end, empty, or looking like an option; a repeated
// option; bytes that are no UTF-8 (a file name may hold any).

#include "cli/argumentparser.h"
#include "cli/request.h"

#include <QTest>

#include <string>
#include <vector>

namespace {

ArgumentParser smallParser()
{
    ArgumentParser parser;
    parser.addOption({{"o", "output"}, "FILE", "Where to write.", {}});
    parser.addOption({{"q", "quiet"}, {}, "Says nothing.", {}});
    parser.addOption({{"v", "verbose"}, {}, "Says more.", {}});
    parser.addOption({{"size"}, "N", "How large.", "128"});
    parser.addOption({{"secret"}, "VALUE", {}, {}, true});
    parser.addPositional({"files", "The files.", "FILE..."});
    return parser;
}

// What the parser made of a command line, as one line: each option given
// with its value, then the files; or its error.
std::string outcome(const std::vector<std::string> &arguments)
{
    ArgumentParser parser = smallParser();
    std::vector<std::string> line{"corvane-convert"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    if (!parser.parse(line))
        return "error: " + parser.errorText();
    std::string text;
    for (const char *name : {"output", "quiet", "verbose", "size", "secret"}) {
        if (!parser.isSet(name))
            continue;
        text += name;
        if (std::string(name) != "quiet" && std::string(name) != "verbose")
            text += "=[" + parser.value(name) + "]";
        text += " ";
    }
    text += "files:";
    for (const std::string &file : parser.positionalArguments())
        text += " [" + file + "]";
    return text;
}

QByteArrayList bytesOf(const std::vector<std::string> &texts)
{
    QByteArrayList list;
    for (const std::string &text : texts)
        list << QByteArray::fromStdString(text);
    return list;
}

std::vector<std::string> textsOf(const QByteArrayList &list)
{
    std::vector<std::string> texts;
    for (const QByteArray &bytes : list)
        texts.push_back(bytes.toStdString());
    return texts;
}

} // namespace

class TestOptionParsing : public QObject
{
    Q_OBJECT

private slots:
    void readsTheCommandLine_data();
    void readsTheCommandLine();
    void givesTheDefaultUntilGiven();
    void helpListsVisibleOptionsWrapped();
    void keepsFileNamesByteForByte();
};

void TestOptionParsing::readsTheCommandLine_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("expected");

    const auto row = [](const char *name, const std::vector<std::string> &arguments, const std::string &expected) {
        QTest::newRow(name) << bytesOf(arguments) << QByteArray::fromStdString(expected);
    };
    row("nothing", {}, "files:");
    row("long value joined", {"--output=a.png"}, "output=[a.png] files:");
    row("long value apart", {"--output", "a.png"}, "output=[a.png] files:");
    row("short value apart", {"-o", "a.png"}, "output=[a.png] files:");
    row("short value joined", {"-oa.png"}, "output=[a.png] files:");
    row("short value after =", {"-o=a.png"}, "output=[a.png] files:");
    row("value holding =", {"--output=a=b"}, "output=[a=b] files:");
    row("switches clustered", {"-qv"}, "quiet verbose files:");
    row("cluster ending in a value's option", {"-qo", "a.png"}, "output=[a.png] quiet files:");
    row("cluster's rest as the value", {"-qoa.png"}, "output=[a.png] quiet files:");
    row("options after files", {"in.92i", "-q", "out.png"}, "quiet files: [in.92i] [out.png]");
    row("dash is a file", {"-", "-q"}, "quiet files: [-]");
    row("double dash ends the options", {"-q", "--", "-v", "--output=x", "--"},
        "quiet files: [-v] [--output=x] [--]");
    row("value of a value's option", {"--size", "64"}, "size=[64] files:");
    row("hidden option read", {"--secret=3x3"}, "secret=[3x3] files:");
    // Hostile: what a value is, however it looks.
    row("long value missing at the end", {"a", "--output"}, "error: Missing value after '--output'.");
    row("short value missing at the end", {"-o"}, "error: Missing value after '-o'.");
    row("cluster's value missing at the end", {"-qo"}, "error: Missing value after '-qo'.");
    row("empty value joined", {"--output="}, "output=[] files:");
    row("empty value apart", {"--output", ""}, "output=[] files:");
    row("empty short value after =", {"-o="}, "output=[] files:");
    row("value beginning with a dash", {"--output", "-q"}, "output=[-q] files:");
    row("double dash as a value", {"-o", "--", "-q"}, "output=[--] quiet files:");
    row("repeated option: the last value", {"-o", "a", "--output=b", "-oc"}, "output=[c] files:");
    row("repeated switch", {"-q", "--quiet", "-qq"}, "quiet files:");
    row("empty argument is a file", {""}, "files: []");
    // What it says of a command line it cannot read.
    row("unknown long option", {"--nope"}, "error: Unknown option 'nope'.");
    row("unknown long option with a value", {"--nope=3"}, "error: Unknown option 'nope'.");
    row("unknown short option", {"-x"}, "error: Unknown option 'x'.");
    row("unknown options in a cluster", {"-xqy"}, "error: Unknown options: x, y.");
    row("unknown options in turn", {"--nope", "-x"}, "error: Unknown options: nope, x.");
    row("switch given a value", {"--quiet=yes"}, "error: Unexpected value after '--quiet'.");
    row("short switch given a value", {"-q=yes"}, "error: Unexpected value after '-q'.");
    row("single dash long name taking a value", {"-output"}, "output=[utput] files:");
    row("single dash long name of switches", {"-quiet"}, "error: Unknown options: u, i, e, t.");
    row("three dashes", {"---output=a"}, "error: Unknown option '-output'.");
    // Bytes that are no UTF-8 pass as they are; an option of them is unknown.
    row("non-UTF-8 file", {"\xFF\xFEpic.92i"}, "files: [\xFF\xFEpic.92i]");
    row("non-UTF-8 value", {"--output=\xC3(.png"}, "output=[\xC3(.png] files:");
    row("non-UTF-8 short option", {"-\xFF"}, "error: Unknown option '\xFF'.");
    row("non-UTF-8 long option", {"--out\x80put"}, "error: Unknown option 'out\x80put'.");
}

void TestOptionParsing::readsTheCommandLine()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(outcome(textsOf(arguments))), expected);
}

void TestOptionParsing::givesTheDefaultUntilGiven()
{
    ArgumentParser parser = smallParser();
    QVERIFY(parser.parse({"corvane-convert", "a"}));
    QVERIFY(!parser.isSet("size"));
    QCOMPARE(parser.value("size"), std::string("128"));
    QCOMPARE(parser.value("output"), std::string());
    QVERIFY(parser.parse({"corvane-convert", "--size=7"}));
    QCOMPARE(parser.value("size"), std::string("7"));
    // A parser read again forgets the command line before.
    QVERIFY(parser.parse({"corvane-convert"}));
    QCOMPARE(parser.value("size"), std::string("128"));
    QVERIFY(!parser.isSet("size"));
}

// The usage line, the options but a hidden one, their values' names, and
// a description too long for its line broken at a space.
void TestOptionParsing::helpListsVisibleOptionsWrapped()
{
    ArgumentParser parser = smallParser();
    parser.setDescription("Converts pictures.");
    parser.addOption({{"long-one"}, {},
                      "A description long enough to need a second line beside the names, broken at the last space "
                      "before the edge.",
                      {}});
    QCOMPARE(QByteArray::fromStdString(parser.helpText("corvane-convert")),
             QByteArray("Usage: corvane-convert [options] FILE...\n"
                        "Converts pictures.\n"
                        "\n"
                        "Options:\n"
                        "  -o, --output <FILE>  Where to write.\n"
                        "  -q, --quiet          Says nothing.\n"
                        "  -v, --verbose        Says more.\n"
                        "  --size <N>           How large.\n"
                        "  --long-one           A description long enough to need a second line beside\n"
                        "                       the names, broken at the last space before the edge.\n"
                        "\n"
                        "Arguments:\n"
                        "  files                The files.\n"));
}

// Through the converter's own table: a file named in bytes that are no
// UTF-8 reaches the command as those bytes, and "--" lets a file look
// like an option.
void TestOptionParsing::keepsFileNamesByteForByte()
{
    const CommandLine line = ParseCommandLine({"corvane-convert", "info", "\xFF.92i", "--", "-q.92i"});
    QCOMPARE(int(line.outcome), int(CommandLine::Outcome::Run));
    QCOMPARE(bytesOf(line.request.files), (QByteArrayList{"\xFF.92i", "-q.92i"}));
    QVERIFY(!line.request.quiet);

    const CommandLine unknown = ParseCommandLine({"corvane-convert", "info", "--\xFF", "a.92i"});
    QCOMPARE(int(unknown.outcome), int(CommandLine::Outcome::WrongUsage));
    QCOMPARE(QByteArray::fromStdString(unknown.text), QByteArray("Unknown option '\xFF'."));
}

QTEST_GUILESS_MAIN(TestOptionParsing)
#include "tst_optionparsing.moc"
