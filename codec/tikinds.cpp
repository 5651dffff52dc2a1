/*
 * Looks up rows in the constant tables of models, kinds and picture layouts, and turns them into
 * the texts that describe what is supported. The lookups scan from the front and take the first
 * match, so the order of the rows decides between several that fit, and also the order of the
 * texts. A compile-time check holds the tables to the rules the lookups lean on, such as a kind
 * for each model row, so some results are dereferenced without a test. Nothing here changes at run
 * time.
 */
#include "codec/tikinds.h"

#include "common/text.h"

#include <algorithm>

namespace {

// The table's checks run at compile time on indices: pointers into it are
// no constant expressions where the sanitizers check each access.
constexpr std::size_t modelIndex(TiModel model)
{
    // Ends at std::size(TiModels) when no row matches; callers must compare with that before they
    // use it as an index.
    std::size_t i = 0;
    while (i < std::size(TiModels) && TiModels[i].model != model)
        ++i;
    return i;
}

// Compares exactly, case included, unlike TiKindOfSuffix; std::size(TiKinds) means no such id.
constexpr std::size_t kindIndex(std::string_view id)
{
    std::size_t i = 0;
    while (i < std::size(TiKinds) && TiKinds[i].id != id)
        ++i;
    return i;
}

const TiModelRow *modelRow(TiModel model)
{
    const std::size_t i = modelIndex(model);
    return i < std::size(TiModels) ? &TiModels[i] : nullptr;
}

const TiKind *kindOfId(std::string_view id)
{
    const std::size_t i = kindIndex(id);
    return i < std::size(TiKinds) ? &TiKinds[i] : nullptr;
}

constexpr Size layoutStored(TiPictureLayout layout)
{
    for (std::size_t i = 0; i < std::size(TiPictureLayouts); ++i) {
        if (TiPictureLayouts[i].layout == layout)
            return TiPictureLayouts[i].stored;
    }
    // An empty Size for a layout without a row; the test of shown sizes skips a layout whose
    // stored width is not above 0.
    return {};
}

// The table holds together: a row for every model and layout, once; ids
// unique and in lower case; a picture's group a group of a model of the
// same files; tokens only where the names are tokens.
constexpr bool tableHoldsTogether()
{
    for (std::size_t m = 0; m < std::size(TiModels); ++m) {
        const TiModelRow &row = TiModels[m];
        // The search stops at the first row of a model, so a repeated one gives itself away: a
        // model in rows 0 and 3 yields 0 when m is 3.
        if (modelIndex(row.model) != m)
            return false;
        // An empty signature would match any file in TiModelOfSignature. The written one must be
        // as long, since the fields after it lie at fixed offsets.
        if (row.signature.empty() || row.written.size() != row.signature.size())
            return false;
        bool hasKind = false;
        for (std::size_t k = 0; k < std::size(TiKinds); ++k)
            hasKind = hasKind || TiKinds[k].model == row.model;
        // TiPictureOfModel dereferences its search for a kind of the model, which relies on there
        // being one.
        if (!hasKind)
            return false;
    }
    for (std::size_t l = 0; l < std::size(TiPictureLayouts); ++l) {
        for (std::size_t other = 0; other < l; ++other) {
            if (TiPictureLayouts[other].layout == TiPictureLayouts[l].layout)
                return false;
        }
    }
    for (std::size_t k = 0; k < std::size(TiKinds); ++k) {
        const TiKind &kind = TiKinds[k];
        const std::size_t model = modelIndex(kind.model);
        // An unknown model is refused here, before model is used as an index further down; the id
        // test finds duplicates by the first-match rule used for models.
        if (model == std::size(TiModels) || kindIndex(kind.id) != k)
            return false;
        for (const char c : kind.id) {
            // kindIndex would tell "ABC" from "abc" while TiKindOfSuffix would not; with capitals
            // barred, the uniqueness test holds for both.
            if (c >= 'A' && c <= 'Z')
                return false;
        }
        const bool group = kind.role == TiRole::Group;
        // A kind has no picture layout exactly when it is a group, and a group names no group of
        // its own.
        if (group != (kind.layout == TiPictureLayout::None) || (group && !kind.group.empty()))
            return false;
        if (!kind.group.empty()) {
            const std::size_t groupKind = kindIndex(kind.group);
            // The bounds test comes first, as the others index with groupKind. The group may
            // belong to another model, provided both write the same signature.
            if (groupKind == std::size(TiKinds) || TiKinds[groupKind].role != TiRole::Group
                || TiModels[modelIndex(TiKinds[groupKind].model)].written != TiModels[model].written)
                return false;
        }
        const bool tokens = kind.names == TiNames::Token || kind.names == TiNames::TokenFromOne
                            || kind.names == TiNames::EvoToken;
        // Token kinds need both a count and a token name; other kinds must have neither.
        if (tokens != (kind.nameCount > 0) || tokens == kind.tokenName.empty())
            return false;
        // A fixed picture is shown at its size or less, zoomed.
        const Size stored = layoutStored(kind.layout);
        // With 133 x 83 stored and a zoom of 2, say, anything up to 266 x 166 passes.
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
    // A layout without a row gets the first one, so that the reference is valid.
    return TiPictureLayouts[0];
}

// The suffix comes without its dot, as the ids are held; null when no kind has it.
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
    // A group is its own group, so callers may pass either role; null means a picture or image
    // that goes into none.
    if (kind.role == TiRole::Group)
        return &kind;
    return kind.group.empty() ? nullptr : kindOfId(kind.group);
}

// Null for a model with no group kind of its own, even where its pictures go into another model's
// group; TiGroupKindOf follows that link.
const TiKind *TiGroupOfModel(TiModel model)
{
    for (const TiKind &kind : TiKinds) {
        if (kind.model == model && kind.role == TiRole::Group)
            return &kind;
    }
    return nullptr;
}

// Where a model has several picture kinds, the first in the table stands for it.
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
        // The length is tested first because std::equal reads as many bytes as the signature has,
        // which would run past the end of a shorter file.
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
        // A calcModel of 0 matches no row, even if a row's list holds a 0.
        if (calcModel != 0 && std::find(row.tilibs.begin(), row.tilibs.end(), calcModel) != row.tilibs.end())
            return row.model;
    }
    return std::nullopt;
}

