#include "link/tilibslink.h"

#include "canvas/qtbridge.h"
#include "codec/ti8xfile.h"
#include "codec/ti92writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// ticonv.h, which the others include, is C99: restrict is no C++ word.
#define restrict __restrict
#include <ticables.h>
#include <ticalcs.h>
#include <tifiles.h>
#undef restrict

#include <cstring>
#include <unistd.h>

namespace {

// The libraries' own complaints (glib criticals about calls they make
// themselves) would reach a user's terminal; what matters comes back as an
// error code and is said in the program's words.
void Quiet(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}

void InitLibraries()
{
    static const bool done = [] {
        for (const char *domain : {"ticables", "tifiles", "ticalcs", "ticonv"})
            g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                              Quiet, nullptr);
        ticables_library_init();
        tifiles_library_init();
        ticalcs_library_init();
        return true;
    }();
    (void)done;
}

const char NoCable[] = "No calculator cable found: plug in a SilverLink or USB cable.";
const char NoAnswer[] = "The calculator does not answer: switch it on, leave it at its home screen "
                        "(not busy with a program, a menu or another link) and check that the cable is "
                        "pushed all the way in.";

// In tenths of a second.
constexpr unsigned ProbeTimeout = 5;

// Texas Instruments' USB vendor ID, on the SilverLink and the DirectLink
// calculators alike.
const char TiVendor[] = "0451";

// A TI device on the USB bus that this user may not open, or nothing.
std::optional<QString> UnopenableTiDevice()
{
    const QDir devices(QStringLiteral("/sys/bus/usb/devices"));
    for (const QString &entry : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        auto field = [&](const char *name) {
            QFile f(devices.filePath(entry + u'/' + QLatin1String(name)));
            return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QString();
        };
        if (field("idVendor") != QLatin1String(TiVendor))
            continue;
        const QString node = QStringLiteral("/dev/bus/usb/%1/%2")
                                 .arg(field("busnum").toInt(), 3, 10, QChar(u'0'))
                                 .arg(field("devnum").toInt(), 3, 10, QChar(u'0'));
        if (::access(QFile::encodeName(node).constData(), R_OK | W_OK) != 0)
            return node;
    }
    return std::nullopt;
}

QString NoPermission(const QString &node)
{
    return QStringLiteral(
               "No permission to use the calculator cable (%1). Debian's libticables2 package installs the udev "
               "rule for it (/lib/udev/rules.d/69-libticables2-8.rules): with the package installed, unplug the "
               "cable and plug it back in; if it is still refused, add yourself to the plugdev group "
               "(sudo adduser $USER plugdev) and log in again.")
        .arg(node);
}

QString LibraryText(int error)
{
    char *text = nullptr;
    if (ticalcs_error_get(error, &text) != 0 && !text)
        ticables_error_get(error, &text);
    QString message = text ? QString::fromUtf8(text).simplified() : QStringLiteral("error %1").arg(error);
    if (text) {
        ticalcs_error_free(text);
    }
    return message;
}

TiModel TiModelOfCalc(CalcModel model)
{
    switch (model) {
    case CALC_TI92: return TiModel::Ti92;
    case CALC_TI92P: return TiModel::Ti92Plus;
    case CALC_V200: return TiModel::V200;
    case CALC_TI89: case CALC_TI89T: case CALC_TI89T_USB: return TiModel::Ti89;
    case CALC_TI83: return TiModel::Ti83;
    case CALC_TI83P: case CALC_TI84P: case CALC_TI84P_USB: return TiModel::Ti83Plus;
    case CALC_TI83PCE_USB: case CALC_TI84PCE_USB: return TiModel::Ti84PlusCe;
    default: return TiModel::Unknown;
    }
}

// What a cable model is called where people see it.
QString CableName(CableModel model)
{
    switch (model) {
    case CABLE_SLV: return QStringLiteral("SilverLink");
    case CABLE_USB: return QStringLiteral("DirectLink");
    case CABLE_TIE: return QStringLiteral("virtual cable");
    default: return QString::fromLatin1(ticables_model_to_string(model));
    }
}

