#include "codec/tikinds.h"

#include "common/text.h"

#include <algorithm>

namespace {

constexpr const TiModelRow *modelRow(TiModel model)
{
    for (const TiModelRow &row : TiModels) {
        if (row.model == model)
            return &row;
    }
    return nullptr;
}

constexpr const TiKind *kindOfId(std::string_view id)
{
    for (const TiKind &kind : TiKinds) {
        if (kind.id == id)
            return &kind;
    }
    return nullptr;
}

// Where a row is, as an index: the table's check compares no address with
// null, which is no constant expression where null pointers are checked
// (UBSan).
constexpr std::size_t modelAt(TiModel model)
{
    std::size_t at = 0;
    while (at < std::size(TiModels) && TiModels[at].model != model)
        ++at;
    return at;
}

constexpr std::size_t kindAt(std::string_view id)
{
    std::size_t at = 0;
    while (at < std::size(TiKinds) && TiKinds[at].id != id)
        ++at;
    return at;
}

constexpr Size layoutStored(TiPictureLayout layout)
{
    for (const TiLayoutRow &row : TiPictureLayouts) {
        if (row.layout == layout)
            return row.stored;
    }
    return {};
}

// The table holds together: a row for every model and layout, once; ids
// unique and in lower case; a picture's group a group of a model of the
// same files; tokens only where the names are tokens.
constexpr bool tableHoldsTogether()
{
    for (const TiModelRow &row : TiModels) {
        if (std::count_if(std::begin(TiModels), std::end(TiModels), [&](const TiModelRow &other) { return other.model == row.model; }) != 1)
            return false;
        if (row.signature.empty() || row.written.size() != row.signature.size())
            return false;
        if (std::none_of(std::begin(TiKinds), std::end(TiKinds), [&](const TiKind &kind) { return kind.model == row.model; }))
            return false;
    }
    for (const TiLayoutRow &row : TiPictureLayouts) {
        if (std::count_if(std::begin(TiPictureLayouts), std::end(TiPictureLayouts),
                          [&](const TiLayoutRow &other) { return other.layout == row.layout; }) != 1)
            return false;
    }
    for (std::size_t at = 0; at < std::size(TiKinds); ++at) {
        const TiKind &kind = TiKinds[at];
        if (modelAt(kind.model) == std::size(TiModels) || kindAt(kind.id) != at)
            return false;
        for (const char c : kind.id) {
            if (c >= 'A' && c <= 'Z')
                return false;
        }
        const bool group = kind.role == TiRole::Group;
        if (group != (kind.layout == TiPictureLayout::None) || (group && !kind.group.empty()))
            return false;
        if (!kind.group.empty()) {
            const std::size_t groupAt = kindAt(kind.group);
            if (groupAt == std::size(TiKinds) || TiKinds[groupAt].role != TiRole::Group
                || TiModels[modelAt(TiKinds[groupAt].model)].written != TiModels[modelAt(kind.model)].written)
                return false;
        }
        const bool tokens = kind.names == TiNames::Token || kind.names == TiNames::TokenFromOne
                            || kind.names == TiNames::EvoToken;
        if (tokens != (kind.nameCount > 0) || tokens == kind.tokenName.empty())
            return false;
        // A fixed picture is shown at its size or less, zoomed.
        const Size stored = layoutStored(kind.layout);
        if (stored.width > 0 && (kind.shown.width > stored.width * kind.zoom || kind.shown.height > stored.height * kind.zoom))
            return false;
    }
    return true;
}
static_assert(tableHoldsTogether());

} // namespace

const TiModelRow &TiModelRowOf(TiModel model)
{
    // Every enumerator has its row (tableHoldsTogether).
    return *modelRow(model);
}

const TiLayoutRow &TiLayoutRowOf(TiPictureLayout layout)
{
    for (const TiLayoutRow &row : TiPictureLayouts) {
        if (row.layout == layout)
            return row;
    }
    return TiPictureLayouts[0];
}

const TiKind *TiKindOfSuffix(std::string_view suffix)
{
    for (const TiKind &kind : TiKinds) {
        if (EqualsIgnoringCase(suffix, kind.id))
            return &kind;
    }
    return nullptr;
}

const TiKind *TiGroupKindOf(const TiKind &kind)
{
    if (kind.role == TiRole::Group)
        return &kind;
    return kind.group.empty() ? nullptr : kindOfId(kind.group);
}

const TiKind *TiGroupOfModel(TiModel model)
{
    for (const TiKind &kind : TiKinds) {
        if (kind.model == model && kind.role == TiRole::Group)
            return &kind;
    }
    return nullptr;
}

const TiKind &TiPictureOfModel(TiModel model)
{
    for (const TiKind &kind : TiKinds) {
        if (kind.model == model && kind.role == TiRole::Picture)
            return kind;
    }
    // A model with no picture kind is an image's (none yet): its first kind.
    return *std::find_if(std::begin(TiKinds), std::end(TiKinds), [&](const TiKind &kind) { return kind.model == model; });
}

std::optional<TiModel> TiModelOfSignature(std::span<const std::byte> bytes)
{
    for (const TiModelRow &row : TiModels) {
        if (bytes.size() >= row.signature.size()
            && std::equal(row.signature.begin(), row.signature.end(), bytes.begin(),
                          [](char c, std::byte b) { return std::byte(c) == b; }))
            return row.model;
    }
    return std::nullopt;
}

std::optional<TiModel> TiModelOfTilibs(int calcModel)
{
    for (const TiModelRow &row : TiModels) {
        if (calcModel != 0 && std::find(row.tilibs.begin(), row.tilibs.end(), calcModel) != row.tilibs.end())
            return row.model;
    }
    return std::nullopt;
}

bool CentredBetween(const TiKind &from, const TiKind &to)
{
    const TiColours colours = ColoursOf(from);
    return from.id != to.id && FixedSize(from) && FixedSize(to) && colours == ColoursOf(to)
           && (colours == TiColours::Palette || colours == TiColours::Rgb565);
}
