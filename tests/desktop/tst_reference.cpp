#include "installedtree.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// "-o, --output FILE" for every option --help lists.
QStringList helpOptions(const QByteArray &help)
{
    static const QRegularExpression option(QStringLiteral(R"(^  (?:(-\w), )?(--[\w-]+)(?: <([\w-]+)>)?(?:\s|$))"));
    QStringList options;
    for (const QString &line : QString::fromUtf8(help).split(u'\n')) {
        const QRegularExpressionMatch m = option.match(line);
        if (!m.hasMatch())
            continue;
        QString entry = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1) + QStringLiteral(", ") + m.captured(2);
        if (!m.captured(3).isEmpty())
            entry += u' ' + m.captured(3);
        options << entry;
    }
    return options;
}

// The roff source of a section: its lines from .SH NAME to the next .SH.
QStringList section(const QStringList &page, const QString &name)
{
    const qsizetype start = page.indexOf(QStringLiteral(".SH ") + name);
    if (start < 0)
        return {};
    QStringList lines;
    for (qsizetype i = start + 1; i < page.size() && !page.at(i).startsWith(QLatin1String(".SH ")); ++i)
        lines << page.at(i);
    return lines;
}

// The tags of a section's .TP entries, as plain text: "\fB\-o\fR, ..."
// reads "-o, ...", and an optional value ("[=\fIWxH\fR]") is left out, as
// --help leaves it out.
QStringList tags(const QStringList &lines)
{
    static const QRegularExpression optional(QStringLiteral(R"(\[=[^\]]*\])"));
    static const QRegularExpression font(QStringLiteral(R"(\\f[BIRP])"));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines.at(i) != u".TP")
            continue;
        QString tag = lines.at(i + 1);
        if (tag.startsWith(QLatin1String(".B ")))
            tag = tag.mid(3);
        entries << tag.remove(optional).remove(font).replace(QLatin1String("\\-"), QLatin1String("-")).trimmed();
    }
    return entries;
}

// How an entry the page lacks is written there.
QString roffEntry(const QString &option)
{
    QString roff = option;
    roff.replace(u'-', QLatin1String("\\-"));
    static const QRegularExpression names(QStringLiteral(R"((\\-[\\\w-]+))"));
    roff.replace(names, QStringLiteral("\\fB\\1\\fR"));
    static const QRegularExpression value(QStringLiteral(R"( ([A-Z][\w-]*)$)"));
    roff.replace(value, QStringLiteral(" \\fI\\1\\fR"));
    return QStringLiteral(".TP\n") + roff + QStringLiteral("\nWhat it does.");
}

} // namespace

// What the shell and man know of the installed programs.
class TestReference : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void manPage_data();
    void manPage();
    void bashCompletion_data();
    void bashCompletion();
    void fishCompletion_data();
    void fishCompletion();
    void zshCompletionParses();
    void zshCompletion_data();
    void zshCompletion();
    void viewerWithoutDisplay();

private:
    InstalledTree m_tree;
    QTemporaryDir m_files;
};