// The libraries' progress callbacks carry no context: the one transfer
// running reports through this.
LinkProgress *ActiveProgress = nullptr;
CalcUpdate Update;

void OnUpdate()
{
    if (!ActiveProgress)
        return;
    int done = Update.cnt1, total = Update.max1;
    if (total <= 0) {
        done = Update.cnt2;
        total = Update.max2;
    }
    ActiveProgress->report(QString::fromUtf8(Update.text), done, total);
    if (ActiveProgress->cancelled())
        Update.cancel = 1;
}

void NoOp() {}

// Tells the libraries where to report while it lives.
class Reporting
{
public:
    explicit Reporting(LinkProgress *progress)
    {
        ActiveProgress = progress;
        Update.cancel = 0;
    }
    ~Reporting() { ActiveProgress = nullptr; }
    bool cancelled() const { return Update.cancel != 0; }
};

} // namespace

class TilibsLink final : public LinkBackend
{
public:
    TilibsLink(CableChoice cable, LinkProgress *progress);
    ~TilibsLink() override;

    void setProgress(LinkProgress *progress) override;
    LinkResult connect() override;
    TiModel model() const override;
    QString modelName() const override;
    QString cableName() const override;
    bool takes(TiModel fileModel) const override;
    LinkResult send(const QByteArray &file, QStringList &sent) override;
    LinkResult pictures(QList<CalcVariable> &out) override;
    LinkResult receive(const CalcVariable &var, QByteArray &file) override;
    LinkResult screenshot(Raster &out) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

struct TilibsLink::Private
{
    CableChoice choice;
    LinkProgress *progress;
    CableHandle *cable = nullptr;
    CalcHandle *calc = nullptr;
    CalcModel calcModel = CALC_NONE;

    ~Private()
    {
        if (calc) {
            ticalcs_cable_detach(calc);
            ticalcs_handle_del(calc);
        }
        if (cable)
            ticables_handle_del(cable);
    }

    // The cable the choice names, or the first one plugged in.
    LinkResult openCable()
    {
        CableModel model = CABLE_NUL;
        switch (choice) {
        case CableChoice::Virtual: model = CABLE_TIE; break;
        case CableChoice::SilverLink: model = CABLE_SLV; break;
        case CableChoice::DirectLink: model = CABLE_USB; break;
        case CableChoice::Auto: {
            CableDeviceInfo *devices = nullptr;
            int count = 0;
            if (ticables_get_usb_device_info(&devices, &count) == 0 && count > 0)
                model = devices[0].family == CABLE_FAMILY_DBUS ? CABLE_SLV : CABLE_USB;
            if (devices)
                ticables_free_usb_device_info(devices);
            break;
        }
        }
        if (model == CABLE_NUL) {
            if (const std::optional<QString> node = UnopenableTiDevice())
                return LinkResult::failure(NoPermission(*node));
            return LinkResult::failure(QString::fromLatin1(NoCable));
        }
        cable = ticables_handle_new(model, PORT_1);
        if (!cable)
            return LinkResult::failure(QString::fromLatin1(NoCable));
        if (const int error = ticables_cable_open(cable); error != 0) {
            if (const std::optional<QString> node = UnopenableTiDevice())
                return LinkResult::failure(NoPermission(*node));
            if (model == CABLE_TIE)
                return LinkResult::failure(QStringLiteral("The virtual cable cannot be opened: %1").arg(LibraryText(error)));
            return LinkResult::failure(QString::fromLatin1(NoCable));
        }
        return {};
    }