namespace {

std::string sizeText(Size size)
{
    return std::to_string(size.width) + " x " + std::to_string(size.height);
}

// A model as the lists name it, with the calculators that share its files.
std::string modelText(TiModel model)
{
    const TiModelRow &row = TiModelRowOf(model);
    return row.alsoFor.empty() ? std::string(row.name) : std::string(row.name) + ", " + std::string(row.alsoFor);
}

std::string coloursText(const TiKind &kind)
{
    switch (ColoursOf(kind)) {
    case TiColours::Palette: return "15 and transparent";
    case TiColours::Rgb565: return "65536";
    case TiColours::OwnPalette: return "up to 256 of 65536";
    case TiColours::BlackWhite: break;
    }
    // Reached by BlackWhite, which breaks out of the switch, so the function returns a text on
    // every path.
    return "2";
}

// The screen, and the picture's stored size where that differs: a Z80
// picture stores a column the screen does not show, as info's Cols says.
// An image is shown enlarged; its own pixels are what it stores.
std::string screenText(const TiKind &kind)
{
    const Size stored = StoredSize(kind);
    // One size is enough when the kind has no fixed size or shows just what it stores.
    if (!FixedSize(kind) || stored == kind.shown)
        return sizeText(kind.shown);
    if (kind.zoom > 1)
        return sizeText(stored);
    // The stored height is left out when it equals the shown one: 95 x 63 shown of 96 x 63 gives
    // "95 x 63 shown, 96 stored".
    return sizeText(kind.shown) + " shown, "
           + (stored.height == kind.shown.height ? std::to_string(stored.width) : sizeText(stored)) + " stored";
}

} // namespace