void TestReference::initTestCase()
{
    QVERIFY(m_files.isValid());
    const QByteArray failure = m_tree.install();
    QVERIFY2(failure.isEmpty(), failure.constData());
    // Files of every sort for the completion to choose from.
    QDir files(m_files.path());
    QVERIFY(files.mkdir(QStringLiteral("sub")));
    for (const char *name : {"a.92i", "B.8XI", "c.png", "d.txt", "e.8ca"}) {
        QFile file(files.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void TestReference::manPage_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("corvane-convert") << "corvane-convert";
    QTest::newRow("corvane") << "corvane";
}

void TestReference::manPage()
{
    QFETCH(QString, program);
    // man finds the installed page by the program's name.
    QProcessEnvironment environment = m_tree.environment();
    environment.insert(QStringLiteral("MANPATH"), m_tree.path(QStringLiteral("share/man")));
    const ToolRun where = RunTool(QStringLiteral("man"), {QStringLiteral("-w"), program}, environment);
    QVERIFY2(where.exitCode == 0, where.err.constData());
    const QString path = QString::fromUtf8(where.out).trimmed();
    QCOMPARE(path, m_tree.path(QStringLiteral("share/man/man1/%1.1.gz").arg(program)));
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    const ToolRun shown = RunTool(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-P"), QStringLiteral("cat"), program},
                                  environment);
    QVERIFY2(shown.exitCode == 0 && shown.err.isEmpty(), shown.err.constData());
    QVERIFY(shown.out.contains("EXAMPLES"));

    const ToolRun source = RunTool(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
    QCOMPARE(source.exitCode, 0);
    const QStringList page = QString::fromUtf8(source.out).split(u'\n');
    const ToolRun help = RunTool(m_tree.path(QStringLiteral("bin/") + program), {QStringLiteral("--help")}, environment);
    QCOMPARE(help.exitCode, 0);

    // Every option, one entry each, as --help names it.
    const QStringList listed = helpOptions(help.out);
    QVERIFY(listed.size() >= 2);
    const QStringList documented = tags(section(page, QStringLiteral("OPTIONS")));
    QStringList missing, stale;
    for (const QString &option : listed) {
        if (!documented.contains(option))
            missing << roffEntry(option);
    }
    for (const QString &entry : documented) {
        if (!listed.contains(entry))
            stale << entry;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("dist/man/%1.1 lacks under .SH OPTIONS:\n%2")
                                               .arg(program, missing.join(u'\n'))));
    QVERIFY2(stale.isEmpty(), qPrintable(QStringLiteral("dist/man/%1.1 has options --help does not list: %2")
                                             .arg(program, stale.join(QStringLiteral("; ")))));

    // Every command and every exit status --help names.
    static const QRegularExpression commandsLine(QStringLiteral(R"(\n  command +(.*)\.\n)"));
    const QRegularExpressionMatch commands = commandsLine.match(QString::fromUtf8(help.out));
    if (commands.hasMatch()) {
        QStringList names = commands.captured(1).replace(QLatin1String(" or "), QLatin1String(", ")).split(QStringLiteral(", "));
        QStringList described = tags(section(page, QStringLiteral("COMMANDS")));
        names.sort();
        described.sort();
        QCOMPARE(described, names);
    }
    static const QRegularExpression statuses(QStringLiteral(R"((\d) (?:when|for))"));
    QStringList exits;
    for (auto it = statuses.globalMatch(QString::fromUtf8(help.out)); it.hasNext();)
        exits << it.next().captured(1);
    QStringList described = tags(section(page, QStringLiteral("EXIT STATUS")));
    if (!exits.isEmpty())
        QCOMPARE(described, exits);
    QVERIFY(!described.isEmpty());
}

void TestReference::bashCompletion_data()
{
    QTest::addColumn<QStringList>("words");   // the last is the word being completed
    QTest::addColumn<QStringList>("offered");

    const QString convert = QStringLiteral("corvane-convert");
    QTest::newRow("commands") << QStringList{convert, ""} << QStringList{"convert", "formats", "info", "probe", "receive", "screenshot", "send", "thumbnail"};
    QTest::newRow("a command begun") << QStringList{convert, "th"} << QStringList{"thumbnail"};
    QTest::newRow("kinds after --to") << QStringList{convert, "convert", "--to", "8x"} << QStringList{"8xg", "8xi"};
    QTest::newRow("kinds after --to=") << QStringList{convert, "convert", "--to", "=", "p"} << QStringList{"pbm", "png"};
    QTest::newRow("an option begun") << QStringList{convert, "convert", "--sc"} << QStringList{"--scale"};
    QTest::newRow("options alike") << QStringList{convert, "convert", "--out"} << QStringList{"--output", "--output-dir"};
    QTest::newRow("TI files for info") << QStringList{convert, "info", ""} << QStringList{"B.8XI", "a.92i", "e.8ca", "sub"};
    QTest::newRow("pictures for convert") << QStringList{convert, "convert", "--to", "png", "-d", "out", ""}
                                          << QStringList{"B.8XI", "a.92i", "c.png", "e.8ca", "sub"};
    QTest::newRow("a folder after -d") << QStringList{convert, "convert", "-d", ""} << QStringList{"sub"};
    QTest::newRow("colours after --background") << QStringList{convert, "convert", "--background", ""}
                                                << QStringList{"black", "white"};
    QTest::newRow("methods after --dither=") << QStringList{convert, "convert", "--dither", "=", ""}
                                             << QStringList{"atkinson", "dbs", "floyd-steinberg", "none", "ordered"};
    QTest::newRow("spaces after --light") << QStringList{convert, "convert", "--light", ""}
                                          << QStringList{"lightness", "linear"};
    QTest::newRow("nothing for a number") << QStringList{convert, "convert", "--gamma", ""} << QStringList{};
    QTest::newRow("the command after an option") << QStringList{convert, "-q", "info", ""}
                                                 << QStringList{"B.8XI", "a.92i", "e.8ca", "sub"};
    QTest::newRow("files after an option's value") << QStringList{convert, "convert", "--brightness", "10", "-o", "x.png", ""}
                                                   << QStringList{"B.8XI", "a.92i", "c.png", "e.8ca", "sub"};
    QTest::newRow("the viewer's files") << QStringList{"corvane", ""} << QStringList{"B.8XI", "a.92i", "c.png", "e.8ca", "sub"};
    // Each command is offered its own options, and each value its words,
    // as the converter's tables give them.
    QTest::newRow("cables after --cable") << QStringList{convert, "receive", "--cable", ""}
                                          << QStringList{"auto", "directlink", "silverlink", "virtual"};
    QTest::newRow("shapes or files after --fit") << QStringList{convert, "convert", "--fit", ""}
                                                 << QStringList{"cover", "none", "stretch", "B.8XI", "a.92i", "c.png", "e.8ca", "sub"};
    QTest::newRow("shapes after --fit=") << QStringList{convert, "convert", "--fit", "=", ""}
                                         << QStringList{"cover", "none", "stretch"};
    QTest::newRow("files after --fit's shape") << QStringList{convert, "convert", "--fit", "cover", ""}
                                               << QStringList{"B.8XI", "a.92i", "c.png", "e.8ca", "sub"};
    QTest::newRow("the options of info") << QStringList{convert, "info", "--"} << QStringList{"--quiet", "--short"};
    QTest::newRow("the options of receive") << QStringList{convert, "receive", "--o"} << QStringList{"--output-dir"};
    QTest::newRow("no option of convert for probe") << QStringList{convert, "probe", "--f"} << QStringList{};
    QTest::newRow("the program's options") << QStringList{convert, "--"}
                                           << QStringList{"--help", "--help-all", "--quiet", "--version"};
}

// bash-completion's own loader finds the installed file by the command's
// name, and its function answers as on a TAB.
void TestReference::bashCompletion()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, offered);
    const QString framework = QStringLiteral("/usr/share/bash-completion/bash_completion");
    if (!QFileInfo::exists(framework))
        QSKIP("bash-completion is not installed here");

    QProcessEnvironment environment = m_tree.environment();
    environment.insert(QStringLiteral("BASH_COMPLETION_USER_DIR"), m_tree.path(QStringLiteral("share/bash-completion")));
    const QString script = QStringLiteral(R"(
        source %1
        COMP_LINE=$1
        shift
        words=("$@")
        COMP_WORDS=("${words[@]}")
        COMP_CWORD=$((${#words[@]} - 1))
        COMP_POINT=${#COMP_LINE}
        __load_completion "${words[0]}" || exit 3
        function=$(complete -p "${words[0]}" | sed -n 's/.*-F \([^ ]*\).*/\1/p')
        "$function" "${words[0]}" "${words[COMP_CWORD]}" "${words[COMP_CWORD-1]}"
        printf '%s\n' "${COMPREPLY[@]}" | sort)").arg(framework);
    // As bash splits the line it was given: "--to=p" is three words.
    const QString line = words.join(u' ').replace(QLatin1String(" = "), QLatin1String("="));
    const ToolRun run = RunTool(QStringLiteral("bash"), QStringList{QStringLiteral("-c"), script, QStringLiteral("complete"), line} + words,
                                environment, m_files.path());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QStringList got = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
    got.sort();
    offered.sort();
    QCOMPARE(got, offered);
}

void TestReference::fishCompletion_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("commands") << "corvane-convert " << QStringList{"convert", "formats", "info", "probe", "receive", "screenshot", "send", "thumbnail"};
    QTest::newRow("kinds after --to") << "corvane-convert convert --to p" << QStringList{"pbm", "png"};
    QTest::newRow("an option begun") << "corvane-convert convert --sc" << QStringList{"--scale"};
    QTest::newRow("TI files for info") << "corvane-convert info " << QStringList{"B.8XI", "a.92i", "e.8ca", "sub/"};
    QTest::newRow("the viewer's files") << "corvane " << QStringList{"B.8XI", "a.92i", "c.png", "e.8ca", "sub/"};
    QTest::newRow("cables after --cable") << "corvane-convert receive --cable "
                                          << QStringList{"auto", "directlink", "silverlink", "virtual"};
    QTest::newRow("shapes or files after --fit") << "corvane-convert convert --fit "
                                                 << QStringList{"cover", "none", "stretch", "B.8XI", "a.92i", "c.png", "e.8ca", "sub/"};
    QTest::newRow("the options of info") << "corvane-convert info --" << QStringList{"--quiet", "--short"};
    QTest::newRow("no option of convert for probe") << "corvane-convert probe --f" << QStringList{};
}

// fish loads the installed file by the command's name from the data folders.
void TestReference::fishCompletion()
{
    QFETCH(QString, line);
    QFETCH(QStringList, offered);
    const QString fish = QStandardPaths::findExecutable(QStringLiteral("fish"));
    if (fish.isEmpty())
        QSKIP("fish is not installed here");
    // A home of its own: fish keeps its history and variables there.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = m_tree.environment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    const ToolRun run = RunTool(fish, {QStringLiteral("-c"),
                                       QStringLiteral("complete -C'%1'").arg(line)}, environment, m_files.path());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QStringList got;
    for (const QString &entry : QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts))
        got << entry.section(u'\t', 0, 0);
    got.removeDuplicates();
    got.sort();
    offered.sort();
    QCOMPARE(got, offered);
}