    LinkResult findCalculator()
    {
        CalcModel found = CALC_NONE;
        const bool usb = ticables_get_model(cable) == CABLE_USB;
        // Looking for a calculator starts with pings nothing answers, each
        // waited out: a calculator that is on answers the rest at once.
        const unsigned timeout = ticables_get_timeout(cable);
        ticables_options_set_timeout(cable, ProbeTimeout);
        const int error = usb ? ticalcs_probe_usb_calc(cable, &found) : ticalcs_probe_calc(cable, &found);
        ticables_options_set_timeout(cable, timeout);
        ticables_cable_close(cable);
        if (error != 0 || found == CALC_NONE)
            return LinkResult::failure(QString::fromLatin1(NoAnswer));
        calcModel = found;
        calc = ticalcs_handle_new(found);
        if (!calc)
            return LinkResult::failure(QStringLiteral("This calculator (%1) is not one the link library knows.")
                                           .arg(QString::fromLatin1(ticalcs_model_to_string(found))));
        Update = CalcUpdate{};
        Update.start = Update.stop = NoOp;
        Update.refresh = Update.pbar = Update.label = OnUpdate;
        ticalcs_update_set(calc, &Update);
        if (ticalcs_cable_attach(calc, cable) != 0 || ticalcs_calc_isready(calc) != 0)
            return LinkResult::failure(QString::fromLatin1(NoAnswer));
        return {};
    }

    LinkResult interrupted(const Reporting &reporting, const QString &what, int error) const
    {
        if (reporting.cancelled())
            return {false, true, QStringLiteral("Cancelled %1.").arg(what)};
        return LinkResult::failure(QStringLiteral("The link was cut while %1 (%2).").arg(what, LibraryText(error)));
    }
};

TilibsLink::TilibsLink(CableChoice cable, LinkProgress *progress) : d(new Private{cable, progress})
{
    InitLibraries();
}

TilibsLink::~TilibsLink() = default;

void TilibsLink::setProgress(LinkProgress *progress)
{
    d->progress = progress;
}

LinkResult TilibsLink::connect()
{
    Reporting reporting(d->progress);
    if (LinkResult opened = d->openCable(); !opened.ok)
        return opened;
    return d->findCalculator();
}

TiModel TilibsLink::model() const
{
    return TiModelOfCalc(d->calcModel);
}

QString TilibsLink::modelName() const
{
    const TiModel m = model();
    if (m != TiModel::Unknown)
        return QLatin1String(TiModelFactsOf(m).name);
    return QString::fromLatin1(ticalcs_model_to_string(d->calcModel));
}

QString TilibsLink::cableName() const
{
    if (d->cable)
        return CableName(ticables_get_model(d->cable));
    switch (d->choice) {
    case CableChoice::SilverLink: return CableName(CABLE_SLV);
    case CableChoice::DirectLink: return CableName(CABLE_USB);
    case CableChoice::Virtual: return CableName(CABLE_TIE);
    case CableChoice::Auto: break;
    }
    return QStringLiteral("cable");
}

bool TilibsLink::takes(TiModel fileModel) const
{
    const TiModel own = model();
    auto plusFamily = [](TiModel m) { return m == TiModel::Ti92Plus || m == TiModel::V200; };
    return own != TiModel::Unknown && (fileModel == own || (plusFamily(fileModel) && plusFamily(own)));
}

LinkResult TilibsLink::send(const QByteArray &file, QStringList &sent)
{
    const TiFile parsed = ParseTiFile(CoreBytes(file));
    const TiModelFacts &facts = TiModelFactsOf(parsed.model);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("send.") + QLatin1String(parsed.group ? facts.groupSuffix
                                                                                          : facts.pictureSuffix));
    QFile out(path);
    if (!dir.isValid() || !out.open(QIODevice::WriteOnly) || out.write(file) != file.size() || !out.flush())
        return LinkResult::failure(QStringLiteral("Cannot stage the file to send in %1.").arg(QDir::tempPath()));
    out.close();

