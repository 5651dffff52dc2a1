#include "link/calclink.h"

// The link module of a build without the link libraries: every call says so.

namespace {

LinkResult Unsupported()
{
    return LinkResult::failure(QString::fromLatin1(NoLinkSupport));
}

} // namespace

bool LinkSupported()
{
    return false;
}

struct CalculatorLink::Private {};

CalculatorLink::CalculatorLink(CableChoice, LinkProgress *) {}
CalculatorLink::~CalculatorLink() = default;
void CalculatorLink::setProgress(LinkProgress *) {}
LinkResult CalculatorLink::connect() { return Unsupported(); }
TiModel CalculatorLink::model() const { return TiModel::Unknown; }
QString CalculatorLink::modelName() const { return {}; }
QString CalculatorLink::cableName() const { return {}; }
bool CalculatorLink::takes(TiModel) const { return false; }
LinkResult CalculatorLink::send(const QByteArray &, QStringList &) { return Unsupported(); }
LinkResult CalculatorLink::pictures(QList<CalcVariable> &) { return Unsupported(); }
LinkResult CalculatorLink::receive(const CalcVariable &, QByteArray &) { return Unsupported(); }
LinkResult CalculatorLink::screenshot(QImage &) { return Unsupported(); }

QList<ProbeLine> ProbeCables(LinkResult &result)
{
    result = Unsupported();
    return {};
}