void TestReference::zshCompletionParses()
{
    const QString zsh = QStandardPaths::findExecutable(QStringLiteral("zsh"));
    if (zsh.isEmpty())
        QSKIP("zsh is not installed here");
    const ToolRun run = RunTool(zsh, {QStringLiteral("-n"), m_tree.path(QStringLiteral("share/zsh/vendor-completions/_corvane-convert"))});
    QVERIFY2(run.exitCode == 0, run.err.constData());
}

void TestReference::zshCompletion_data()
{
    QTest::addColumn<QStringList>("words");   // the last is the word being completed
    QTest::addColumn<QStringList>("offered");  // <TI files>, <pictures>, <files>, <folders> for what _files is asked

    const QString convert = QStringLiteral("corvane-convert");
    QTest::newRow("commands") << QStringList{convert, ""} << QStringList{"convert", "formats", "info", "probe", "receive", "screenshot", "send", "thumbnail"};
    QTest::newRow("kinds after --to") << QStringList{convert, "convert", "--to", "8x"} << QStringList{"8xg", "8xi"};
    QTest::newRow("cables after --cable") << QStringList{convert, "receive", "--cable", ""}
                                          << QStringList{"auto", "directlink", "silverlink", "virtual"};
    QTest::newRow("shapes or pictures after --fit") << QStringList{convert, "convert", "--fit", ""}
                                                    << QStringList{"<pictures>", "cover", "none", "stretch"};
    QTest::newRow("shapes after --fit=") << QStringList{convert, "convert", "--fit=s"} << QStringList{"stretch"};
    QTest::newRow("pictures after --fit's shape") << QStringList{convert, "convert", "--fit", "cover", ""}
                                                  << QStringList{"<pictures>"};
    QTest::newRow("a folder after -d") << QStringList{convert, "convert", "-d", ""} << QStringList{"<folders>"};
    QTest::newRow("the options of info") << QStringList{convert, "info", "--"} << QStringList{"--quiet", "--short"};
    QTest::newRow("no option of convert for probe") << QStringList{convert, "probe", "--f"} << QStringList{};
    QTest::newRow("TI files for info") << QStringList{convert, "-q", "info", ""} << QStringList{"<TI files>"};
}