    FileContent *content = tifiles_content_create_regular(d->calcModel);
    if (tifiles_file_read_regular(QFile::encodeName(path).constData(), content) != 0) {
        tifiles_content_delete_regular(content);
        return LinkResult::failure(QStringLiteral("The link library cannot read this file."));
    }
    FileContent **singles = nullptr;
    tifiles_ungroup_content(content, &singles);
    Reporting reporting(d->progress);
    LinkResult result;
    for (int i = 0; singles && singles[i]; ++i) {
        const QString name = std::size_t(i) < parsed.variables.size()
                                 ? QtText(TiPrintableName(parsed.variables[std::size_t(i)].name))
                                 : QString::number(i + 1);
        if (const int error = ticalcs_calc_send_var(d->calc, MODE_NORMAL, singles[i]); error != 0) {
            result = d->interrupted(reporting, QStringLiteral("sending %1").arg(name), error);
            break;
        }
        sent << name;
    }
    if (singles)
        tifiles_content_delete_group(singles);
    tifiles_content_delete_regular(content);
    return result;
}

LinkResult TilibsLink::pictures(QList<CalcVariable> &out)
{
    Reporting reporting(d->progress);
    GNode *vars = nullptr;
    GNode *apps = nullptr;
    if (const int error = ticalcs_calc_get_dirlist(d->calc, &vars, &apps); error != 0)
        return d->interrupted(reporting, QStringLiteral("listing the calculator's variables"), error);
    const TiLayout layout = TiModelFactsOf(model()).layout;
    for (GNode *folder = vars ? g_node_first_child(vars) : nullptr; folder; folder = g_node_next_sibling(folder)) {
        for (GNode *node = g_node_first_child(folder); node; node = g_node_next_sibling(node)) {
            const VarEntry *ve = static_cast<const VarEntry *>(node->data);
            if (!ve)
                continue;
            TiVariable tv;
            tv.type = ve->type;
            tv.layout = layout;
            if (!IsTiPictureVariable(tv))
                continue;
            CalcVariable var;
            var.type = ve->type;
            var.size = ve->size;
            if (layout == TiLayout::M68k) {
                var.folder = QString::fromLatin1(ve->folder);
                var.name = QString::fromLatin1(ve->name);
                var.field = var.name.toLatin1();
            } else {
                var.field = QByteArray(ve->name, int(qstrnlen(ve->name, 8)));
                var.name = QtText(TiTokenFieldName(CoreBytes(var.field), ve->type));
            }
            out << var;
        }
    }
    ticalcs_dirlist_destroy(&vars);
    ticalcs_dirlist_destroy(&apps);
    return {};
}

LinkResult TilibsLink::receive(const CalcVariable &var, QByteArray &file)
{
    const TiModelFacts &facts = TiModelFactsOf(model());
    VarRequest request{};
    request.type = uint8_t(var.type);
    request.size = uint32_t(var.size);
    if (facts.layout == TiLayout::M68k) {
        qstrncpy(request.folder, var.folder.toLatin1().constData(), sizeof request.folder);
        qstrncpy(request.name, var.name.toLatin1().constData(), sizeof request.name);
    } else {
        std::memcpy(request.name, var.field.constData(), size_t(qMin<qsizetype>(var.field.size(), 8)));
    }
    FileContent *content = tifiles_content_create_regular(d->calcModel);
    Reporting reporting(d->progress);
    const int error = ticalcs_calc_recv_var(d->calc, MODE_NORMAL, content, &request);
    if (error != 0 || content->num_entries < 1 || !content->entries[0]) {
        tifiles_content_delete_regular(content);
        if (error == 0)
            return LinkResult::failure(QStringLiteral("The calculator sent nothing for %1.").arg(var.fullName()));
        LinkResult cut = d->interrupted(reporting, QStringLiteral("receiving %1").arg(var.fullName()), error);
        cut.message += QStringLiteral(" Nothing was written.");
        return cut;
    }
    const VarEntry *ve = content->entries[0];
    const QByteArray data(reinterpret_cast<const char *>(ve->data), qsizetype(ve->size));
    LinkResult result;
    if (facts.layout == TiLayout::M68k) {
        // The data: its size, rows and columns (big-endian), the bitmap, the tag.
        auto word = [&](int at) { return data.size() >= at + 2 ? (uchar(data[at]) << 8) | uchar(data[at + 1]) : 0; };
        const int rows = word(2);
        const int cols = word(4);
        const qsizetype bitmapSize = qsizetype(rows) * ((cols + 7) / 8);
        const Result<Bytes> encoded = data.size() >= 6 + bitmapSize
            ? AssembleTi92File(CoreBytes(data).subspan(6, std::size_t(bitmapSize)), cols, rows, CoreText(var.name),
                               CoreText(var.folder), TiDefaultComment, model())
            : Result<Bytes>(CodecStatus{CodecError::DamagedPicture, "its data ends before its bitmap"});
        if (encoded.ok())
            file = QtBytes(encoded.value);
        else
            result = LinkResult::failure(QStringLiteral("%1 came over damaged: %2").arg(var.fullName(), QtErrorText(encoded.status)));
    } else {
        Ti8xEntry entry;
        entry.type = ve->type;
        const ByteView name = CoreBytes(QByteArrayView(ve->name, qsizetype(qstrnlen(ve->name, 8))));
        entry.nameField.assign(name.begin(), name.end());
        entry.version = ve->version;
        entry.archived = ve->attr == ATTRB_ARCHIVED;
        entry.data.assign(CoreBytes(data).begin(), CoreBytes(data).end());
        const Result<Bytes> encoded = EncodeTi8xFile(model(), TiDefaultComment, {entry});
        if (encoded.ok())
            file = QtBytes(encoded.value);
        else
            result = LinkResult::failure(QStringLiteral("%1 came over damaged: %2").arg(var.fullName(), QtErrorText(encoded.status)));
    }
    tifiles_content_delete_regular(content);
    return result;
}

