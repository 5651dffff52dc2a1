/*
 * CalculatorLink forwards its calls to the backend its constructor opened through the link module;
 * where there is none, actions fail with the reason from LinkUnavailable and queries give neutral
 * values.
 */
#include "link/calclink.h"

#include "link/linkbackend.h"

// The calls the rest of the program makes, passed on to the link module.

namespace {

LinkResult unavailable()
{
    return LinkResult::failure(LinkUnavailable());
}

} // namespace

bool LinkSupported()
{
    return LinkModule() != nullptr;
}

QString LinkUnavailable()
{
    QString why;
    LinkModule(&why);
    return why;
}

CalculatorLink::CalculatorLink(CableChoice cable, LinkProgress *progress)
{
    // With no module d stays null, which the methods below test before each use.
    if (const LinkLibrary *library = LinkModule())
        d = library->open(cable, progress);
}

// Defined here, where LinkBackend is complete: unique_ptr cannot delete the type the header only
// forward-declares.
CalculatorLink::~CalculatorLink() = default;

void CalculatorLink::setProgress(LinkProgress *progress)
{
    // Without a backend the pointer is dropped, not kept for later.
    if (d)
        d->setProgress(progress);
}

LinkResult CalculatorLink::connect()
{
    return d ? d->connect() : unavailable();
}

TiModel CalculatorLink::model() const
{
    return d ? d->model() : TiModel::Unknown;
}

QString CalculatorLink::modelName() const
{
    return d ? d->modelName() : QString();
}

QString CalculatorLink::cableName() const
{
    return d ? d->cableName() : QString();
}

bool CalculatorLink::takes(TiModel fileModel) const
{
    return d && d->takes(fileModel);
}

LinkResult CalculatorLink::send(const QByteArray &file, QStringList &sent)
{
    return d ? d->send(file, sent) : unavailable();
}

LinkResult CalculatorLink::pictures(QList<CalcVariable> &out)
{
    return d ? d->pictures(out) : unavailable();
}

LinkResult CalculatorLink::receive(const CalcVariable &var, QByteArray &file)
{
    return d ? d->receive(var, file) : unavailable();
}

LinkResult CalculatorLink::screenshot(Raster &out)
{
    return d ? d->screenshot(out) : unavailable();
}

QList<ProbeLine> ProbeCables(LinkResult &result)
{
    if (const LinkLibrary *library = LinkModule())
        return library->probe(result);
    // Told through result, since an empty list alone could also mean that no cable was found.
    result = unavailable();
    return {};
}