// zsh's completion system wants a terminal; the installed function runs
// here with compadd and _files standing in for it, compadd matching the
// word begun as zsh would.
void TestReference::zshCompletion()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, offered);
    const QString zsh = QStandardPaths::findExecutable(QStringLiteral("zsh"));
    if (zsh.isEmpty())
        QSKIP("zsh is not installed here");
    const QString script = QStringLiteral(R"(
        compadd() {
            local a words=
            for a in "$@"; do
                [[ -n $words && $a == $PREFIX* ]] && print -r -- $a
                [[ $a == -- ]] && words=1
            done
        }
        compset() { PREFIX=${PREFIX#*=} }
        _files() {
            case "$*" in
                *-/*) print '<folders>' ;;
                *bmp*) print '<pictures>' ;;
                *92i*) print '<TI files>' ;;
                *) print '<files>' ;;
            esac
        }
        functions[_corvane_convert]=$(< %1)
        service=corvane-convert
        words=("$@")
        CURRENT=$#words
        PREFIX=$words[CURRENT]
        _corvane_convert)").arg(m_tree.path(QStringLiteral("share/zsh/vendor-completions/_corvane-convert")));
    const ToolRun run = RunTool(zsh, QStringList{QStringLiteral("-f"), QStringLiteral("-c"), script, QStringLiteral("zsh")} + words);
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    QStringList got = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
    got.sort();
    offered.sort();
    QCOMPARE(got, offered);
}

// Without a graphical session the viewer says what it needs, once, instead
// of Qt's abort.
void TestReference::viewerWithoutDisplay()
{
    QProcessEnvironment environment = m_tree.environment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    const ToolRun run = RunTool(m_tree.path(QStringLiteral("bin/corvane")), {}, environment);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY2(run.err.contains("needs a graphical session") && run.err.contains("xvfb-run"), run.err.constData());
}

QTEST_GUILESS_MAIN(TestReference)
#include "tst_reference.moc"