std::vector<TiKindDescription> DescribeTiKinds()
{
    std::vector<TiKindDescription> rows;
    for (const TiKind &kind : TiKinds) {
        // "group" and "-" stand in the screen and colours columns of a group; the other kinds
        // overwrite both below.
        TiKindDescription row{std::string(kind.id), modelText(kind.model), "group", "-", kind.writes};
        if (kind.role == TiRole::Group) {
            // A group holds the kinds that go into it: the CE's in a .8xg.
            for (const TiKind &member : TiKinds) {
                const std::string models = modelText(member.model);
                // Several kinds of one model may share the group, so a text already in the list is
                // not added again.
                if (member.group == kind.id && row.models.find(models) == std::string::npos)
                    row.models += ", " + models;
            }
        } else {
            row.screen = screenText(kind);
            row.colours = coloursText(kind);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<TiKindSentence> TiKindSentences()
{
    std::vector<TiKindSentence> sentences;
    // Runs parallel to sentences: the layout at an index is the one that sentence is about, so
    // both must grow together.
    std::vector<TiLayout> layouts;
    for (const TiKind &kind : TiKinds) {
        if (kind.role == TiRole::Group)
            continue;
        const auto at = std::find(layouts.begin(), layouts.end(), LayoutOf(kind));
        if (at == layouts.end()) {
            layouts.push_back(LayoutOf(kind));
            sentences.emplace_back();
        }
        // Searched again because the push_back above may have invalidated the iterator at.
        TiKindSentence &sentence = sentences[std::size_t(std::find(layouts.begin(), layouts.end(), LayoutOf(kind)) - layouts.begin())];
        const std::string name(TiModelRowOf(kind.model).name);
        // A model with several kinds is named once, while the id of each of its kinds is listed.
        if (std::find(sentence.models.begin(), sentence.models.end(), name) == sentence.models.end())
            sentence.models.push_back(name);
        sentence.ids.emplace_back(kind.id);
    }
    return sentences;
}

std::string TiKindsInWords()
{
    // The last separator differs from the others: with " and ", three words give "a, b and c", two
    // give "a and b", and one stands alone.
    const auto joined = [](const std::vector<std::string> &words, std::string_view last) {
        std::string text;
        for (std::size_t i = 0; i < words.size(); ++i)
            text += (i == 0 ? "" : i + 1 == words.size() ? std::string(last) : std::string(", ")) + words[i];
        return text;
    };
    // Appended, not added to a literal: GCC 12 warns of an overlap in that.
    const auto suffix = [](std::string_view id) {
        std::string text(1, '.');
        text += id;
        return text;
    };
    std::string text;
    for (const TiKindSentence &sentence : TiKindSentences()) {
        std::vector<std::string> ids;
        for (const std::string &id : sentence.ids)
            ids.push_back(suffix(id));
        // Each part ends in a comma and a space, which the closing words about the groups run on
        // from.
        text += "the " + joined(sentence.models, " and ") + " (" + joined(ids, ", ") + "), ";
    }
    // Collected separately, as TiKindSentences passes over the groups.
    std::vector<std::string> groups;
    for (const TiKind &kind : TiKinds) {
        if (kind.role == TiRole::Group)
            groups.push_back(suffix(kind.id));
    }
    return text + "the group files of them all (" + joined(groups, ", ") + ")";
}

bool CentredBetween(const TiKind &from, const TiKind &to)
{
    // The test is the same in both directions. A kind paired with itself fails, as do kinds
    // without a fixed size, and since the colours must be equal, checking from's against the two
    // allowed sorts covers to as well.
    const TiColours colours = ColoursOf(from);
    return from.id != to.id && FixedSize(from) && FixedSize(to) && colours == ColoursOf(to)
           && (colours == TiColours::Palette || colours == TiColours::Rgb565);
}
