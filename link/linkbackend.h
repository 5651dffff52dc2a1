#pragma once

// What speaks to a calculator behind CalculatorLink: the link module, made
// of Debian's tilibs, loaded the first time a run needs a calculator so
// that nothing else pays for the libraries behind it.

#include "link/calclink.h"

#include <memory>

class LinkBackend
{
public:
    virtual ~LinkBackend() = default;
    virtual void setProgress(LinkProgress *progress) = 0;
    virtual LinkResult connect() = 0;
    virtual TiModel model() const = 0;
    virtual QString modelName() const = 0;
    virtual QString cableName() const = 0;
    virtual bool takes(TiModel fileModel) const = 0;
    virtual LinkResult send(const QByteArray &file, QStringList &sent) = 0;
    virtual LinkResult pictures(QList<CalcVariable> &out) = 0;
    virtual LinkResult receive(const CalcVariable &var, QByteArray &file) = 0;
    virtual LinkResult screenshot(Raster &out) = 0;
};

struct LinkLibrary
{
    std::unique_ptr<LinkBackend> (*open)(CableChoice cable, LinkProgress *progress);
    QList<ProbeLine> (*probe)(LinkResult &result);
};

// The link module: loaded by the programs, linked in by the tests. Null,
// with why in *why, in a build without link support or when the module
// cannot be loaded.
const LinkLibrary *LinkModule(QString *why = nullptr);