LinkResult TilibsLink::screenshot(Raster &out)
{
    CalcScreenCoord coord{};
    coord.format = SCREEN_CLIPPED;
    uint8_t *bitmap = nullptr;
    Reporting reporting(d->progress);
    if (const int error = ticalcs_calc_recv_screen(d->calc, &coord, &bitmap); error != 0 || !bitmap)
        return d->interrupted(reporting, QStringLiteral("taking a screenshot"), error);
    // One bit a pixel, set for black, of the part shown (the TI-89's
    // corner of its LCD).
    const int width = int(coord.clipped_width);
    const int height = int(coord.clipped_height);
    const int stride = (width + 7) / 8;
    Raster image = Raster::make(width, height, Raster::Format::Mono);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(image.line(y), bitmap + qsizetype(y) * stride, size_t(stride));
    ticalcs_free_screen(bitmap);
    out = image;
    return {};
}

namespace {

QList<ProbeLine> probeCables(LinkResult &result)
{
    InitLibraries();
    QList<ProbeLine> lines;
    QList<CableChoice> choices;
    CableDeviceInfo *devices = nullptr;
    int count = 0;
    if (ticables_get_usb_device_info(&devices, &count) == 0) {
        for (int i = 0; i < count; ++i)
            choices << (devices[i].family == CABLE_FAMILY_DBUS ? CableChoice::SilverLink : CableChoice::DirectLink);
    }
    if (devices)
        ticables_free_usb_device_info(devices);
    for (const CableChoice choice : choices) {
        TilibsLink link(choice, nullptr);
        const LinkResult connected = link.connect();
        ProbeLine line;
        line.cable = link.cableName();
        line.calculator = connected.ok ? link.modelName() : connected.message;
        lines << line;
    }
    if (lines.isEmpty()) {
        if (const std::optional<QString> node = UnopenableTiDevice())
            result = LinkResult::failure(NoPermission(*node));
        else
            result = LinkResult::failure(QString::fromLatin1(NoCable));
    }
    return lines;
}

} // namespace

const LinkLibrary &TilibsLinkLibrary()
{
    static const LinkLibrary library{
        [](CableChoice cable, LinkProgress *progress) -> std::unique_ptr<LinkBackend> {
            return std::make_unique<TilibsLink>(cable, progress);
        },
        probeCables,
    };
    return library;
}
